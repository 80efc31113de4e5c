// The process-wide cache of complete Gauss-Legendre rules, one entry per order.
#ifndef TESSAN_QUADRATURE_GAUSS_WEIGHTS_H
#define TESSAN_QUADRATURE_GAUSS_WEIGHTS_H

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <vector>

// One cached rule: n ascending abscissae, mirrored to the bit, and their weights.
class GaussWeight {
public:
    std::vector<double> abscissae;
    std::vector<double> weights;
};

class GaussWeights {
public:
    // Copies the complete n-point rule on [-1, 1] (ascending abscissae) into the
    // caller's vectors, replacing their contents, computing and caching it on first
    // request. Computing and inserting are serialised by changeWeightsMutex; a rule
    // of order up to kQuickOrders - 2 that is cached already is read without the lock,
    // since every smeared call asks for one from as many threads as are fitting. Orders 0 and -1 give (and cache) empty
    // vectors; orders below -1 give empty vectors and are not cached. Throws
    // std::bad_alloc when memory runs out; the lock is then released and the cache
    // holds the complete entry or none. Test builds count computing a rule, inserting
    // it and filling the caller's vectors as one allocation each.
    void getGaussWeight(int n, std::vector<double>& abscissae, std::vector<double>& weights);

    // Number of orders cached so far; for diagnostics.
    std::size_t cachedOrderCount() const;

private:
    static constexpr int kQuickOrders = 1026;  // orders -1 ... 1024

    std::map<int, GaussWeight> weightsMap;
    // The cached rule of order n at n + 1, published after its insertion; map entries
    // stay where they are until the cache is destroyed.
    std::array<std::atomic<const GaussWeight*>, kQuickOrders> quick_{};
};

// Created by XOPMain, destroyed at the clean-up message.
extern GaussWeights* pinstance;
extern pthread_mutex_t changeWeightsMutex;

#endif
