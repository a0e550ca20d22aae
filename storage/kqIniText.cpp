#include "kqIniText.h"

#include <QList>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

namespace {

const char hexDigits[] = "0123456789ABCDEF";

bool isPlainKeyUnit(char16_t unit) {
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9') ||
           unit == '-' || unit == '.' || unit == '_';
}

bool isHexDigit(char16_t unit) {
    return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f') || (unit >= 'A' && unit <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `count` hex digits at text[at], -1 when they do not all fit or are not hex.
int hexNumber(const QByteArray& text, qsizetype at, int count) {
    if (at + count > text.size()) return -1;
    int number = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0) return -1;
        number = number * 16 + digit;
    }
    return number;
}

QChar latin1(char c) { return QChar(char16_t(static_cast<unsigned char>(c))); }

struct PercentEscape {
    QChar character;
    int length;  // 0: no complete escape here
};

// "%UXXXX" or "%XX" at text[at]; a "%" without such hex digits is no escape.
PercentEscape percentEscape(const QByteArray& text, qsizetype at) {
    if (text[at] != '%') return {QChar(), 0};
    if (at + 1 < text.size() && text[at + 1] == 'U')
        if (const int unit = hexNumber(text, at + 2, 4); unit >= 0) return {QChar(char16_t(unit)), 6};
    if (const int unit = hexNumber(text, at + 1, 2); unit >= 0) return {QChar(char16_t(unit)), 3};
    return {QChar(), 0};
}

// A name as part of a key line, where "\" separates groups: a "/" must stay inside
// the name, so it is escaped like any other special character.
QByteArray escapeKeyLinePart(const QString& name) { return escapeKey(name).replace('\\', "%2F"); }

char16_t escapedControl(char16_t unit) {
    switch (unit) {
    case 7: return 'a';
    case 8: return 'b';
    case 9: return 't';
    case 10: return 'n';
    case 11: return 'v';
    case 12: return 'f';
    case 13: return 'r';
    case '\\': return '\\';
    default: return 0;
    }
}

char unescapedControl(char c) {
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case '0': return 0;
    default: return c;  // '"', '#', '\\', ':', ';', '=' and every other byte stand for themselves
    }
}

bool needsQuotes(const QString& value, const QByteArray& escaped) {
    if (value.contains(u',') || value.contains(u';') || value.contains(u'=')) return true;
    if (escaped.isEmpty()) return false;
    if (escaped.front() == ' ' || escaped.back() == ' ') return true;
    // The reader takes a pair of outer quotes away: keep the ones that belong to the value.
    return value.front() == u'"' && value.back() == u'"';
}

// A key line's key text: the groups it names below `group` (created as needed) and the
// key. Every part is unescaped before it is cut to its capacity, so that a long escaped
// name reads back as it was written. An empty key makes the line no key line. False,
// with nothing changed, for a path of more than maxKeyPathGroups groups.
bool readKeyLine(kqIniGroup& group, QByteArray keyText, const QString& value) {
    keyText.replace('/', '\\');
    QList<QString> groupNames;
    qsizetype partStart = 0;
    // A separator at the start of the remaining text is part of the key, as is the rest.
    for (qsizetype separator = keyText.indexOf('\\', partStart); separator > partStart;
         separator = keyText.indexOf('\\', partStart)) {
        if (groupNames.size() == kqIniGroup::maxKeyPathGroups) return false;
        groupNames.append(unescapeKey(keyText.mid(partStart, separator - partStart)));
        partStart = separator + 1;
    }
    const QByteArray key = unescapeKey(keyText.mid(partStart)).left(kqIniGroup::keyCapacity).toLatin1();
    if (key.isEmpty()) return true;
    kqIniGroup* target = &group;
    for (const QString& name : groupNames) target = &target->child(name);
    target->setValue(key, value);
    return true;
}

bool startsWithAny(const QByteArray& line, const char* bytes) {
    return !line.isEmpty() && std::strchr(bytes, line.front()) != nullptr;
}

// A line that opens a quoted value without closing it goes on in the next line.
bool opensQuote(const QByteArray& line) { return line.contains("=\"") && !line.endsWith('"'); }

bool continuesQuote(const QByteArray& nextLine) {
    return !nextLine.contains('=') && !startsWithAny(nextLine, "[#;");
}

void writeOwnKeys(QByteArray& out, const kqIniGroup& group, const QByteArray& prefix) {
    for (const auto& [key, value] : group.keys())
        out += prefix + escapeKeyLinePart(QString::fromLatin1(key)) + '=' + escapeValue(value) + "\r\n";
}

// The group's keys, then those of its subgroups depth first, each with the path of
// group names from below the section.
void writeSectionKeys(QByteArray& out, const kqIniGroup& section) {
    struct Visit {
        const kqIniGroup* group;
        QByteArray prefix;
    };
    std::vector<Visit> pending{{&section, QByteArray()}};
    while (!pending.empty()) {
        const Visit visit = std::move(pending.back());
        pending.pop_back();
        writeOwnKeys(out, *visit.group, visit.prefix);
        const kqIniGroup::ChildMap& children = visit.group->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back({child->second.get(), visit.prefix + escapeKeyLinePart(child->first) + '\\'});
    }
}

}  // namespace

