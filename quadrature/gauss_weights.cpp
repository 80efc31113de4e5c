#include "quadrature/gauss_weights.h"

#include <algorithm>
#include <new>

#include "kernels/memory/buffer.h"
#include "quadrature/gauss_legendre.h"

GaussWeights* pinstance = nullptr;
pthread_mutex_t changeWeightsMutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

// Holds changeWeightsMutex for one scope, so that an exception cannot leave it locked.
class CacheLock {
public:
    CacheLock() { pthread_mutex_lock(&changeWeightsMutex); }
    ~CacheLock() { pthread_mutex_unlock(&changeWeightsMutex); }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
};

// Marks a step that obtains memory. Test builds can make it fail as an exhausted heap
// would; shipped builds compile it away.
void obtainingMemory() {
    if (!tessan::allocationPermitted()) throw std::bad_alloc();
}

// The complete n-point rule (n >= -1), ascending, from its computed non-negative half.
// The negative half is the positive one with the sign bit flipped, so the rule is
// symmetric to the bit.
void computeRule(int n, GaussWeight& rule) {
    const int m = (n + 1) >> 1;
    rule.abscissae.reserve(n > 0 ? n : 0);
    rule.weights.reserve(n > 0 ? n : 0);
    rule.abscissae.resize(m, 0.0);
    rule.weights.resize(m, 0.0);
    // Convergence to the last bit; the pass limit ends roots whose iterates alternate
    // between neighbouring doubles.
    gauss_legendre_tbl(n, rule.abscissae.data(), rule.weights.data(), 1e-17);

    std::reverse(rule.abscissae.begin(), rule.abscissae.end());
    std::reverse(rule.weights.begin(), rule.weights.end());
    // Largest root first now; an odd order's centre root is last and is not mirrored.
    const int mirrorStart = (n % 2 != 0) ? m - 2 : m - 1;
    for (int i = mirrorStart; i >= 0; --i) {
        rule.abscissae.push_back(-rule.abscissae[i]);
        rule.weights.push_back(rule.weights[i]);
    }
    // The weights read the same both ways, so only the abscissae need turning round.
    std::reverse(rule.abscissae.begin(), rule.abscissae.end());
}

void copyRule(const GaussWeight& rule, std::vector<double>& abscissae,
              std::vector<double>& weights) {
    abscissae.resize(rule.abscissae.size());
    std::copy(rule.abscissae.begin(), rule.abscissae.end(), abscissae.begin());
    weights.resize(rule.weights.size());
    std::copy(rule.weights.begin(), rule.weights.end(), weights.begin());
}

}  // namespace

void GaussWeights::getGaussWeight(int n, std::vector<double>& abscissae,
                                  std::vector<double>& weights) {
    if (n < -1) {
        abscissae.clear();
        weights.clear();
        return;
    }
    const bool quick = n + 1 < kQuickOrders;
    if (quick) {
        if (const GaussWeight* rule = quick_[n + 1].load(std::memory_order_acquire)) {
            obtainingMemory();
            copyRule(*rule, abscissae, weights);
            return;
        }
    }
    GaussWeight computed;  // declared before the lock: released after the unlock
    CacheLock lock;
    auto entry = weightsMap.find(n);
    if (entry == weightsMap.end()) {
        obtainingMemory();
        computeRule(n, computed);
        obtainingMemory();
        // A single insertion either completes or leaves the map as it was.
        entry = weightsMap.emplace(n, computed).first;
        if (quick) quick_[n + 1].store(&entry->second, std::memory_order_release);
    }
    obtainingMemory();
    copyRule(entry->second, abscissae, weights);
}

std::size_t GaussWeights::cachedOrderCount() const {
    CacheLock lock;
    return weightsMap.size();
}
