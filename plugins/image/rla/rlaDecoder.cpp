// imgDecode8 of the RLA plug-in: each scanline from the offset table, channel by channel.

#include "rla.h"

int decodeRla8(_ImageMemReader& reader, _ImageBuffer& image, const void* stateBlock) {
    // The state lives in the host's memory: check it again as the loader did.
    const auto& state = *static_cast<const RlaState*>(stateBlock);
    if (const LoadVerdict verdict = identifyRla(state); !verdict.accepted()) return verdict.code;
    if (const LoadVerdict verdict = acceptRla(state, reader); !verdict.accepted()) return verdict.code;

    reader.byteOrder = 1;
    const int64_t height = image.height;
    if (!rlaOffsetTableFits(height, reader)) return rWrongFileSize;
    const int channels = image.header.hasAlpha ? 4 : 3;

    RlaChannelDecoder channelDecoder;
    for (int64_t scanline = 0; scanline < height; ++scanline) {
        uint32_t offset;
        reader.readU32At(offset, rlaHeaderSize + 4 * scanline, 0);
        if (!reader.seek(offset)) return rWrongFileSize;
        const int64_t row = height - 1 - scanline;
        for (int channel = 0; channel < channels; ++channel)
            if (!channelDecoder.decode(reader, state.colourBits, image, row, channel)) return rDataError;
    }
    return rSuccessful;
}
