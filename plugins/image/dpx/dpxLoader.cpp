// imgLoadHeader of the DPX and Cineon plug-in.

#include "dpx.h"

#include "byteFields.h"
#include "imageDescription.h"
#include "pluginReturn.h"

#include <cstring>
#include <limits>

namespace {

// loadEither reads these as a big-endian word at offset 0, so a DPX file written little-endian
// shows its magic byte-swapped, and the match chooses its byte order.
constexpr uint32_t cineonMagic = 0x802A5FD7;
constexpr uint32_t dpxMagicBigEndian = 0x53445058;     // "SDPX"
constexpr uint32_t dpxMagicLittleEndian = 0x58504453;  // "XPDS"

// The header bytes each format's fields lie in.
constexpr int64_t cineonHeaderBytes = 683;
// Ends with the last field loadDpx reads, the two bytes of encoding at 806.
constexpr int64_t dpxHeaderBytes = 808;

// The code is the loader's answer, which loadDpxHeader also stores in the state for the decoder.
int refuse(_ImageHeader& header, int code, const char* error) {
    appendError(header.description, error);
    return code;
}

int refuseBitDepthOrPacking(_ImageHeader& header, int bits, int packing) {
    appendError(header.description, "wrong bit-depth or packing! ");
    appendNumber(header.description, bits);
    appendText(header.description, "-");
    appendNumber(header.description, packing);
    return rUnsupportedFormat;
}

// Reads a header's fields in the file's byte order.
struct HeaderBytes {
    // Sized for the longer DPX header, so the shorter Cineon read fits in the same array.
    uint8_t bytes[dpxHeaderBytes];
    bool bigEndian;

