// The entries of tessan-host's own modules (cli/modules/companion_module.h): their file
// names, symbol names and types, shared by the program that calls them and the modules
// that define them. A module reads what an entry passes by const pointer and gives back
// only through TextSinks (cli/modules/text_sink.h).
#ifndef TESSAN_CLI_MODULES_MODULE_ENTRIES_H
#define TESSAN_CLI_MODULES_MODULE_ENTRIES_H

#include "cli/commands/sample_call.h"
#include "cli/modules/text_sink.h"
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

// The plotting module: draws a figure in a PlotFormat (as an int), its bytes into
// `picture`, or why not into `error`.
inline constexpr char kRenderFigureEntry[] = "tessan_render_figure";
enum RenderOutcome : int { kRendered = 0, kRenderFailed = 1, kRenderOutOfMemory = 2 };
using RenderFigureEntry = int (*)(const Figure* figure, int format, TextSink picture,
                                  TextSink error);

// The sample module: a sample file read and compiled, its call encoded
// (cli/modules/sample_call_codec.h) into `call`, or refused with the reason in `error`.
inline constexpr char kReadSampleEntry[] = "tessan_read_sample";
enum SampleOutcome : int { kSampleRead = 0, kSampleRefused = 1, kSampleOutOfMemory = 2 };
using ReadSampleEntry = int (*)(const SampleRequest* request, TextSink call, TextSink error);

// A command in a module (fit in the fitting module, sample in the sample module, serve
// in the workbench module): its arguments, standard output and messages; its exit
// status as the program returns it.
using CommandEntry = int (*)(int argc, const char* const* argv, TextSink out, TextSink err);
inline constexpr char kFitCommandEntry[] = "tessan_fit_command";
inline constexpr char kSampleCommandEntry[] = "tessan_sample_command";
inline constexpr char kServeCommandEntry[] = "tessan_serve_command";

}  // namespace tessan::cli

#endif
