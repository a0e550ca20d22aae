#include "kqFtpCopyNames.h"

#include "kqCRC.h"
#include "kqFtpNames.h"

#include <QLatin1StringView>
#include <algorithm>

namespace {

struct CopyKindName {
    _kqFtpCopyKind kind;
    QLatin1StringView whole;  // the prefix of a name that holds the page whole
    QLatin1StringView cut;    // the prefix of one that holds its CRC-32 and its end
};
constexpr CopyKindName copyKinds[] = {
    {_kqFtpCopyKind::newCopy, QLatin1StringView("kqtestFtp-new."), QLatin1StringView("kqtestFtp-new-")},
    {_kqFtpCopyKind::oldCopy, QLatin1StringView("kqtestFtp-old."), QLatin1StringView("kqtestFtp-old-")},
    {_kqFtpCopyKind::backupCopy, QLatin1StringView("kqtestFtp-backup."), QLatin1StringView("kqtestFtp-backup-")},
};
constexpr qsizetype hashDigits = 8;

bool isHashDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }

}  // namespace

QString copyName(_kqFtpCopyKind kind, QStringView page) {
    const CopyKindName& names =
        *std::find_if(std::begin(copyKinds), std::end(copyKinds), [kind](const CopyKindName& k) { return k.kind == kind; });
    if (names.whole.size() + page.size() <= kqFtpNameCapacity) return names.whole + page.toString();
    const QByteArray latin1 = page.toLatin1();
    const uint32_t hash = kqCRCCalc(reinterpret_cast<const unsigned char*>(latin1.constData()), unsigned(latin1.size()));
    const QString head = names.cut + QStringLiteral("%1-").arg(hash, int(hashDigits), 16, QChar(u'0'));
    return head + page.right(kqFtpNameCapacity - head.size()).toString();
}

std::optional<_kqFtpCopyName> readCopyName(QStringView name) {
    for (const CopyKindName& names : copyKinds) {
        if (name.startsWith(names.whole)) {
            const QStringView page = name.sliced(names.whole.size());
            if (nameRefusal(page)) return std::nullopt;  // no page of ours has such a name
            return _kqFtpCopyName{names.kind, name.toString(), page.toString()};
        }
        // The cut form fills the name field: its prefix, the hash, "-" and the page's end.
        const qsizetype hashEnd = names.cut.size() + hashDigits;
        if (name.startsWith(names.cut) && name.size() == kqFtpNameCapacity && name[hashEnd] == u'-' &&
            std::all_of(name.begin() + names.cut.size(), name.begin() + hashEnd, isHashDigit))
            return _kqFtpCopyName{names.kind, name.toString(), QString()};
    }
    return std::nullopt;
}

bool isEarlierCopyName(QStringView name) {
    return std::any_of(std::begin(kqFtpEarlierCopyNames), std::end(kqFtpEarlierCopyNames),
                       [name](const char* earlier) { return name == QLatin1StringView(earlier); });
}
