// The plotting module's entry: the renderer behind a boundary that nothing is thrown
// across.
#include <exception>
#include <new>

#include "cli/modules/module_entries.h"
#include "cli/plots/figure_renderer.h"

extern "C" {

__attribute__((visibility("default"))) const char* tessan_module_stamp() {
    return TESSAN_MODULE_STAMP;
}

__attribute__((visibility("default"))) int tessan_render_figure(const tessan::cli::Figure* figure,
                                                                int format, std::string* bytes,
                                                                std::string* error) {
    using namespace tessan::cli;
    try {
        try {
            return renderFigure(*figure, static_cast<PlotFormat>(format), bytes, error)
                       ? kRendered
                       : kRenderFailed;
        } catch (const std::bad_alloc&) {
            return kRenderOutOfMemory;
        } catch (const std::exception& failure) {
            *error = std::string("cannot draw the plot: ") + failure.what();
            return kRenderFailed;
        }
    } catch (...) {
        // Even the message failed: memory ran out.
        return kRenderOutOfMemory;
    }
}
}
