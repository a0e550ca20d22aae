#pragma once
// The text lines of a Radiance header and what this reader takes from them.

#include "imageRecords.h"

#include <QString>

#include <optional>

// The next line at the reader's position, without its line feed. A line ends at its line
// feed or after 128 bytes; none when the data ends first.
std::optional<QString> readHeaderLine(_ImageMemReader& reader);

// What a header line says to this reader.
struct HeaderLine {
    enum Kind { other, format, gamma, exposure } kind;
    QString value;  // format: the whole line; gamma, exposure: the text after '=', trimmed
};

HeaderLine examineHeaderLine(const QString& line);

// Is it the one pixel format this reader knows, in any mix of cases?
bool isRgbeFormat(const HeaderLine& line);

// The value of a "GAMMA=" line: 2.2 for a text that is no number, none (the line is
// ignored) for a number that is not finite and positive: its power would turn every pixel
// into 0, infinity or NaN.
std::optional<float> gammaOf(const HeaderLine& line);

// The size line "-Y <height> +X <width>": rows from the top, pixels from the left. Other
// orders, transposed ones included, give none.
struct ImageSize {
    int64_t width;
    int64_t height;
};
std::optional<ImageSize> parseSizeLine(const QString& line);
