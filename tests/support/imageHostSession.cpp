/*
 * Drives an image plug-in the way a host does, over records it owns. The constructor calls imgInfo
 * once and keeps its answer and the state size it reports; loadHeader then builds a fresh reader,
 * header and zeroed state block for one file, and decode sizes a pixel buffer from that header and
 * hands the same reader and state to the chosen decoder. Calling decode before a successful
 * loadHeader is refused by the header size check, since the header starts zeroed.
 */
#include "imageHostSession.h"

#include "pluginReturn.h"

#include <algorithm>

ImageHostSession::ImageHostSession(const ImagePluginApi& api) : api_(api) {
    info_.structId = _PluginInfo::imageVersion;
    // A failed imgInfo is kept, not thrown, so that loadHeader can refuse later with hostRefused.
    infoResult_ = api_.info(&info_);
}

int ImageHostSession::loadHeader(std::span<const uint8_t> file) {
    // Without a successful imgInfo there is no state size to allocate.
    if (infoResult_ != rSuccessful) return hostRefused;
    reader_ = {};
    reader_.data = file.data();
    reader_.dataSize = int64_t(file.size());
    reader_.fileSize = int64_t(file.size());
    header_ = {};
    header_.structSize = _ImageHeader::recordSize;
    // Each load gets a new state block of info_.stateSize zero bytes, so nothing from an earlier
    // file reaches the plug-in.
    state_.reset(new std::byte[info_.stateSize]());
    _ImageCall call{&reader_, &header_, state_.get()};
    const int result = api_.loadHeader(&call);
    // Formats that name where their pixel data starts expect the host to go there.
    if (result == rSuccessful && header_.dataOffset > 0) reader_.position = header_.dataOffset;
    return result;
}

int ImageHostSession::decode(PixelKind kind, uint64_t maxPixels) {
    if (header_.width <= 0 || header_.height <= 0) return hostRefused;
    const uint64_t pixelCount = uint64_t(header_.width) * uint64_t(header_.height);
    // The count must fit the image record's 32-bit pixelCount as well as the caller's limit: a 3 x
    // 2 image is 6 pixels, 24 bytes in 8-bit and 96 in float.
    if (pixelCount > std::min<uint64_t>(maxPixels, UINT32_MAX)) return hostRefused;
    const size_t pixelSize = kind == PixelKind::rgba8 ? 4 : 16;
    // The buffer starts zeroed, so pixels a decoder never writes read as 0.
    pixels_.assign(pixelCount * pixelSize, 0);

    _ImageBuffer image = imageRecordFor(header_, pixels_.data());
    _ImageCall call{&reader_, &image, state_.get()};
    return kind == PixelKind::rgba8 ? api_.decode8(&call) : api_.decodeFloat(&call);
}

_ImageBuffer imageRecordFor(const _ImageHeader& header, void* pixels) {
    _ImageBuffer image{};
    image.hasAlpha = header.hasAlpha;
    image.header = header;
    // Callers have bounded the product to 32 bits before the narrowing.
    image.pixelCount = uint32_t(uint64_t(header.width) * uint64_t(header.height));
    image.width = header.width;
    image.height = header.height;
    image.pixels = pixels;
    return image;
}

std::string utf8Text(const char16_t* units, int length) {
    std::string utf8;
    for (int i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            utf8 += char(unit);
        } else if (unit < 0x100) {
            // Units 0x80..0xFF become two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
            // 0x29).
            utf8 += char(0xC0 | unit >> 6);
            utf8 += char(0x80 | (unit & 0x3F));
        } else {
            utf8 += '?';
        }
    }
    return utf8;
}
