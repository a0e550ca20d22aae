#pragma once
// The files the RLA, PIC and Photoshop benchmark decodes, made when it starts: one
// picture, written as RLA by oiiotool, as Photoshop by ImageMagick and as PIC here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct BenchFile {
    std::string format;      // "RLA", "PIC", "PSD"
    std::filesystem::path path;
    std::filesystem::path tiny;  // a 1 x 1 file of the same kind: the tool's start-up cost
    std::string pluginPath;
};

// Makes the files in folder (width x height RGBA, 8 bits); empty when a tool failed.
std::vector<BenchFile> makeBenchFiles(const std::filesystem::path& folder, int width, int height);

// Runs a shell command and answers whether it exited with 0.
bool runCommand(const std::string& command);
