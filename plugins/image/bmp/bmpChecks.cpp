// Reading the bitmap header's fields and deciding which files this plug-in decodes.

#include "bmp.h"

#include "byteFields.h"
#include "pluginReturn.h"

#include <limits>

namespace {

// The smallest info header whose fields sit where this plug-in reads them; the older
// 12-byte OS/2 header stores 16-bit sizes in their place.
constexpr uint32_t infoHeaderMinimum = 40;

constexpr BmpVerdict passed{rSuccessful, nullptr};

// Do the stored rows, the last one's padding aside, lie inside the data?
bool fitsInData(const BmpLayout& layout, int64_t dataSize) {
    if (layout.pixelOffset > dataSize) return false;
    const int64_t available = dataSize - layout.pixelOffset;
    const int64_t lastRow = layout.width * layout.bytesPerPixel;
    return lastRow <= available && layout.rows - 1 <= (available - lastRow) / layout.rowStride;
}

}  // namespace

BmpFields BmpFields::parse(const BmpState& state) {
    const uint8_t* b = state.bytes;
    return {
        .hasMagic = b[0] == 'B' && b[1] == 'M',
        .fileSize = littleEndianU32(b + 2),
        .pixelOffset = littleEndianU32(b + 10),
        .infoHeaderSize = littleEndianU32(b + 14),
        .width = int32_t(littleEndianU32(b + 18)),
        .height = int32_t(littleEndianU32(b + 22)),
        .bitsPerPixel = littleEndianU16(b + 28),
        .compression = littleEndianU32(b + 30),
    };
}

bool BmpVerdict::accepted() const {
    return code == rSuccessful;
}

BmpVerdict identifyBmp(const BmpFields& fields) {
    if (!fields.hasMagic) return {rUnsupportedFormat, "Wrong Magic Number!"};
    if (fields.infoHeaderSize < infoHeaderMinimum) return {rUnsupportedFormat, "Unsupported header size!"};
    return passed;
}

BmpVerdict acceptBmp(const BmpFields& fields, const _ImageMemReader& reader, BmpLayout& layout) {
    if (fields.fileSize != reader.fileSize) return {rWrongFileSize, "Wrong file size!"};
    if (fields.compression != 0) return {rUnsupportedFormat, "Unsupported compression!"};
    if (fields.bitsPerPixel != 24 && fields.bitsPerPixel != 32) return {rUnsupportedFormat, "Unsupported bit depth!"};
    if (fields.width <= 0 || fields.height == 0 || fields.height == std::numeric_limits<int32_t>::min())
        return {rUnsupportedFormat, "Unsupported image size!"};

    const int64_t bytesPerPixel = fields.bitsPerPixel / 8;
    layout = {
        .width = fields.width,
        .rows = fields.height < 0 ? -int64_t(fields.height) : fields.height,
        .bytesPerPixel = bytesPerPixel,
        .rowStride = (fields.width * bytesPerPixel + 3) / 4 * 4,
        .pixelOffset = fields.pixelOffset,
        .topDown = fields.height < 0,
    };
    if (!fitsInData(layout, reader.dataSize)) return {rWrongFileSize, "Pixel data exceeds the file!"};
    return passed;
}
