/*
 * Searches a process's memory for a byte string. The search reads /proc/<pid>/maps to find the
 * readable ranges, then reads each range through /proc/<pid>/mem in blocks of one mebibyte. Every
 * match is reported with its address and the line of the mapping it lies in. Nothing is kept
 * between calls: each search opens, reads and closes the files anew.
 */
#include "processMemory.h"

#include <QByteArrayView>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The step between reads; each read asks for this much plus the overlap, so the buffer is one
// mebibyte and a few bytes.
constexpr qsizetype blockBytes = qsizetype(1) << 20;

struct Mapping {
    quint64 first = 0, end = 0;
    QString line;
};

// The mappings the process can read; those of the kernel's own pages are left out.
QList<Mapping> readableMappings(pid_t pid) {
    QList<Mapping> mappings;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return mappings;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A maps line has at least five fields (range, permissions, offset, device, inode); the
        // empty line after the last newline has fewer and is skipped. Permissions such as "r-xp"
        // start with 'r' only when the range is readable.
        if (fields.size() < 5 || !fields[1].startsWith('r')) continue;
        if (line.contains("[vvar]") || line.contains("[vsyscall]")) continue;
        const QList<QByteArray> range = fields[0].split('-');
        if (range.size() != 2) continue;
        // Both ends are hex, and the end is exclusive: "7f12a000-7f12c000" gives first 0x7f12a000
        // and end 0x7f12c000.
        mappings.append({range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16), QString::fromLatin1(line)});
    }
    return mappings;
}

bool within(quint64 address, const QByteArray& bytes) {
    // Compares an address of the searched process with a buffer of this one; the answer only means
    // something when the two are the same process.
    const auto first = quint64(reinterpret_cast<quintptr>(bytes.constData()));
    return address >= first && address < first + quint64(bytes.size());
}

}  // namespace

QStringList placesHolding(pid_t pid, const QByteArray& bytes, bool* readable) {
    QStringList places;
    bool anyRead = false;
    const int memory = ::open(QStringLiteral("/proc/%1/mem").arg(pid).toLatin1().constData(), O_RDONLY | O_CLOEXEC);
    if (memory >= 0) {
        // Blocks overlap by the length of the bytes less one, so that none is missed at a border.
        const qsizetype overlap = bytes.size() - 1;
        // Made once and reused for every read of every mapping.
        QByteArray block(blockBytes + overlap, Qt::Uninitialized);
        for (const Mapping& mapping : readableMappings(pid)) {
            for (quint64 at = mapping.first; at < mapping.end; at += blockBytes) {
                // The last read of a mapping asks only for what is left. With 8 bytes sought
                // (overlap 7) and 10 bytes left, it reads 10.
                const qsizetype wanted = qsizetype(std::min<quint64>(mapping.end - at, quint64(blockBytes + overlap)));
                const ssize_t got = ::pread(memory, block.data(), size_t(wanted), off_t(at));
                // A failed or empty read ends only this mapping; the next mapping is still read.
                if (got <= 0) break;
                anyRead = true;
                const QByteArrayView view(block.constData(), qsizetype(got));
                // Only matches that start in the first blockBytes count. One that starts in the
                // overlap tail is found again at the start of the next block, so counting it here
                // would list it twice. The search goes on from found + 1, so matches that overlap
                // each other are all found.
                for (qsizetype found = view.indexOf(bytes); found >= 0 && found < blockBytes;
                     found = view.indexOf(bytes, found + 1)) {
                    const quint64 address = at + quint64(found);
                    // In its own process, the sought bytes and the read buffer hold the bytes
                    // themselves, and would always match.
                    if (pid == ::getpid() && (within(address, bytes) || within(address, block))) continue;
                    places << QStringLiteral("%1 in %2").arg(address, 0, 16).arg(mapping.line);
                }
            }
        }
        ::close(memory);
    }
    // False when mem could not be opened or no read returned anything.
    if (readable) *readable = anyRead;
    return places;
}
