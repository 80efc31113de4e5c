#!/bin/sh
# The batch kernels of two builds of tessan_bench (an earlier commit's and today's),
# 100 layers x 10 000 Q on one pinned processor, run by turns so that both see the same
# hours of a shared machine: the benchmark films, whose materials repeat, and the same
# films with every layer's SLD its own (the Distinct rows) and with one roughness (the
# OneRoughness rows; an earlier build has these rows with today's
# bench/kernels_bench.cpp and bench/bench_films.h copied into its tree).
# Prints the fastest nanoseconds per layer x Q of each kernel path in each build and
# the earlier build's time over today's.
#
#   bench/compare_kernels.sh EARLIER_BENCH TODAY_BENCH [PROCESSOR [ROUNDS]]
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 EARLIER_BENCH TODAY_BENCH [PROCESSOR [ROUNDS]]" >&2
    exit 2
fi
earlier=$1 today=$2 processor=${3:-0} rounds=${4:-5}
filter='TessanCalc(All|_ImagAll)(Distinct|OneRoughness)?/avx(512|2)/layers:100/points:10000$'
results=$(mktemp)
trap 'rm -f "$results"' EXIT
round=1
while [ "$round" -le "$rounds" ]; do
    for build in earlier today; do
        if [ "$build" = earlier ]; then program=$earlier; else program=$today; fi
        # Each repetition's own line; the colour codes the summary reporter writes are dropped.
        taskset -c "$processor" "$program" --benchmark_filter="$filter" --benchmark_repetitions=3 2>/dev/null |
            sed 's/\x1b\[[0-9;]*m//g' | grep '^runBatch/' | grep -v '_\(mean\|median\|stddev\|cv\|min\) ' |
            awk -v build="$build" '{ v = $NF; scale = (v ~ /ps$/) ? 0.001 : 1; sub(/[pn]s$/, "", v); print build, $1, v * scale }' >>"$results"
    done
    round=$((round + 1))
done
awk '
    { key = $2 " " $1; if (!(key in best) || $3 + 0 < best[key]) best[key] = $3 + 0; names[$2] = 1 }
    END {
        printf "%-58s %9s %9s %8s\n", "kernel (ns per layer x Q, fastest)", "earlier", "today", "ratio"
        for (name in names) {
            e = best[name " earlier"]; t = best[name " today"]
            printf "%-58s %9.3f %9.3f %7.2fx\n", name, e, t, (t > 0 ? e / t : 0)
        }
    }' "$results" | sort
