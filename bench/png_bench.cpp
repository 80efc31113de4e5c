// Writing reflect's plot as a PNG: cairo's own writer (zlib's default level, adaptive
// row filters) against libpng's fast setting (cli/plots/png_writer.h), on the same
// pixels: a 300-point curve drawn at reflect's size, 1 640 x 1 120 pixels.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cli/model/q_grid.h"
#include "cli/model/reflect_functions.h"
#include "cli/model/reflect_result.h"
#include "cli/plots/figure_renderer.h"
#include "cli/plots/png_writer.h"
#include "cli/plots/reflect_plot.h"

namespace {

// Cairo hands over the encoded image in consecutive pieces, so each piece is appended to the
// string behind `closure`. The string has to be empty before a write starts, or the new image
// would follow the old one.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// `read` is the offset of the next byte to hand out. It never passes `bytes.size()`, which keeps
// the unsigned subtraction in readBytes from wrapping.
struct PngSource {
    std::string bytes;
    size_t read = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* source = static_cast<PngSource*>(closure);
    // A request for more than is left is refused whole: with 10 bytes held and 8 read, a request
    // for 4 fails and copies nothing.
    if (source->bytes.size() - source->read < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, source->bytes.data() + source->read, length);
    source->read += length;
    return CAIRO_STATUS_SUCCESS;
}

// The plot's pixels as the renderer draws them, in a surface of cairo's RGB24 format.
cairo_surface_t* plotPixels() {
    tessan::cli::ReflectResult result;
    result.function = tessan::cli::findReflectFunction("TessanAll");
    result.modelName = "a 120 Å film";
    result.q = tessan::cli::qGrid({0.005, 0.3, 300, false});
    std::vector<double> r;
    for (double q : result.q) {
        // A smooth edge stands in for a model call: 1 below Q = 0.02, then a fourth-power fall, so
        // 0.0625 at Q = 0.04. The cosine adds fringes 2π/120, about 0.052, apart.
        const double fresnel = q < 0.02 ? 1.0 : std::pow(0.02 / q, 4);
        r.push_back(fresnel * (1.0 + 0.5 * std::cos(120.0 * q)) + 1e-7);
    }
    result.curves = {{"R_model", r}};
    PngSource png;
    std::string error;
    // The renderer delivers an encoded PNG, not pixels, so its bytes are decoded again below.
    tessan::cli::renderFigure(tessan::cli::resultFigure(result, false),
                              tessan::cli::PlotFormat::Png, &png.bytes, &error);
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(readBytes, &png);
    const int width = cairo_image_surface_get_width(decoded);
    const int height = cairo_image_surface_get_height(decoded);
    // Painting the decoded image onto an RGB24 surface fixes the pixel format, whatever format
    // cairo chose when decoding.
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(pixels);
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(decoded);
    // Cairo requires a flush before the pixel memory is read directly, as writeWithLibpngFast
    // does. The caller owns the returned surface and must destroy it.
    cairo_surface_flush(pixels);
    return pixels;
}

void writeWithCairo(benchmark::State& state) {
    cairo_surface_t* pixels = plotPixels();
    std::string bytes;
    for (auto _ : state) {
        // Clearing inside the loop leaves one image in the string, so the `bytes` counter is the
        // size of a single file.
        bytes.clear();
        cairo_surface_write_to_png_stream(pixels, appendBytes, &bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    cairo_surface_destroy(pixels);
}

void writeWithLibpngFast(benchmark::State& state) {
    cairo_surface_t* pixels = plotPixels();
    std::string bytes, error;
    for (auto _ : state) {
        bytes.clear();
        // The stride is passed along with the width because cairo, not the caller, decides how
        // many bytes separate two rows.
        tessan::cli::writePng(cairo_image_surface_get_data(pixels),
                              cairo_image_surface_get_width(pixels),
                              cairo_image_surface_get_height(pixels),
                              cairo_image_surface_get_stride(pixels), &bytes, &error);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    cairo_surface_destroy(pixels);
}

}  // namespace

BENCHMARK(writeWithCairo)->Name("PngWriter/cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(writeWithLibpngFast)->Name("PngWriter/libpngFast")->Unit(benchmark::kMillisecond);
