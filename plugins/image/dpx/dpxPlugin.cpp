// kqImageDpx64: the DPX and Cineon plug-in's table.

#include "dpx.h"

#include "imageFormat.h"

// The table the host reads for the DPX and Cineon plug-in. It decodes to 8 bits only, so
// decodeFloat stays null and the capabilities name only canDecode8.
const ImageFormat kqImageFormat = {
    .identity = {
        .name = "Dpx",
        .author = imagePluginAuthor,
        .fileFilter = "*.cin;*.dpx;",
        .stateSize = 4072,
        .capabilities = canDecode8,
        .qtVersion = nullptr,
    },
    .descriptionTag = "dpx ",
    .headerSizeCheck = HeaderSizeCheck::atLeast,
    .loadHeader = loadDpxHeader,
    .decode8 = decodeDpx8,
    .decodeFloat = nullptr,
};

// Stops the build if DpxState outgrows the block size the table asks for.
static_assert(sizeof(DpxState) <= 4072);
