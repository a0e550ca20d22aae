// The test host end to end: what the README's demo and comparisons with other decoders use.

#include "bmpTestFiles.h"
#include "netpbmFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct HostRun {
    int exitCode;
    std::string output;
};

HostRun runHost(const std::string& arguments) {
    const std::string command = std::string(KQ_IMAGE_HOST) + " " + KQ_BMP_PLUGIN + " " + arguments + " 2>&1";
    HostRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 256> chunk;
    while (std::fgets(chunk.data(), chunk.size(), pipe)) run.output += chunk.data();
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string temporaryPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

TEST(BmpHost, DecodesTheDemoBitmapIntoAPamFile) {
    const std::string output = temporaryPath("demo.pam");
    const HostRun run = runHost(fixturePath("demo.bmp") + " -o " + output);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("description: bmp  RGB\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("image: 64 x 40"), std::string::npos) << run.output;
    const auto written = readPam(output);
    const auto reference = readPam(fixturePath("demo.pam"));
    std::filesystem::remove(output);
    ASSERT_TRUE(written && reference);
    EXPECT_EQ(written->depth, 3);
    EXPECT_EQ(written->samples, reference->samples);
}

TEST(BmpHost, ExitsWithThePluginsAnswer) {
    struct Case {
        std::string arguments;
        int exitCode;
        const char* printed;
    };
    const Case cases[] = {
        {fixturePath("refuse_rle8.bmp"), 4, "description: bmp  ERR: Unsupported compression!\n"},
        {fixturePath("refuse_wrong_size.bmp"), 12, "imgLoadHeader: 12\n"},
        {fixturePath("pil_32.bmp") + " --float", 4, "imgDecodef: 4\n"},
        {fixturePath("no-such-file.bmp"), 3, "cannot read"},
        {"", 2, "usage:"},
    };
    for (const Case& c : cases) {
        const HostRun run = runHost(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
    }
}

}  // namespace
