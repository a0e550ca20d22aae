#pragma once
// The files the image benchmark decodes, made when it starts: one picture written in each
// format the plug-ins read, by oiiotool, ImageMagick or (PIC, which no tool at hand
// writes) here.

#include <filesystem>
#include <string>
#include <vector>

struct BenchFile {
    std::string format;  // "BMP", "DPX", ...
    std::filesystem::path path;
    std::string pluginPath;
};

// Makes the files in folder (width x height); empty when a tool failed.
std::vector<BenchFile> makeBenchFiles(const std::filesystem::path& folder, int width, int height);
