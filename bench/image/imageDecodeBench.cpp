// Decoding a large picture through each image plug-in, in every format they read, two ways:
//   warm: the file already in memory and the pixel buffer reused (imgLoadHeader and the
//         decode), against a memcpy of as many bytes as the decoded pixels take;
//   cold: reading the file, a fresh pixel buffer and the decode, against OpenImageIO
//         reading the same file through its Python binding into samples of the same kind
//         (8-bit or float), timed inside its Python process.
// Ours and the reference run in turn, after one untimed run of each.
//
//   kqImageDecodeBench [width height [format ...]]     (default 4096 2160, every format)

#include "imageFiles.h"
#include "kqBenchTiming.h"
#include "oiioReference.h"
#include "pluginDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int runs = 9;

// A copy of `size` bytes between two buffers made and filled once.
class PixelCopy {
public:
    explicit PixelCopy(size_t size)
        : size_(size), source_(std::make_unique<uint8_t[]>(size)), target_(std::make_unique<uint8_t[]>(size)) {
        std::memset(source_.get(), 1, size);
    }
    void operator()() {
        std::memcpy(target_.get(), source_.get(), size_);
        asm volatile("" : : "r"(target_.get()) : "memory");
    }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> source_, target_;
};

// Prints the warm and the cold comparison of one format and pixel kind; false when a
// decode or a reference read failed.
bool compare(PluginDecode& plugin, const BenchFile& file, PixelKind kind, OiioReference& reference) {
    if (!plugin.prepare(file.path, kind)) {
        std::fprintf(stderr, "%s: the plug-in does not decode %s\n", file.format.c_str(), file.path.c_str());
        return false;
    }
    const _ImageHeader& header = plugin.header();
    const std::string what = file.format + (kind == PixelKind::rgba8 ? " 8-bit " : " float ") +
                             std::to_string(header.width) + "x" + std::to_string(header.height);
    bool decoded = true;
    PixelCopy copy(plugin.pixelBytes());
    copy();
    const Comparison warm = alternate(runs, [&] { decoded &= plugin.decodeWarm(); }, copy);

    Comparison cold;
    bool read = plugin.decodeCold(file.path, kind) && reference.read(file.path, kind, header.width, header.height);
    for (int run = 0; read && run < runs; ++run) {
        cold.ours.add(cpuSecondsOf([&] { decoded &= plugin.decodeCold(file.path, kind); }));
        const std::optional<double> seconds = reference.read(file.path, kind, header.width, header.height);
        read = seconds.has_value();
        if (read) cold.reference.add(*seconds);
    }
    if (!decoded || !read) {
        std::fprintf(stderr, "%s: %s\n", what.c_str(), decoded ? "the reference failed" : "a decode failed");
        return false;
    }
    printBench(what + ", warm", warm, "memcpy of the decoded bytes");
    printBench(what + ", cold", cold, "OpenImageIO via Python, same file");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc >= 3 ? std::atoi(argv[1]) : 4096;
    const int height = argc >= 3 ? std::atoi(argv[2]) : 2160;
    const std::vector<std::string> chosen(argv + std::min(argc, 3), argv + argc);
    const fs::path folder = fs::temp_directory_path() / ("kq-bench-images-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::vector<BenchFile> files = makeBenchFiles(folder, width, height);
    if (files.empty()) std::fprintf(stderr, "could not make the files (oiiotool, /usr/bin/convert)\n");

    OiioReference reference;
    bool measured = !files.empty() && reference.running();
    for (const BenchFile& file : files) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), file.format) == chosen.end()) continue;
        PluginDecode plugin(file.pluginPath);
        if (!plugin.loaded()) {
            std::fprintf(stderr, "cannot load %s: %s\n", file.pluginPath.c_str(), plugin.error().c_str());
            measured = false;
            continue;
        }
        measured &= compare(plugin, file, PixelKind::rgba8, reference);
        if (plugin.decodesFloat()) measured &= compare(plugin, file, PixelKind::rgbaFloat, reference);
    }
    fs::remove_all(folder);
    return measured ? 0 : 1;
}
