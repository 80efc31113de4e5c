// The plug-in as the Python module uses it: one stand-in host and one loaded module per
// process, shared by every thread.
#ifndef TESSAN_PYTHON_PLUGIN_SESSION_H
#define TESSAN_PYTHON_PLUGIN_SESSION_H

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "standin/standin_host.h"

namespace tessan::python {

// [import] Loads the module at `path` (its resource description beside it) into a host
// whose main thread is the calling thread; nothing when that module is loaded already.
// Throws std::runtime_error when it cannot be loaded or refuses the host, or when
// another module is loaded.
void loadPlugin(const std::string& path);

// [any thread] The loaded plug-in, held for as long as the lease lives: unloading waits
// for every lease to end. Throws std::runtime_error when no plug-in is loaded.
//
// Ordinary calls give each call its own globals (standin::Call). A fit runs on the
// fitting library's threads, which read the host's own globals, so a fit with globals
// takes a lease that sets them on the host and runs alone: every other lease waits
// for it, and it waits for them.
class PluginLease {
public:
    PluginLease();
    explicit PluginLease(const std::map<std::string, double>& hostGlobals);
    ~PluginLease();
    PluginLease(const PluginLease&) = delete;
    PluginLease& operator=(const PluginLease&) = delete;

    const standin::Plugin& plugin() const { return *plugin_; }

private:
    std::shared_lock<std::shared_mutex> session_;
    std::shared_lock<std::shared_mutex> sharedGlobals_;
    std::unique_lock<std::shared_mutex> ownGlobals_;
    const standin::Plugin* plugin_ = nullptr;
    std::map<std::string, double> hostGlobals_;
};

// [exit, on the loading thread] Cleans up and unloads the plug-in once no call runs.
void unloadPlugin();

}  // namespace tessan::python

#endif
