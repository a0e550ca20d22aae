/*
 * Splits a Radiance header into lines and picks out the few this reader uses. readHeaderLine takes
 * bytes up to a line feed. examineHeaderLine sorts a line by its prefix, with no regard to case.
 * isRgbeFormat, gammaOf and parseSizeLine then turn the sorted value, or the size line, into what
 * the loader keeps.
 */
#include "hdrHeaderLines.h"

#include <cmath>

namespace {

constexpr int longestLine = 128;
// GAMMA and EXPOSURE values are cut to this many characters before they reach the description.
constexpr int longestValue = 250;

// The number a size line gives after its axis: the text up to the next blank.
int64_t numberAtStart(const QString& text) {
    const int blank = text.indexOf(' ');
    return (blank < 0 ? text : text.left(blank)).trimmed().toLongLong();
}

}  // namespace

std::optional<QString> readHeaderLine(_ImageMemReader& reader) {
    QByteArray bytes;
    // A line of 128 bytes with no line feed ends there, and the next call goes on from the byte
    // after it.
    while (bytes.size() < longestLine) {
        uint8_t byte;
        if (!reader.readU8(byte)) return std::nullopt;
        if (byte == '\n') break;
        bytes.append(char(byte));
    }
    return QString::fromLatin1(bytes);
}

HeaderLine examineHeaderLine(const QString& line) {
    const auto valueAfterEquals = [&] { return line.mid(line.indexOf('=') + 1).trimmed().left(longestValue); };
    if (line.startsWith("FORMAT=", Qt::CaseInsensitive)) return {HeaderLine::format, line};
    if (line.startsWith("GAMMA=", Qt::CaseInsensitive)) return {HeaderLine::gamma, valueAfterEquals()};
    if (line.startsWith("EXPOSURE=", Qt::CaseInsensitive)) return {HeaderLine::exposure, valueAfterEquals()};
    return {HeaderLine::other, {}};
}

bool isRgbeFormat(const HeaderLine& line) {
    return line.value.compare("FORMAT=32-bit_rle_rgbe", Qt::CaseInsensitive) == 0;
}

std::optional<float> gammaOf(const HeaderLine& line) {
    bool isNumber = false;
    const float gamma = line.value.toFloat(&isNumber);
    if (!isNumber) return 2.2f;
    if (!std::isfinite(gamma) || gamma <= 0.0f) return std::nullopt;
    return gamma;
}

std::optional<ImageSize> parseSizeLine(const QString& line) {
    const int heightAxis = line.indexOf("-Y");
    if (heightAxis < 0) return std::nullopt;
    const QString afterHeightAxis = line.mid(heightAxis + 2).trimmed();
    const int widthAxis = afterHeightAxis.indexOf("+X");
    if (widthAxis < 0) return std::nullopt;
    // For "-Y 512 +X 768" the height is read from "512 +X 768" and the width from "768". A number
    // that does not parse gives 0, which the loader refuses.
    return ImageSize{numberAtStart(afterHeightAxis.mid(widthAxis + 2).trimmed()), numberAtStart(afterHeightAxis)};
}
