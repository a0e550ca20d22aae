// The remote listing parser over arbitrary server output, read in blocks of arbitrary
// sizes, for a server that tells names apart by their case or one that does not. Besides
// never crashing: every entry's name is one the mirror may act on (not empty, not only
// dots and blanks, the no-break space and the soft hyphen being blanks too, not ending
// with a dot or a blank, no "/", "\" or control character), appears whole in the listing
// (preceded by a blank and followed by the line's end, or for a link by " -> ", so it was
// never cut, and with the blanks it begins with), and no two entries share a name as the
// server tells names apart; every entry lies at the top of its
// folder, no more entries come out than the listing has lines, and reading the listing
// in one block gives the same entries. A name read as the copy of a replaced page
// is the copy name of the page it names. The listing is told cut exactly where it does
// not end with a line end, or where its first line ends with "\r\n" and its last (another)
// with a "\n" alone. A name listed twice is named once and is no entry's; "." or ".." is
// noted only where a line's name is one (a link's too), and entries are held exactly where
// one was taken or refused. Read as MLSD's facts, the listing gives no entry, the folder's
// own only where a line says "type=cdir", and entries wherever a line that is not too long
// names no type, in blocks as in one.

#include "fuzzInput.h"
#include "kqFtpCopyNames.h"
#include "kqFtpListing.h"
#include "kqFtpNames.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The name stands at the end of a line of the listing (or, for a link, before " -> "),
// after a blank or a tab.
bool listedWhole(const QByteArray& listing, const QByteArray& name, bool link) {
    for (qsizetype at = listing.indexOf(name); at >= 0; at = listing.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        const bool endsLine = end == listing.size() || listing[end] == '\n' ||
                              (listing[end] == '\r' && (end + 1 == listing.size() || listing[end + 1] == '\n')) ||
                              (link && listing.sliced(end).startsWith(" -> "));
        if (at > 0 && (listing[at - 1] == ' ' || listing[at - 1] == '\t') && endsLine) return true;
    }
    return false;
}

