/*
 * Decodes the five named XML entities and decimal or hex numeric references in one pass. The text
 * between references is copied as it is, and anything that is not a valid reference stays literal.
 */
#include "kqXmlText.h"

namespace {

struct NamedReference {
    QLatin1String name;
    char16_t character;
};

constexpr NamedReference namedReferences[] = {
    {QLatin1String("amp"), u'&'},  {QLatin1String("lt"), u'<'},    {QLatin1String("gt"), u'>'},
    {QLatin1String("quot"), u'"'}, {QLatin1String("apos"), u'\''},
};

// The character a reference body ("amp", "#233", "#xE9") stands for; 0 when none.
char32_t referencedCharacter(QStringView body) {
    for (const NamedReference& named : namedReferences)
        if (body == named.name) return named.character;
    // A numeric body needs '#' and at least one more character.
    if (body.size() < 2 || body.front() != u'#') return 0;
    const bool hex = body.at(1) == u'x' || body.at(1) == u'X';
    const QStringView digits = body.mid(hex ? 2 : 1);
    // A sign is refused, so only plain digits count.
    if (digits.isEmpty() || digits.front() == u'+' || digits.front() == u'-') return 0;
    bool ok = false;
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    // Zero, codes above U+10FFFF and surrogate codes are not characters, so such a reference stays
    // as text.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return char32_t(code);
}

}  // namespace

QString fromXmlString(const QString& text) {
    if (!text.contains(u'&')) return text;
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype amp = text.indexOf(u'&', at);
        const qsizetype semicolon = amp < 0 ? -1 : text.indexOf(u';', amp + 1);
        // Once there is no '&' with a ';' after it, no reference remains, and the rest is copied
        // after the loop.
        if (semicolon < 0) break;
        const char32_t character = referencedCharacter(QStringView(text).mid(amp + 1, semicolon - amp - 1));
        result += QStringView(text).mid(at, amp - at);
        if (character) {
            // fromUcs4 gives a surrogate pair for codes above U+FFFF, so "&#x1F600;" becomes two
            // UTF-16 units.
            result += QString::fromUcs4(&character, 1);
            at = semicolon + 1;
        } else {
            result += u'&';
            // Scanning resumes just after the kept '&', so a reference starting there still
            // decodes: "&&amp;" gives "&&".
            at = amp + 1;
        }
    }
    result += QStringView(text).mid(at);
    return result;
}
