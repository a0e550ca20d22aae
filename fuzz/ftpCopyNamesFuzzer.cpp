// The copy names of the pages of one folder, from any names (Latin-1, one a line, the
// first 64), on a server that tells names apart by their case and on one that does not.
// The names the scans would keep as pages (the name rule takes them, none is reserved,
// and no two are one for the server) are the folder's. Besides never crashing: two pages
// of the folder never share a copy name as the server tells names apart (of any kind, as
// this version or an earlier one names it) unless neither gets copies, and then another
// name does share one; every copy name of a page that gets copies fits the entry, passes
// the name rule, is reserved, hides as its page does (a leading "." or ".ht" kept, but
// for a page named ".ht" alone), and read back names that page. Any name read as a copy
// that holds its page whole is that page's copy name.

#include "fuzzInput.h"
#include "kqFtpCopyNames.h"
#include "kqFtpNames.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr _kqFtpCopyKind kinds[] = {_kqFtpCopyKind::newCopy, _kqFtpCopyKind::oldCopy, _kqFtpCopyKind::backupCopy};

// Every copy name of `page`, as this version and an earlier one give them.
QStringList copyNamesOf(const QString& page) {
    QStringList names;
    for (const _kqFtpCopyKind kind : kinds) names << copyName(kind, page) << earlierCopyName(kind, page);
    names.removeDuplicates();
    return names;
}

// The checks of the folder `lines` makes, on a server that tells names apart as `key`
// gives them.
template <typename Key>
void checkFolder(const QList<QByteArray>& lines, bool foldsCase, const Key& key) {
    QStringList pages;
    QSet<QString> taken;
    _kqFtpFolderCopyNames folder(foldsCase);
    for (const QByteArray& line : lines) {
        const QString name = QString::fromLatin1(line);
        if (const std::optional<_kqFtpCopyName> copy = readCopyName(name)) {
            check(copy->name == name);
            check(copy->page.isEmpty() ? name.size() == 100 : copy->holds(copy->page));
        }
        if (nameRefusal(name) || isReservedName(name) || taken.contains(key(name))) continue;
        taken.insert(key(name));
        pages << name;
        folder.add(name);
    }

    // Which page each copy name belongs to.
    QHash<QString, QStringList> owners;
    for (const QString& page : pages)
        for (const QString& name : copyNamesOf(page)) owners[key(name)] << page;

    for (const QString& page : pages) {
        const QStringList names = copyNamesOf(page);
        const bool shared =
            std::any_of(names.begin(), names.end(), [&](const QString& name) { return owners[key(name)].size() > 1; });
        check(folder.hasCopies(page) == !shared);
        if (shared) continue;
        for (const QString& name : names) {
            check(name.size() <= 100 && !nameRefusal(name) && isReservedName(name));
            const std::optional<_kqFtpCopyName> read = readCopyName(name);
            check(read.has_value() && read->holds(page) && !folder.isShared(*read));
            check(folder.pageOf(*read) == page);
        }
        for (const _kqFtpCopyKind kind : kinds) {
            const QString name = copyName(kind, page);
            check(name.startsWith(u'.') == page.startsWith(u'.'));
            check(name.startsWith(QStringLiteral(".ht")) == (page.startsWith(QStringLiteral(".ht")) && page != u".ht"));
            check(readCopyName(name)->kind == kind);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // A folder of a few dozen names: what is checked is between two of them.
    const QList<QByteArray> lines = input.split('\n').mid(0, 64);
    checkFolder(lines, false, [](const QString& name) { return name; });
    checkFolder(lines, true, [](const QString& name) { return foldedName(name); });
    return 0;
}
