#pragma once
// The answer of a check on a file: rSuccessful, or the refusal code with the text that
// says why. A loader appends the text to the description; a decoder that checks the
// private state again answers the same code.

#include "imageDescription.h"
#include "pluginReturn.h"

struct LoadVerdict {
    int code;
    const char* error;

    bool accepted() const { return code == rSuccessful; }
};

inline constexpr LoadVerdict loadAccepted{rSuccessful, nullptr};

// The refusals every loader shares: a file shorter than its header or the parts that the
// header says follow, pixel data that the file cannot hold, an empty or oversized image.
inline constexpr LoadVerdict fileTooShort{rWrongFileSize, "File too short!"};
inline constexpr LoadVerdict pixelsBeyondData{rWrongFileSize, "Pixel data exceeds the file!"};
inline constexpr LoadVerdict unsupportedImageSize{rUnsupportedFormat, "Unsupported image size!"};

// Appends " ERR: " and the verdict's text, and answers its code.
inline int refuse(ImageDescription& description, const LoadVerdict& verdict) {
    appendError(description, verdict.error);
    return verdict.code;
}
