#pragma once
// Result codes of the plug-in entry points, as the farm's host programs know them.

#include <cstdint>

enum pluginReturn : int32_t {
    rSuccessful = 1,
    rFileFailedToOpen = 3,
    rUnsupportedFormat = 4,
    rKQDataVersionConflict = 5,
    rCError = 6,
    rMemError = 7,
    rWrongFileSize = 12,
    rDataError = 14,
    rNoImageOutput = 25,
};
