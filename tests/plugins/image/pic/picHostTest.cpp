// The test host with a PIC file whose image is larger than the memory the host may use:
// a few kilobytes of long runs code 256 MB of pixels.

#include "picTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

TEST(PicHost, AnImageLargerThanTheHostsMemoryIsAHostError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    constexpr int width = 65535, height = 1024;  // 4 bytes a pixel: 256 MB
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; ++y) rows.insert(rows.end(), {128, 0xFF, 0xFF, 1, 2, 3});
    const std::vector<uint8_t> file = picFile(width, height, {{8, 2, 0xE0}}, rows);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kqImageLarge-" + std::to_string(getpid()) + ".pic");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const HostRun limited = runImageHost({KQ_PIC_PLUGIN, path.string()}, {"/usr/bin/prlimit", "--as=201326592", "--"});
    EXPECT_EQ(limited.exitCode, 2) << limited.output;
    EXPECT_NE(limited.output.find("imgLoadHeader: 1\n"), std::string::npos) << limited.output;
    EXPECT_NE(limited.output.find("kqImageHost: out of memory\n"), std::string::npos) << limited.output;
    std::filesystem::remove(path);
}

}  // namespace
