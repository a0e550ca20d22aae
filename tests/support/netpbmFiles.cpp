/*
 * Writes decoded pixels as PAM or PFM files and reads reference files back into top-down sample
 * arrays. Writers take the four-samples-a-pixel buffers a decode fills and drop alpha where the
 * file holds none; readers check the header and read exactly the samples it promises.
 */
#include "netpbmFiles.h"

#include <bit>
#include <fstream>
#include <sstream>

bool writePam(const std::string& path, int width, int height, bool withAlpha, const std::vector<uint8_t>& rgba) {
    std::ofstream file(path, std::ios::binary);
    file << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << (withAlpha ? 4 : 3)
         << "\nMAXVAL 255\nTUPLTYPE " << (withAlpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    if (withAlpha) {
        file.write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size()));
    } else {
        // i + 3 < size keeps each word whole; bytes past the last full word are not written.
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) file.write(reinterpret_cast<const char*>(&rgba[i]), 3);
    }
    // A stream's failure bits stay set, so an earlier failed header or write also makes this
    // false.
    return bool(file.flush());
}

bool writePfm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaFloats) {
    std::ofstream file(path, std::ios::binary);
    file << "PF\n" << width << ' ' << height << "\n-1.0\n";  // negative scale: little-endian
    const size_t rowBytes = size_t(width) * 16;
    // Rows go out from height - 1 down; each pixel writes 12 of its 16 bytes, leaving out alpha.
    for (int y = height - 1; y >= 0; --y) {
        for (size_t x = 0; x < size_t(width); ++x)
            file.write(reinterpret_cast<const char*>(&rgbaFloats[size_t(y) * rowBytes + x * 16]), 12);
    }
    return bool(file.flush());
}

std::optional<PamImage> readPam(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (!std::getline(file, line) || line != "P7") return std::nullopt;
    PamImage image;
    int maxval = 0;
    while (std::getline(file, line) && line != "ENDHDR") {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        // Other keys, TUPLTYPE among them, are ignored.
        if (key == "WIDTH") fields >> image.width;
        else if (key == "HEIGHT") fields >> image.height;
        else if (key == "DEPTH") fields >> image.depth;
        else if (key == "MAXVAL") fields >> maxval;
    }
    // A header that ends without ENDHDR leaves line as its last line and is refused.
    if (line != "ENDHDR" || maxval != 255 || image.width <= 0 || image.height <= 0 ||
        (image.depth != 3 && image.depth != 4))
        return std::nullopt;
    image.samples.resize(size_t(image.width) * size_t(image.height) * size_t(image.depth));
    if (!file.read(reinterpret_cast<char*>(image.samples.data()), std::streamsize(image.samples.size())))
        return std::nullopt;
    return image;
}

std::optional<PfmImage> readPfm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    PfmImage image;
    double scale = 0;
    // get() takes the single byte after the scale, which must be a newline for the samples to
    // start where they are read.
    if (!(file >> magic >> image.width >> image.height >> scale) || magic != "PF" || image.width <= 0 ||
        image.height <= 0 || scale == 0 || file.get() != '\n')
        return std::nullopt;
    const size_t rowSamples = size_t(image.width) * 3;
    std::vector<uint32_t> bits(rowSamples * size_t(image.height));
    if (!file.read(reinterpret_cast<char*>(bits.data()), std::streamsize(bits.size() * 4))) return std::nullopt;
    const bool bigEndian = scale > 0;
    image.samples.resize(bits.size());
    for (size_t row = 0; row < size_t(image.height); ++row) {  // the file holds the bottom row first
        // File row 0 lands in the last row: with height 4, row 0 goes to row 3.
        const size_t target = (size_t(image.height) - 1 - row) * rowSamples;
        for (size_t i = 0; i < rowSamples; ++i) {
            // A positive scale marks big-endian samples, whose bytes are reversed before the bits
            // become a float.
            const uint32_t value = bigEndian ? __builtin_bswap32(bits[row * rowSamples + i]) : bits[row * rowSamples + i];
            image.samples[target + i] = std::bit_cast<float>(value);
        }
    }
    return image;
}
