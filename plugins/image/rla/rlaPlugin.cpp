// kqImageRla64: the RLA plug-in's table.

#include "rla.h"

#include "imageFormat.h"

const ImageFormat kqImageFormat = {
    .identity = {
        .name = "Rla",
        .author = imagePluginAuthor,
        .fileFilter = "*.rla;*.rpf;",
        .stateSize = 3812,
        .capabilities = canDecode8,
        .qtVersion = nullptr,
    },
    .descriptionTag = "Rla ",
    .headerSizeCheck = HeaderSizeCheck::atLeast,
    .loadHeader = loadRlaHeader,
    .decode8 = decodeRla8,
    .decodeFloat = nullptr,
};

// loadRlaHeader and decodeRla8 both cast the host's state block of stateSize bytes to RlaState, so
// the struct must fit within it.
static_assert(sizeof(RlaState) <= 3812);
