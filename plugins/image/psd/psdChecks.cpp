// Which Photoshop headers this plug-in reads: version 1, RGB, 8 or 16 bits, 3 channels or more.

#include "psd.h"

#include <cstring>

LoadVerdict identifyPsd(const PsdState& state) {
    if (std::memcmp(state.signature, "8BPS", 4) != 0) return {rUnsupportedFormat, "Wrong Magic Number!"};
    if (state.version != 1) return {rUnsupportedFormat, "Unsupported version!"};
    if (state.depth != 8 && state.depth != 16) return {rUnsupportedFormat, "Unsupported Bit Depth!"};
    if (state.colourMode != 3) return {rUnsupportedFormat, "Unsupported Color Mode!"};
    if (state.channels < 3) return {rUnsupportedFormat, "Unsupported Channels!"};
    return loadAccepted;
}
