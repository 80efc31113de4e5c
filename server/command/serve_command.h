// `tessan-host serve`: the workbench, a page in the browser over a local server that
// loads data, shapes the sample, follows every edit with its curve and fits.
#ifndef TESSAN_SERVER_COMMAND_SERVE_COMMAND_H
#define TESSAN_SERVER_COMMAND_SERVE_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace tessan::cli {

int runServeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tessan::cli

#endif