QByteArray escapeKey(const QString& key) {
    QByteArray out;
    out.reserve(key.size());
    for (const QChar c : key) {
        const char16_t unit = c.unicode();
        if (unit == '/') {
            out += '\\';
        } else if (isPlainKeyUnit(unit)) {
            out += char(unit);
        } else if (unit < 256) {
            out += '%';
            out += hexDigits[unit >> 4];
            out += hexDigits[unit & 15];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) out += hexDigits[(unit >> shift) & 15];
        }
    }
    return out;
}

QString unescapeKey(const QByteArray& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            out += u'/';
        } else if (const PercentEscape escape = percentEscape(text, i); escape.length > 0) {
            out += escape.character;
            i += escape.length - 1;
        } else {
            out += latin1(text[i]);
        }
    }
    return out;
}

QByteArray escapeValue(const QString& value) {
    QByteArray out;
    out.reserve(value.size() + 2);
    bool escapeHexDigit = false;  // after "\0" or "\x..", a hex digit would join the escape
    for (const QChar c : value) {
        const char16_t unit = c.unicode();
        if (escapeHexDigit && isHexDigit(unit)) {
            out += "\\x" + QByteArray::number(unit, 16);
        } else if (unit == 0) {
            out += "\\0";
            escapeHexDigit = true;
        } else if (const char16_t letter = escapedControl(unit)) {
            out += '\\';
            out += char(letter);
            escapeHexDigit = false;
        } else if (unit < 32 || unit > 126) {
            out += "\\x" + QByteArray::number(unit, 16);
            escapeHexDigit = true;
        } else {
            out += char(unit);
            escapeHexDigit = false;
        }
    }
    if (needsQuotes(value, out)) out = '"' + out + '"';
    return out;
}

QString unescapeValue(const QByteArray& text, kqIniRawBytes rawBytes) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' && rawBytes == kqIniRawBytes::latin1) {
            out += latin1(c);
            continue;
        }
        if (c != '\\') {
            // The bytes up to the next escape, decoded together.
            qsizetype end = text.indexOf('\\', i);
            if (end < 0) end = text.size();
            out += QString::fromUtf8(text.constData() + i, end - i);
            i = end - 1;
            continue;
        }
        if (++i == text.size()) {
            out += QChar(u'\0');
            break;
        }
        if (text[i] != 'x') {
            out += latin1(unescapedControl(text[i]));
            continue;
        }
        int unit = 0, digits = 0;
        for (int digit; digits < 4 && i + 1 < text.size() && (digit = hexValue(text[i + 1])) >= 0; ++digits, ++i)
            unit = unit * 16 + digit;
        out += QChar(char16_t(unit));
    }
    if (!out.isEmpty() && out.front() == u'"' && out.back() == u'"') out = out.mid(1, out.size() - 2);
    return out;
}

kqIniSkippedLines parseIniText(kqIniGroup& root, const QByteArray& content, kqIniRawBytes rawBytes) {
    const QList<QByteArray> lines = content.split('\n');
    kqIniSkippedLines skipped;
    kqIniGroup* section = &root;
    // A line whose quoted value goes on in the next line: the next line is appended to it
    // as it stands, and the whole is examined again. It is grown in place, so that a value
    // broken over many lines costs no more than its length.
    QByteArray carried;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool joined = !carried.isEmpty();
        QByteArray line = joined ? std::move(carried.append(lines[i])) : lines[i].trimmed();
        carried.clear();
        while (joined && !line.isEmpty() && std::isspace(static_cast<unsigned char>(line.back()))) line.chop(1);
        if (line.isEmpty() || startsWithAny(line, "#;")) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = &root.child(unescapeKey(line.mid(1, line.size() - 2)));
            continue;
        }
        if (!joined && line.startsWith('[') && !line.contains(']')) ++skipped.unclosedHeaders;
        // A carried line holds its "=\"" already: only its end is new.
        if ((joined || opensQuote(line)) && !line.endsWith('"') && i + 1 < lines.size() && continuesQuote(lines[i + 1])) {
            carried = std::move(line);
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 1) continue;
        if (!readKeyLine(*section, line.left(equals).trimmed(), unescapeValue(line.mid(equals + 1).trimmed(), rawBytes)) &&
            skipped.count++ == 0)
            skipped.firstLine = int(qMin<qsizetype>(i + 1, INT_MAX));
    }
    return skipped;
}

QString skippedLinesWarning(const kqIniSkippedLines& skipped, const QString& path) {
    if (skipped.count == 0) return QString();
    return QStringLiteral("%1 key line(s) of '%2' skipped, the first in line %3: a key path may name at most %4 groups")
        .arg(QString::number(skipped.count), path, QString::number(skipped.firstLine),
             QString::number(kqIniGroup::maxKeyPathGroups));
}

QByteArray writeIniText(const kqIniGroup& root) {
    QByteArray out;
    writeOwnKeys(out, root, QByteArray());
    for (const auto& [name, section] : root.children()) {
        out += "\r\n[" + escapeKey(name) + "]\r\n";
        writeSectionKeys(out, *section);
    }
    return out;
}
