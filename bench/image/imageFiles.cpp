#include "imageFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A rendered frame: smooth gradients, flat bands and a soft matte under film grain, a few
// levels of noise in every channel of every pixel, drawn independently (as a path tracer's
// samples leave it). Grain is what makes a frame hard to compress: runs of equal values
// are short and rare, as in real renders (flat test pictures flatter run-length decoders).
std::vector<uint8_t> picture(int width, int height) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    uint64_t seed = 0x9E3779B97F4A7C15u;
    const auto grain = [&seed] {  // -4 to 4, the middle most likely (the sum of two draws)
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return int(seed % 5) + int(seed >> 32) % 5 - 4;
    };
    const auto withGrain = [&grain](int base) { return uint8_t(std::clamp(base + grain(), 0, 255)); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            pixel[0] = withGrain(x * 255 / std::max(width - 1, 1));
            pixel[1] = withGrain(y * 255 / std::max(height - 1, 1));
            pixel[2] = withGrain((x / 256 + y / 256) % 2 ? 200 : 40);
            pixel[3] = withGrain(255 - x * 191 / std::max(width - 1, 1));
        }
    }
    return rgba;
}

void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Softimage PIC with one mixed run-length packet for red, green, blue and alpha.
void writePic(const fs::path& path, const std::vector<uint8_t>& rgba, int width, int height) {
    std::vector<uint8_t> out(104);
    const uint8_t magic[4] = {0x53, 0x80, 0xF6, 0x34};
    std::copy(magic, magic + 4, out.begin());
    std::copy_n("PICT", 4, out.begin() + 88);
    out[92] = uint8_t(width >> 8), out[93] = uint8_t(width), out[94] = uint8_t(height >> 8), out[95] = uint8_t(height);
    out.insert(out.end(), {0, 8, 2, 0xF0});
    const auto* pixels = reinterpret_cast<const uint32_t*>(rgba.data());
    auto appendPixel = [&](uint32_t pixel) {
        for (int c = 0; c < 4; ++c) out.push_back(uint8_t(pixel >> (8 * c)));
    };
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 65535 && row[x + run] == row[x]) ++run;
            if (run >= 2) {
                if (run <= 128) out.push_back(uint8_t(127 + run));
                else out.push_back(128), put16(out, uint32_t(run));
                appendPixel(row[x]);
                x += run;
                continue;
            }
            int literals = 1;
            while (x + literals < width && literals < 128 &&
                   !(x + literals + 1 < width && row[x + literals] == row[x + literals + 1]))
                ++literals;
            out.push_back(uint8_t(literals - 1));
            for (int i = 0; i < literals; ++i) appendPixel(row[x + i]);
            x += literals;
        }
    }
    writeBytes(path, out);
}

// How each format's file is made from the picture's PNG: "<tool> <png> <options> <file>";
// no tool for PIC, written here.
struct Encoder {
    const char* format;
    const char* extension;
    const char* pluginPath;
    const char* tool;
    const char* options;
};

constexpr Encoder encoders[] = {
    {"BMP", ".bmp", KQ_BMP_PLUGIN, "oiiotool", "--ch R,G,B -d uint8 -o"},
    {"DPX", ".dpx", KQ_DPX_PLUGIN, "oiiotool", "--ch R,G,B -d uint10 -o"},
    {"HDR", ".hdr", KQ_HDR_PLUGIN, "oiiotool", "--ch R,G,B -d float -o"},
    {"RLA", ".rla", KQ_RLA_PLUGIN, "oiiotool", "-d uint8 -o"},
    {"PIC", ".pic", KQ_PIC_PLUGIN, nullptr, nullptr},
    // ImageMagick writes pictures of few colours as indexed files unless told otherwise.
    {"PSD", ".psd", KQ_PSD_PLUGIN, "/usr/bin/convert", "-depth 8 -type TrueColorAlpha -compress RLE"},
};

bool runCommand(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::vector<BenchFile> makeBenchFiles(const fs::path& folder, int width, int height) {
    const std::vector<uint8_t> rgba = picture(width, height);
    const fs::path raw = folder / "picture.rgba", png = folder / "picture.png";
    writeBytes(raw, rgba);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!runCommand("/usr/bin/convert -size " + size + " -depth 8 rgba:" + raw.string() + " " + png.string()))
        return {};
    std::vector<BenchFile> files;
    for (const Encoder& encoder : encoders) {
        const fs::path path = folder / (std::string("picture") + encoder.extension);
        if (encoder.tool) {
            if (!runCommand(std::string(encoder.tool) + " " + png.string() + " " + encoder.options + " " + path.string()))
                return {};
        } else {
            writePic(path, rgba, width, height);
        }
        files.push_back({encoder.format, path, encoder.pluginPath});
    }
    return files;
}
