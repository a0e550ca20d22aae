// imgLoadHeader of the Radiance plug-in.

#include "hdr.h"
#include "hdrHeaderLines.h"

#include "imageDescription.h"
#include "pluginReturn.h"

#include <algorithm>
#include <limits>

namespace {

// The state holds sizes in 16 bits; the run-length coding reaches 32767 pixels a row.
constexpr int64_t largestSide = 0xFFFF;

// Adds the error text to the header's description and passes the code on, so each refusal is one
// return.
int refuse(_ImageHeader& header, int code, const char* error) {
    appendError(header.description, error);
    return code;
}

void appendValue(_ImageHeader& header, const char* label, const QString& value) {
    appendText(header.description, label);
    appendText(header.description, value.toLatin1().constData());
}

// The header's lines up to the empty one that ends it. Returns rSuccessful or a refusal.
int readHeaderLines(_ImageMemReader& reader, _ImageHeader& header, HdrState& state) {
    // Gamma and exposure lines are described as they come. A later GAMMA line overrides an earlier
    // one, and one that gammaOf rejects keeps the last good value.
    for (;;) {
        // A header cut short ends like one without a size line.
        const std::optional<QString> line = readHeaderLine(reader);
        if (!line) return refuse(header, rUnsupportedFormat, "reading before image size!");
        // The empty line ends the header, and the size line is the next one.
        if (line->isEmpty()) return rSuccessful;

        const HeaderLine examined = examineHeaderLine(*line);
        switch (examined.kind) {
        case HeaderLine::format:
            if (!isRgbeFormat(examined)) return refuse(header, rUnsupportedFormat, "Wrong format!");
            break;
        case HeaderLine::gamma:
            appendValue(header, " Gamma: ", examined.value);
            if (const std::optional<float> gamma = gammaOf(examined)) state.gamma = *gamma;
            break;
        case HeaderLine::exposure: appendValue(header, " Exposure: ", examined.value); break;
        case HeaderLine::other: break;
        }
    }
}

int loadHeader(_ImageMemReader& reader, _ImageHeader& header, HdrState& state) {
    reader.byteOrder = 0;
    // Gamma 1 stands unless a GAMMA line gives another value; the decoders then skip the power
    // function.
    state.gamma = 1.0f;
    char magic[2] = {};
    if (!reader.readBytes(magic, 2) || magic[0] != '#' || magic[1] != '?')
        return refuse(header, rUnsupportedFormat, "Wrong Magic Number!");
    if (const int result = readHeaderLines(reader, header, state); result != rSuccessful) return result;

    const std::optional<QString> sizeLine = readHeaderLine(reader);
    // If the data ends, or a second empty line comes where the size line belongs, the file counts
    // as a header without a size line.
    if (!sizeLine || sizeLine->isEmpty()) return refuse(header, rUnsupportedFormat, "reading before image size!");
    const std::optional<ImageSize> size = parseSizeLine(*sizeLine);
    if (!size) return refuse(header, rUnsupportedFormat, "reading image size!");
    // Both sides must fit HdrState's 16-bit fields, so 65535 is accepted and 65536 refused.
    if (size->width <= 0 || size->height <= 0 || size->width > largestSide || size->height > largestSide)
        return refuse(header, rUnsupportedFormat, "Unsupported image size!");

    state.width = uint16_t(size->width);
    state.height = uint16_t(size->height);
    header.bitsPerChannel = 8;
    header.width = state.width;
    header.height = state.height;
    header.hasAlpha = 0;
    // The host's records are packed to 4 bytes: the position is copied, not referred to.
    const int64_t dataOffset = reader.position;
    // The offset is clamped to fit the 32-bit field. An offset past that range is still refused
    // just below, after the field has been set.
    header.dataOffset = int32_t(std::min<int64_t>(dataOffset, std::numeric_limits<int32_t>::max()));
    // Whether the scanlines are coded decides the least number of bytes the rows need, and so the
    // size check.
    const HdrEncoding encoding = hdrEncoding(state.width, reader, dataOffset);
    if (dataOffset > std::numeric_limits<int32_t>::max() ||
        !hdrDataHolds(encoding, state.width, state.height, reader, dataOffset))
        return refuse(header, rWrongFileSize, "Pixel data exceeds the file!");
    return rSuccessful;
}

}  // namespace

int loadHdrHeader(_ImageMemReader& reader, _ImageHeader& header, void* stateBlock) {
    auto& state = *static_cast<HdrState*>(stateBlock);
    // Clears what an earlier load left, before the result is stored for the decoders.
    state = {};
    state.loadResult = loadHeader(reader, header, state);
    return state.loadResult;
}
