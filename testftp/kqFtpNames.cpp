/*
 * Checks names and server folders against the mirror's name rule, and builds server paths and log
 * text from them. A name given as bytes must first be valid UTF-8; the text it spells then goes
 * through nameRefusal. remotePath runs nameRefusal on every folder part and on the name before
 * joining them, so a refused part gives no path at all.
 */
#include "kqFtpNames.h"

#include "kqText.h"

#include <QStringTokenizer>
#include <QUtf8StringView>
#include <algorithm>

namespace {

// Empty, or dots and blanks only: what a server that drops trailing dots and blanks
// reads as "" or "..".
bool isDotsAndBlanks(QStringView part) {
    // An empty part passes all_of, so "" counts as dots and blanks here.
    return std::all_of(part.begin(), part.end(), [](QChar c) { return c == u'.' || isNameBlank(c); });
}

constexpr qsizetype shownNameLength = 120;

}  // namespace

bool isNameBlank(QChar c) { return c.category() == QChar::Separator_Space || c == u'\u00ad'; }

const char* nameRefusal(QStringView name) {
    // Runs first because it also catches the empty name, so name.back() below is never read on an
    // empty view.
    if (isDotsAndBlanks(name)) return "not a name";
    bool outsideLatin1 = false;
    // Any separator or control character is reported before a wide character, whatever its
    // position: "a/中" is refused as holding a path separator.
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\') return "holds a path separator";
        if (kqIsControlCharacter(c)) return "holds a control character";
        outsideLatin1 |= c.unicode() > 0xFF;
    }
    if (name.back() == u'.' || isNameBlank(name.back())) return "ends with a dot or a blank";
    // size() counts UTF-16 units, so a character outside the BMP counts twice.
    if (name.size() > kqFtpNameCapacity) return "longer than 100 characters";
    if (outsideLatin1) return "holds a character outside Latin-1";
    return nullptr;
}

const char* nameBytesRefusal(QByteArrayView bytes) {
    if (!QUtf8StringView(bytes).isValidUtf8()) return "not valid UTF-8";
    return nameRefusal(QString::fromUtf8(bytes));
}

QString listedName(QByteArrayView bytes) {
    // The Latin-1 fallback turns each byte into one character, so any bytes give a text.
    if (QUtf8StringView(bytes).isValidUtf8()) return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

const char* targetFolderRefusal(QStringView fPath) {
    if (fPath.contains(QLatin1StringView("://"))) return "it is a URL, not a folder";
    for (const QChar c : fPath) {
        if (c == u'\\') return "it holds a backslash";
        if (kqIsControlCharacter(c)) return "it holds a control character";
    }
    // SkipEmptyParts lets a leading, trailing or doubled "/" pass: "/a//b/" yields the parts "a"
    // and "b".
    for (const QStringView part : QStringTokenizer(fPath, u'/', Qt::SkipEmptyParts)) {
        if (part == u"." || part == u"..") return "it holds a \".\" or \"..\" part";
        if (isDotsAndBlanks(part)) return "a part is made only of dots and blanks";
        if (isNameBlank(part.front()) || isNameBlank(part.back())) return "a part begins or ends with a blank";
        if (part.startsWith(u'~')) return "a part starts with \"~\"";
    }
    return nullptr;
}

const char* loginFolderRefusal(const std::optional<QByteArray>& reported) {
    if (!reported) return "the server did not report it (PWD)";
    if (!QUtf8StringView(*reported).isValidUtf8()) return "it is not written in UTF-8";
    const QString folder = QString::fromUtf8(*reported);
    if (!folder.startsWith(u'/')) return "it is not an absolute path";
    return targetFolderRefusal(folder);
}

QString targetFolder(QStringView fPath) {
    QString folder = QStringLiteral("/");
    // For example, "site//docs" gives "/site/docs/", and "" gives "/".
    for (const QStringView part : QStringTokenizer(fPath, u'/', Qt::SkipEmptyParts)) {
        folder += part;
        folder += u'/';
    }
    return folder;
}

int folderDepth(QStringView folder) {
    // "job1/sub" holds one "/", so its depth is 2.
    return folder.isEmpty() ? 0 : int(folder.count(u'/')) + 1;
}

std::optional<QString> remotePath(const QString& root, QStringView folder, QStringView name) {
    QString path = root;
    if (!folder.isEmpty()) {
        // Without SkipEmptyParts, the empty part of "a//b" reaches nameRefusal, which refuses it,
        // so no path is returned.
        for (const QStringView part : QStringTokenizer(folder, u'/')) {
            if (nameRefusal(part)) return std::nullopt;
            path += part;
            path += u'/';
        }
    }
    if (name.isEmpty()) return path;
    if (nameRefusal(name)) return std::nullopt;
    return path += name;
}

QString foldedName(QStringView name) {
    QString folded = name.toString();
    for (QChar& c : folded)
        if (c.unicode() <= 0xFF) c = QChar(char16_t(kqFtpFoldedUnit(c.unicode())));
    return folded;
}

QString shownName(QStringView name) {
    QString shown = kqShownText(name.left(shownNameLength));
    if (name.size() > shownNameLength) shown += QLatin1StringView("...");
    return shown;
}

QString shownName(QByteArrayView bytes) {
    if (QUtf8StringView(bytes).isValidUtf8()) return shownName(QString::fromUtf8(bytes));
    // For bytes that are not valid UTF-8, the cut falls after 120 bytes, taken before kqShownBytes
    // renders them.
    QString shown = kqShownBytes(bytes.first(std::min(bytes.size(), shownNameLength)));
    if (bytes.size() > shownNameLength) shown += QLatin1StringView("...");
    return shown;
}

QString shownBytes(QByteArrayView bytes) {
    return QUtf8StringView(bytes).isValidUtf8() ? kqShownText(QString::fromUtf8(bytes)) : kqShownBytes(bytes);
}
