/*
 * Runs the kqWriteFile tool as a child process and checks its printed text, exit code and the
 * files it leaves behind. Each test gets a fresh temporary folder from the fixture, which is the
 * tool's working folder and is removed afterwards. The cases cover the argument text written to
 * the file, replacing read-only files and symbolic links, names the tool must not rewrite into
 * other names, failures to open or write, and special files the tool must refuse and keep.
 */
#include "kqFileSizeLimit.h"
#include "toolProcess.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string tool = KQ_WRITEFILE_TOOL;
// Sixty-four dashes, the same rule the tool prints around its header.
const std::string rule = std::string(64, '-') + "\n";
// The header the tool prints before anything else, so every expected output starts with it.
const std::string banner = rule + "kqWriteFile  8.3.03\n\n" + rule + "\n";
const std::string usage =
    "Usage: kqWriteFile <Filename> <args> <args> <args>\n"
    "Writes all args into a file.\n"
    "Use \\n to add a linux line break.\n"
    "Use \\r\\n to add a windows line break.\n";

// Binary mode keeps "\r\n" as two bytes. A file that cannot be opened gives nullopt, so "no file"
// compares unequal to any content, even an empty one.
std::optional<std::string> contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or empties the file and writes the bytes unchanged.
void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

class WriteFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/kqWriteFileTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Gives the owner full rights on the folder again so remove_all can delete its entries.
        // The error_code overloads keep TearDown from throwing when a test left the folder in an
        // odd state.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }
    // Runs the tool in the test folder.
    ToolRun write(const std::vector<std::string>& arguments) const { return runTool(tool, arguments, folder); }

    // Set in SetUp. It is both the tool's working folder and the root of every test file.
    fs::path folder;
};

}  // namespace

