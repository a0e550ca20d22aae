#pragma once
// The calls a host program makes on an image plug-in, in the host's order: imgInfo once,
// then for a file in memory imgLoadHeader and one decode, over records the host owns.

#include "imageRecords.h"
#include "loadedImagePlugin.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum class PixelKind { rgba8, rgbaFloat };

class ImageHostSession {
public:
    // The answer when the host itself refuses: imgInfo failed (so there is no state size),
    // or the header's size is no image or a larger one than the caller allows.
    static constexpr int hostRefused = -1;

    explicit ImageHostSession(const ImagePluginApi& api);

    int infoResult() const { return infoResult_; }
    const _PluginInfo& info() const { return info_; }

    // The file's bytes must stay in place until the decode is done.
    int loadHeader(std::span<const uint8_t> file);
    const _ImageHeader& header() const { return header_; }

    int decode(PixelKind kind, uint64_t maxPixels = UINT32_MAX);
    // 4 bytes a pixel after an 8-bit decode, 16 after a float decode; row 0 on top.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    ImagePluginApi api_;
    _PluginInfo info_{};
    int infoResult_;
    _ImageMemReader reader_{};
    _ImageHeader header_{};
    std::unique_ptr<std::byte[]> state_;
    std::vector<uint8_t> pixels_;
};

// The image record a host hands to a decoder: the header's copy, size and alpha flag, over
// a buffer of width × height pixels.
_ImageBuffer imageRecordFor(const _ImageHeader& header, void* pixels);

// Text units as UTF-8; plug-ins write bytes as units, so units above 0xFF become '?'.
std::string utf8Text(const char16_t* units, int length);

template <int N>
std::string utf8Text(const _kqString<N>& text) {
    return utf8Text(text.units, text.length < N ? text.length : N);
}
