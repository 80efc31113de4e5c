/*
 * Computes one interface's roughness-damped factor in complex arithmetic, even for two real wave
 * vectors.
 */
#include "kernels/batch/batch.h"
#include "kernels/scalar/char_matrix.h"

MyComplexNumber::MyComplex fres(MyComplexNumber::MyComplex ka, MyComplexNumber::MyComplex kb,
                                double sigma) {
    return tessan::interfaceFactor(ka, kb, tessan::roughnessExponent(sigma));
}
