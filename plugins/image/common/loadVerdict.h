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

// Appends " ERR: " and the verdict's text, and answers its code.
inline int refuse(ImageDescription& description, const LoadVerdict& verdict) {
    appendError(description, verdict.error);
    return verdict.code;
}
