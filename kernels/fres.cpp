/*
 * Computes a single interface's factor from sigma by first converting it to the roughness
 * exponent.
 */
#include "kernels/batch.h"
#include "kernels/char_matrix.h"

MyComplexNumber::MyComplex fres(MyComplexNumber::MyComplex ka, MyComplexNumber::MyComplex kb,
                                double sigma) {
    return tessan::interfaceFactor(ka, kb, tessan::roughnessExponent(sigma));
}
