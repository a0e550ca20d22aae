#pragma once
// The one rule for the names the mirror acts on, and the one place that builds server
// paths. A name from a listing or from the local folder becomes an entry only when it
// names exactly one thing inside the folder it was found in: the mirror deletes and
// overwrites by these names, so a name that could reach another folder, or that the
// entry would hold cut or changed, is never taken.

#include "kqFtpEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// What the entry's fields hold whole.
constexpr int kqFtpNameCapacity = decltype(_FtpFileEntry::name)::capacity;      // 100
constexpr int kqFtpFolderCapacity = decltype(_FtpFileEntry::folder)::capacity;  // 75

// Remote folders are listed at most this many levels below the target folder.
constexpr int kqFtpMaxFolderDepth = 32;

// Why `name` cannot be an entry, or null when it can: it is empty or made only of dots
// and blanks (isNameBlank: "." and ".." name other folders, and servers and common
// trimming functions that drop trailing dots and blanks from a name read "...", ".. " or
// "..<U+00A0>" as ".."); it holds "/" or "\"; it holds a control character
// (kqIsControlCharacter: a server takes a line break as the end of a command, libcurl
// refuses control characters in paths, and the others make a log line read as something
// else); it ends with a dot or a blank (such servers read "index.htm." and "index.htm "
// as "index.htm", another file's name); it is longer than the entry's name field or
// holds a character outside Latin-1 (the field would hold another name).
const char* nameRefusal(QStringView name);

// The text of a listing line's or a name's bytes: UTF-8 when they are valid UTF-8, else
// Latin-1 (the bytes as they are).
QString listedName(QByteArrayView bytes);

// A blank of the dots-and-blanks rule: every Unicode space separator (U+0020, U+00A0,
// U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000) and the soft hyphen U+00AD, all of
// which trimming functions and servers may drop.
bool isNameBlank(QChar c);

// Why a name, as its bytes (local or listed), cannot be an entry, or null when it can:
// bytes that are not valid UTF-8 ("caf\xe9.htm": names go out in UTF-8, so the server
// would be sent another name), else nameRefusal of the name they spell.
const char* nameBytesRefusal(QByteArrayView bytes);

// Why the server folder `fPath` is refused, or null when it is a plain path: folder
// names separated by "/" (a "/" at either end and doubled ones are allowed). Refused:
// a part made only of dots and blanks (isNameBlank: "..", ".. ", "..."), which could
// reach above the account's folder, where servers drop trailing dots and blanks; a part
// that begins or ends with a blank; a part starting with "~", which servers take for a
// home folder; a backslash, a separator to some servers; a control character; and a URL
// ("://": the server belongs in fServer).
const char* targetFolderRefusal(QStringView fPath);
// A plain fPath as the run uses it: "/" + its non-empty parts each followed by "/"
// ("/" for an empty one).
QString targetFolder(QStringView fPath);

// Why the login folder the server reported cannot be used, or null when it can: the bytes
// of its answer to PWD as libcurl took them out of the reply's quotes, nothing when it
// gave none. Commands name their paths whole and in UTF-8 from the server's root, so the
// login folder must be a plain absolute path (targetFolderRefusal) written in UTF-8;
// targetFolder(QString::fromUtf8(bytes)) then gives it as the run uses it ("/home/farm/").
const char* loginFolderRefusal(const std::optional<QByteArray>& reported);

// Whether the folder text of entries inside `folder` fits the entry's folder field
// whole.
inline bool folderFits(QStringView folder) { return folder.size() <= kqFtpFolderCapacity; }
// The number of levels of a folder text: 0 at the top, 1 for "job1", 2 for "job1/sub".
int folderDepth(QStringView folder);

// The server path of `name` inside `folder` below `root` (the target folder, beginning
// and ending with "/"), or of the folder itself when `name` is empty (then ending with
// "/"). Nothing when a part of the folder or the name is not a name by nameRefusal:
// such a path could name something outside the target folder.
std::optional<QString> remotePath(const QString& root, QStringView folder, QStringView name = {});

// A name (or a "/"-joined path) as a server that finds names whatever their case reads
// it: every Latin-1 letter folded (kqFtpFoldedUnit).
QString foldedName(QStringView name);

// A name as a log line shows it: kqShownText, cut after 120 characters with "...".
QString shownName(QStringView name);
// A local name's bytes as a log line shows them: kqShownBytes ("caf\xe9.htm"), cut after
// 120 characters (of a valid UTF-8 name) or bytes with "...".
QString shownName(QByteArrayView bytes);
// Bytes as a log line shows them, whole: as UTF-8 where they are, else as kqShownBytes.
QString shownBytes(QByteArrayView bytes);
