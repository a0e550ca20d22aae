// Feeds a file to an image plug-in's code as a host does: imgInfo, imgLoadHeader, then
// imgDecode8 (and imgDecodef where the plug-in decodes floats) over the same records.

#include "imageHostSession.h"
#include "imagePluginEntryPoints.h"
#include "pluginReturn.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Larger images are valid input but only slow the search down.
constexpr uint64_t maxPixels = 1 << 22;

const ImagePluginApi linkedPlugin{imgInfo,    imgLoadHeader, imgDecode8,  imgDecode16, imgDecodef,
                                  imgEncode8, imgEncode16,   imgEncodef, imgUnload};

// The description must stay a terminated text within its capacity whatever the file holds.
void checkDescription(const _ImageHeader& header) {
    const auto& description = header.description;
    if (description.length > 250 || description.units[description.length] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageHostSession session(linkedPlugin);
    if (session.infoResult() != rSuccessful) std::abort();
    const int loaded = session.loadHeader(std::span(data, size));
    checkDescription(session.header());
    if (loaded != rSuccessful) return 0;
    session.decode(PixelKind::rgba8, maxPixels);
    if (session.info().capabilities & 0x20) session.decode(PixelKind::rgbaFloat, maxPixels);
    return 0;
}