// A name that begins with a blank stands at its column: one separator after the time,
// year or size (a digit), or ten after the field "<DIR>" (or one that begins so), so that
// no blank of the listing's own was taken for the name's.
bool listedAtItsColumn(const QByteArray& listing, const QByteArray& name) {
    const auto isSeparator = [](char c) { return c == ' ' || c == '\t'; };
    for (qsizetype at = listing.indexOf(name); at >= 0; at = listing.indexOf(name, at + 1)) {
        if (at >= 2 && isSeparator(listing[at - 1]) && listing[at - 2] >= '0' && listing[at - 2] <= '9') return true;
        if (at < 11 || !std::all_of(listing.begin() + at - 10, listing.begin() + at, isSeparator) ||
            isSeparator(listing[at - 11]))
            continue;
        qsizetype field = at - 11;
        while (field > 0 && !isSeparator(listing[field - 1]) && listing[field - 1] != '\n') --field;
        if (listing.sliced(field).startsWith("<DIR>")) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    _kqFtpListingClock clock;
    clock.currentYear = 100 + input.next<uint8_t>() % 100;
    clock.now = int64_t(input.next<uint32_t>());
    const uint8_t shape = input.next<uint8_t>();
    const size_t blockSize = 1 + shape % 64;
    const bool foldsCase = shape & 64;
    const std::span<const uint8_t> rest = input.rest();
    const QByteArray listing(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));

    static _kqFtpEntryList inBlocks, whole;
    inBlocks.clear();
    whole.clear();
    _kqFtpListingReader reader(clock, inBlocks, foldsCase);
    for (qsizetype at = 0; at < listing.size(); at += qsizetype(blockSize)) {
        const QByteArrayView block =
            QByteArrayView(listing).sliced(at, std::min<qsizetype>(qsizetype(blockSize), listing.size() - at));
        reader.readSent(block);
        check(reader.read(block));
    }
    reader.finish();
    // Cut exactly where the listing does not end with a line end, or where its lines end
    // with "\r\n" and its last with a "\n" alone, however it came.
    const qsizetype firstEnd = listing.indexOf('\n');
    const bool endsAlike = listing.count('\n') < 2 || !(firstEnd > 0 && listing[firstEnd - 1] == '\r') ||
                           listing.endsWith("\r\n");
    check(reader.lastLineCut() == (!listing.isEmpty() && (!listing.endsWith('\n') || !endsAlike)));
    check(!reader.listedDotEntries() || listedWhole(listing, ".", true) || listedWhole(listing, "..", true));
    check(reader.refusedCount() >= reader.namesListedTwice().size());
    const int appended = inBlocks.count();
    check(reader.heldEntries() == (appended > 0 || reader.refusedCount() > 0));
    check(appended <= listing.count('\n') + 1);

    QSet<QByteArray> names;
    for (int i = 0; i < appended; ++i) {
        const _FtpFileEntry& entry = inBlocks[i];
        const QByteArray name(entry.name.c_str(), entry.name.length);
        check(entry.name.length > 0 && entry.name.length <= 100 && std::strlen(name.constData()) == size_t(name.size()));
        // The blanks Latin-1 holds: the space, the no-break space and the soft hyphen.
        const auto dotOrBlank = [](char c) { return c == '.' || c == ' ' || c == '\xA0' || c == '\xAD'; };
        check(!dotOrBlank(name.back()));
        for (const char forbidden : {'/', '\\'}) check(!name.contains(forbidden));
        // No C0 or C1 control, nor DEL (the entry holds Latin-1 only).
        for (const char c : name) check(uchar(c) >= 0x20 && (uchar(c) < 0x7F || uchar(c) > 0x9F));
        // Listed in UTF-8, the bytes every command sends it as.
        const QByteArray listedBytes = QString::fromLatin1(name).toUtf8();
        const bool link = entry.isDir == kqFtpLink;
        check(listedWhole(listing, listedBytes, link));
        // A link's name never holds where it leads.
        check(!link || !name.contains(" -> "));
        if (name.startsWith(' ')) check(listedAtItsColumn(listing, listedBytes));
        const QByteArray asTheServerTells = foldsCase ? foldedName(QString::fromLatin1(name)).toLatin1() : name;
        check(!names.contains(asTheServerTells));
        for (const QString& twice : reader.namesListedTwice())
            check(foldsCase ? foldedName(twice) != foldedName(QString::fromLatin1(name)) : twice.toLatin1() != name);
        names.insert(asTheServerTells);
        // A name read as a copy of a replaced page names that page: its copy name is this
        // one, as this version or an earlier one gives it.
        if (const std::optional<_kqFtpCopyName> copy = readCopyName(QString::fromLatin1(name)))
            check(copy->page.isEmpty() ? name.size() == 100 : copy->holds(copy->page));
        check(entry.isDir <= kqFtpLink && entry.dayOnly <= 1 && entry.folder.isEmpty());
        check(entry.mode == 0 || (entry.mode & ~(kqFtpModeShown | 0777)) == 0);
    }
    _kqFtpListingReader wholeReader(clock, whole, foldsCase);
    wholeReader.readSent(listing);
    wholeReader.read(listing);
    wholeReader.finish();
    check(whole.count() == appended);
    for (int i = 0; i < appended; ++i) check(std::memcmp(&inBlocks[i], &whole[i], sizeof(_FtpFileEntry)) == 0);

    whole.clear();
    _kqFtpListingReader facts(clock, whole, foldsCase, _kqFtpListingForm::facts), factsWhole(clock, whole, foldsCase,
                                                                                            _kqFtpListingForm::facts);
    for (qsizetype at = 0; at < listing.size(); at += qsizetype(blockSize))
        check(facts.read(QByteArrayView(listing).sliced(at, std::min<qsizetype>(qsizetype(blockSize), listing.size() - at))));
    facts.finish();
    factsWhole.read(listing);
    factsWhole.finish();
    check(whole.count() == 0);
    check(facts.listedDotEntries() == factsWhole.listedDotEntries() && facts.heldEntries() == factsWhole.heldEntries());
    check(!facts.listedDotEntries() || listing.toLower().contains("type=cdir"));
    for (const QByteArray& line : listing.split('\n'))
        if (!line.trimmed().isEmpty() && line.size() <= _kqFtpListingReader::maxLineBytes &&
            !line.toLower().contains("type="))
            check(facts.heldEntries());
    return 0;
}
