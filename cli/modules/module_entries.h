// The entries of tessan-host's own modules (cli/modules/companion_module.h): their file
// names, symbol names and types, shared by the program that calls them and the modules
// that define them.
#ifndef TESSAN_CLI_MODULES_MODULE_ENTRIES_H
#define TESSAN_CLI_MODULES_MODULE_ENTRIES_H

#include <ostream>
#include <string>
#include <vector>

#include "cli/commands/sample_call.h"
#include "cli/plots/figure.h"

#ifndef TESSAN_MODULE_STAMP
#error "TESSAN_MODULE_STAMP must name the build that program and modules belong to"
#endif
#ifndef TESSAN_PLOT_MODULE_FILE_NAME
#error "TESSAN_PLOT_MODULE_FILE_NAME must name the plotting module's file"
#endif
#ifndef TESSAN_FIT_MODULE_FILE_NAME
#error "TESSAN_FIT_MODULE_FILE_NAME must name the fitting module's file"
#endif
#ifndef TESSAN_SAMPLE_MODULE_FILE_NAME
#error "TESSAN_SAMPLE_MODULE_FILE_NAME must name the sample module's file"
#endif
#ifndef TESSAN_SERVE_MODULE_FILE_NAME
#error "TESSAN_SERVE_MODULE_FILE_NAME must name the workbench module's file"
#endif

namespace tessan::cli {

// Every module: the build it belongs to.
inline constexpr char kModuleStampEntry[] = "tessan_module_stamp";
using ModuleStampEntry = const char* (*)();

// The plotting module: draws a figure in a PlotFormat (as an int) into *bytes.
inline constexpr char kRenderFigureEntry[] = "tessan_render_figure";
enum RenderOutcome : int { kRendered = 0, kRenderFailed = 1, kRenderOutOfMemory = 2 };
using RenderFigureEntry = int (*)(const Figure* figure, int format, std::string* bytes,
                                  std::string* error);

// The sample module: a sample file read and compiled into *call, or refused with *error.
inline constexpr char kReadSampleEntry[] = "tessan_read_sample";
enum SampleOutcome : int { kSampleRead = 0, kSampleRefused = 1, kSampleOutOfMemory = 2 };
using ReadSampleEntry = int (*)(const SampleRequest* request, SampleCall* call,
                                std::string* error);

// A command in a module (fit in the fitting module, sample in the sample module, serve
// in the workbench module), its exit status as the program returns it.
using CommandEntry = int (*)(const std::vector<std::string>* args, std::ostream* out,
                             std::ostream* err);
inline constexpr char kFitCommandEntry[] = "tessan_fit_command";
inline constexpr char kSampleCommandEntry[] = "tessan_sample_command";
inline constexpr char kServeCommandEntry[] = "tessan_serve_command";

}  // namespace tessan::cli

#endif
