// imgLoadHeader of the bitmap plug-in.

#include "bmp.h"

#include "imageDescription.h"
#include "pluginReturn.h"

namespace {

// Adds the verdict's error text to the header's description and passes its code on as the loader's
// result.
int refuse(_ImageHeader& header, const BmpVerdict& verdict) {
    appendError(header.description, verdict.error);
    return verdict.code;
}

}  // namespace

int loadBmpHeader(_ImageMemReader& reader, _ImageHeader& header, void* stateBlock) {
    auto& state = *static_cast<BmpState*>(stateBlock);
    // The 54 header bytes land in the host-owned state block, where decodeBmp8 parses them again.
    if (!reader.readBlock(state.bytes, sizeof state.bytes)) return refuse(header, {rWrongFileSize, "File too short!"});

    const BmpFields fields = BmpFields::parse(state);
    if (const BmpVerdict verdict = identifyBmp(fields); !verdict.accepted()) return refuse(header, verdict);

    // Top-down files report their row count, so that the host's buffer fits them.
    header.width = fields.width;
    // Negated in 64 bits; a top-down height of -100 reports 100 rows.
    header.height = int32_t(fields.height < 0 ? -int64_t(fields.height) : fields.height);
    // Depth and alpha are filled in before acceptBmp runs, so a refused file still reports them.
    if (fields.bitsPerPixel == 24 || fields.bitsPerPixel == 32) {
        header.bitsPerChannel = 8;
        header.hasAlpha = fields.bitsPerPixel == 32;
        appendText(header.description, header.hasAlpha ? " RGBA" : " RGB");
    }

    BmpLayout layout;
    if (const BmpVerdict verdict = acceptBmp(fields, reader, layout); !verdict.accepted())
        return refuse(header, verdict);
    header.miscFlag = 1;
    return rSuccessful;
}
