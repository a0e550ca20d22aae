// Which RLA files this plug-in decodes, judged from the header in the private state.

#include "rla.h"

#include <cstring>
#include <string_view>

namespace {

bool supportedBits(uint16_t bits) {
    return bits == 8 || bits == 16 || bits == 32;
}

std::string_view channelNames(const RlaState& state) {
    return {state.channelText, strnlen(state.channelText, sizeof state.channelText)};
}

}  // namespace

// The window's corners are signed: writers place a data window with an origin below the
// bottom edge of the display window at negative coordinates.
int64_t rlaWidth(const RlaState& state) {
    return int64_t(int16_t(state.activeRight)) - int16_t(state.activeLeft) + 1;
}

int64_t rlaHeight(const RlaState& state) {
    return int64_t(int16_t(state.activeTop)) - int16_t(state.activeBottom) + 1;
}

// Longer names than "rgb" (such as "rgba") leave the matte block unread.
bool rlaHasMatte(const RlaState& state) {
    return state.matteChannels == 1 && channelNames(state) == "rgb";
}

bool rlaOffsetTableFits(int64_t scanlines, const _ImageMemReader& reader) {
    return scanlines <= (reader.dataSize - rlaHeaderSize) / 4;
}

LoadVerdict identifyRla(const RlaState& state) {
    if (state.revision != 0xFFFE && state.revision != 0xFFFD) return {rUnsupportedFormat, "Wrong Revision!"};
    return loadAccepted;
}

LoadVerdict acceptRla(const RlaState& state, const _ImageMemReader& reader) {
    if (!channelNames(state).starts_with("rgb")) return {rUnsupportedFormat, "Unsupported channels!"};
    if (state.colourChannels != 3) return {rUnsupportedFormat, "Unsupported number of channels!"};
    if (state.storageType != 0) return {rUnsupportedFormat, "Unsupported storageType!"};
    if (!supportedBits(state.colourBits)) return {rUnsupportedFormat, "Unsupported BitsPerChannel!"};
    if (state.auxType != 0) return {rUnsupportedFormat, "Unsupported auxType!"};
    if (rlaHasMatte(state)) {
        if (!supportedBits(state.matteBits)) return {rUnsupportedFormat, "Unsupported Alpha BitsPerChannel!"};
        if (state.matteBits != state.colourBits)
            return {rUnsupportedFormat, "Alpha BitsPerChannel<>RGB BitsPerChannel!"};
    }
    if (rlaWidth(state) <= 0 || rlaHeight(state) <= 0) return unsupportedImageSize;
    if (!rlaOffsetTableFits(rlaHeight(state), reader)) return {rWrongFileSize, "Scanline table exceeds the file!"};
    return loadAccepted;
}
