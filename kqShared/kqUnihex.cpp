/*
 * Replaces each complete "<UNIhex" token of four hex digits and ">" with that UTF-16 unit, copying
 * the text between tokens unchanged.
 */
#include "kqUnihex.h"

namespace {

constexpr QStringView tokenStart = u"<UNIhex";
// Seven characters of prefix, four digits and the closing '>'.
constexpr qsizetype tokenLength = 7 + 4 + 1;

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// The unit a token at `at` stands for, -1 when there is no complete token there.
int tokenUnit(const QString& text, qsizetype at) {
    // The '>' is checked first, so a short or unclosed token fails before any digit is read.
    if (at + tokenLength > text.size() || text.at(at + tokenLength - 1) != u'>') return -1;
    int unit = 0;
    for (qsizetype i = at + tokenStart.size(); i < at + tokenLength - 1; ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

QString kqFromKQUnihex(const QString& text) {
    qsizetype at = text.indexOf(tokenStart);
    // Text with no token is returned without copying.
    if (at < 0) return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (; at >= 0; at = text.indexOf(tokenStart, at)) {
        const int unit = tokenUnit(text, at);
        if (unit < 0) {
            // A failed match moves on by one character, so a token that starts inside it is still
            // found. In "<UNIhex<UNIhex0041>" the second token becomes 'A'.
            ++at;
            continue;
        }
        result.append(QStringView(text).mid(copied, at - copied)).append(QChar(char16_t(unit)));
        at += tokenLength;
        copied = at;
    }
    return result.append(QStringView(text).mid(copied));
}
