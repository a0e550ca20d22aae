#pragma once
// An image plug-in decoding one file the way a host does: imgLoadHeader over the file's
// bytes in memory, then imgDecode8 or imgDecodef into the host's pixel buffer.
//   warm: the file already in memory, the state and the pixel buffer made once;
//   cold: the file read, a fresh state and a fresh pixel buffer for every decode.

#include "imageHostSession.h"
#include "loadedImagePlugin.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>

// A file's bytes in a buffer of their own, not cleared before the read.
struct FileBytes {
    explicit FileBytes(const std::filesystem::path& path);
    std::span<const uint8_t> bytes() const { return {data.get(), size}; }

    size_t size = 0;
    std::unique_ptr<uint8_t[]> data;
};

class PluginDecode {
public:
    explicit PluginDecode(const std::string& pluginPath);

    bool loaded() const { return plugin_.loaded(); }
    const std::string& error() const { return plugin_.error(); }
    bool decodesFloat() const;

    // Reads the file and makes the state and pixel buffer for warm decodes; false when the
    // plug-in does not take the file.
    bool prepare(const std::filesystem::path& file, PixelKind kind);
    bool decodeWarm();
    const _ImageHeader& header() const { return header_; }
    size_t pixelBytes() const { return pixelBytes_; }

    bool decodeCold(const std::filesystem::path& file, PixelKind kind) const;

private:
    LoadedImagePlugin plugin_;
    _PluginInfo info_{};
    PixelKind kind_ = PixelKind::rgba8;
    std::unique_ptr<FileBytes> file_;
    std::unique_ptr<uint8_t[]> state_;
    std::unique_ptr<uint8_t[]> pixels_;
    size_t pixelBytes_ = 0;
    _ImageHeader header_{};
};
