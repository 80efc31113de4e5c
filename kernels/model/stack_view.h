// The per-call tables of the batch kernels as plain data, and the vector loop over
// the Q values that runs on them.
//
// The vector code is compiled for each instruction set in its own file; it reads only
// this view, so it needs none of the functions that the code for every processor uses.
#ifndef TESSAN_KERNELS_STACK_VIEW_H
#define TESSAN_KERNELS_STACK_VIEW_H

#include <cstdint>

#include "kernels/model/my_complex.h"

namespace tessan {

template <class Potential>
struct StackMedium {
    Potential potential;  // V relative to the fronting medium, 1/Angstrom^2
    double thickness;     // |d|, Angstrom; 0 for the fronting and backing media
    double exponent;      // -2 sigma^2 of the interface below this medium, Angstrom^2
    // A deeper medium of the same potential, bit for bit, among the next few (the
    // materials of a periodic stack), whose wave vectors serve this one too; -1 if none.
    int64_t sameWaveAs;
    // A deeper layer of the same potential and thickness, bit for bit, among the next
    // few, whose turn (the cosine and sine of its phase) serves this layer too; -1 if
    // none. keepsTurn: a layer above takes this one's turn, so it is kept.
    int64_t sameTurnAs;
    bool keepsTurn;
    // A deeper medium among the next few whose interface below joins the same two
    // potentials with the same roughness exponent, bit for bit, whose interface factor
    // serves this interface too; -1 if none. keepsFactor: an interface above takes
    // this one's factor, so it is kept.
    int64_t sameFactorAs;
    bool keepsFactor;
};

// Media 0..N+1 and, when blockAt >= 0, the M block layers inserted after medium
// blockAt with their exponents as StackTables describes.
template <class Potential>
struct StackView {
    int64_t layers;  // N; -1 leaves no interface at all
    double scale;
    double background;  // already its absolute value
    const StackMedium<Potential>* media;
    int64_t blockAt;  // -1: no block in the stack
    int64_t blockLayers;
    int64_t blockCopies;
    const StackMedium<Potential>* block;
};

namespace avx2 {
// Q values computed together: two registers of four.
constexpr int64_t kLanes = 8;
// Doubles of working storage per medium and per block layer: one group's wave vectors,
// the turn of its phase and the factor of the interface below it.
constexpr int64_t kScratchPerMedium = 6 * kLanes;

// results[i] = R(qValues[i]) * scale + background for i < points, with `scratch` of
// kScratchPerMedium (N + 2 + M) doubles, M the block's layers (0 without a block).
// Only on processors with AVX2 and FMA.
void realReflectivities(const StackView<double>& stack, const double* qValues, int64_t points,
                        double* results, double* scratch);
void absorbingReflectivities(const StackView<MyComplexNumber::MyComplex>& stack,
                             const double* qValues, int64_t points, double* results,
                             double* scratch);
}  // namespace avx2

namespace avx512 {
// Q values computed together: two registers of eight.
constexpr int64_t kLanes = 16;
constexpr int64_t kScratchPerMedium = 6 * kLanes;

// As avx2::realReflectivities and avx2::absorbingReflectivities, with the same bits
// in every result. Only on processors with AVX-512F, VL and DQ.
void realReflectivities(const StackView<double>& stack, const double* qValues, int64_t points,
                        double* results, double* scratch);
void absorbingReflectivities(const StackView<MyComplexNumber::MyComplex>& stack,
                             const double* qValues, int64_t points, double* results,
                             double* scratch);
}  // namespace avx512

}  // namespace tessan

#endif
