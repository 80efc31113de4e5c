// Where tessan-host finds the plug-in when no --plugin is given.
#ifndef TESSAN_CLI_MODEL_PLUGIN_LOCATION_H
#define TESSAN_CLI_MODEL_PLUGIN_LOCATION_H

#include <memory>
#include <string>

#include "standin/standin_host.h"

namespace tessan::cli {

// The running program's own file (its links resolved); empty when it cannot be known.
std::string programPath();

// The module where an install puts it relative to the program (bin/tessan-host,
// lib/tessan/tessan.so), else in the program's own directory, else in its parent (in
// the build tree the module sits at the root and the program in cli/). The paths start
// from the program's own file, so an installed program never reaches into a build
// tree. Empty with *error when none exists.
std::string defaultPluginPath(std::string* error);

// The module at `requestedPath` (a name without a slash is a file in the current
// folder), or the default one when that is empty. Null with the reason in *error when
// it cannot be found or loaded.
std::unique_ptr<standin::Plugin> loadPlugin(standin::Host& host, const std::string& requestedPath,
                                            std::string* error);

}  // namespace tessan::cli

#endif
