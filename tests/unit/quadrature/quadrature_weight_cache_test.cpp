/*
 * Exercises the GaussWeights cache through getGaussWeight, mostly by way of `fetch`, which hands
 * each request new vectors. Results are compared with known values, with the stored table `glaw`
 * and, bit for bit, with rules fetched separately, while cachedOrderCount shows what the cache
 * kept. The exhausted-memory test arms a numbered failure and must disarm it with 0 before the
 * next ordinary request. Its lock probe uses the global `changeWeightsMutex`, so it is meaningful
 * only while no other thread holds that lock.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <thread>
#include <vector>

#include "kernels/memory/fault_injection.h"
#include "quadrature/gauss_tables.h"
#include "quadrature/gauss_weights.h"

namespace {

struct Rule {
    std::vector<double> abscissae;
    std::vector<double> weights;
};

Rule fetch(GaussWeights& cache, int n) {
    Rule rule;
    cache.getGaussWeight(n, rule.abscissae, rule.weights);
    return rule;
}

// Unlike operator== on vectors, memcmp tells 0.0 from -0.0. The sizes are compared first so that
// it never reads past the shorter vector, and empty vectors skip it because their data() may be
// null.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Negation changes only the sign bit, so a difference of a single ulp in magnitude fails. A zero
// compared with itself fails too, since 0.0 and -0.0 differ in that bit.
bool mirroredBits(double negative, double positive) {
    const double flipped = -positive;
    return std::memcmp(&negative, &flipped, sizeof(double)) == 0;
}

TEST(GaussWeightCache, KnownLowOrderRules) {
    GaussWeights cache;
    const Rule one = fetch(cache, 1);
    EXPECT_EQ(one.abscissae, std::vector<double>{0.0});
    EXPECT_EQ(one.weights, std::vector<double>{2.0});

    const struct {
        int n;
        std::vector<double> abscissae;
        std::vector<double> weights;
    } cases[] = {
        {2, {-0.5773502691896257, 0.5773502691896257}, {1.0, 1.0}},
        {4,
         {-0.8611363115940526, -0.33998104358485626, 0.33998104358485626, 0.8611363115940526},
         {0.34785484513745385, 0.6521451548625461, 0.6521451548625461, 0.34785484513745385}},
    };
    for (const auto& c : cases) {
        const Rule rule = fetch(cache, c.n);
        ASSERT_EQ(rule.abscissae.size(), c.abscissae.size()) << c.n;
        ASSERT_EQ(rule.weights.size(), c.weights.size()) << c.n;
        for (size_t j = 0; j < c.abscissae.size(); ++j) {
            // Doubles between 0.5 and 1 are about 1.1e-16 apart, so this allows the larger
            // abscissae two steps of error.
            EXPECT_NEAR(rule.abscissae[j], c.abscissae[j], 2.3e-16) << c.n << " j = " << j;
            EXPECT_NEAR(rule.weights[j], c.weights[j], 1e-15) << c.n << " j = " << j;
        }
    }

    const Rule seventeen = fetch(cache, 17);
    ASSERT_EQ(seventeen.abscissae.size(), 17u);
    EXPECT_NEAR(seventeen.abscissae.front(), -0.9905754753144174, 2.3e-16);
    EXPECT_NEAR(seventeen.abscissae.back(), 0.9905754753144174, 2.3e-16);
    // Index 8 is the middle of 17 nodes. The bound accepts a tiny residue of either sign instead
    // of demanding an exact zero.
    EXPECT_LT(std::fabs(seventeen.abscissae[8]), 1e-30);
    EXPECT_NEAR(seventeen.weights[8], 0.17944647035620653, 1e-15);
    EXPECT_NEAR(std::accumulate(seventeen.weights.begin(), seventeen.weights.end(), 0.0), 2.0,
                1e-15);
}

// Every rule is ascending and mirrored to the bit; its positive half matches the
// stored nearest-double rule, abscissae to an ulp and weights to the accuracy
// the double-precision weight formula reaches near +-1.
TEST(GaussWeightCache, RulesAreMirroredToTheBitAndMatchTheStoredRules) {
    GaussWeights cache;
    std::vector<int> orders;
    for (int n = 1; n <= 40; ++n) orders.push_back(n);
    // Orders such as 1, 21, 101 and 1025 have no stored rule, so for them only the ordering,
    // mirror and sum checks apply.
    for (const int n : {64, 96, 100, 101, 128, 256, 512, 1024, 1025}) orders.push_back(n);
    for (const int n : orders) {
        const Rule rule = fetch(cache, n);
        SCOPED_TRACE(n);
        ASSERT_EQ(rule.abscissae.size(), static_cast<size_t>(n));
        ASSERT_EQ(rule.weights.size(), static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            if (j > 0) {
                ASSERT_LT(rule.abscissae[j - 1], rule.abscissae[j]) << "j = " << j;
            }
            // The middle node of an odd rule is its own mirror image and would fail the sign flip:
            // for n = 5, j = 2 gives 2 * 2 + 1 = 5 and is skipped.
            if (2 * j + 1 != n) {
                ASSERT_TRUE(mirroredBits(rule.abscissae[j], rule.abscissae[n - 1 - j]))
                    << "j = " << j;
            }
            ASSERT_EQ(rule.weights[j], rule.weights[n - 1 - j]) << "j = " << j;
        }
        EXPECT_NEAR(std::accumulate(rule.weights.begin(), rule.weights.end(), 0.0), 2.0,
                    1e-13);
        for (const GaussLegendreRule& stored : glaw) {
            if (stored.order != n) continue;
            const int m = (n + 1) / 2;
            for (int k = 0; k < m; ++k) {
                // Stored rules begin at the smallest non-negative node, fetched ones at the most
                // negative. For n = 5, m is 3, so k = 0 reads index 2, the middle, and k = 2 reads
                // index 4, the largest node.
                const double x = rule.abscissae[n - m + k];
                const double w = rule.weights[n - m + k];
                ASSERT_NEAR(x, stored.abscissae[k], 1.2e-16) << "k = " << k;
                // The relative tolerance widens towards the ends: 2e-14 at x = 0, but about 1e-12
                // at x = 0.99, where 1 - x * x is 0.0199.
                ASSERT_NEAR(w, stored.weights[k], 2e-14 * w / (1.0 - x * x)) << "k = " << k;
            }
        }
    }
}

TEST(GaussWeightCache, CallerVectorsAreReplaced) {
    GaussWeights cache;
    const Rule fresh = fetch(cache, 9);
    // The sizes cover vectors that are empty, too short, exactly right and too long. The weights
    // start three elements longer, so neither vector's old size can stand in for the other's.
    for (const size_t priorSize : {0u, 1u, 9u, 50u}) {
        std::vector<double> abscissae(priorSize, 7.0);
        std::vector<double> weights(priorSize + 3, 7.0);
        cache.getGaussWeight(9, abscissae, weights);
        EXPECT_TRUE(sameBits(abscissae, fresh.abscissae)) << priorSize;
        EXPECT_TRUE(sameBits(weights, fresh.weights)) << priorSize;
    }
}

TEST(GaussWeightCache, EachOrderIsCachedOnceAndReturnedBitIdentical) {
    GaussWeights cache;
    const Rule first = fetch(cache, 17);
    const Rule other = fetch(cache, 5);
    const Rule again = fetch(cache, 17);
    // Three requests name two distinct orders, so a count of 3 would mean the repeated 17 was
    // stored again.
    EXPECT_EQ(cache.cachedOrderCount(), 2u);
    EXPECT_EQ(other.abscissae.size(), 5u);
    EXPECT_TRUE(sameBits(first.abscissae, again.abscissae));
    EXPECT_TRUE(sameBits(first.weights, again.weights));
}

TEST(GaussWeightCache, OrdersZeroAndMinusOneAreCachedEmptyLowerOnesNotCached) {
    GaussWeights cache;
    // INT_MIN is the extreme case, where negating n or subtracting from it in int would overflow.
    for (const int n : {0, -1, -2, -3, INT_MIN}) {
        std::vector<double> abscissae(4, 1.0);
        std::vector<double> weights(4, 1.0);
        cache.getGaussWeight(n, abscissae, weights);
        EXPECT_TRUE(abscissae.empty()) << n;
        EXPECT_TRUE(weights.empty()) << n;
    }
    EXPECT_EQ(cache.cachedOrderCount(), 2u);
}

// Trying the lock instead of waiting for it turns a lock left held into a failed expectation
// rather than a hang. A successful try takes the mutex, so it has to be given back before
// returning.
bool cacheLockIsFree() {
    if (pthread_mutex_trylock(&changeWeightsMutex) != 0) return false;
    pthread_mutex_unlock(&changeWeightsMutex);
    return true;
}

// Test builds count computing a rule, inserting it and filling the caller's vectors
// as one allocation each. A failure before the insertion leaves no entry; a later one
// leaves the complete entry. Either way the lock is free again.
TEST(GaussWeightCache, ExhaustedMemoryThrowsWithLockReleasedAndNoPartialEntry) {
    const struct {
        int64_t failingStep;
        size_t entriesAfter;
    } cases[] = {{1, 0}, {2, 0}, {3, 1}};
    for (const auto& c : cases) {
        GaussWeights cache;
        std::vector<double> abscissae;
        std::vector<double> weights;
        tessan::fault_injection::failAllocation(c.failingStep);
        EXPECT_THROW(cache.getGaussWeight(12, abscissae, weights), std::bad_alloc)
            << c.failingStep;
        // Disarmed before the checks, so that the retry below meets no injected failure.
        tessan::fault_injection::failAllocation(0);
        EXPECT_TRUE(cacheLockIsFree()) << c.failingStep;
        EXPECT_EQ(cache.cachedOrderCount(), c.entriesAfter) << c.failingStep;
        const Rule rule = fetch(cache, 12);
        EXPECT_EQ(rule.abscissae.size(), 12u);
        // The count is 1 in every case: after steps 1 and 2 the retry computes and inserts the
        // rule, after step 3 it finds the entry already there.
        EXPECT_EQ(cache.cachedOrderCount(), 1u);
    }
    GaussWeights cache;
    const Rule rule = fetch(cache, 12);
    std::vector<double> abscissae;
    std::vector<double> weights;
    // Order 12 is already cached here, so the first counted step is filling the caller's vectors.
    // A failure on this path must leave the cached rule intact.
    tessan::fault_injection::failAllocation(1);
    EXPECT_THROW(cache.getGaussWeight(12, abscissae, weights), std::bad_alloc);
    tessan::fault_injection::failAllocation(0);
    EXPECT_TRUE(cacheLockIsFree());
    EXPECT_TRUE(sameBits(fetch(cache, 12).abscissae, rule.abscissae));
}

TEST(GaussWeightCache, ConcurrentCallersGetIdenticalRules) {
    // 1030 lies beyond the orders read without the lock.
    const std::vector<int> orders = {17, 5, 33, 64, 17, 100, 5, 21, 1030, 1030};
    // A separate cache, filled on one thread before the others start, supplies the expected rules,
    // so an error caused by sharing cannot appear on both sides of the comparison.
    GaussWeights reference;
    std::vector<Rule> expected;
    for (const int n : orders) expected.push_back(fetch(reference, n));

    GaussWeights shared;
    constexpr int kThreads = 8;
    // Sized in full beforehand: each thread writes only to its own row, and no vector of results
    // grows while threads run.
    std::vector<std::vector<Rule>> results(kThreads, std::vector<Rule>(orders.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it. The objects captured by
        // reference outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < orders.size(); ++i) {
                // Each thread starts at a different order so that misses overlap.
                const size_t index = (i + t) % orders.size();
                // Stored under the order's index, not the turn it was fetched in: thread 3 at i =
                // 8 handles index 11 % 10 = 1. This lines every row up with `expected`.
                results[t][index] = fetch(shared, orders[index]);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (size_t i = 0; i < orders.size(); ++i) {
            EXPECT_TRUE(sameBits(results[t][i].abscissae, expected[i].abscissae))
                << "thread " << t << ", order " << orders[i];
            EXPECT_TRUE(sameBits(results[t][i].weights, expected[i].weights))
                << "thread " << t << ", order " << orders[i];
        }
    }
    // The ten requests name seven distinct orders: 17, 5, 33, 64, 100, 21 and 1030. A higher count
    // would mean that overlapping misses inserted an order twice.
    EXPECT_EQ(shared.cachedOrderCount(), 7u);
}

}  // namespace
