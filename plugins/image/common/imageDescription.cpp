/*
 * Builds a header's description by appending plain text, signed decimal numbers and the " ERR: "
 * marker followed by its text.
 */
#include "imageDescription.h"

#include <charconv>

void appendText(ImageDescription& description, const char* text) {
    description.append(text);
}

void appendNumber(ImageDescription& description, int64_t number) {
    char digits[24];
    // The last byte is kept free for the terminator. Any int64 needs at most 20 characters, so the
    // number always fits.
    const auto end = std::to_chars(digits, digits + sizeof digits - 1, number).ptr;
    *end = 0;
    description.append(digits);
}

void appendError(ImageDescription& description, const char* text) {
    description.append(" ERR: ");
    description.append(text);
}
