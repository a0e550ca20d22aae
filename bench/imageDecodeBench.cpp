// kqImageDecodeBench <plugin.so> <image> [--float] [--runs N]
//
// Reads the file into memory once, then times, over N runs, the plug-in's imgLoadHeader
// and imgDecode8 (or imgDecodef) into a buffer allocated beforehand, and a plain copy of
// the file's bytes. Prints the median of each in milliseconds and their ratio.

#include "imageHostSession.h"
#include "loadedImagePlugin.h"
#include "pluginReturn.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times each run with the steady clock, sorts the times and returns the element at size / 2, so an
// even count takes the upper of the two middle values: with 4 runs it returns sorted[2]. main
// keeps runs at 1 or more, so the vector is never empty.
template <typename Work>
double medianMilliseconds(int runs, Work&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Bad arguments exit with 2, the same code as a plug-in that does not load.
int usage() {
    std::fprintf(stderr, "usage: kqImageDecodeBench <plugin.so> <image> [--float] [--runs N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    bool floats = false;
    // Seven runs by default. A value after --runs that atoi cannot read gives 0 and so becomes 1.
    // A --runs with nothing after it ends in usage.
    int runs = 7;
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--float") floats = true;
        else if (argument == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else return usage();
    }
    const LoadedImagePlugin plugin(argv[1]);
    if (!plugin.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], plugin.error().c_str());
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    // structId is set before info() so the plug-in knows which record layout to fill. The state
    // buffer is sized from stateSize once and shared by every load and decode below.
    _PluginInfo info{};
    info.structId = _PluginInfo::imageVersion;
    if (plugin.api().info(&info) != rSuccessful) return 2;
    std::vector<uint8_t> state(info.stateSize);
    _ImageMemReader reader{};
    _ImageHeader header{};
    int loaded = rSuccessful;
    // Each call clears the reader and header, so every timed run decodes from the file's first
    // byte with a fresh header. A positive dataOffset moves the reader to where the pixel data
    // starts.
    const auto load = [&] {
        reader = {};
        reader.data = bytes.data();
        reader.dataSize = reader.fileSize = int64_t(bytes.size());
        header = {};
        header.structSize = _ImageHeader::recordSize;
        _ImageCall call{&reader, &header, state.data()};
        loaded = plugin.api().loadHeader(&call);
        if (header.dataOffset > 0) reader.position = header.dataOffset;
    };
    load();
    if (loaded != rSuccessful || header.width <= 0 || header.height <= 0) {
        std::fprintf(stderr, "imgLoadHeader: %d\n", loaded);
        return 1;
    }
    const size_t pixelCount = size_t(header.width) * size_t(header.height);
    // Four bytes per pixel for 8-bit samples and 16 (four floats) with --float. For example, 4096
    // x 2160 in 8 bits gives 35,389,440 bytes.
    std::vector<uint8_t> pixels(pixelCount * (floats ? 16 : 4));
    _ImageBuffer image = imageRecordFor(header, pixels.data());

    int decoded = rSuccessful;
    // Every timed run includes imgLoadHeader as well as the decode. Only the last run's result
    // reaches the check below.
    const double decodeTime = medianMilliseconds(runs, [&] {
        load();
        _ImageCall call{&reader, &image, state.data()};
        decoded = floats ? plugin.api().decodeFloat(&call) : plugin.api().decode8(&call);
    });
    if (decoded != rSuccessful) {
        std::fprintf(stderr, "decode: %d\n", decoded);
        return 1;
    }
    std::vector<uint8_t> copy(bytes.size());
    const double copyTime = medianMilliseconds(runs, [&] {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // The empty asm takes the copy's address and clobbers memory, so the compiler cannot drop
        // the memcpy as unused.
        asm volatile("" : : "r"(copy.data()) : "memory");
    });
    std::printf("decode_ms %.3f copy_ms %.3f ratio %.2f pixels %zu bytes %zu\n", decodeTime, copyTime,
                decodeTime / copyTime, pixelCount, bytes.size());
    return 0;
}
