// imgLoadHeader of the PIC plug-in. It leaves the reader's byte order alone and only ever
// raises bitsPerChannel and hasAlpha, which the host clears before the call.

#include "pic.h"

#include "byteFields.h"
#include "imageDescription.h"

int loadPicHeader(_ImageMemReader& reader, _ImageHeader& header, void* stateBlock) {
    auto& state = *static_cast<PicState*>(stateBlock);
    if (!reader.readBlock(&state, sizeof state)) return refuse(header.description, fileTooShort);
    if (const LoadVerdict verdict = identifyPic(state); !verdict.accepted()) return refuse(header.description, verdict);
    state.width = fromBigEndian(state.width);
    state.height = fromBigEndian(state.height);
    header.width = state.width;
    header.height = state.height;

    bool lastPacketCoded = false;
    const PicPackets packets = readPicPackets(reader, [&](const PicPacket& packet) {
        if (packet.size > int8_t(header.bitsPerChannel)) header.bitsPerChannel = packet.size;
        if (packet.mask & picAlpha) header.hasAlpha = 1;
        lastPacketCoded = packet.type != 0;
    });
    if (!packets.usable()) return refuse(header.description, {rUnsupportedFormat, "Wrong channel Number!"});
    if (lastPacketCoded) appendText(header.description, " compressed");

    if (const LoadVerdict verdict = acceptPic(state, packets, reader); !verdict.accepted())
        return refuse(header.description, verdict);
    return rSuccessful;
}
