/*
 * Checks that writeFilesAtomically puts a whole set of files in place or leaves the directory as
 * it was. Each test gets its own new directory, and listing it afterwards shows both missing
 * targets and leftovers.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/output/atomic_output.h"

namespace {

namespace fs = std::filesystem;

class CliAtomicOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so it needs a writable,
        // null-terminated copy and not the string itself.
        std::string pattern = ::testing::TempDir() + "tessan-out-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name.data();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Sorted because directory order is unspecified. Hidden names are listed too, so a temporary
    // file left behind makes the comparison fail.
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
};

TEST_F(CliAtomicOutput, AllFilesAppearWithTheirContentsAndTheUsualMode) {
    std::string error;
    // Longer than the new text, so a target overwritten without being cut would show its old tail.
    // The unnamed stream closes at the end of the statement, before the write below.
    std::ofstream(dir + "/table.txt") << "old contents that are longer";
    ASSERT_TRUE(tessan::cli::writeFilesAtomically(
        {{dir + "/table.txt", "# Q\n0.1\n"}, {dir + "/plot.svg", "<svg/>\n"}}, &error))
        << error;
    EXPECT_EQ(read(dir + "/table.txt"), "# Q\n0.1\n");
    EXPECT_EQ(read(dir + "/plot.svg"), "<svg/>\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"plot.svg", "table.txt"}));
    // umask can be read only by setting it, so it is put back at once.
    mode_t mask = umask(0);
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat((dir + "/plot.svg").c_str(), &info), 0);
    // With a mask of 022 this expects 0644; a file left at mode 0600 would fail.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(CliAtomicOutput, OneFileThatCannotBeWrittenLeavesEveryTargetAsItWas) {
    fs::create_directory(dir + "/taken");
    std::ofstream(dir + "/table.txt") << "kept";
    // One target lies in a directory that does not exist, the other is itself a directory. The bad
    // one comes last, after two that could be written, so fresh.txt must not remain.
    for (const std::string& bad : {dir + "/missing/plot.svg", dir + "/taken"}) {
        std::string error;
        EXPECT_FALSE(tessan::cli::writeFilesAtomically(
            {{dir + "/table.txt", "new"}, {dir + "/fresh.txt", "new"}, {bad, "<svg/>"}}, &error));
        EXPECT_EQ(error.rfind("cannot write '" + bad + "': ", 0), 0u) << error;
        EXPECT_EQ(read(dir + "/table.txt"), "kept");
        EXPECT_EQ(entries(), (std::vector<std::string>{"table.txt", "taken"}));
    }
}

}  // namespace
