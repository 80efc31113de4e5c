// The process-wide cache of complete Gauss-Legendre rules, one entry per order.
#ifndef TESSAN_QUADRATURE_GAUSS_WEIGHTS_H
#define TESSAN_QUADRATURE_GAUSS_WEIGHTS_H

#include <pthread.h>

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
    // caller's vectors, computing and caching it on first request. Serialised by
    // changeWeightsMutex. Throws std::bad_alloc when memory runs out; the lock is then
    // released and the cache holds the complete entry or none.
    void getGaussWeight(int n, std::vector<double>& abscissae, std::vector<double>& weights);

private:
    std::map<int, GaussWeight> weightsMap;
};

// Created by XOPMain, destroyed at the clean-up message.
extern GaussWeights* pinstance;
extern pthread_mutex_t changeWeightsMutex;

#endif
