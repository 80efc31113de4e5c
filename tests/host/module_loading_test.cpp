// Loading the plug-in module, and the errors for files that are not plug-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin/standin_host.h"
#include "tests/host/scratch_directory.h"

namespace {

// Returns the error text of a load that has to fail, and fails the test if the load succeeds.
std::string loadError(tessan::standin::Host& host, const std::string& path) {
    std::string error;
    auto plugin = tessan::standin::Plugin::load(host, path, &error);
    EXPECT_FALSE(plugin) << path << " loaded";
    return error;
}

// compare() clamps the length to the text, so a text shorter than the prefix is simply unequal.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A copy of the built module, alone in a scratch directory.
std::string copyModule(const ScratchDirectory& scratch) {
    // The resource description is not copied along, which leaves the caller to supply one or to
    // test its absence.
    std::string copy = scratch.path() + "/copy.so";
    std::filesystem::copy_file(TESSAN_MODULE_PATH, copy);
    return copy;
}

TEST(ModuleLoading, DeclaresTheSixFunctionsAndAnswersEveryEntryPoint) {
    tessan::standin::Host host;
    std::string error;
    auto plugin = tessan::standin::Plugin::load(host, TESSAN_MODULE_PATH, &error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->mainReturn(), 0);
    EXPECT_EQ(plugin->mainAnswer(), 0);
    const std::vector<std::string> table = {
        "Tessan",         "Tessan_imag",        "TessanAll",
        "Tessan_imagAll", "parrattReflectance", "Tessan_bmagAll"};
    ASSERT_EQ(plugin->declarations().functions.size(), table.size());
    // The position in the table matters, since entry points are asked for by index.
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(plugin->declarations().functions[index].name, table[index]);
        EXPECT_NE(plugin->entryPoint(index), nullptr) << table[index];
    }
}

TEST(ModuleLoading, AHostOlderThanSevenIsRefused) {
    tessan::standin::Host host;
    // Set before loading, because the module answers for the version it meets then. The load
    // itself still succeeds, and the refusal shows only in the two values checked below.
    host.setVersion(699);
    std::string error;
    auto plugin = tessan::standin::Plugin::load(host, TESSAN_MODULE_PATH, &error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->mainReturn(), 1);
    EXPECT_EQ(plugin->mainAnswer(), 163);
}

TEST(ModuleLoading, FilesThatAreNotPluginsAreRefusedWithTheReason) {
    tessan::standin::Host host;
    ScratchDirectory scratch;
    std::string missing = scratch.path() + "/absent.so";
    EXPECT_TRUE(startsWith(loadError(host, missing), "cannot load module '" + missing + "': "));

    std::string text = scratch.write("text.so", "not a shared object\n");
    EXPECT_TRUE(startsWith(loadError(host, text), "cannot load module '" + text + "': "));

    // The whole message is compared here, whereas the two cases above fix only its beginning.
    EXPECT_EQ(loadError(host, TESSAN_NO_XOPMAIN_MODULE_PATH),
              "module '" TESSAN_NO_XOPMAIN_MODULE_PATH "' has no XOPMain");
}

TEST(ModuleLoading, TheResourceDescriptionMustSitBesideTheModuleAndParse) {
    tessan::standin::Host host;
    ScratchDirectory scratch;
    std::string module = copyModule(scratch);
    // The description is looked for under the module's own name, so copy.so needs copy.xopres.
    std::string alone = loadError(host, module);
    EXPECT_NE(alone.find("cannot read '" + scratch.path() + "/copy.xopres'"), std::string::npos)
        << alone;

    scratch.write("copy.xopres", "# fine\nfunction 0 Tessan number sometimes c:wave\n");
    std::string broken = loadError(host, module);
    EXPECT_NE(broken.find("copy.xopres: line 2: thread mode"), std::string::npos) << broken;

    // Replaces the broken text. One declared function is enough, although the module has six: the
    // list comes from this file.
    scratch.write("copy.xopres", "function 0 Tessan number threadsafe coefWave:wave x:number\n");
    std::string error;
    auto plugin = tessan::standin::Plugin::load(host, module, &error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_EQ(plugin->declarations().functions.size(), 1u);
}

}  // namespace
