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
// that it finds equal.
template <int N>
int compareText(const _kqString8_allSize<N>& a, const _kqString8_allSize<N>& b) {
    const int folded = a.compare(b);
    if (folded != 0) return folded;
    return std::memcmp(a.chars, b.chars, a.length);  // equal lengths here
}

}  // namespace

int compareEntries(const _FtpFileEntry& a, const _FtpFileEntry& b) {
    const bool firstA = inFirstGroup(a), firstB = inFirstGroup(b);
    if (firstA != firstB) return firstA ? -1 : 1;
    if (const int folder = compareText(a.folder, b.folder)) return folder;
    if (a.isDir != b.isDir) return a.isDir ? -1 : 1;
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

uint64_t _kqFtpEntryList::totalSize() const {
    uint64_t total = 0;
    for (int i = 0; i < used; ++i) total += block[i].size;
    return total;
}
