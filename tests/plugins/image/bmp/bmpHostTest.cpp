// The test host end to end: what the README's demo and comparisons with other decoders use.

#include "bmpTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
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

TEST(BmpHost, ReadsOnlyARegularFile) {
    // A FIFO without a writer would block a reading open, with one a byte-wise read would
    // never end; the time limit turns a wait into a failure instead of a stuck test.
    const std::string fifo = temporaryPath("image.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR);
    for (const std::string& image : {fifo, std::filesystem::path(bmpFixtures().path("demo.bmp")).parent_path().string()}) {
        const HostRun run = runImageHost({KQ_BMP_PLUGIN, image}, {"/usr/bin/timeout", "20"});
        EXPECT_EQ(run.exitCode, 3) << image << ":\n" << run.output;
        EXPECT_NE(run.output.find("cannot read " + image), std::string::npos) << run.output;
    }
    close(writer);
    std::filesystem::remove(fifo);
}

TEST(BmpHost, EveryCutOfAFileIsRefused) {
    expectEveryCutRefused(KQ_BMP_PLUGIN, bmpFixtures().bytes("oiio_24.bmp"));
}

}  // namespace
