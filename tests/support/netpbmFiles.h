#pragma once
// Decoded images as Netpbm files: PAM for 8-bit samples, PFM for floats.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PamImage {
    int width = 0;
    int height = 0;
    int depth = 0;  // samples a pixel: 3 (RGB) or 4 (RGB_ALPHA)
    std::vector<uint8_t> samples;  // row 0 on top
};

struct PfmImage {
    int width = 0;
    int height = 0;
    std::vector<float> samples;  // red, green and blue a pixel, row 0 on top
};

// 8-bit RGBA words (4 bytes a pixel); without alpha the file holds RGB only.
bool writePam(const std::string& path, int width, int height, bool withAlpha, const std::vector<uint8_t>& rgba);
// Four floats a pixel; the file holds red, green and blue, little-endian, bottom row first.
bool writePfm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaFloats);
// An 8-bit PAM file with depth 3 or 4, as writePam and the fixture scripts write it.
std::optional<PamImage> readPam(const std::string& path);
// A colour PFM file ("PF") with either byte order, as writePfm and the fixture scripts write it.
std::optional<PfmImage> readPfm(const std::string& path);
