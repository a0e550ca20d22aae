// kqImageHdr64: the Radiance plug-in's table.

#include "hdr.h"

#include "imageFormat.h"

#include <QtGlobal>

// The Radiance plug-in's table. Both decoders, 8-bit and float, read the state loadHdrHeader
// fills, and qtVersion names Qt's qVersion.
const ImageFormat kqImageFormat = {
    .identity = {
        .name = "Hdr",
        .author = imagePluginAuthor,
        .fileFilter = "*.hdr;",
        .stateSize = 3088,
        .capabilities = canDecode8 | canDecodeFloat,
        .qtVersion = qVersion,
    },
    .descriptionTag = "Hdr ",
    .headerSizeCheck = HeaderSizeCheck::atLeast,
    .loadHeader = loadHdrHeader,
    .decode8 = decodeHdr8,
    .decodeFloat = decodeHdrFloat,
};

// Stops the build if HdrState outgrows the block size the table asks for.
static_assert(sizeof(HdrState) <= 3088);
