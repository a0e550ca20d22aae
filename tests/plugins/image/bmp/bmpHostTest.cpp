// The test host end to end: what the README's demo and comparisons with other decoders use.

#include "bmpTesting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string temporaryPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

TEST(BmpHost, DecodesTheDemoBitmapIntoAPamFile) {
    const std::string output = temporaryPath("demo.pam");
    const HostRun run = runImageHost({KQ_BMP_PLUGIN, bmpFixtures().path("demo.bmp"), "-o", output});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("description: bmp  RGB\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("image: 64 x 40"), std::string::npos) << run.output;
    const auto written = readPam(output);
    const auto reference = bmpFixtures().reference("demo.bmp");
    std::filesystem::remove(output);
    ASSERT_TRUE(written && reference);
    EXPECT_EQ(written->depth, 3);
    EXPECT_EQ(written->samples, reference->samples);
}

TEST(BmpHost, ExitsWithThePluginsAnswer) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* printed;
    };
    const Case cases[] = {
        {{bmpFixtures().path("refuse_rle8.bmp")}, 4, "description: bmp  ERR: Unsupported compression!\n"},
        {{bmpFixtures().path("refuse_wrong_size.bmp")}, 12, "imgLoadHeader: 12\n"},
        {{bmpFixtures().path("pil_32.bmp"), "--float"}, 4, "imgDecodef: 4\n"},
        {{bmpFixtures().path("no-such-file.bmp")}, 3, "cannot read"},
        {{}, 2, "usage:"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{KQ_BMP_PLUGIN};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const HostRun run = runImageHost(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
    }
}

TEST(BmpHost, EveryCutOfAFileIsRefused) {
    expectEveryCutRefused(KQ_BMP_PLUGIN, bmpFixtures().bytes("oiio_24.bmp"));
}

}  // namespace
