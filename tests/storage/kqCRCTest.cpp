/*
 * Checks the CRC routine against the CRC-32 check value and an empty block, compares it with
 * Python's zlib.crc32 on files of several sizes, and checks the room compressBufferSize reserves
 * for inputs across its size bands.
 */
#include "kqCRC.h"
#include "kqStorageTestSupport.h"
#include "kqTestProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

TEST(CRC, checkValueAndEmptyBlock) {
    const unsigned int nine = 9, none = 0;
    EXPECT_EQ(kqCRCCalc(reinterpret_cast<const unsigned char*>("123456789"), nine), 0xCBF43926u);
    // A zero length gives 0 whatever the pointer holds.
    EXPECT_EQ(kqCRCCalc(reinterpret_cast<const unsigned char*>("x"), none), 0u);
}

TEST(CRC, matchesPythonsZlib) {
    QTemporaryDir folder;
    QStringList files;
    std::vector<unsigned> ours;
    // Sizes from one byte to just over 1 MiB, each written to a file named after its size so the
    // Python output can be matched by index.
    for (const int size : {1, 3, 1024, 1 << 20, (1 << 20) + 7}) {
        const QByteArray bytes = patternBytes(size, size);
        files << folder.filePath(QString::number(size));
        writeWholeFile(files.back(), bytes);
        const unsigned int length = unsigned(bytes.size());
        ours.push_back(kqCRCCalc(reinterpret_cast<const unsigned char*>(bytes.constData()), length));
    }
    const QList<QByteArray> python =
        runPython("import sys,zlib\nfor f in sys.argv[1:]: print(zlib.crc32(open(f,'rb').read()))", files)
            .trimmed()
            .split('\n');
    // One output line per file; the sizes must agree before the values are compared by index.
    ASSERT_EQ(python.size(), qsizetype(ours.size()));
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(python[qsizetype(i)].toUInt(), ours[i]) << files[qsizetype(i)].toStdString();
}

TEST(CRC, compressionRoom) {
    struct Case {
        unsigned n, room;
    };
    // Below 52428800 the room is n + n / 16384 + n / 4096 + 211, so 16384 gives 16384 + 1 + 4 +
    // 211 = 16600; from 52428800 it is 2n / 3, and from 104857600 it is n / 2, which keeps
    // 0xFFFFFFFF at 0x7FFFFFFF.
    for (const Case& c : std::vector<Case>{{0, 211},
                                           {16384, 16600},
                                           {0x3200000 - 1, 0x3200000 - 1 + 3199 + 12799 + 211},
                                           {52428800, 34952533},
                                           {0x6400000 - 1, (2 * (0x6400000u - 1)) / 3},
                                           {104857600, 52428800},
                                           {0xFFFFFFFF, 0x7FFFFFFF}})
        EXPECT_EQ(compressBufferSize(c.n), c.room) << c.n;
}
