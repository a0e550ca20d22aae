// kqImagePsd64: the Photoshop plug-in's table.

#include "psd.h"

#include "imageFormat.h"

// Offers only 8-bit decoding; 16-bit files are decoded as well, with decodePsd8 keeping each
// sample's high byte.
const ImageFormat kqImageFormat = {
    .identity = {
        .name = "Photoshop",
        .author = imagePluginAuthor,
        .fileFilter = "*.psd;",
        .stateSize = 2074,
        .capabilities = canDecode8,
        .qtVersion = nullptr,
    },
    .descriptionTag = "psd ",
    .headerSizeCheck = HeaderSizeCheck::atLeast,
    .loadHeader = loadPsdHeader,
    .decode8 = decodePsd8,
    .decodeFloat = nullptr,
};

// PsdState, written by loadPsdHeader and checked again by decodePsd8, must fit the state block.
static_assert(sizeof(PsdState) <= 2074);