// 600 bytes are cut to 500 with no room for the blank. escaped500 is 300 + 2 + 198 = 500 bytes,
// and turning its "\n" into one byte leaves 499, so a blank fits and 500 bytes are written. Only
// lowercase \n and \r are converted. An empty argument still gets its blank.
TEST_F(WriteFile, commandLines) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> written;  // none: no file
    };
    const std::string long600(600, 'a');
    const std::string escaped500 = std::string(300, 'b') + "\\n" + std::string(198, 'c');
    const std::vector<Case> cases{
        {{"out", "a", "b"}, "a b "},
        {{"out", "one\\ntwo"}, "one\ntwo "},
        {{"out", "x\\r\\ny", "z"}, "x\r\ny z "},
        {{"out", "keep\\N\\R\\t"}, "keep\\N\\R\\t "},
        {{"out", long600}, std::string(500, 'a')},
        {{"out", escaped500}, std::string(300, 'b') + "\n" + std::string(198, 'c') + " "},
        {{"out", ""}, " "},
        {{"out"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Without this, a file from an earlier case would make a "no file" case fail.
        fs::remove(folder / "out");
        const ToolRun run = write(c.arguments);
        // The tool writes only when it gets a file name and at least one argument. Fewer arguments
        // print the usage text instead.
        const bool writes = c.arguments.size() >= 2;
        // The exit code is 0 even when only the usage is printed. The argument count in the
        // message shows which case failed.
        EXPECT_EQ(run.output, banner + (writes ? "Writing File out\n" : usage)) << c.arguments.size();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(contentOf(folder / "out"), c.written) << (c.arguments.size() > 1 ? c.arguments[1].substr(0, 20) : "");
    }
}

// The old content is longer than the new, so an exact "new " shows the file was replaced, not
// overwritten in place or appended to.
TEST_F(WriteFile, anExistingFileIsReplacedEvenReadOnly) {
    put(folder / "out", "an older and longer content");
    fs::permissions(folder / "out", fs::perms::owner_read);
    const ToolRun run = write({"out", "new"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(contentOf(folder / "out"), "new ");
}

// The link itself is deleted and a regular file is created at its path, so the target's content
// must be unchanged.
TEST_F(WriteFile, aSymbolicLinkIsReplacedNotFollowed) {
    put(folder / "target", "untouched");
    fs::create_symlink(folder / "target", folder / "link");
    EXPECT_EQ(write({"link", "x"}).exitCode, 0);
    EXPECT_FALSE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(contentOf(folder / "link"), "x ");
    EXPECT_EQ(contentOf(folder / "target"), "untouched");
}

TEST_F(WriteFile, onlyTheNamedFileIsDeleted) {
    // Names whose cut or converted forms name other files: those must survive.
    fs::create_directory(folder / "a");
    put(folder / "a" / "b", "other");  // "a\b" read as a farm path
    put(folder / "caf\xc3\x83\xc2\xa9", "other");  // the UTF-8 name read as Latin-1 bytes
    put(folder / "\xef\xbf\xbd", "other");  // an invalid UTF-8 byte decoded as a replacement character
    put(folder / "caf\xc3\xa9", "old");
    // Read-only, so writing it needs the deletion first.
    fs::permissions(folder / "caf\xc3\xa9", fs::perms::owner_read);
    // Each name must get exactly "x ", while the files named by its converted forms keep "other".
    for (const std::string& name : {std::string("a\\b"), std::string("caf\xc3\xa9"), std::string("\xe9")}) {
        const ToolRun run = write({name, "x"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(contentOf(folder / name), "x ");
    }
    EXPECT_EQ(contentOf(folder / "a" / "b"), "other");
    EXPECT_EQ(contentOf(folder / "caf\xc3\x83\xc2\xa9"), "other");
    EXPECT_EQ(contentOf(folder / "\xef\xbf\xbd"), "other");
}

// Components of 40 'd' are appended until the path has at least 400 bytes. It then stays under
// 441, so the 201 bytes of "/" and 200 'n' take it past 600, and byte 500 falls inside the last
// component.
TEST_F(WriteFile, aNameLongerThanFiveHundredBytes) {
    fs::path deep = folder;
    while (deep.native().size() < 400) deep /= std::string(40, 'd');
    fs::create_directories(deep);
    const std::string target = (deep / std::string(200, 'n')).native();
    ASSERT_GT(target.size(), 500u);
    // A sibling in the same folder whose name is a shorter run of 'n'.
    const fs::path prefix = target.substr(0, 500);  // what a cut name would delete
    put(prefix, "other");
    put(target, "old");
    // An absolute path, so the default working folder is enough.
    EXPECT_EQ(runTool(tool, {target, "new"}).exitCode, 0);
    EXPECT_EQ(contentOf(target), "new ");
    EXPECT_EQ(contentOf(prefix), "other");
}

TEST_F(WriteFile, createFailuresNameTheSystemError) {
    fs::create_directory(folder / "dir");
    struct Case {
        const char* name;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{{"missing/out", "Error 2: No such file or directory."},
                                           {"dir", "Error 21: Is a directory."}}) {
        const ToolRun run = write({c.name, "x"});
        EXPECT_EQ(run.output, banner + "Writing File " + c.name + "\nError: Unable to create file: " + c.error + "!\n");
        // The tool returns -1, which the system reports as the 8-bit exit status 255.
        EXPECT_EQ(run.exitCode, 255);
    }
    // Removing the old file never removes a folder of that name.
    EXPECT_TRUE(fs::is_directory(folder / "dir")) << "a folder is never deleted";
}

// Opening succeeds, so the expected message is the write failure rather than the create failure.
TEST_F(WriteFile, aFileSizeLimitIsAWriteFailure) {
    ToolRun run;
    {
        // Held only for this block, so the limit has ended before the checks run.
        FileSizeLimit limit(10);
        run = write({"out", std::string(100, 'x')});
    }
    EXPECT_EQ(run.output, banner + "Writing File out\nError: Unable to write file: Error 27: File too large.!\n");
    EXPECT_EQ(run.exitCode, 255);
}

TEST_F(WriteFile, onlyARegularFileOrANewOneIsOpened) {
    // A FIFO without a reader would block the open; with one, the tool would write to it.
    // Both are refused with the error the system gives for the first, and kept.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    const std::string refused = banner + "Writing File fifo\nError: Unable to create file: Error 6: No such device or "
                                         "address.!\n";
    // timeout ends the run after 20 seconds if the open blocks, and the expected output then fails
    // instead of the test hanging.
    const ToolRun withoutReader = runTool("/usr/bin/timeout", {"20", tool, "fifo", "x"}, folder);
    EXPECT_EQ(withoutReader.output, refused);
    EXPECT_EQ(withoutReader.exitCode, 255);

    // O_NONBLOCK lets the test open the reading end without waiting for a writer.
    const int reader = open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ToolRun withReader = write({"fifo", "x"});
    char byte;
    // With no writer left and nothing buffered, a nonblocking read returns 0. A byte written by
    // the tool would be read here instead.
    EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing written to the FIFO";
    close(reader);
    EXPECT_EQ(withReader.output, refused);
    EXPECT_EQ(withReader.exitCode, 255);
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
}

TEST_F(WriteFile, aDeviceIsRefusedAndStays) {
    // mknod for a character device needs root, so the test is skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    // A node of its own for the full device (major 1, minor 7), never the system's /dev/full.
    const fs::path node = folder / "full";
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
    const ToolRun run = write({"full", "x"});
    EXPECT_EQ(run.output,
              banner + "Writing File full\nError: Unable to create file: Error 6: No such device or address.!\n");
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(fs::is_character_file(node)) << "the device node is not deleted";
}
