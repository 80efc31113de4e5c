// The plug-in as the Python module uses it: one stand-in host and one loaded module per
// process, shared by every thread.
#ifndef TESSAN_PYTHON_PLUGIN_SESSION_H
#define TESSAN_PYTHON_PLUGIN_SESSION_H

#include <memory>
#include <shared_mutex>
#include <string>

#include "standin/standin_host.h"

namespace tessan::python {

// [import] Loads the module at `path` (its resource description beside it) into a host
// whose main thread is the calling thread. Throws std::runtime_error when it cannot be
// loaded or refuses the host, or when a module is loaded already.
void loadPlugin(const std::string& path);

// [any thread] The loaded plug-in, held for as long as the lease lives: unloading waits
// for every lease to end. Throws std::runtime_error when no plug-in is loaded.
class PluginLease {
public:
    PluginLease();
    const standin::Plugin& plugin() const { return *plugin_; }

private:
    std::shared_lock<std::shared_mutex> lock_;
    const standin::Plugin* plugin_;
};

// [exit, on the loading thread] Cleans up and unloads the plug-in once no call runs.
void unloadPlugin();

}  // namespace tessan::python

#endif
