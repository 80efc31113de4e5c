#include <dlfcn.h>

#include <mutex>
#include <set>
#include <stdexcept>

#include "standin/parameter_record.h"
#include "standin/standin_host.h"

namespace tessan::standin {

struct Plugin::Impl {
    explicit Impl(Host& owner) : host(owner) {}
    Host& host;
    void* library = nullptr;  // dlopen handle; null for a linked-in plug-in
    XOPMainFn xopMain = nullptr;
    XOPRecord record{};       // read by the plug-in for as long as it is loaded
    Declarations declarations;
    std::vector<XOPExternalFn> entryPoints;
    int mainReturn = 0;
    intptr_t mainAnswer = 0;
};

namespace {

// A plug-in image keeps one record for its whole life, so it is loaded once at a time:
// a second XOPMain on the same image would take over the first copy's record, cache
// and workers. Images in use, by their XOPMain.
std::mutex imagesMutex;
std::set<XOPMainFn> imagesInUse;

bool claimImage(XOPMainFn xopMain) {
    std::lock_guard<std::mutex> lock(imagesMutex);
    return imagesInUse.insert(xopMain).second;
}

void releaseImage(XOPMainFn xopMain) {
    std::lock_guard<std::mutex> lock(imagesMutex);
    imagesInUse.erase(xopMain);
}

// <dir>/<stem>.xopres for a module at <dir>/<stem>.<extension>.
std::string resourcePathBeside(const std::string& modulePath) {
    size_t slash = modulePath.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = modulePath.rfind('.');
    size_t stemEnd = dot == std::string::npos || dot <= nameStart ? modulePath.size() : dot;
    return modulePath.substr(0, stemEnd) + ".xopres";
}

// Sets the message and its items in the record and calls the plug-in's entry.
// 0 when the plug-in installed no entry.
intptr_t send(Plugin::Impl& p, int message, const std::vector<intptr_t>& items) {
    XOPRecord& record = p.record;
    const size_t capacity = sizeof(record.items) / sizeof(record.items[0]);
    if (items.size() > capacity) throw std::invalid_argument("a message carries at most 4 items");
    if (record.entry == nullptr) return 0;
    record.message = message;
    record.item_count = static_cast<int32_t>(items.size());
    for (size_t i = 0; i < capacity; ++i) record.items[i] = i < items.size() ? items[i] : 0;
    record.result = 0;
    record.entry();
    return record.result;
}

// XOPMain, then one entry-point request per declared function.
void start(Plugin::Impl& p, XOPMainFn xopMain) {
    p.record.abi_version = TESSAN_XOP_ABI_VERSION;
    p.record.record_size = sizeof(XOPRecord);
    p.record.host_version = p.host.version();
    p.record.callbacks = p.host.callbacks();
    p.record.host_context = &p.host;
    p.mainReturn = xopMain(&p.record);
    p.mainAnswer = p.record.result;
    p.entryPoints.assign(p.declarations.functions.size(), nullptr);
    // A host would unload a plug-in that refuses it; the stand-in keeps it and asks for
    // its functions anyway, so that their own host-version checks can be exercised.
    for (const FunctionDeclaration& function : p.declarations.functions) {
        intptr_t answer = send(p, TESSAN_XOP_MSG_FUNCADDRS, {function.index});
        p.entryPoints[static_cast<size_t>(function.index)] =
            reinterpret_cast<XOPExternalFn>(answer);
    }
}

}  // namespace

Plugin::Plugin(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Plugin> Plugin::load(Host& host, const std::string& path, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<Plugin>();
    };
    if (!host.onMainThread()) return fail("plug-ins are loaded on the host's main thread");
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        return fail("cannot load module '" + path + "': " + (why ? why : "unknown reason"));
    }
    auto xopMain = reinterpret_cast<XOPMainFn>(dlsym(library, "XOPMain"));
    if (xopMain == nullptr) {
        dlclose(library);
        return fail("module '" + path + "' has no XOPMain");
    }
    Declarations declarations;
    std::string why;
    if (!readDeclarationsFile(resourcePathBeside(path), &declarations, &why)) {
        dlclose(library);
        return fail("resource description of module '" + path + "': " + why);
    }
    if (!claimImage(xopMain)) {
        dlclose(library);
        return fail("module '" + path + "' is already loaded");
    }
    auto impl = std::make_unique<Impl>(host);
    impl->library = library;
    impl->xopMain = xopMain;
    impl->declarations = std::move(declarations);
    start(*impl, xopMain);
    return std::unique_ptr<Plugin>(new Plugin(std::move(impl)));
}

std::unique_ptr<Plugin> Plugin::attach(Host& host, XOPMainFn xopMain,
                                       const Declarations& declarations) {
    if (!host.onMainThread())
        throw std::logic_error("plug-ins are attached on the host's main thread");
    for (size_t i = 0; i < declarations.functions.size(); ++i) {
        if (declarations.functions[i].index != static_cast<int>(i)) {
            throw std::invalid_argument(
                "declared functions must be listed in table order from index 0");
        }
    }
    if (!claimImage(xopMain)) throw std::logic_error("this plug-in is already attached");
    auto impl = std::make_unique<Impl>(host);
    impl->xopMain = xopMain;
    impl->declarations = declarations;
    start(*impl, xopMain);
    return std::unique_ptr<Plugin>(new Plugin(std::move(impl)));
}

Plugin::~Plugin() {
    // XOPMain may have set up state even when it refused the host, so every plug-in
    // that installed an entry gets the clean-up message.
    send(*impl_, TESSAN_XOP_MSG_CLEANUP, {});
    releaseImage(impl_->xopMain);
    if (impl_->library != nullptr) dlclose(impl_->library);
}

Host& Plugin::host() const { return impl_->host; }

int Plugin::mainReturn() const { return impl_->mainReturn; }

intptr_t Plugin::mainAnswer() const { return impl_->mainAnswer; }

const Declarations& Plugin::declarations() const { return impl_->declarations; }

intptr_t Plugin::sendMessage(int message, const std::vector<intptr_t>& items) {
    if (!impl_->host.onMainThread())
        throw std::logic_error("messages are sent on the host's main thread");
    return send(*impl_, message, items);
}

XOPExternalFn Plugin::entryPoint(int index) const {
    if (index < 0 || index >= static_cast<int>(impl_->entryPoints.size())) return nullptr;
    return impl_->entryPoints[static_cast<size_t>(index)];
}

CallResult Plugin::call(const std::string& name, const std::vector<Arg>& args,
                        double initialResult) const {
    int index = impl_->declarations.indexOf(name);
    if (index < 0) throw std::invalid_argument("unknown function '" + name + "'");
    const FunctionDeclaration& function = impl_->declarations.functions[static_cast<size_t>(index)];
    ParameterRecord record(function, args, initialResult);
    XOPExternalFn entry = entryPoint(index);
    if (entry == nullptr) throw std::invalid_argument(name + " is not available in this plug-in");
    CallResult outcome;
    outcome.code = entry(record.data());
    outcome.result = record.result();
    return outcome;
}

}  // namespace tessan::standin
