#include "python/plugin_session.h"

#include <pybind11/pybind11.h>

#include <mutex>
#include <stdexcept>

namespace tessan::python {

namespace {

struct Session {
    standin::Host host;  // constructed on the loading thread, the host's main thread
    std::unique_ptr<standin::Plugin> plugin;
    std::string path;
};

std::shared_mutex sessionMutex;      // shared by calls, exclusive for load and unload
std::shared_mutex hostGlobalsMutex;  // shared by calls, exclusive for a fit with globals
std::unique_ptr<Session> session;

const standin::Plugin* loaded() {
    if (!session) throw std::runtime_error("the tessan plug-in is not loaded");
    return session->plugin.get();
}

// Takes a lock, letting other Python threads run while it waits: a thread that waits
// holding the GIL could keep the holder of the lock from ever finishing.
template <class Lock>
void lockLettingPythonRun(Lock& lock) {
    if (lock.try_lock()) return;
    if (PyGILState_Check()) {
        pybind11::gil_scoped_release released;
        lock.lock();
    } else {
        lock.lock();
    }
}

}  // namespace

void loadPlugin(const std::string& path) {
    std::unique_lock<std::shared_mutex> lock(sessionMutex);
    if (session) {
        // A package imported again (importlib.reload) asks for the same module.
        if (session->path == path) return;
        throw std::runtime_error("another plug-in is loaded already: '" + session->path + "'");
    }
    auto fresh = std::make_unique<Session>();
    std::string error;
    fresh->plugin = standin::Plugin::load(fresh->host, path, &error);
    if (!fresh->plugin) throw std::runtime_error("cannot load the plug-in: " + error);
    if (fresh->plugin->mainReturn() != 0) {
        throw std::runtime_error("the plug-in at '" + path + "' refused the host (code " +
                                 std::to_string(fresh->plugin->mainAnswer()) + ")");
    }
    fresh->path = path;
    session = std::move(fresh);
}

PluginLease::PluginLease()
    : session_(sessionMutex, std::defer_lock), sharedGlobals_(hostGlobalsMutex, std::defer_lock) {
    lockLettingPythonRun(session_);
    lockLettingPythonRun(sharedGlobals_);
    plugin_ = loaded();
}

PluginLease::PluginLease(const std::map<std::string, double>& hostGlobals)
    : session_(sessionMutex, std::defer_lock),
      sharedGlobals_(hostGlobalsMutex, std::defer_lock),
      ownGlobals_(hostGlobalsMutex, std::defer_lock) {
    lockLettingPythonRun(session_);
    plugin_ = loaded();
    if (hostGlobals.empty()) {
        lockLettingPythonRun(sharedGlobals_);
        return;
    }
    lockLettingPythonRun(ownGlobals_);
    hostGlobals_ = hostGlobals;
    for (const auto& global : hostGlobals_) session->host.setGlobal(global.first, global.second);
}

PluginLease::~PluginLease() {
    for (const auto& global : hostGlobals_) session->host.removeGlobal(global.first);
}

void unloadPlugin() {
    std::unique_lock<std::shared_mutex> lock(sessionMutex, std::defer_lock);
    lockLettingPythonRun(lock);
    session.reset();
}

}  // namespace tessan::python
