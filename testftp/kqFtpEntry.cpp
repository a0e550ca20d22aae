/*
 * Implements the entry order both entry lists are sorted in, in two folds: the farm's
 * case-insensitive one and the Latin-1 fold of a server that ignores case. Each fold has an
 * optional byte-wise tie-break. Entries compare by folder group, folder text, kind, leading
 * underscore and name, and inFolder's search relies on the folder keys coming first. Also here are
 * the path helpers, the folded path set and the fixed block behind _kqFtpEntryList.
 */
#include "kqFtpEntry.h"

#include "kqFtpNames.h"

#include "kqStringQt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Example: the top folder "", "a" and "a_x" are in the first group; "ab" is not.
bool inFirstGroup(const _FtpFileEntry& entry) {
    return entry.folder.length < 2 || entry.folder.chars[1] == '_';
}

// The farm's case-insensitive text order (`fold` says how a character reads), made
// total by comparing the bytes of texts that it finds equal unless `tieBreak` is off.
// Bytes that are equal as they are are equal ignoring case too: the comparison starts
// where the texts first differ (most folders of a sort do not).
template <kqFixedText::Fold fold, int N>
int compareText(const _kqString8_allSize<N>& a, const _kqString8_allSize<N>& b, bool tieBreak) {
    // Example: "Ab" and "aB" fold equal with equal lengths, so the tie-break compares 'A' with 'a'
    // and "Ab" sorts first. "ab" sorts before "abc" as the shorter. The tie-break's sign comes
    // from memcmp and need not be -1 or 1.
    const int common = std::min(a.length, b.length);
    int same = 0;
    while (same < common && a.chars[same] == b.chars[same]) ++same;
    if (same == common && a.length == b.length) return 0;
    for (int i = same; i < common; ++i) {
        const unsigned foldedA = fold(kqFixedText::value(a.chars[i]));
        const unsigned foldedB = fold(kqFixedText::value(b.chars[i]));
        if (foldedA != foldedB) return foldedA < foldedB ? -1 : 1;
    }
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    if (!tieBreak) return 0;
    return std::memcmp(a.chars + same, b.chars + same, size_t(a.length - same));  // equal ignoring case
}

// The order of the folder texts.
template <kqFixedText::Fold fold>
int compareFolders(const _FtpFileEntry& a, const _FtpFileEntry& b, bool tieBreak) {
    const bool firstA = inFirstGroup(a), firstB = inFirstGroup(b);
    if (firstA != firstB) return firstA ? -1 : 1;
    return compareText<fold>(a.folder, b.folder, tieBreak);
}

// Folders first, then files, then links.
int kindRank(uint8_t isDir) { return isDir == kqFtpFolder ? 0 : isDir == kqFtpLink ? 2 : 1; }

template <kqFixedText::Fold fold>
int compareEntriesBy(const _FtpFileEntry& a, const _FtpFileEntry& b, bool tieBreak) {
    if (const int folder = compareFolders<fold>(a, b, tieBreak)) return folder;
    // Kind values other than folder and link rank as files.
    if (a.isDir != b.isDir) return kindRank(a.isDir) < kindRank(b.isDir) ? -1 : 1;
    const bool underscoreA = a.name.startsWith('_'), underscoreB = b.name.startsWith('_');
    if (underscoreA != underscoreB) return underscoreA ? -1 : 1;
    return compareText<fold>(a.name, b.name, tieBreak);
}

}  // namespace

int compareEntries(const _FtpFileEntry& a, const _FtpFileEntry& b) {
    return compareEntriesBy<kqFixedText::upper>(a, b, true);
}

// last is inclusive, hence the +1, and fewer than two entries need no sort.
void sortEntries(_FtpFileEntry* entries, int first, int last) {
    if (first >= last) return;
    std::sort(entries + first, entries + last + 1, entryLess);
}

int compareEntriesFoldingCase(const _FtpFileEntry& a, const _FtpFileEntry& b, bool tieBreak) {
    return compareEntriesBy<kqFtpFoldedUnit>(a, b, tieBreak);
}

void sortEntriesFoldingCase(_FtpFileEntry* entries, int first, int last) {
    if (first >= last) return;
    std::sort(entries + first, entries + last + 1,
              [](const _FtpFileEntry& a, const _FtpFileEntry& b) { return compareEntriesFoldingCase(a, b) < 0; });
}

QString folderPath(const QString& root, const QString& folder) {
    return folder.isEmpty() ? root : root + folder + u'/';
}

QString entryPath(const QString& root, const _FtpFileEntry& entry) {
    return folderPath(root, entry.folder.toQString()) + entry.name.toQString();
}

QString subfolderText(const QString& folder, const QString& name) {
    return folder.isEmpty() ? name : folder + u'/' + name;
}

_kqFtpPathSet::_kqFtpPathSet(const std::vector<QString>& given, bool foldsCase) : foldsCase(foldsCase) {
    for (const QString& path : given) insert(path);
}

QString _kqFtpPathSet::asCompared(const QString& path) const { return foldsCase ? foldedName(path) : path; }

// An empty path in the set covers everything. Otherwise prefixes ending before each '/' are tried
// from the shortest, then the whole path: "a", "a/b", "a/b/c". The folded form is what is
// returned.
std::optional<QString> _kqFtpPathSet::covering(const QString& given) const {
    if (paths.contains(QString())) return QString();
    const QString path = asCompared(given);
    for (qsizetype end = path.indexOf(u'/'); ; end = path.indexOf(u'/', end + 1)) {
        const QString above = end < 0 ? path : path.first(end);
        if (paths.contains(above)) return above;
        if (end < 0) return std::nullopt;
    }
}

_kqFtpEntryList::_kqFtpEntryList() {
    // Room for every entry up front: the scans never allocate per entry.
    if (!buffer.allocate(int(sizeof(_FtpFileEntry)) * (maxEntries + 1))) throw std::bad_alloc();
    block = reinterpret_cast<_FtpFileEntry*>(buffer.data());
}

_FtpFileEntry* _kqFtpEntryList::append() {
    if (used >= maxEntries) return nullptr;
    _FtpFileEntry* entry = block + used++;
    std::memset(static_cast<void*>(entry), 0, sizeof(_FtpFileEntry));
    return entry;
}

// An index outside 0..count-1 is ignored. memmove copes with the overlapping move.
void _kqFtpEntryList::removeAt(int index) {
    if (index < 0 || index >= used) return;
    std::memmove(static_cast<void*>(block + index), block + index + 1, sizeof(_FtpFileEntry) * size_t(used - index - 1));
    --used;
}

// The comparator reads folders only, so the probe's other zeroed fields do not matter. The range
// is right only while the list is in the entry order.
_kqFtpEntryRange _kqFtpEntryList::inFolder(const _kqString8_allSize<75>& folder) const {
    _FtpFileEntry probe{};
    probe.folder = folder;
    const auto before = [](const _FtpFileEntry& a, const _FtpFileEntry& b) { return compareFolders<kqFixedText::upper>(a, b, true) < 0; };
    const auto [first, end] = std::equal_range(block, block + used, probe, before);
    return {int(first - block), int(end - block)};
}

// 32-bit sizes sum into 64 bits, so even every entry near 4 GiB cannot overflow.
uint64_t _kqFtpEntryList::totalSize() const {
    uint64_t total = 0;
    for (int i = 0; i < used; ++i) total += block[i].size;
    return total;
}
