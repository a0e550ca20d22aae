#pragma once
// The names of the copies a replacement keeps on the server beside a page, in the
// page's own folder. Each says which page it holds, so that any later run can tell
// what an interrupted one left and mend it, and none begins with a dot, so that servers
// that hide dot files list them and servers that refuse dot names take them.
//
//   kqtestFtp-new.<page>     the new copy while it is uploaded; renamed onto the page
//                            once whole. Left by an interrupted run: removed.
//   kqtestFtp-old.<page>     the old copy, moved aside while the whole new copy is
//                            renamed onto the page (servers that will not rename onto
//                            an existing file). The page under its name is whole
//                            whenever this copy is beside it: then this copy is
//                            removed; without the page, it is put back.
//   kqtestFtp-backup.<page>  the old copy, moved aside while the page is stored under
//                            its own name (servers that refuse the new copy's name).
//                            The page under its name may be cut: this copy is put back
//                            over it.
//
// The page's name follows the prefix whole when both fit the entry's 100 characters.
// A longer page name is written as the prefix with "-" in place of the ".", the CRC-32
// of the page's name (Latin-1) in eight lower-case hex digits, "-", and the end of the
// page's name, to 100 characters: the name keeps the page's extension and is found by
// matching it against the names of that folder (kqtestFtp-old-1a2b3c4d-...index.htm).

#include <QString>
#include <QStringView>
#include <optional>

enum class _kqFtpCopyKind { newCopy, oldCopy, backupCopy };

// The name of the copy of `kind` for `page` (a name the name rule takes: at most 100
// Latin-1 characters); it fits the entry's name field and the name rule takes it too.
QString copyName(_kqFtpCopyKind kind, QStringView page);

// A listed name read as the name of a copy.
struct _kqFtpCopyName {
    _kqFtpCopyKind kind;
    QString name;  // as listed
    QString page;  // the page's name when the copy's name holds it whole, else empty

    // Whether this is the copy of `page`.
    bool holds(QStringView page) const { return copyName(kind, page) == name; }
};

// The name as the name of a copy, or nothing when it is none.
std::optional<_kqFtpCopyName> readCopyName(QStringView name);

// The names an earlier version of the mirror gave its scratch copies (with a leading
// dot, which some servers hide or refuse): what it left is removed like a new copy.
bool isEarlierCopyName(QStringView name);
inline constexpr const char* kqFtpEarlierCopyNames[] = {".kqtestFtp-upload.part", ".kqtestFtp-replaced.part"};

// Whether the mirror keeps names like this for its copies: a local entry so named is
// never uploaded (it is refused and counted), and a server folder so named is reported.
inline bool isReservedName(QStringView name) { return readCopyName(name) || isEarlierCopyName(name); }
