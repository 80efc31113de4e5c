// At Q = 0 every characteristic-matrix kernel gives the same answer: scale +
// |background| when the medium under the fronting has V != 0 (total reflection), NaN
// when it has V = 0 (the first interface factor is 0/0), whatever lies deeper.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/unit/kernels/kernel_every_path.h"
#include "tests/unit/kernels/kernel_fixtures.h"

namespace {

using fixtures::Film;
using fixtures::Layer;
using Values = std::vector<double>;

struct ZeroQCase {
    Film film;
    bool reflects;  // false: NaN
};

// Scale 0.9 and background -1e-6: the totally reflecting result is 0.9 + 1e-6.
Film film(std::string name, double sldBacking, std::vector<Layer> layers, std::vector<Layer> block = {},
          reference::Block placement = {}) {
    return {std::move(name), 0.9, 0.0, 0.0, sldBacking, 0.0, -1e-6, 3.0, std::move(layers), std::move(block),
            placement};
}

std::vector<ZeroQCase> zeroQCases() {
    const Layer nickel{100.0, 9.41, 0.0, 0.0, 4.0}, titanium{80.0, -1.95, 0.0, 0.0, 3.0};
    // A layer with the fronting's SLD: k = 0 at Q = 0, as in the fronting medium.
    const Layer likeFronting{50.0, 0.0, 0.0, 0.0, 2.0};
    const std::vector<Layer> bilayer = {nickel, likeFronting};
    return {
        {film("nickel and titanium on silicon", 2.07, {nickel, titanium}), true},
        {film("titanium first: V < 0", 2.07, {titanium, nickel}), true},
        {film("a layer like the fronting inside", 2.07, {nickel, likeFronting, titanium}), true},
        {film("bare backing", 2.07, {}), true},
        {film("backing like the fronting", 0.0, {}), false},
        {film("first layer like the fronting", 2.07, {likeFronting, nickel}), false},
        {film("block under the fronting", 2.07, {titanium}, bilayer, {2, 0, 3}), true},
        {film("block under the fronting, B_0 like it", 2.07, {titanium}, {likeFronting, nickel}, {2, 0, 3}),
         false},
        {film("powered block with a layer like the fronting", 2.07, {titanium}, bilayer, {2, 1, 1000}), true},
    };
}

TEST(ZeroQ, EveryKernelGivesTheWrittenAnswer) {
    // Q = 0 (and -0) among other Q values, so that the vector paths select it per lane.
    const Values q = {0.0, 0.013, -0.0, 0.05, 0.002, 0.0, 0.03, 0.1, 0.0};
    for (const ZeroQCase& c : zeroQCases()) {
        for (const every_path::Kernel& k : every_path::everyKernel()) {
            const Values r = k.at(c.film, q);
            for (size_t i = 0; i < q.size(); ++i) {
                if (q[i] != 0.0) continue;
                if (c.reflects) {
                    EXPECT_EQ(r[i], 0.9 + 1e-6) << k.name << ", " << c.film.name;
                } else {
                    EXPECT_TRUE(std::isnan(r[i])) << k.name << ", " << c.film.name << ": " << r[i];
                }
            }
        }
    }
}

}  // namespace
