/*
 * Holds one heap-allocated Loaded behind a file-local pointer, which loaded() fills on demand and
 * a googletest environment deletes after the tests.
 */
#include "fit_fixture.h"

namespace fit_fixture {

namespace {

Loaded* shared = nullptr;

class Unload : public ::testing::Environment {
public:
    void TearDown() override {
        delete shared;
        shared = nullptr;
    }
};

// Registered during static initialisation, before RUN_ALL_TESTS; googletest owns the object and
// deletes it.
const ::testing::Environment* const kUnload = ::testing::AddGlobalTestEnvironment(new Unload);

}  // namespace

Loaded& loaded() {
    if (shared == nullptr) {
        shared = new Loaded;
        std::string error;
        shared->plugin = tessan::standin::Plugin::load(shared->host, TESSAN_MODULE_PATH, &error);
        // Non-fatal: shared stays set, so later calls return the same Loaded with a null plugin
        // and don't retry.
        if (!shared->plugin) ADD_FAILURE() << error;
    }
    return *shared;
}

}  // namespace fit_fixture
