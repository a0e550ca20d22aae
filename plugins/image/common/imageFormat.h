#pragma once
// The one table each plug-in defines: who it is and the code that reads its format.
// The shared entry points (imagePluginEntryPoints.cpp) do the rest.

#include "imageRecords.h"
#include "pluginInfo.h"

// How the loader treats the header record's structSize before anything else.
enum class HeaderSizeCheck {
    atLeast,  // smaller than 528: rKQDataVersionConflict
    exactly,  // anything but 528: rKQDataVersionConflict
    none,
};

bool headerSizeAccepted(HeaderSizeCheck check, uint16_t structSize);

struct ImageFormat {
    PluginIdentity identity;
    const char* descriptionTag;  // four characters; the description starts with it
    HeaderSizeCheck headerSizeCheck;

    // Parses the file's header into the header record and the private state. The
    // description already holds the tag. Refusals append their error text.
    int (*loadHeader)(_ImageMemReader& reader, _ImageHeader& header, void* state);
    // Decode the file that loadHeader accepted into 8-bit words or floats.
    int (*decode8)(_ImageMemReader& reader, _ImageBuffer& image, const void* state);
    int (*decodeFloat)(_ImageMemReader& reader, _ImageBuffer& image, const void* state);  // null: none
};

extern const ImageFormat kqImageFormat;
