// Films for the kernel tests, written once and laid out in either coefficient layout.
#ifndef TESSAN_TESTS_UNIT_KERNEL_FIXTURES_H
#define TESSAN_TESTS_UNIT_KERNEL_FIXTURES_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/kernels/kernel_reference.h"
#include "kernels/model/layer_model.h"

namespace fixtures {

struct Layer {
    double thickness, sld, isld, solvent, roughness;  // A, 1e-6/A^2, 1/A^2, %, A
};

struct Film {
    std::string name;
    double scale, sldFronting, isldFronting, sldBacking, isldBacking, background, roughnessBacking;
    std::vector<Layer> layers;
    std::vector<Layer> block;  // stored after the layers; used when the case asks for it
    reference::Block placement;

    // Real-SLD layout: isld is not represented.
    std::vector<double> realCoefs() const {
        std::vector<double> c = {double(layers.size()), scale, sldFronting, sldBacking, background,
                                 roughnessBacking};
        for (const auto* group : {&layers, &block})
            for (const Layer& l : *group) c.insert(c.end(), {l.thickness, l.sld, l.solvent, l.roughness});
        return c;
    }
    // Absorbing layout: solvent is not represented.
    std::vector<double> absorbingCoefs() const {
        std::vector<double> c = {double(layers.size()), scale, sldFronting, isldFronting, sldBacking,
                                 isldBacking, background, roughnessBacking};
        for (const auto* group : {&layers, &block})
            for (const Layer& l : *group) c.insert(c.end(), {l.thickness, l.sld, l.isld, l.roughness});
        return c;
    }
    std::vector<double> coefs(bool absorbing) const { return absorbing ? absorbingCoefs() : realCoefs(); }
    tessan::MultilayerBlock blockParameters() const {
        if (block.empty()) return tessan::kNoBlock;
        return {placement.layers, placement.after, placement.copies};
    }
};

// Nickel over titanium (negative SLD) over a solvated polymer on silicon: critical
// edges of both the nickel layer and the substrate inside the Q range.
inline Film roughFilm() {
    return {"rough film", 1.0, 0.0, 0.0, 2.07, 4.7e-7, 3e-7, 3.0,
            {{100.0, 9.41, 2.9e-6, 0.0, 4.0},
             {-80.0, -1.95, 8.0e-7, 20.0, 3.0},
             {50.0, 1.0, 1.0e-8, 100.0, -5.0}},
            {},
            {}};
}

// The film with a block of two layers; `after` and `copies` place it.
inline Film filmWithBlock(const std::string& name, int after, int copies) {
    Film f = roughFilm();
    f.name = name;
    f.block = {{30.0, 6.0, 1.5e-6, 0.0, 3.0}, {45.0, 1.5, 2.0e-7, 10.0, 4.0}};
    f.placement = {2, after, copies};
    return f;
}

// Every feature of the layer model in a few films: the plain stack, the bare
// substrate, and the block at every kind of position.
inline std::vector<Film> modelTable() {
    Film bare = roughFilm();
    bare.name = "bare substrate";
    bare.layers.clear();
    Film single = filmWithBlock("block of one layer", 1, 5);
    single.block.resize(1);
    single.placement.layers = 1;
    Film dense = roughFilm();
    dense.name = "thick layers below their edge";
    dense.layers[0].thickness = 600.0;
    dense.layers[1] = {1500.0, 6.5, 1e-6, 0.0, 2.0};
    return {roughFilm(),
            bare,
            dense,
            filmWithBlock("block under the fronting", 0, 4),
            filmWithBlock("block inside", 1, 3),
            filmWithBlock("block above the backing", 3, 2),
            filmWithBlock("block outside the stack", 4, 3),
            filmWithBlock("one copy", 2, 1),
            single};
}

// An interface from vacuum to SLD 6.36 written as 2 000 unroughened slices of an error
// function (width sigma 3 A, sliced over +-10 sigma): the deepest slices have exactly
// the backing's SLD, the top ones a trace of it.
inline Film slicedInterface() {
    Film f{"sliced interface", 1.0, 0.0, 0.0, 6.36, 0.0, 0.0, 0.0, {}, {}, {}};
    const int slices = 2000;
    const double sigma = 3.0, slice = 20.0 * sigma / slices;
    for (int i = 0; i < slices; ++i) {
        const double z = -10.0 * sigma + (i + 0.5) * slice;
        f.layers.push_back({slice, 6.36 * 0.5 * std::erfc(-z / (std::sqrt(2.0) * sigma)), 0.0, 0.0, 0.0});
    }
    return f;
}

// Q from 0 to 0.3 1/A, dense below 0.05 where the critical edges lie.
inline std::vector<double> qGrid() {
    std::vector<double> q;
    for (int i = 0; i <= 100; ++i) q.push_back(0.0005 * i);
    for (int i = 1; i <= 50; ++i) q.push_back(0.05 + 0.005 * i);
    return q;
}

}  // namespace fixtures

#endif
