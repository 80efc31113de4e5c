// Every working table of every kernel, made to fail in turn: the kernel returns 1,
// writes nothing, and leaks nothing (checked by the sanitizer builds).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/unit/kernels/kernel_fixtures.h"
#include "kernels/batch/batch.h"
#include "kernels/batch/batch_paths.h"
#include "kernels/memory/fault_injection.h"
#include "kernels/scalar/parratt.h"
#include "kernels/scalar/single_q.h"

namespace {

namespace injection = tessan::fault_injection;
using Values = std::vector<double>;

// Gives single-Q and batch kernels one signature: coefficients, Q and block placement are
// captured, and only the output pointer varies between runs.
struct Kernel {
    const char* name;
    std::function<int(double* out)> call;  // writes out[0] and out[1] at most
};

// For each kernel, a run without a failure counts its tables; the kernel is then run once per
// table with that table's allocation failing.
TEST(KernelAllocation, EveryFailedTableGivesOneAndWritesNothing) {
    // A block of two layers placed after layer 1, in three copies, so the kernels that accept a
    // block have one to work on.
    const fixtures::Film film = fixtures::filmWithBlock("block", 1, 3);
    const Values real = film.realCoefs(), absorbing = film.absorbingCoefs();
    const tessan::MultilayerBlock b = film.blockParameters();
    // The batch kernels get both points; the single-Q kernels get only q[1] and one output.
    const Values q = {0.01, 0.1};
    // The lambdas capture by reference, so the vectors above must outlive the calls. The last two
    // entries take no block arguments.
    const Kernel kernels[] = {
        {"Tessancalc", [&](double* out) { return Tessancalc(real.data(), q[1], b, out); }},
        {"Tessancalc_imag", [&](double* out) { return Tessancalc_imag(absorbing.data(), q[1], b, out); }},
        {"TessanCalcAll",
         [&](double* out) { return TessanCalcAll(real.data(), out, q.data(), 2, b.mullayers, b.appendlayer, b.mulrep); }},
        {"TessanCalc_ImagAll",
         [&](double* out) {
             return TessanCalc_ImagAll(absorbing.data(), out, q.data(), 2, b.mullayers, b.appendlayer, b.mulrep);
         }},
        {"TessanCalcAllScalar",
         [&](double* out) {
             return TessanCalcAllScalar(real.data(), out, q.data(), 2, b.mullayers, b.appendlayer, b.mulrep);
         }},
        {"TessanCalc_ImagAllScalar",
         [&](double* out) {
             return TessanCalc_ImagAllScalar(absorbing.data(), out, q.data(), 2, b.mullayers, b.appendlayer,
                                             b.mulrep);
         }},
        {"realReflectance", [&](double* out) { return realReflectance(real.data(), out, q.data(), 2); }},
        {"ParrattCalcAll", [&](double* out) { return ParrattCalcAll(real.data(), out, q.data(), 2); }},
    };
    // Copied into a vector because the number of kernels depends on the CPU the test runs on.
    std::vector<Kernel> all(std::begin(kernels), std::end(kernels));
    // Vector kernels join the list only where the CPU supports them; executing their instructions
    // elsewhere would end the test program.
    if (avx2Available()) {
        all.push_back({"TessanCalcAllAvx2", [&](double* out) {
                           return TessanCalcAllAvx2(real.data(), out, q.data(), 2, b.mullayers, b.appendlayer,
                                                    b.mulrep);
                       }});
        all.push_back({"TessanCalc_ImagAllAvx2", [&](double* out) {
                           return TessanCalc_ImagAllAvx2(absorbing.data(), out, q.data(), 2, b.mullayers,
                                                         b.appendlayer, b.mulrep);
                       }});
    }
    if (avx512Available()) {
        all.push_back({"TessanCalcAllAvx512", [&](double* out) {
                           return TessanCalcAllAvx512(real.data(), out, q.data(), 2, b.mullayers, b.appendlayer,
                                                      b.mulrep);
                       }});
        all.push_back({"TessanCalc_ImagAllAvx512", [&](double* out) {
                           return TessanCalc_ImagAllAvx512(absorbing.data(), out, q.data(), 2, b.mullayers,
                                                           b.appendlayer, b.mulrep);
                       }});
    }
    for (const Kernel& k : all) {
        // Zero arms no failure, so this run must succeed and its allocation count covers the
        // kernel's full set of tables.
        injection::failAllocation(0);
        Values out(2, 7.0);
        ASSERT_EQ(0, k.call(out.data())) << k.name;
        // Kept in a local because the runs below allocate again while this bound has to stay
        // fixed.
        const int64_t tables = injection::allocationCount();
        // With a count of zero the loop below would not run, and the kernel would pass without a
        // single failure tried.
        EXPECT_GE(tables, 1) << k.name;
        // Tables are numbered from 1, so a count of 3 gives runs failing table 1, 2 and 3. The
        // later ones fail with earlier tables already allocated, which the kernel must release on
        // its way out.
        for (int64_t failing = 1; failing <= tables; ++failing) {
            injection::failAllocation(failing);
            // Refilled for each failure, so a write is pinned to the table that caused it.
            Values untouched(2, 7.0);
            EXPECT_EQ(1, k.call(untouched.data())) << k.name << " table " << failing;
            // Both elements must still hold the filler exactly, which also catches a kernel that
            // stores a partial result before returning 1.
            EXPECT_EQ(Values(2, 7.0), untouched) << k.name << " table " << failing;
        }
    }
    // The last pass leaves a failure armed, and that setting lives outside this test; clearing it
    // keeps later tests in the same process from inheriting it.
    injection::failAllocation(0);
}

}  // namespace
