// imgDecode8 of the bitmap plug-in: rows of blue, green, red (and alpha) bytes,
// bottom-up unless the height is negative.

#include "bmp.h"
#include "bmpRows.h"

#include "pluginReturn.h"

int decodeBmp8(_ImageMemReader& reader, _ImageBuffer& image, const void* state) {
    // The state lives in the host's memory: check it again as the loader did.
    const BmpFields fields = BmpFields::parse(*static_cast<const BmpState*>(state));
    BmpLayout layout;
    if (const BmpVerdict verdict = identifyBmp(fields); !verdict.accepted()) return verdict.code;
    if (const BmpVerdict verdict = acceptBmp(fields, reader, layout); !verdict.accepted()) return verdict.code;

    // The layout holds every stored row in the data.
    const uint8_t* stored = reader.bytesFrom(layout.pixelOffset).data();
    const BmpRowConversion wordsOf = layout.bytesPerPixel == 4 ? bmpWordsOf32 : widestPath(bmpWordsOf24Paths);
    for (int64_t i = 0; i < layout.rows; ++i, stored += layout.rowStride)
        image.fillRow(0, layout.topDown ? i : layout.rows - 1 - i, layout.width,
                      [&](PixelStores& out, int64_t, int64_t count) { wordsOf(stored, out, count); });
    return rSuccessful;
}
