// The plotting module's entry: the renderer behind a boundary that nothing is thrown
// across.
#include <exception>
#include <new>

#include "cli/modules/module_entries.h"
#include "cli/plots/figure_renderer.h"

extern "C" {

// C linkage and default visibility keep this symbol findable under the exact name in
// kModuleStampEntry.
__attribute__((visibility("default"))) const char* tessan_module_stamp() {
    return TESSAN_MODULE_STAMP;
}

// Picture and reason are built in this module's own strings and then sent as bytes. The outcome
// tells the caller which sink holds the answer: picture on kRendered, error on kRenderFailed.
__attribute__((visibility("default"))) int tessan_render_figure(const tessan::cli::Figure* figure,
                                                                int format, tessan::cli::TextSink picture,
                                                                tessan::cli::TextSink error) {
    using namespace tessan::cli;
    try {
        try {
            std::string bytes, why;
            // A reason that cannot be delivered turns the failure into kRenderOutOfMemory.
            if (!renderFigure(*figure, static_cast<PlotFormat>(format), &bytes, &why))
                return sendAll(error, why) ? kRenderFailed : kRenderOutOfMemory;
            return sendAll(picture, bytes) ? kRendered : kRenderOutOfMemory;
        } catch (const std::bad_alloc&) {
            return kRenderOutOfMemory;
        } catch (const std::exception& failure) {
            // Joining the message allocates and may throw again, which is why a second try
            // surrounds this one.
            return sendAll(error, std::string("cannot draw the plot: ") + failure.what()) ? kRenderFailed
                                                                                          : kRenderOutOfMemory;
        }
    } catch (...) {
        // Even the message failed: memory ran out.
        return kRenderOutOfMemory;
    }
}
}
