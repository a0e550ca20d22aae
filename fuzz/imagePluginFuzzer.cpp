// Feeds a file to an image plug-in's code as a host does: imgInfo, imgLoadHeader, then
// imgDecode8 (and imgDecodef where the plug-in decodes floats) over the same records.
//
// The host allocates width x height pixels as soon as imgLoadHeader answers 1, so an
// accepted header must name an image that the file's bytes can code: at most
// KQ_PIXELS_PER_BYTE pixels (the format's largest expansion, built in by fuzz/CMakeLists.txt)
// for each byte of the input, plus a few for the smallest images.

#include "imageHostSession.h"
#include "imagePluginEntryPoints.h"
#include "pluginReturn.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

// Larger images are valid input but only slow the search down: they are not decoded.
constexpr uint64_t maxPixels = 1 << 22;

constexpr uint64_t pixelsPerByte = KQ_PIXELS_PER_BYTE;
constexpr uint64_t pixelsOfTheSmallestFiles = 4096;

const ImagePluginApi linkedPlugin{imgInfo,    imgLoadHeader, imgDecode8,  imgDecode16, imgDecodef,
                                  imgEncode8, imgEncode16,   imgEncodef, imgUnload};

// The description must stay a terminated text within its capacity whatever the file holds.
void checkDescription(const _ImageHeader& header) {
    const auto& description = header.description;
    if (description.length > 250 || description.units[description.length] != 0) std::abort();
}

void checkAcceptedSize(const _ImageHeader& header, size_t inputSize) {
    if (header.width <= 0 || header.height <= 0) {
        std::fprintf(stderr, "accepted an empty or negative size: %d x %d\n", header.width, header.height);
        std::abort();
    }
    const uint64_t pixels = uint64_t(header.width) * uint64_t(header.height);
    if (pixels > pixelsPerByte * inputSize + pixelsOfTheSmallestFiles) {
        std::fprintf(stderr, "accepted %d x %d pixels from %zu bytes\n", header.width, header.height, inputSize);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageHostSession session(linkedPlugin);
    if (session.infoResult() != rSuccessful) std::abort();
    const int loaded = session.loadHeader(std::span(data, size));
    checkDescription(session.header());
    if (loaded != rSuccessful) return 0;
    checkAcceptedSize(session.header(), size);
    session.decode(PixelKind::rgba8, maxPixels);
    if (session.info().capabilities & 0x20) session.decode(PixelKind::rgbaFloat, maxPixels);
    return 0;
}
