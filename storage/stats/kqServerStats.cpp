/*
 * Loads server_stats.db into the block of _kqsStatsSaveDataLS. The path, the file's existence and
 * its exact size are checked first. The whole file is then read into a separate buffer, and its
 * leading CRC-32 is compared with one computed over the bytes after it. Only on a match are those
 * bytes copied into the block, and repair then converts entries of older servers in the day, month
 * and year tables. Each failure sets errorText and returns false.
 */
#include "kqServerStats.h"

#include "kqCRC.h"
#include "kqFileHelpers.h"
#include "kqRegularFile.h"
#include "kqStringQt.h"
#include "kqPath.h"
#include "kqRecord.h"

#include <QFile>
#include <cerrno>
#include <memory>

namespace {

// Month and year entries of older servers hold this figure shifted into the top bits.
constexpr quint32 largestJobBufferMB = 3072;

// Moves each nonzero integer counter into its float average and clears it: oldCounters[1] of 5
// gives averages[1] 5.0 and a counter of 0. A zero counter leaves the stored average as it is.
// With shiftedJobBuffer, a figure above 3072 is taken as shifted into the top bits, so 3221225472
// >> 30 gives 3.
void repair(_kqsStatsType* entries, bool shiftedJobBuffer) {
    for (int i = 0; i < _kqsStatsSaveData::entryCount; ++i) {
        _kqsStatsType& entry = entries[i];
        for (int k = 0; k < _kqsStatsType::averageCount; ++k) {
            if (entry.oldCounters[k] == 0) continue;
            entry.averages[k] = float(entry.oldCounters[k]);
            entry.oldCounters[k] = 0;
        }
        if (shiftedJobBuffer && entry.jobBufferMemUsageJobs > largestJobBufferMB) entry.jobBufferMemUsageJobs >>= 30;
    }
}

}  // namespace

_kqsStatsSaveData::_kqsStatsSaveData() { kqZeroRecord(*this); }

_kqsStatsType _kqsStatsSaveData::day(const int& index) const { return days[qBound(0, index, entryCount - 1)]; }
_kqsStatsType _kqsStatsSaveData::month(const int& index) const { return months[qBound(0, index, entryCount - 1)]; }
_kqsStatsType _kqsStatsSaveData::year(const int& index) const { return years[qBound(0, index, entryCount - 1)]; }

bool _kqsStatsSaveDataLS::loadFromFile(const QString& path) {
    errorText.clear();
    if (path.isEmpty()) {
        errorText = QStringLiteral("Filepath to 'Server_stats.db' is empty!");
        return false;
    }
    qint64 size = 0;
    if (!kqFileExists(path, nullptr, &size)) {
        errorText = QStringLiteral("File 'server_stats.db' not found!");
        return false;
    }
    if (size != fileSize) {
        errorText = QStringLiteral("server_stats.db has wrong filesize! file: %1 data: %2").arg(size).arg(fileSize);
        return false;
    }
    QFile file;
    if (!kqOpenRegularFileForRead(kqNativeFileName(path), file)) {
        errorText = "Unable to open 'server_stats.db' !; " + qt_error_string(errno);
        return false;
    }
    // Read apart from the block, so that a failed read never mixes old and new entries.
    const auto image = std::make_unique<char[]>(fileSize);
    if (file.read(image.get(), fileSize) != fileSize) {
        errorText = "Unable to read 'server_stats.db' !; " + file.errorString();
        return false;
    }
    _kqsStatsSaveData& block = *this;
    const auto storedCrc = kqFieldAt<quint32>(image.get(), 0);
    // sizeof of the base reference is 288052, the file less its CRC, and not the size of this
    // class with its errorText.
    const unsigned int blockSize = sizeof block;
    if (kqCRCCalc(reinterpret_cast<const unsigned char*>(image.get() + 4), blockSize) != storedCrc) {
        kqZeroRecord(block);
        errorText = QStringLiteral("'server_stats.db' data is corrupted!");
        return false;
    }
    kqCopyRecordFromBytes(block, image.get() + 4, blockSize);
    repair(days, false);
    repair(months, true);
    repair(years, true);
    // Cleared after the copy, which brought in the file's byte.
    loadMark = 0;
    return true;
}
