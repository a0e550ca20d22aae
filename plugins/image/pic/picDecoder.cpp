// imgDecode8 of the PIC plug-in: each row from the top, packet by packet, into a row of
// pixel words that starts grey and opaque and is not cleared between rows.

#include "pic.h"
#include "picByteStream.h"
#include "picPacketRow.h"

#include <vector>

int decodePic8(_ImageMemReader& reader, _ImageBuffer& image, const void* stateBlock) {
    // The state lives in the host's memory: check it again as the loader did.
    const auto& state = *static_cast<const PicState*>(stateBlock);
    if (const LoadVerdict verdict = identifyPic(state); !verdict.accepted()) return verdict.code;
    const PicPackets packets = readPicPackets(reader);
    if (const LoadVerdict verdict = acceptPic(state, packets, reader); !verdict.accepted()) return verdict.code;

    reader.seek(packets.pixelStart());
    PicByteStream bytes(reader, packets.pixelStart());
    std::vector<uint32_t> row(state.width, rgbaWord(0xCC, 0xCC, 0xCC, 0xFF));
    for (int64_t y = 0; y < state.height; ++y) {
        for (int i = 0; i < packets.count; ++i)
            if (!readPicPacketRow(bytes, packets.first[i], row)) return rDataError;
        image.setPixelRow(0, y, row.data(), state.width);
    }
    return rSuccessful;
}
