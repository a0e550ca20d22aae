// kqImageBmp64: the bitmap plug-in's table.

#include "bmp.h"

#include "imageFormat.h"

// Only 8-bit decoding is offered; decodeFloat is null.
const ImageFormat kqImageFormat = {
    .identity = {
        .name = "Bmp",
        .author = imagePluginAuthor,
        .fileFilter = "*.bmp;",
        .stateSize = 30054,
        .capabilities = canDecode8,
        .qtVersion = nullptr,
    },
    .descriptionTag = "bmp ",
    .headerSizeCheck = HeaderSizeCheck::exactly,
    .loadHeader = loadBmpHeader,
    .decode8 = decodeBmp8,
    .decodeFloat = nullptr,
};

// The header bytes the loader keeps must fit the state size announced to the host.
static_assert(sizeof(BmpState) <= 30054);
