#pragma once
// One file or folder of either side of the mirror, the order both entry lists are
// sorted in, and the fixed-capacity list that holds them.

#include "kqDataBuffer.h"
#include "kqString.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#pragma pack(push, 4)
struct _FtpFileEntry {
    int64_t time;                     // modification time, seconds since 1970 (remote: on the local clock)
    uint32_t size;                    // bytes (low 32 bits); 0 for remote folders listed in DOS form
    uint8_t isDir;                    // kqFtpFolder, kqFtpLink (a link a server listed, whatever it leads to), or 0
    uint8_t dayOnly;                  // 1: the listing gave the day only (a year, no time): `time` is its midnight
    _kqString8_allSize<75> folder;    // folder relative to the mirrored root, "/"-joined, empty at the top
    _kqString8_allSize<100> name;     // Latin-1; other characters become '?'
    uint16_t mode;                    // kqFtpModeShown and the permission bits (0777) a Unix listing showed; for a
                                      // local file to upload, those of the server copy it replaces, and
                                      // kqFtpServerCopy when it has one; 0: none shown
};
#pragma pack(pop)
static_assert(std::is_trivially_copyable_v<_FtpFileEntry> && std::is_standard_layout_v<_FtpFileEntry>);
static_assert(sizeof(_FtpFileEntry) == 200 && offsetof(_FtpFileEntry, dayOnly) == 13 &&
              offsetof(_FtpFileEntry, folder) == 14 && offsetof(_FtpFileEntry, name) == 92 &&
              offsetof(_FtpFileEntry, mode) == 196);

// `isDir` of a folder.
constexpr uint8_t kqFtpFolder = 1;
// `isDir` of a link: it is never listed into, written through, nor removed but by
// itself (DELE), and no local entry matches it.
constexpr uint8_t kqFtpLink = 2;
// In `mode`: the listing showed the permission bits.
constexpr uint16_t kqFtpModeShown = 0x8000;
// In the `mode` of a local file to upload: the server has a copy of it (listed, or told
// of where no listing shows it), whose mode the upload keeps.
constexpr uint16_t kqFtpServerCopy = 0x4000;

// The entry order: first-group folders (shorter than 2 characters, or "_" as the second
// character), then the folder text, folders before files before links, names starting
// with "_" first, then the name. Texts compare case-insensitively with a byte-wise tie-break, so the
// order is total (0 only for entries with equal folder, kind and name) and a folder
// text comes before every longer text that begins with it.
int compareEntries(const _FtpFileEntry& a, const _FtpFileEntry& b);
inline bool entryLess(const _FtpFileEntry& a, const _FtpFileEntry& b) { return compareEntries(a, b) < 0; }

// The entries of a list in the entry order whose folder text is `folder`: from
// `first` to before `end`.
struct _kqFtpEntryRange {
    int first = 0, end = 0;
};

// Sorts entries first..last (inclusive) into the entry order.
void sortEntries(_FtpFileEntry* entries, int first, int last);

// A Latin-1 character as a server that finds names whatever their case reads it (Windows
// rules): every letter in upper case, "\xe9" as "\xc9"; the others as they are.
constexpr unsigned kqFtpFoldedUnit(unsigned unit) {
    const bool lower = (unit >= 'a' && unit <= 'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7);
    return lower ? unit - 32 : unit;
}
// The entry order of such a server: the same keys with every Latin-1 letter folded (for
// ASCII names, the entry order itself). With `tieBreak` the bytes of texts it finds
// equal decide, so that the order is total; without, 0 means that the server cannot tell
// the two entries apart.
int compareEntriesFoldingCase(const _FtpFileEntry& a, const _FtpFileEntry& b, bool tieBreak = true);
// Sorts entries first..last (inclusive) into that order.
void sortEntriesFoldingCase(_FtpFileEntry* entries, int first, int last);

// The clock probe: the file the connection uploads to measure the server's clock. Neither
// scan takes it: it is never uploaded as a file of the site nor deleted as a stale one.
constexpr const char* kqFtpProbeName = "ftptimer";

// The local or remote path of a folder: root + folder + "/", or the root itself at the
// top. The root ends with "/".
QString folderPath(const QString& root, const QString& folder);
// The local or remote path of an entry: root + folder + "/" + name, or root + name at the
// top. The root ends with "/".
QString entryPath(const QString& root, const _FtpFileEntry& entry);
// The folder text of `name` inside `folder`: folder + "/" + name, or the name at the top.
QString subfolderText(const QString& folder, const QString& name);

// Paths relative to a root, "/"-joined (folder texts, and names inside them); the
// empty path is the root itself. With `foldsCase` paths are compared as a server that
// finds names whatever their case compares them (kqFtpFoldedUnit).
class _kqFtpPathSet {
public:
    _kqFtpPathSet() = default;
    explicit _kqFtpPathSet(const std::vector<QString>& paths, bool foldsCase = false);
    void insert(const QString& path) { paths.insert(asCompared(path)); }
    bool isEmpty() const { return paths.isEmpty(); }
    // The one of them that `path` is or lies below (the one nearest the root; folded with
    // `foldsCase`), or nothing.
    std::optional<QString> covering(const QString& path) const;
    bool covers(const QString& path) const { return covering(path).has_value(); }

private:
    QString asCompared(const QString& path) const;

    bool foldsCase = false;
    QSet<QString> paths;
};

// A list of entries in one preallocated block (no allocation per entry). It never holds
// more than maxEntries: an entry beyond that is dropped.
class _kqFtpEntryList {
public:
    static constexpr int maxEntries = 199999;

    _kqFtpEntryList();
    _kqFtpEntryList(const _kqFtpEntryList&) = delete;
    _kqFtpEntryList& operator=(const _kqFtpEntryList&) = delete;

    _FtpFileEntry* entries() { return block; }
    const _FtpFileEntry* entries() const { return block; }
    _FtpFileEntry& operator[](int index) { return block[index]; }
    const _FtpFileEntry& operator[](int index) const { return block[index]; }

    int count() const { return used; }
    void clear() { used = 0; }

    // A zeroed entry at the end, or null when the list is full.
    _FtpFileEntry* append();

    // Removes one entry; later ones move up.
    void removeAt(int index);

    // Keeps the first n entries (n <= count).
    void truncate(int n) { used = n; }

    // Sum of the sizes of all entries.
    uint64_t totalSize() const;

    // The entries whose folder text is `folder`, the list being in the entry order.
    _kqFtpEntryRange inFolder(const _kqString8_allSize<75>& folder) const;

private:
    _KQ_DataBuffer buffer;
    _FtpFileEntry* block = nullptr;
    int used = 0;
};
