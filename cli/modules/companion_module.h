// tessan-host's own loadable modules. The drawing code (cairo, with fontconfig, freetype
// and X11's libraries behind it), the fitting code (Ceres with SuiteSparse, LAPACK, BLAS
// and glog, and yaml-cpp) and the sample code (yaml-cpp, muparser and its OpenMP
// runtime) are built as modules beside the program, so that a command maps those
// libraries only when it draws, fits or reads a sample: linked into the program, their
// shared libraries were loaded by every command, --version included.
//
// A module is found from the program's own file, as the plug-in is: where an install
// puts it (bin/../lib/tessan/NAME), else beside the program (the build tree). It is
// loaded on first use and stays for the life of the process (cairo and fontconfig keep
// caches that are never freed, so unloading would gain nothing). Each module exports
// tessan_module_stamp(), which must return the program's own stamp, and one entry of C
// linkage that lets no exception out (cli/modules/module_entries.h). The entries pass
// the program's own types by const pointer, which the module only reads, and take back
// bytes through sinks (cli/modules/text_sink.h): the program's C++ runtime is its own,
// a module's the system's. Module and program are built together from the same
// sources, which the stamp checks.
//
// Threads: any thread; loading is serialised.
#ifndef TESSAN_CLI_MODULES_COMPANION_MODULE_H
#define TESSAN_CLI_MODULES_COMPANION_MODULE_H

#include <string>

namespace tessan::cli {

// The address of `entry` in the module file `fileName`, loaded once. Null with
// "cannot load tessan-host's DESCRIPTION 'PATH': reason" in *error when the module is
// missing, cannot be loaded, is of another build or lacks the entry.
void* companionEntry(const std::string& fileName, const std::string& description,
                     const char* entry, std::string* error);

}  // namespace tessan::cli

#endif
