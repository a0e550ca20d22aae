#pragma once
// The names of the copies a replacement keeps on the server beside a page, in the
// page's own folder. Each says which page it holds, so that any later run can tell
// what an interrupted one left and mend it, and each hides as its page does: a copy of
// a name that begins with "." begins with ".", and a copy of a ".ht" name with ".ht",
// so that a web server that refuses to serve the page (".htpasswd", ".htaccess")
// refuses its copies too.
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
// A page that begins with ".ht" keeps it in front (".htpasswd": ".htkqtestFtp-new.passwd"),
// one that begins with another "." keeps that (".profile": ".kqtestFtp-new.profile"). A
// page named ".ht" alone keeps "." only (".kqtestFtp-new.ht"): a copy's name never ends
// with a dot, which servers that drop trailing dots read as another name.
// The page's name follows whole when the copy's name fits the entry's 100 characters.
// A longer page name is written as the prefix with "-" in place of its last ".", the
// CRC-32 of the page's name (Latin-1) in eight lower-case hex digits, "-", and the end of
// the page's name, to 100 characters: the name keeps the page's extension and is found
// by matching it against the names of that folder (kqtestFtp-old-1a2b3c4d-...index.htm).
// Two long names of one folder can share such a name (the same CRC-32 and end): then
// neither gets copies (_kqFtpFolderCopyNames).
//
// Earlier versions wrote the copies of dot pages without the leading "." or ".ht"
// ("kqtestFtp-old..htpasswd"); such names are still read, so that what they left is
// mended.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>

enum class _kqFtpCopyKind { newCopy, oldCopy, backupCopy };

// The name of the copy of `kind` for `page` (a name the name rule takes: at most 100
// Latin-1 characters); it fits the entry's name field and the name rule takes it too.
QString copyName(_kqFtpCopyKind kind, QStringView page);
// The name an earlier version gave that copy: the same but for a page that begins with
// ".", whose copy it began with "kqtestFtp-".
QString earlierCopyName(_kqFtpCopyKind kind, QStringView page);

// A listed name read as the name of a copy.
struct _kqFtpCopyName {
    _kqFtpCopyKind kind;
    QString name;  // as listed
    QString page;  // the page's name when the copy's name holds it whole, else empty

    // Whether this is the copy of `page`, named as this version or an earlier one names it.
    bool holds(QStringView page) const;
};

// The name as the name of a copy, or nothing when it is none.
std::optional<_kqFtpCopyName> readCopyName(QStringView name);

// The names an earlier version of the mirror gave its scratch copies (with a leading
// dot, which some servers hide or refuse): what it left is removed like a new copy.
bool isEarlierCopyName(QStringView name);
inline constexpr const char* kqFtpEarlierCopyNames[] = {".kqtestFtp-upload.part", ".kqtestFtp-replaced.part"};

// Whether the mirror keeps names like this for its copies, whatever the case of its
// letters (a server that ignores case takes "KQTESTFTP-NEW.x.htm" for a copy's name): a
// local entry so named is never uploaded (it is refused and counted), and a server
// folder so named is reported.
bool isReservedName(QStringView name);

// The shortest page name of which a copy (the backup's, the longest prefix) holds only
// the end: a shorter one follows the prefix whole in every copy's name.
inline constexpr int kqFtpShortestCutPage = 84;

// The copies the pages of one folder may have, from the names of its files on both
// sides (those shorter than kqFtpShortestCutPage need not be given). A page whose copy
// name another name of the folder shares (two long names with the same CRC-32 and end,
// or, with `foldsCase`, copy names a server that finds names whatever their case cannot
// tell apart) gets no copies: a copy found under that name could be either's.
class _kqFtpFolderCopyNames {
public:
    explicit _kqFtpFolderCopyNames(bool foldsCase = false) : foldsCase(foldsCase) {}
    // A file of the folder, on either side; a name added twice (with `foldsCase`, in any
    // case) counts once.
    void add(QStringView page);
    // Whether `page` may have copies: no other name of the folder shares its copy names.
    bool hasCopies(QStringView page) const { return !sharedPages.contains(key(page)); }
    // Whether two names of the folder have the copy's name.
    bool isShared(const _kqFtpCopyName& copy) const { return sharedNames.contains(key(copy.name)); }
    // The page the copy holds: the one its name holds whole, or the one name of the
    // folder whose copy it is; nothing when there is none, or when there are two.
    std::optional<QString> pageOf(const _kqFtpCopyName& copy) const;

private:
    // A name as the server tells names apart.
    QString key(QStringView name) const;

    bool foldsCase;
    QSet<QString> pages;                     // by key
    QHash<QString, QString> pageByCopyName;  // every copy name of every page, by key
    QSet<QString> sharedNames, sharedPages;  // by key
};
