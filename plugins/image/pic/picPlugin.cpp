// kqImagePic64: the PIC plug-in's table.

#include "pic.h"

#include "imageFormat.h"

// Offers only 8-bit decoding. loadPicHeader itself refuses data shorter than PicState, since
// readBlock fails there.
const ImageFormat kqImageFormat = {
    .identity = {
        .name = "Pic",
        .author = imagePluginAuthor,
        .fileFilter = "*.pic;",
        .stateSize = 2152,
        .capabilities = canDecode8,
        .qtVersion = nullptr,
    },
    .descriptionTag = "pic ",
    .headerSizeCheck = HeaderSizeCheck::none,
    .loadHeader = loadPicHeader,
    .decode8 = decodePic8,
    .decodeFloat = nullptr,
};

// PicState, filled by the loader and read back by the decoder, must fit the state block.
static_assert(sizeof(PicState) <= 2152);
