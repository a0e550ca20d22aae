#include "kqFtpEntry.h"

#include "kqStringQt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool inFirstGroup(const _FtpFileEntry& entry) {
    return entry.folder.length < 2 || entry.folder.chars[1] == '_';
}

// The farm's case-insensitive text order, made total by comparing the bytes of texts
// that it finds equal. Bytes that are equal as they are are equal ignoring case too: the
// comparison starts where the texts first differ (most folders of a sort do not).
template <int N>
int compareText(const _kqString8_allSize<N>& a, const _kqString8_allSize<N>& b) {
    const int common = std::min(a.length, b.length);
    int same = 0;
    while (same < common && a.chars[same] == b.chars[same]) ++same;
    if (same == common && a.length == b.length) return 0;
    for (int i = same; i < common; ++i) {
        const unsigned upperA = kqFixedText::upper(kqFixedText::value(a.chars[i]));
        const unsigned upperB = kqFixedText::upper(kqFixedText::value(b.chars[i]));
        if (upperA != upperB) return upperA < upperB ? -1 : 1;
    }
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    return std::memcmp(a.chars + same, b.chars + same, size_t(a.length - same));  // equal ignoring case
}

// The order of the folder texts.
int compareFolders(const _FtpFileEntry& a, const _FtpFileEntry& b) {
    const bool firstA = inFirstGroup(a), firstB = inFirstGroup(b);
    if (firstA != firstB) return firstA ? -1 : 1;
    return compareText(a.folder, b.folder);
}

// Folders first, then files, then links.
int kindRank(uint8_t isDir) { return isDir == 1 ? 0 : isDir == 0 ? 1 : 2; }

}  // namespace

int compareEntries(const _FtpFileEntry& a, const _FtpFileEntry& b) {
    if (const int folder = compareFolders(a, b)) return folder;
    if (a.isDir != b.isDir) return kindRank(a.isDir) < kindRank(b.isDir) ? -1 : 1;
    const bool underscoreA = a.name.startsWith('_'), underscoreB = b.name.startsWith('_');
    if (underscoreA != underscoreB) return underscoreA ? -1 : 1;
    return compareText(a.name, b.name);
}

void sortEntries(_FtpFileEntry* entries, int first, int last) {
    if (first >= last) return;
    std::sort(entries + first, entries + last + 1, entryLess);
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

std::optional<QString> _kqFtpPathSet::covering(const QString& path) const {
    if (paths.contains(QString())) return QString();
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

void _kqFtpEntryList::removeAt(int index) {
    if (index < 0 || index >= used) return;
    std::memmove(static_cast<void*>(block + index), block + index + 1, sizeof(_FtpFileEntry) * size_t(used - index - 1));
    --used;
}

_kqFtpEntryRange _kqFtpEntryList::inFolder(const _kqString8_allSize<75>& folder) const {
    _FtpFileEntry probe{};
    probe.folder = folder;
    const auto before = [](const _FtpFileEntry& a, const _FtpFileEntry& b) { return compareFolders(a, b) < 0; };
    const auto [first, end] = std::equal_range(block, block + used, probe, before);
    return {int(first - block), int(end - block)};
}

uint64_t _kqFtpEntryList::totalSize() const {
    uint64_t total = 0;
    for (int i = 0; i < used; ++i) total += block[i].size;
    return total;
}
