// imgLoadHeader of the RLA plug-in: leaves the reader at the scanline offset table.

#include "rla.h"

#include "byteFields.h"
#include "imageDescription.h"

namespace {

// Swaps each 16-bit header field out of the file's big-endian order; the revision, channel and
// size checks below compare these as numbers, so this must run before any of them.
void toMachineOrder(RlaState& state) {
    for (uint16_t* field : {&state.activeLeft, &state.activeRight, &state.activeBottom, &state.activeTop,
                            &state.storageType, &state.colourChannels, &state.matteChannels, &state.revision,
                            &state.colourBits, &state.matteBits, &state.auxType})
        *field = fromBigEndian(*field);
    // The last byte is zeroed so that channelText always ends inside its field when it is passed
    // to appendText as plain text.
    state.channelText[sizeof state.channelText - 1] = 0;
}

}  // namespace

int loadRlaHeader(_ImageMemReader& reader, _ImageHeader& header, void* stateBlock) {
    auto& state = *static_cast<RlaState*>(stateBlock);
    reader.byteOrder = 1;
    if (!reader.readBlock(&state, sizeof state)) return refuse(header.description, fileTooShort);
    toMachineOrder(state);
    if (const LoadVerdict verdict = identifyRla(state); !verdict.accepted()) return refuse(header.description, verdict);

    appendText(header.description, state.channelText);
    header.hasAlpha = state.matteChannels == 1;
    if (header.hasAlpha) appendText(header.description, "a");
    header.width = int32_t(rlaWidth(state));
    header.height = int32_t(rlaHeight(state));
    header.miscFlag = 0;
    header.bitsPerChannel = uint8_t(state.colourBits);
    // Replaces the value set above. The description gets "a" for any single matte channel, but the
    // matte is decoded only when the channel names are exactly "rgb", which is also the channel
    // count acceptRlaScanlines checks.
    header.hasAlpha = rlaHasMatte(state);

    if (const LoadVerdict verdict = acceptRla(state, reader); !verdict.accepted())
        return refuse(header.description, verdict);
    if (const LoadVerdict verdict = acceptRlaScanlines(state, reader); !verdict.accepted())
        return refuse(header.description, verdict);
    return rSuccessful;
}
