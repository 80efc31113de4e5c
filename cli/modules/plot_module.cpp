/*
 * Looks up the plotting module's drawing entry and calls it with sinks into the caller's own
 * strings. The readiness check and the drawing share one lookup, and the outcome code becomes a
 * bool or std::bad_alloc.
 */
#include "cli/modules/plot_module.h"

#include <new>

#include "cli/modules/companion_module.h"
#include "cli/modules/module_entries.h"

namespace tessan::cli {

namespace {

RenderFigureEntry renderEntry(std::string* error) {
    return reinterpret_cast<RenderFigureEntry>(
        companionEntry(TESSAN_PLOT_MODULE_FILE_NAME, "plotting module", kRenderFigureEntry, error));
}

}  // namespace

bool plotModuleReady(std::string* error) { return renderEntry(error) != nullptr; }

bool renderFigureInModule(const Figure& figure, PlotFormat format, std::string* bytes,
                          std::string* error) {
    RenderFigureEntry render = renderEntry(error);
    if (render == nullptr) return false;
    // The sinks append, so text left from before would run into the picture or the reason.
    bytes->clear();
    error->clear();
    const int outcome = render(&figure, static_cast<int>(format), sinkInto(bytes), sinkInto(error));
    if (outcome == kRenderOutOfMemory) throw std::bad_alloc();
    return outcome == kRendered;
}

}  // namespace tessan::cli
