// Drawing a figure through the plotting module, which holds the renderer and cairo
// (cli/plots/figure_renderer.h), so that only a command that draws loads them.
#ifndef TESSAN_CLI_MODULES_PLOT_MODULE_H
#define TESSAN_CLI_MODULES_PLOT_MODULE_H

#include <string>

#include "cli/plots/figure.h"
#include "cli/plots/plot_format.h"

namespace tessan::cli {

// Loads the plotting module now, so that a command asked to draw finds a missing one
// before its work rather than after. False with the reason.
bool plotModuleReady(std::string* error);

// renderFigure in the plotting module, loaded on the first call. False with the reason
// when the module cannot be loaded or drawing failed; throws std::bad_alloc when memory
// ran out, as drawing in the program would.
bool renderFigureInModule(const Figure& figure, PlotFormat format, std::string* bytes,
                          std::string* error);

}  // namespace tessan::cli

#endif
