#include "kqFtpCopyNames.h"

#include "kqCRC.h"
#include "kqFtpNames.h"

#include <QLatin1StringView>
#include <algorithm>
#include <vector>

namespace {

struct CopyKindName {
    _kqFtpCopyKind kind;
    QLatin1StringView word;  // of the prefix: "kqtestFtp-" + word + "." or "-"
};
constexpr CopyKindName copyKinds[] = {
    {_kqFtpCopyKind::newCopy, QLatin1StringView("new")},
    {_kqFtpCopyKind::oldCopy, QLatin1StringView("old")},
    {_kqFtpCopyKind::backupCopy, QLatin1StringView("backup")},
};
constexpr QLatin1StringView marker("kqtestFtp-");
// What a copy keeps in front of the prefix, as its page begins: the longest first.
constexpr QLatin1StringView hiddenParts[] = {QLatin1StringView(".ht"), QLatin1StringView("."), QLatin1StringView("")};
constexpr qsizetype hashDigits = 8;

// The longest of them that the page begins with and goes on after: a copy's name never
// ends with its prefix's ".", which servers that drop trailing dots read as another name.
QLatin1StringView hiddenPart(QStringView page) {
    return *std::find_if(std::begin(hiddenParts), std::end(hiddenParts), [page](QLatin1StringView hidden) {
        return page.size() > hidden.size() && page.startsWith(hidden);
    });
}

QLatin1StringView wordOf(_kqFtpCopyKind kind) {
    return std::find_if(std::begin(copyKinds), std::end(copyKinds), [kind](const CopyKindName& k) { return k.kind == kind; })
        ->word;
}

// The copy's name with `hidden` (the page's own first characters) in front.
QString nameWith(QLatin1StringView hidden, _kqFtpCopyKind kind, QStringView page) {
    const QString prefix = hidden + marker + wordOf(kind);
    const QString whole = prefix + u'.' + page.sliced(hidden.size()).toString();
    if (whole.size() <= kqFtpNameCapacity) return whole;
    const QByteArray latin1 = page.toLatin1();
    const uint32_t hash = kqCRCCalc(reinterpret_cast<const unsigned char*>(latin1.constData()), unsigned(latin1.size()));
    const QString head = prefix + QStringLiteral("-%1-").arg(hash, int(hashDigits), 16, QChar(u'0'));
    return head + page.right(kqFtpNameCapacity - head.size()).toString();
}

bool isHashDigit(QChar c, Qt::CaseSensitivity cs) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
           (cs == Qt::CaseInsensitive && c >= u'A' && c <= u'F');
}

// A name in the form of a copy's: its kind and the page it names whole (empty for the
// form that holds the CRC-32 and the end).
struct CopyForm {
    _kqFtpCopyKind kind;
    QString page;
};

// The prefixes of the copies' names before their "." or "-": the hidden part, the
// marker and the kind's word, longest hidden part first.
struct Prefix {
    _kqFtpCopyKind kind;
    qsizetype hidden;
    QString text;
};
const std::vector<Prefix>& prefixes() {
    static const std::vector<Prefix> all = [] {
        std::vector<Prefix> made;
        for (const QLatin1StringView hidden : hiddenParts)
            for (const CopyKindName& k : copyKinds) made.push_back({k.kind, hidden.size(), hidden + marker + k.word});
        return made;
    }();
    return all;
}

std::optional<CopyForm> readForm(QStringView name, Qt::CaseSensitivity cs) {
    for (const Prefix& prefix : prefixes()) {
        const qsizetype length = prefix.text.size();
        if (name.size() <= length || !name.startsWith(prefix.text, cs)) continue;
        const QStringView rest = name.sliced(length + 1);
        if (name[length] == u'.') {
            const QString page = name.first(prefix.hidden).toString().append(rest);
            if (!nameRefusal(page)) return CopyForm{prefix.kind, page};  // no page of ours has such a name
            continue;
        }
        if (name[length] == u'-' && name.size() == kqFtpNameCapacity && rest.size() > hashDigits &&
            rest[hashDigits] == u'-' &&
            std::all_of(rest.begin(), rest.begin() + hashDigits, [cs](QChar c) { return isHashDigit(c, cs); }))
            return CopyForm{prefix.kind, QString()};
    }
    return std::nullopt;
}

}  // namespace

QString copyName(_kqFtpCopyKind kind, QStringView page) { return nameWith(hiddenPart(page), kind, page); }

QString earlierCopyName(_kqFtpCopyKind kind, QStringView page) { return nameWith(QLatin1StringView(""), kind, page); }

bool _kqFtpCopyName::holds(QStringView page) const {
    return copyName(kind, page) == name || earlierCopyName(kind, page) == name;
}

std::optional<_kqFtpCopyName> readCopyName(QStringView name) {
    const std::optional<CopyForm> form = readForm(name, Qt::CaseSensitive);
    if (!form) return std::nullopt;
    _kqFtpCopyName copy{form->kind, name.toString(), form->page};
    // A name that holds its page whole is the one this version or an earlier gave it.
    if (!copy.page.isEmpty() && !copy.holds(copy.page)) return std::nullopt;
    return copy;
}

bool isEarlierCopyName(QStringView name) {
    return std::any_of(std::begin(kqFtpEarlierCopyNames), std::end(kqFtpEarlierCopyNames),
                       [name](const char* earlier) { return name == QLatin1StringView(earlier); });
}

bool isReservedName(QStringView name) {
    return readForm(name, Qt::CaseInsensitive) ||
           std::any_of(std::begin(kqFtpEarlierCopyNames), std::end(kqFtpEarlierCopyNames), [name](const char* earlier) {
               return name.compare(QLatin1StringView(earlier), Qt::CaseInsensitive) == 0;
           });
}

void _kqFtpFolderCopyNames::add(QStringView page) {
    // A shorter name follows every prefix whole in every copy's name: no other name's
    // copies can have it.
    if (page.size() < kqFtpShortestCutPage) return;
    const QString name = page.toString();
    if (pages.contains(key(name))) return;
    pages.insert(key(name));
    for (const CopyKindName& k : copyKinds)
        for (const QString& copy : {copyName(k.kind, name), earlierCopyName(k.kind, name)}) {
            const auto owner = pageByCopyName.constFind(key(copy));
            if (owner == pageByCopyName.constEnd()) {
                pageByCopyName.insert(key(copy), name);
            } else if (key(*owner) != key(name)) {
                sharedNames.insert(key(copy));
                sharedPages.insert(key(*owner));
                sharedPages.insert(key(name));
            }
        }
}

QString _kqFtpFolderCopyNames::key(QStringView name) const { return foldsCase ? foldedName(name) : name.toString(); }

std::optional<QString> _kqFtpFolderCopyNames::pageOf(const _kqFtpCopyName& copy) const {
    if (!copy.page.isEmpty()) return copy.page;
    if (sharedNames.contains(key(copy.name))) return std::nullopt;
    const auto owner = pageByCopyName.constFind(key(copy.name));
    if (owner == pageByCopyName.constEnd()) return std::nullopt;
    return *owner;
}
