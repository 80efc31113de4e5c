#include "python/plugin_session.h"

#include <mutex>
#include <stdexcept>

namespace tessan::python {

namespace {

struct Session {
    standin::Host host;  // constructed on the loading thread, the host's main thread
    std::unique_ptr<standin::Plugin> plugin;
};

std::shared_mutex sessionMutex;  // shared by calls, exclusive for load and unload
std::unique_ptr<Session> session;

}  // namespace

void loadPlugin(const std::string& path) {
    std::unique_lock<std::shared_mutex> lock(sessionMutex);
    if (session) throw std::runtime_error("the plug-in is loaded already");
    auto fresh = std::make_unique<Session>();
    std::string error;
    fresh->plugin = standin::Plugin::load(fresh->host, path, &error);
    if (!fresh->plugin) throw std::runtime_error("cannot load the plug-in: " + error);
    if (fresh->plugin->mainReturn() != 0) {
        throw std::runtime_error("the plug-in at '" + path + "' refused the host (code " +
                                 std::to_string(fresh->plugin->mainAnswer()) + ")");
    }
    session = std::move(fresh);
}

PluginLease::PluginLease() : lock_(sessionMutex) {
    if (!session) throw std::runtime_error("the tessan plug-in is not loaded");
    plugin_ = session->plugin.get();
}

void unloadPlugin() {
    std::unique_lock<std::shared_mutex> lock(sessionMutex);
    session.reset();
}

}  // namespace tessan::python
