// imgDecode8 of the bitmap plug-in: rows of blue, green, red (and alpha) bytes,
// bottom-up unless the height is negative.

#include "bmp.h"

#include "pluginReturn.h"

#include <vector>

int decodeBmp8(_ImageMemReader& reader, _ImageBuffer& image, const void* state) {
    // The state lives in the host's memory: check it again as the loader did.
    const BmpFields fields = BmpFields::parse(*static_cast<const BmpState*>(state));
    BmpLayout layout;
    if (const BmpVerdict verdict = identifyBmp(fields); !verdict.accepted()) return verdict.code;
    if (const BmpVerdict verdict = acceptBmp(fields, reader, layout); !verdict.accepted()) return verdict.code;

    std::vector<uint8_t> row(size_t(layout.width * layout.bytesPerPixel));
    for (int64_t i = 0; i < layout.rows; ++i) {
        if (!reader.readBytesAt(row.data(), int64_t(row.size()), layout.pixelOffset + i * layout.rowStride))
            return rWrongFileSize;
        const int64_t y = layout.topDown ? i : layout.rows - 1 - i;
        const uint8_t* pixel = row.data();
        for (int64_t x = 0; x < layout.width; ++x, pixel += layout.bytesPerPixel) {
            const uint8_t alpha = layout.bytesPerPixel == 4 ? pixel[3] : 0;
            image.setPixel(x, y, rgbaWord(pixel[2], pixel[1], pixel[0], alpha));
        }
    }
    return rSuccessful;
}
