// imgLoadHeader of the Photoshop plug-in.

#include "psd.h"

#include "byteFields.h"
#include "imageDescription.h"

namespace {

// Swaps each multi-byte field in place so identifyPsd and locatePsdPlanes compare plain numbers;
// the signature and reserved bytes stay as read.
void toMachineOrder(PsdState& state) {
    state.version = fromBigEndian(state.version);
    state.channels = fromBigEndian(state.channels);
    state.height = fromBigEndian(state.height);
    state.width = fromBigEndian(state.width);
    state.depth = fromBigEndian(state.depth);
    state.colourMode = fromBigEndian(state.colourMode);
}

}  // namespace

int loadPsdHeader(_ImageMemReader& reader, _ImageHeader& header, void* stateBlock) {
    auto& state = *static_cast<PsdState*>(stateBlock);
    // Makes the section lengths and compression code that locatePsdPlanes reads come out
    // big-endian.
    reader.byteOrder = 1;
    if (!reader.readBlock(&state, sizeof state)) return refuse(header.description, fileTooShort);
    toMachineOrder(state);
    if (const LoadVerdict verdict = identifyPsd(state); !verdict.accepted()) return refuse(header.description, verdict);

    header.width = int32_t(state.width);
    header.height = int32_t(state.height);
    // Treats any fourth channel as alpha; decodePsd8 reads it only when the image record asks for
    // it.
    header.hasAlpha = state.channels > 3;
    header.bitsPerChannel = uint8_t(state.depth);
    header.miscFlag = 0;

    // This layout only checks that the planes' rows fit in the data; decodePsd8 builds its own.
    PsdLayout layout;
    if (const LoadVerdict verdict = locatePsdPlanes(state, reader, layout); !verdict.accepted())
        return refuse(header.description, verdict);
    return rSuccessful;
}
