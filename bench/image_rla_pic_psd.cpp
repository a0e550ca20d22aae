// Decoding large RLA, Softimage PIC and Photoshop files through the plug-ins, against
// oiiotool reading the same files and against reading their bytes, in the same run.
//
//   bench_image_rla_pic_psd [width height]     (default 4096 2160)
//
// Each time is the median of several runs. oiiotool runs as a process that reads the
// file at once into 8-bit samples; its time for a 1 x 1 file of the same kind is its
// start-up, reported and also taken off ("net").
// "read" reads the file's bytes from the (warm) page cache; "copy" copies as many bytes
// as the decoded image holds.

#include "image_rla_pic_psd_files.h"
#include "loadedImagePlugin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double medianMilliseconds(int runs, const std::function<bool()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (!work()) return -1;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::vector<uint8_t> bytes(fs::file_size(path));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// imgLoadHeader and imgDecode8 over the file in memory, into a buffer made once.
class PluginDecode {
public:
    PluginDecode(const std::string& pluginPath, std::vector<uint8_t> file)
        : plugin_(pluginPath), file_(std::move(file)) {}

    bool prepare() {
        if (!plugin_.loaded()) return false;
        _PluginInfo info{};
        info.structId = _PluginInfo::imageVersion;
        if (plugin_.api().info(&info) != 1) return false;
        state_ = std::make_unique<uint8_t[]>(info.stateSize);
        if (!loadHeader()) return false;
        pixels_.assign(size_t(header_.width) * size_t(header_.height), 0);
        return true;
    }

    bool run() { return loadHeader() && decode(); }
    const _ImageHeader& header() const { return header_; }

private:
    bool loadHeader() {
        reader_ = {};
        reader_.data = file_.data();
        reader_.dataSize = reader_.fileSize = int64_t(file_.size());
        header_ = {};
        header_.structSize = _ImageHeader::recordSize;
        _ImageCall call{&reader_, &header_, state_.get()};
        return plugin_.api().loadHeader(&call) == 1;
    }

    bool decode() {
        _ImageBuffer image{};
        image.hasAlpha = header_.hasAlpha;
        image.header = header_;
        image.width = header_.width;
        image.height = header_.height;
        image.pixelCount = uint32_t(pixels_.size());
        image.pixels = pixels_.data();
        _ImageCall call{&reader_, &image, state_.get()};
        return plugin_.api().decode8(&call) == 1;
    }

    LoadedImagePlugin plugin_;
    std::vector<uint8_t> file_;
    std::unique_ptr<uint8_t[]> state_;
    _ImageMemReader reader_{};
    _ImageHeader header_{};
    std::vector<uint32_t> pixels_;
};

struct Measurement {
    double fileMegabytes;
    double plugin;     // ms: imgLoadHeader + imgDecode8 of the file in memory
    double readBytes;  // ms: reading the file's bytes into memory
    double copyPixels; // ms: copying as many bytes as the decoded pixels take
    double oiiotool;   // ms: oiiotool reading the file (a process)
    double startUp;    // ms: the same for a 1 x 1 file
};

bool measure(const BenchFile& file, Measurement& result) {
    PluginDecode decode(file.pluginPath, fileBytes(file.path));
    if (!decode.prepare()) {
        std::fprintf(stderr, "%s: the plug-in does not load the file\n", file.format.c_str());
        return false;
    }
    std::vector<uint8_t> buffer(fs::file_size(file.path));
    result.fileMegabytes = double(buffer.size()) / 1e6;
    result.plugin = medianMilliseconds(9, [&] { return decode.run(); });
    result.readBytes = medianMilliseconds(9, [&] {
        std::ifstream in(file.path, std::ios::binary);
        return bool(in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size())));
    });
    const size_t pixelBytes = size_t(decode.header().width) * size_t(decode.header().height) * 4;
    std::vector<uint8_t> pixels(pixelBytes, 1), copy(pixelBytes);
    result.copyPixels = medianMilliseconds(9, [&] {
        std::memcpy(copy.data(), pixels.data(), pixels.size());
        return copy[pixels.size() / 2] == 1;
    });
    const auto oiioRead = [](const fs::path& path) {
        return [path] { return runCommand("oiiotool -i:now=1:type=uint8 " + path.string()); };
    };
    result.oiiotool = medianMilliseconds(5, oiioRead(file.path));
    result.startUp = medianMilliseconds(5, oiioRead(file.tiny));
    return result.plugin > 0 && result.oiiotool > 0 && result.startUp > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc == 3 ? std::atoi(argv[1]) : 4096;
    const int height = argc == 3 ? std::atoi(argv[2]) : 2160;
    const fs::path folder = fs::temp_directory_path() / ("kq-bench-images-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::printf("RGBA 8-bit %d x %d; times are medians in ms\n", width, height);
    const std::vector<BenchFile> files = makeBenchFiles(folder, width, height);
    if (files.empty()) std::fprintf(stderr, "could not make the files (oiiotool, /usr/bin/convert)\n");

    std::printf("%-4s %8s %8s %8s %8s %9s %9s | %12s %12s %12s %12s\n", "", "file MB", "plug-in", "read", "copy",
                "oiiotool", "start-up", "oiio/plug-in", "net/plug-in", "plug-in/read", "plug-in/copy");
    bool measured = !files.empty();
    for (const BenchFile& file : files) {
        Measurement m{};
        if (!measure(file, m)) {
            measured = false;
            continue;
        }
        std::printf("%-4s %8.1f %8.1f %8.1f %8.1f %9.1f %9.1f | %12.1f %12.1f %12.1f %12.1f\n", file.format.c_str(),
                    m.fileMegabytes, m.plugin, m.readBytes, m.copyPixels, m.oiiotool, m.startUp, m.oiiotool / m.plugin,
                    (m.oiiotool - m.startUp) / m.plugin, m.plugin / m.readBytes, m.plugin / m.copyPixels);
    }
    fs::remove_all(folder);
    return measured ? 0 : 1;
}
