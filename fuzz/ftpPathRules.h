#pragma once
// What the FTP fuzz targets hold server paths and names to: the rules a part of a path
// must meet so that no server reads it as another folder, spelled out on their own.

#include "kqFtpNames.h"
#include "kqText.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <cstdlib>

inline void check(bool condition) {
    if (!condition) std::abort();
}

// Only dots and blanks: "." and ".." name other folders, and servers that drop trailing
// dots and blanks read "...", ".. " or "..<U+00A0>" as "..".
inline bool isDotsAndBlanks(QStringView part) {
    return std::all_of(part.begin(), part.end(), [](QChar c) { return c == u'.' || isNameBlank(c); });
}

inline bool holdsControlCharacter(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return kqIsControlCharacter(c); });
}

// A name the mirror may act on: it names one thing inside its folder (not even on a server
// that drops the dots and blanks a name ends with), and the entry's Latin-1 field of 100
// characters holds it whole.
inline bool isName(QStringView name) {
    return !isDotsAndBlanks(name) && name.back() != u'.' && !isNameBlank(name.back()) && !name.contains(u'/') &&
           !name.contains(u'\\') && !holdsControlCharacter(name) && name.size() <= 100 &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// A plain absolute folder ("/", "/home/farm/site/"): "/" at both ends, between them parts
// that are neither empty nor dots and blanks, without backslash or control character,
// neither beginning nor ending with a blank, none beginning with "~" (a home folder).
inline bool isPlainFolder(QStringView folder) {
    if (!folder.startsWith(u'/') || !folder.endsWith(u'/')) return false;
    if (folder.size() == 1) return true;
    for (const QStringView part : folder.sliced(1).chopped(1).split(u'/')) {
        if (isDotsAndBlanks(part) || part.contains(u'\\') || holdsControlCharacter(part)) return false;
        if (isNameBlank(part.front()) || isNameBlank(part.back()) || part.startsWith(u'~')) return false;
    }
    return true;
}
