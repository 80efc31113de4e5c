/*
 * Runs the output-writing and path-checking functions against real files, links, FIFOs and devices
 * in a scratch directory. The fixture makes a new directory for each test and removes it
 * afterwards, and its helpers build paths in it, plant targets and read back contents, modes and
 * names. Some tests let writeOutputFiles change the directory and then inspect what it left, after
 * success, after a reported error and after an exception. The others hand paths to checkRunFiles
 * and checkDistinctFiles, which judge them without writing anything.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cli/output/output_files.h"

namespace {

namespace fs = std::filesystem;

class CliOutputFiles : public ::testing::Test {
protected:
    // mkdtemp replaces the trailing X characters in place, so it needs a writable, null-terminated
    // copy of the pattern. The ASSERT stops before dir is set, and gtest then skips the test body.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "tessan-out-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name.data();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Reads to end of file, which for a FIFO means until the writer closes it. A file that cannot
    // be opened gives empty text, not a failure.
    std::string read(const std::string& file) {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    // The temporary stream closes at the end of its statement, so the text is on file before the
    // mode changes. The chmod sets the exact mode, whatever the umask took away at creation.
    void write(const std::string& name, const std::string& text, mode_t mode = 0644) {
        std::ofstream(path(name)) << text;
        chmod(path(name).c_str(), mode);
    }
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list. Names starting with a dot are included, which is how a leftover temporary file would
    // show.
    std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // With follow false, lstat describes a symbolic link itself and not the file it points to. A
    // failed call is reported but still returns a zeroed struct.
    struct stat info(const std::string& file, bool follow = true) {
        struct stat result {};
        EXPECT_EQ(follow ? stat(file.c_str(), &result) : lstat(file.c_str(), &result), 0) << file;
        return result;
    }

    std::string dir;
};

TEST_F(CliOutputFiles, EveryKindOfTargetKeepsWhatItIs) {
    // The umask can only be read by setting it, so it is cleared and put back at once. With a mask
    // of 022, a new file is expected to get 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    const struct {
        const char* name;
        std::function<void()> make;   // the target as it is before the write
        std::function<void()> check;  // after writing "new\n" to it
    } cases[] = {
        {"a new file gets the usual mode", [] {},
         [&] { EXPECT_EQ(info(path("target")).st_mode & 0777, 0666 & ~mask); }},
        {"a file is replaced and keeps its mode", [&] { write("target", "old contents", 0600); },
         [&] { EXPECT_EQ(info(path("target")).st_mode & 0777, 0600u); }},
        {"a hard-linked file is rewritten in place",
         [&] {
             write("target", "old contents", 0600);
             ASSERT_EQ(link(path("target").c_str(), path("other").c_str()), 0);
         },
         [&] {
             // The second name must show the new text through the same inode. Renaming a fresh
             // file over the target would leave the old contents under this name.
             EXPECT_EQ(read(path("other")), "new\n");
             EXPECT_EQ(info(path("target")).st_ino, info(path("other")).st_ino);
             EXPECT_EQ(info(path("target")).st_mode & 0777, 0600u);
         }},
        {"a link is followed and stays",
         [&] {
             // The link text is relative, so it resolves from the link's own directory and not
             // from the working directory.
             write("real", "old", 0640);
             ASSERT_EQ(symlink("real", path("target").c_str()), 0);
         },
         [&] {
             EXPECT_TRUE(S_ISLNK(info(path("target"), false).st_mode));
             EXPECT_EQ(read(path("real")), "new\n");
             EXPECT_EQ(info(path("real")).st_mode & 0777, 0640u);
         }},
        {"a dangling link creates its target",
         [&] { ASSERT_EQ(symlink("made", path("target").c_str()), 0); },
         [&] {
             // The link must still be a link, and the file appears under the name it pointed to.
             EXPECT_TRUE(S_ISLNK(info(path("target"), false).st_mode));
             EXPECT_EQ(read(path("made")), "new\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty directory, since all of them use the name target and the
        // link calls fail on an existing name.
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.make();
        std::string error;
        ASSERT_TRUE(tessan::cli::writeOutputFiles({{path("target"), "new\n"}}, &error)) << error;
        EXPECT_EQ(read(path("target")), "new\n");
        c.check();
        // No temporary file is left beside it.
        for (const std::string& entry : entries()) EXPECT_NE(entry[0], '.') << entry;
    }
}

TEST_F(CliOutputFiles, DevicesAndFifosAreWrittenDirectly) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing waits until a reader has it open, so the reader has to run in its
    // own thread while the write goes on.
    std::thread reader([&] { received = read(path("fifo")); });
    std::string error;
    ASSERT_TRUE(tessan::cli::writeOutputFiles({{path("fifo"), "through\n"}, {"/dev/null", "x"}},
                                              &error))
        << error;
    // The thread fills received, so it may be read only after the join.
    reader.join();
    EXPECT_EQ(received, "through\n");
    // Replacing the target by a renamed file would have turned the FIFO into a regular file.
    EXPECT_TRUE(S_ISFIFO(info(path("fifo")).st_mode));
    EXPECT_TRUE(S_ISCHR(info("/dev/null").st_mode));
}

TEST_F(CliOutputFiles, AFailedWriteLeavesRegularTargetsAsTheyWere) {
    fs::create_directory(path("taken"));
    // One directory serves all the cases without a reset, because each failed run has to leave it
    // exactly as it was.
    write("table.txt", "kept");
    const struct {
        std::string target;
        std::string reason;
    } cases[] = {
        {path("missing/plot.svg"), "No such file or directory"},
        {path("taken"), "Is a directory"},
        {"/dev/full", "No space left on device"},
    };
    // The failing target comes last, after one existing file and one new one, so both earlier
    // outputs must be held back or undone. The device /dev/full can be opened and fails only when
    // data is written, so it tests a later stage than the other two.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(tessan::cli::writeOutputFiles(
            {{path("table.txt"), "new"}, {path("fresh.txt"), "new"}, {c.target, "<svg/>"}}, &error));
        EXPECT_EQ(error, "cannot write '" + c.target + "': " + c.reason);
        EXPECT_EQ(read(path("table.txt")), "kept");
        // The exact listing shows that fresh.txt was not created and that no temporary file stayed
        // behind.
        EXPECT_EQ(entries(), (std::vector<std::string>{"table.txt", "taken"}));
    }
}

// A streamed file appears whole, and when making its text fails part way (memory ran
// out), nothing of it or of the run's other outputs is left.
TEST_F(CliOutputFiles, AStreamedFileAppearsWholeOrNotAtAll) {
    write("table.txt", "kept");
    const std::string rows(3 << 16, 'x');  // longer than one piece of a table's text
    std::string error;
    ASSERT_TRUE(tessan::cli::writeOutputFiles(
        {{path("table.txt"), [&](std::ostream& out) { out << rows << "\nend\n"; }}}, &error))
        << error;
    EXPECT_EQ(read(path("table.txt")), rows + "\nend\n");

    write("table.txt", "kept");
    // Throws only after 3 << 16 = 196608 characters have gone into the stream, so part of the text
    // may already have been written out.
    const auto failing = [&](std::ostream& out) {
        out << rows;
        throw std::bad_alloc();
    };
    // The exception has to reach the caller as it is, not turn into a false return with an error
    // text.
    EXPECT_THROW(tessan::cli::writeOutputFiles(
                     {{path("fresh.txt"), "new"}, {path("table.txt"), failing}}, &error),
                 std::bad_alloc);
    EXPECT_EQ(read(path("table.txt")), "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"table.txt"});
}

// Checked before any work: an output that could not be written where it is named.
TEST_F(CliOutputFiles, AnOutputThatCannotBeWrittenWhereItIsNamedIsRefusedFirst) {
    fs::create_directory(path("taken"));
    write("d.txt", "data");
    // The link's folder does not exist, so the refusal must name the folder of the link's target,
    // not the folder the link lies in.
    ASSERT_EQ(symlink("missing/x.svg", path("dangling.svg").c_str()), 0);
    const struct {
        std::string target;
        std::string error;  // empty: allowed
    } cases[] = {
        {path("missing/plot.svg"), "--plot " + path("missing/plot.svg") + ": the folder '" + path("missing") +
                                       "' does not exist"},
        {path("dangling.svg"), "--plot " + path("dangling.svg") + ": the folder '" + path("missing") +
                                   "' does not exist"},
        {path("taken"), "--plot: cannot write '" + path("taken") + "': Is a directory"},
        {path("d.txt/plot.svg"), "--plot: cannot write '" + path("d.txt/plot.svg") + "': Not a directory"},
        {path("d.txt"), ""},
        {path("new.svg"), ""},
        {"/dev/null", ""},
    };
    for (const auto& c : cases) {
        tessan::cli::RunFiles files;
        files.output("--plot", c.target);
        std::string error;
        EXPECT_EQ(tessan::cli::checkRunFiles(files, &error), c.error.empty()) << c.target;
        EXPECT_EQ(error, c.error);
    }
    // The check must not create anything: new.svg was allowed but is still absent.
    EXPECT_EQ(entries(), (std::vector<std::string>{"d.txt", "dangling.svg", "taken"}));
}

TEST_F(CliOutputFiles, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
    write("d.txt", "data");
    // A hard link shares the inode under another name, so comparing path text would miss it.
    ASSERT_EQ(link(path("d.txt").c_str(), path("hard.txt").c_str()), 0);
    // Here new.svg does not exist yet, so there is no inode to compare, and the link has to be
    // followed to the name it would create.
    ASSERT_EQ(symlink("new.svg", path("soft.svg").c_str()), 0);
    const struct {
        std::vector<tessan::cli::NamedPath> inputs, outputs;
        std::string error;  // empty: allowed
    } cases[] = {
        {{{"--data", path("d.txt")}}, {{"-o", path("d.txt")}},
         "-o " + path("d.txt") + " is the same file as --data " + path("d.txt")},
        {{{"--data", path("d.txt")}}, {{"-o", path("hard.txt")}}, "is the same file as --data"},
        {{}, {{"-o", path("new.svg")}, {"--plot", path("soft.svg")}},
         "--plot " + path("soft.svg") + " is the same file as -o " + path("new.svg")},
        {{}, {{"-o", path("x/../new.svg")}, {"--plot", dir + "//new.svg"}}, ""},
        {{{"--model", "/dev/stdin"}}, {{"-o", "/dev/null"}, {"--plot", "/dev/null"}}, ""},
        {{{"--data", path("d.txt")}}, {{"-o", path("other.txt")}}, ""},
    };
    for (const auto& c : cases) {
        tessan::cli::RunFiles files{c.inputs, c.outputs};
        std::string error;
        bool distinct = tessan::cli::checkDistinctFiles(files, &error);
        EXPECT_EQ(distinct, c.error.empty()) << c.outputs[0].path << ": " << error;
        // Only a part of the message is searched for, as the hard-link case lists just a fragment.
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

}  // namespace
