#!/usr/bin/env python3
"""What the Python module adds to a call: tessan.reflectivity against the same call
made in C++ through the stand-in host (tessan_bench's ModuleCallHostWaves, which loads
the same module), for a call with almost no work of its own (one layer, one Q) and an
unsmeared 10-layer call of 200 points; then four Python threads calling at once
against one thread with the point function, which computes on its calling thread:
this shows the GIL released during the computation.

    cmake --build build --target tessan_bench _tessan
    PYTHONPATH=build/python /usr/bin/python3 bench/python_binding.py build/bench/tessan_bench

Each figure is the fastest of several repetitions: other processes on a shared machine
only ever slow a run down.
"""

import json
import os
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

import tessan

# Many short repetitions: calls spread over worker threads take from 11 µs to 100 µs
# on this shared machine, depending on whether other processes hold the processors.
REPETITIONS = 25


def film(layers):
    """The benchmarks' film (bench/bench_films.h): nickel/titanium layers on silicon."""
    c = [layers, 1.0, 0.0, 2.07, 1e-7, 3.0]
    for k in range(1, layers + 1):
        nickel = k % 2 == 1
        c += [60.0 if nickel else 40.0, 9.41 if nickel else -1.95, 10.0 if k % 3 == 0 else 0.0,
              3.0 + 0.1 * (k % 7)]
    return np.array(c)


def q_values(points):
    return 0.005 + 0.295 * np.arange(points) / max(points - 1, 1)


def python_seconds(layers, points):
    """(mean, fastest) seconds per call: the mean over the fastest repetition of many
    calls, and the fastest single call."""
    coefs, q = film(layers), q_values(points)
    calls = max(100, int(1e5 / (1 + layers * points)))
    mean = fastest = float("inf")
    for _ in range(REPETITIONS):
        start = time.perf_counter()
        for _ in range(calls):
            before = time.perf_counter()
            tessan.reflectivity(coefs, q)
            fastest = min(fastest, time.perf_counter() - before)
        mean = min(mean, (time.perf_counter() - start) / calls)
    return mean, fastest


def cxx_seconds(bench_program):
    """(mean, fastest) seconds per call through the stand-in host, by (layers, points)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(
            [bench_program, "--benchmark_filter=ModuleCallHostWaves",
             f"--benchmark_out={out.name}", "--benchmark_out_format=json",
             f"--benchmark_repetitions={REPETITIONS}", "--benchmark_min_time=0.01"],
            capture_output=True, check=True)
        report = json.load(out)
    seconds = {}
    for run in report["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        layers, points = (int(part.split(":")[1]) for part in run["run_name"].split("/")[1:3])
        mean, fastest = seconds.get((layers, points), (float("inf"), float("inf")))
        seconds[(layers, points)] = (min(mean, run["real_time"] * 1e-6),  # in microseconds
                                     min(fastest, run["fastest_call_us"] * 1e-6))
    return seconds


def threaded_throughput(threads, layers=10, points=1000, calls=20):
    """Calls per second of the point function, which computes on the calling thread."""
    coefs, q = film(layers), q_values(points)

    def work():
        for _ in range(calls):
            tessan.reflectivity(coefs, q, function="Tessan")

    best = float("inf")
    for _ in range(3):
        pool = [threading.Thread(target=work) for _ in range(threads)]
        start = time.perf_counter()
        for t in pool:
            t.start()
        for t in pool:
            t.join()
        best = min(best, time.perf_counter() - start)
    return threads * calls / best


def main():
    bench_program = sys.argv[1] if len(sys.argv) > 1 else "build/bench/tessan_bench"
    cxx = cxx_seconds(bench_program)
    print(f"load average {os.getloadavg()[0]:.1f}, {os.cpu_count()} processors")
    print("seconds per call: the fastest repetition's mean, and the fastest single call")
    print(f"{'call':<20}{'C++ mean':>10}{'Python':>10}{'ratio':>7}"
          f"{'C++ fastest':>13}{'Python':>10}{'added':>8}{'ratio':>7}  (µs)")
    for layers, points in sorted(cxx):
        (c_mean, c_fast), (p_mean, p_fast) = cxx[(layers, points)], python_seconds(layers, points)
        print(f"{f'{layers} layers, {points} Q':<20}{c_mean * 1e6:>10.2f}{p_mean * 1e6:>10.2f}"
              f"{p_mean / c_mean:>7.2f}{c_fast * 1e6:>13.2f}{p_fast * 1e6:>10.2f}"
              f"{(p_fast - c_fast) * 1e6:>8.2f}{p_fast / c_fast:>7.2f}")
    one, four = threaded_throughput(1), threaded_throughput(4)
    print(f"Tessan, 10 layers, 1000 Q: {one:.0f} calls/s on one Python thread, "
          f"{four:.0f} on four ({four / one:.1f}x)")


if __name__ == "__main__":
    main()
