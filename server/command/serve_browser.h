// Opens an address in the desktop's browser with xdg-open, the address one argument of
// its own (no shell reads it).
#ifndef TESSAN_SERVER_COMMAND_SERVE_BROWSER_H
#define TESSAN_SERVER_COMMAND_SERVE_BROWSER_H

#include <string>

namespace tessan::cli {

// False with the reason when xdg-open could not be started; it is not waited for.
bool openInBrowser(const std::string& address, std::string* error);

}  // namespace tessan::cli

#endif