    uint16_t u16(int offset) const { return bigEndian ? bigEndianU16(bytes + offset) : littleEndianU16(bytes + offset); }
    uint32_t u32(int offset) const { return bigEndian ? bigEndianU32(bytes + offset) : littleEndianU32(bytes + offset); }
};

// The largest size and offset the header record carries.
constexpr uint32_t largestField = uint32_t(std::numeric_limits<int32_t>::max());

// The checks every accepted image passes last: a size the header record can carry and
// pixel rows that lie inside the data.
int acceptSize(const _ImageMemReader& reader, _ImageHeader& header, const DpxState& state) {
    // The header record holds int32_t fields, so a size above int32_t's largest value would turn
    // negative there.
    if (state.width == 0 || state.height == 0 || state.width > largestField || state.height > largestField)
        return refuse(header, rUnsupportedFormat, "Unsupported image size!");
    const DpxRowLayout layout{state.bitsPerChannel, state.channels, state.width};
    // fits() checks that height rows of this layout lie between the offset and the end of the
    // data; a header that passed the checks before it has a supported layout.
    if (state.dataOffset > largestField || !layout.fits(state.height, state.dataOffset, reader))
        return refuse(header, rWrongFileSize, "Pixel data exceeds the file!");
    return rSuccessful;
}

// state.channels feeds acceptSize's layout, and header.hasAlpha is what decodeDpx8 reads as
// image.hasAlpha to choose 3 or 4 channels.
void setChannels(_ImageHeader& header, DpxState& state, int channels) {
    state.channels = uint8_t(channels);
    header.hasAlpha = channels == 4;
    appendText(header.description, channels == 4 ? " RGBA" : " RGB");
}

int loadCineon(const _ImageMemReader& reader, _ImageHeader& header, DpxState& state) {
    appendText(header.description, "CIN");
    state.kind = DpxKind::cineon;
    state.bigEndian = 1;
    HeaderBytes fields{{}, true};
    // A file too short for the header's bytes is answered as a wrong size.
    if (!reader.readBytesAt(fields.bytes, cineonHeaderBytes, 0)) return refuse(header, rWrongFileSize, "File too short!");

    std::memcpy(state.version, fields.bytes + 24, sizeof state.version);
    // Only the first four bytes of the eight copied are compared.
    if (std::memcmp(state.version, "V4.5", 4) != 0) return refuse(header, rUnsupportedFormat, "Unsupported version!");

    state.bottomUp = fields.bytes[192] != 0;
    const int channels = fields.bytes[193];
    state.bitsPerChannel = fields.bytes[198];
    state.width = fields.u32(200);
    state.height = fields.u32(204);
    // The header gets depth and size before the checks below, so a refused file still reports
    // them.
    header.bitsPerChannel = state.bitsPerChannel;
    header.width = int32_t(state.width);
    header.height = int32_t(state.height);
    const uint8_t interleave = fields.bytes[680], packing = fields.bytes[681], isSigned = fields.bytes[682];
    state.packing = packing;

    // Any other count is described as RGBA+ with alpha set, then refused.
    if (channels != 3 && channels != 4) {
        appendText(header.description, " RGBA+");
        header.hasAlpha = 1;
        return refuse(header, rUnsupportedFormat, "Unsupported number of channels!");
    }
    setChannels(header, state, channels);
    if (isSigned) return refuse(header, rUnsupportedFormat, "Signed Data not supported!");
    // Only packing 5 is accepted for Cineon.
    if (packing != 5) return refuse(header, rUnsupportedFormat, "wrong packing!");
    if (interleave != 0) return refuse(header, rUnsupportedFormat, "Interleave mode not supported!");
    // Other depths would pass unread: the decoder knows 10, 12 and 16 bits only.
    if (!DpxRowLayout{state.bitsPerChannel, channels, 1}.supported())
        return refuseBitDepthOrPacking(header, state.bitsPerChannel, packing);
    return acceptSize(reader, header, state);
}

// At 16 bits a packed row and a filled one are laid out alike.
bool packingAccepted(int bits, int packing) {
    // Packing 1 passes at any depth; packing 0 passes only at 16 bits, so 10 bits with packing 0
    // is refused.
    return packing == 1 || (bits == 16 && packing == 0);
}

int loadDpx(_ImageMemReader& reader, _ImageHeader& header, DpxState& state, bool bigEndian) {
    appendText(header.description, "DPX");
    state.kind = DpxKind::dpx;
    state.bigEndian = bigEndian;
    // loadEither read the offset big-endian; a stored 2048 (bytes 00 08 00 00) reads as
    // 0x00080000, and the swap gives back 0x800. byteOrder 0 makes later reads, and decodeDpx8's
    // choice of byte order, little-endian.
    if (!bigEndian) {
        reader.byteOrder = 0;
        state.dataOffset = __builtin_bswap32(state.dataOffset);
        header.dataOffset = int32_t(state.dataOffset);
    }
    HeaderBytes fields{{}, bigEndian};
    if (!reader.readBytesAt(fields.bytes, dpxHeaderBytes, 0)) return refuse(header, rWrongFileSize, "File too short!");

    // Any orientation other than 0 means the first stored row is the bottom one.
    state.bottomUp = fields.u16(768) != 0;
    state.width = fields.u32(772);
    state.height = fields.u32(776);
    header.width = int32_t(state.width);
    header.height = int32_t(state.height);

    state.encryptionKey = fields.u32(660);
    if (state.encryptionKey != 0 && state.encryptionKey != 0xFFFFFFFF)
        return refuse(header, rUnsupportedFormat, "Wrong Encryption!");

    state.descriptor = fields.bytes[800];
    state.bitsPerChannel = fields.bytes[803];
    state.packing = fields.u16(804);
    state.encoding = fields.u16(806);
    header.bitsPerChannel = state.bitsPerChannel;

    // 51 is taken as four channels and 50 as three; every other descriptor is refused.
    if (state.descriptor != 50 && state.descriptor != 51)
        return refuse(header, rUnsupportedFormat, "Unsupported descriptor!");
    setChannels(header, state, state.descriptor == 51 ? 4 : 3);
    if (state.encoding != 0) {
        appendError(header.description, "wrong Encoding! ");
        appendNumber(header.description, state.encoding);
        return rUnsupportedFormat;
    }
    // A width of 1 tests only depth and channels; the real size is checked in acceptSize.
    if (!DpxRowLayout{state.bitsPerChannel, state.channels, 1}.supported() ||
        !packingAccepted(state.bitsPerChannel, state.packing))
        return refuseBitDepthOrPacking(header, state.bitsPerChannel, state.packing);
    return acceptSize(reader, header, state);
}

int loadEither(_ImageMemReader& reader, _ImageHeader& header, DpxState& state) {
    // Both formats start with a big-endian magic number and the offset of the pixels.
    reader.byteOrder = 1;
    uint32_t magic = 0, dataOffset = 0;
    reader.readU32(magic, 0);
    reader.readU32(dataOffset, 0);
    state.dataOffset = dataOffset;
    header.dataOffset = int32_t(dataOffset);

    switch (magic) {
    case cineonMagic: return loadCineon(reader, header, state);
    case dpxMagicBigEndian: return loadDpx(reader, header, state, true);
    case dpxMagicLittleEndian: return loadDpx(reader, header, state, false);
    default: return refuse(header, rUnsupportedFormat, "Unsupported Magic Number!");
    }
}

}  // namespace

int loadDpxHeader(_ImageMemReader& reader, _ImageHeader& header, void* stateBlock) {
    auto& state = *static_cast<DpxState*>(stateBlock);
    // Fields a refused file never reaches stay zero.
    state = {};
    // decodeDpx8 refuses to decode when this answer is not rSuccessful.
    state.loadResult = loadEither(reader, header, state);
    return state.loadResult;
}
