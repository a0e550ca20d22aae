/*
 * Checks the compressed container format from both sides. Files written by a Python generator and
 * by gzip tools must load, damaged ones must fail with a set code, and files written here must
 * read back in zcat, Python's gzip module and the project's own readers. There are several
 * readers: the buffer's loadFromFile, readContainerRecord for a record of fixed size, and
 * kqContainerReader's open followed by readSome, read or finish. The last test runs one cut-short
 * stream through every one of them. The writer tests use file-size limits, permissions and
 * symbolic links to show that a failed replacement leaves the old file byte for byte and leaves no
 * stray files behind.
 */
#include "kqContainer.h"
#include "kqDataBuffer.h"
#include "kqDataError.h"
#include "kqStorageTestSupport.h"
#include "kqTestProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The source-tree prefix is joined to the script path at compile time. The script writes each
// fixture file, and its ".expect" content, into the folder it is given.
const QString generator = QStringLiteral(KQ_SOURCE_DIR "/tests/storage/make_containers.py");

class ContainerFiles : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every ContainerFiles test reads the same generated
    // fixtures. The folder must exist before runProgram writes into it.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        runProgram(QStringLiteral("/usr/bin/python3"), {generator, folder->path()});
    }
    // Deleting the QTemporaryDir removes the folder and the fixtures in it.
    static void TearDownTestSuite() { delete folder; }
    // Resolves a fixture name inside the generated folder, so it only works between suite setup
    // and teardown.
    static QString file(const char* name) { return folder->filePath(QString::fromLatin1(name)); }

    static QTemporaryDir* folder;
};
QTemporaryDir* ContainerFiles::folder = nullptr;

// Copies exactly dataSize bytes, so spare capacity behind the data is never compared.
QByteArray bufferBytes(const _KQ_DataBuffer& buffer) { return QByteArray(buffer.data(), buffer.dataSize); }

// The content a buffer file of that type and data must decompress to.
QByteArray expectedContent(uint32_t typeID, const QByteArray& data) {
    // The header is the 4-byte tag, then the type ID and the data length in the machine's byte
    // order, then 24 zero bytes. That is 4 + 8 + 24 = 36 bytes, so 1000 data bytes give the 1036
    // checked in otherProgramsReadWhatWeWrite.
    QByteArray content("kqZP");
    const uint32_t fields[2] = {typeID, uint32_t(data.size())};
    content.append(reinterpret_cast<const char*>(fields), sizeof fields);
    content.append(QByteArray(24, '\0'));
    return content + data;
}

}  // namespace

TEST_F(ContainerFiles, readsWhatAnotherProgramWrote) {
    struct Case {
        const char* name;
        uint32_t typeID;
    };
    // Each fixture is paired with the type ID its header holds. Its decompressed data is in the
    // matching ".expect" file.
    for (const Case& c : std::vector<Case>{{"normal.kqz", 0xDD02},
                                           {"sizeLies.kqz", 0xDD02},
                                           {"large.kqz", 0xA203},
                                           {"headerOnly.kqz", 0xA203},
                                           {"plain.kqz", 0xDD02},
                                           {"twoMembers.kqz", 0xDD02}}) {
        SCOPED_TRACE(c.name);
        _KQ_DataBuffer buffer;
        // Set to a nonzero value so the check below proves that a load rewinds the read position
        // to 0.
        buffer.readPos = 77;
        ASSERT_TRUE(buffer.loadFromFile(path8(file(c.name))));
        EXPECT_EQ(buffer.lastError(), 0);
        EXPECT_EQ(buffer.typeID, c.typeID);
        const QByteArray expected = readWholeFile(file(c.name) + ".expect");
        // After a load, dataSize and readSize both equal the length of the content.
        EXPECT_EQ(buffer.dataSize, expected.size());
        EXPECT_EQ(buffer.readSize, expected.size());
        EXPECT_EQ(buffer.readPos, 0);
        EXPECT_EQ(bufferBytes(buffer), expected);
    }
}

TEST_F(ContainerFiles, refusesDamagedAndForeignFiles) {
    struct Case {
        const char* name;
        int code;
    };
    // Each damaged file maps to the code the buffer reports. Too few bytes for a header give
    // deEndOfFile, a wrong tag gives deWrongHeader, a stream that stops early gives Z_BUF_ERROR
    // and a bad check value gives Z_DATA_ERROR.
    for (const Case& c : std::vector<Case>{{"shortHeader.kqz", deEndOfFile},
                                           {"tagOnly.kqz", deEndOfFile},
                                           {"empty.kqz", deEndOfFile},
                                           {"wrongTag.kqz", deWrongHeader},
                                           {"truncated.kqz", Z_BUF_ERROR},
                                           {"noTrailer.kqz", Z_BUF_ERROR},
                                           {"noTrailerMiB.kqz", Z_BUF_ERROR},
                                           {"badCrc.kqz", Z_DATA_ERROR}}) {
        SCOPED_TRACE(c.name);
        _KQ_DataBuffer buffer;
        EXPECT_FALSE(buffer.loadFromFile(path8(file(c.name))));
        EXPECT_EQ(buffer.lastError(), c.code);
    }
    // A fresh buffer, so errorText reflects only the wrong-tag load.
    _KQ_DataBuffer buffer;
    buffer.loadFromFile(path8(file("wrongTag.kqz")));
    EXPECT_STREQ(buffer.errorText().c_str(), "Wrong File Header");
}

TEST_F(ContainerFiles, missingFileOrFolderIsAnEmptySuccess) {
    // The folder itself is treated like a path with no file.
    for (const QString& path : {file("nothing.kqz"), folder->path()}) {
        _KQ_DataBuffer buffer;
        // Set beforehand to show that a missing file leaves the type ID alone and allocates no
        // data.
        buffer.typeID = 0x1234;
        EXPECT_TRUE(buffer.loadFromFile(path8(path)));
        EXPECT_EQ(buffer.typeID, 0x1234u);
        EXPECT_EQ(buffer.data(), nullptr);
        // Unlike loadFromFile, the record reader reports a missing file as the error deNoFile.
        EXPECT_EQ(readContainerRecord(path8(path), true, &buffer, 4), deNoFile);
    }
}

TEST_F(ContainerFiles, readsWholeRecordsOnly) {
    const QByteArray expected = readWholeFile(file("record.kqz.expect"));
    QByteArray record(4000, '\0');
    // The second argument says whether the tag must lead the content. recordNoTag.kqz passes only
    // when the tag is not asked for, and is refused with deWrongHeader when it is.
    EXPECT_EQ(readContainerRecord(path8(file("record.kqz")), true, record.data(), 4000), 0);
    EXPECT_EQ(record, expected);

    // Cleared so the second comparison cannot pass on bytes left over from the first read.
    record.fill('\0');
    EXPECT_EQ(readContainerRecord(path8(file("recordNoTag.kqz")), false, record.data(), 4000), 0);
    EXPECT_EQ(record, expected);

    EXPECT_EQ(readContainerRecord(path8(file("recordShort.kqz")), true, record.data(), 4000), deEndOfFile);
    EXPECT_EQ(readContainerRecord(path8(file("recordNoTag.kqz")), true, record.data(), 4000), deWrongHeader);
    // Even a one-byte record needs more than the tag, so a file holding only the tag, or nothing
    // at all, ends too early.
    EXPECT_EQ(readContainerRecord(path8(file("tagOnly.kqz")), true, record.data(), 1), deEndOfFile);
    EXPECT_EQ(readContainerRecord(path8(file("empty.kqz")), true, record.data(), 1), deEndOfFile);
    // The record must end the content, so that its stream's end, and its check value, is read.
    EXPECT_EQ(readContainerRecord(path8(file("recordLonger.kqz")), true, record.data(), 4000), deResultSize);
    // With the tag not required, this damaged file is refused with the size code, not the
    // check-value one.
    EXPECT_EQ(readContainerRecord(path8(file("badCrc.kqz")), false, record.data(), 4000), deResultSize);
    EXPECT_EQ(readContainerRecord(path8(file("recordWrongCheckValue.kqz")), true, record.data(), 4000), Z_DATA_ERROR);
    EXPECT_EQ(readContainerRecord(path8(file("recordNoCheckValue.kqz")), true, record.data(), 4000), Z_BUF_ERROR);
}

TEST(ContainerWriting, otherProgramsReadWhatWeWrite) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("days.kqz"));
    const QByteArray data = patternBytes(1000, 3);
    _KQ_DataBuffer buffer;
    buffer.typeID = 0xDD02;
    buffer.append(data.constData(), int(data.size()));
    ASSERT_TRUE(buffer.saveToFile(path8(path)));

    const QByteArray expected = expectedContent(0xDD02, data);
    ASSERT_EQ(expected.size(), 1036);
    // zcat must print the header followed by the data, exactly as expectedContent builds it.
    EXPECT_EQ(runProgram(QStringLiteral("zcat"), {path}), expected);
    // The bytes pass through Python as hex text so that binary content survives print. trimmed
    // drops the newline that print adds.
    EXPECT_EQ(QByteArray::fromHex(runPython("import gzip,sys; print(gzip.open(sys.argv[1]).read().hex())", {path}).trimmed()),
              expected);

    _KQ_DataBuffer reread;
    // Loading our own file gives back just the data, without the header.
    ASSERT_TRUE(reread.loadFromFile(path8(path)));
    EXPECT_EQ(bufferBytes(reread), data);
}

TEST(ContainerWriting, recordFilesWithAndWithoutTag) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("record.kqz"));
    const QByteArray first("first part "), second("second part");
    // The two parts are written after the tag, in order, and zcat shows them joined.
    ASSERT_EQ(writeContainerFile(path8(path), true, first.constData(), unsigned(first.size()), second.constData(),
                                 unsigned(second.size())),
              0);
    EXPECT_EQ(runProgram(QStringLiteral("zcat"), {path}), "kqZP" + first + second);
    // A null second part is skipped whatever size is passed with it. With the tag off, the content
    // is just the first part.
    ASSERT_EQ(writeContainerFile(path8(path), false, first.constData(), unsigned(first.size()), nullptr, 99), 0);
    EXPECT_EQ(runProgram(QStringLiteral("zcat"), {path}), first);
}

TEST(ContainerWriting, aFullDiskIsAFailure) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full.kqz"));
    // 4 << 20 is 4 MiB of data, far more than the 64 KiB limit lets onto disk, so the save fails
    // while streaming.
    const QByteArray data = patternBytes(4 << 20, 4);
    _KQ_DataBuffer buffer;
    buffer.append(data.constData(), int(data.size()));
    {
        // The braces end the FileSizeLimit object's lifetime right after the save, before the
        // checks run.
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(buffer.saveToFile(path8(path)));
    }
    EXPECT_EQ(buffer.lastError(), Z_ERRNO);
    // The text joins zlib's error with the system error number and its message.
    EXPECT_STREQ(buffer.errorText().c_str(), "Compression Error, system error;Error 27: File too large.");

    // Small enough to stay in zlib's buffer until the close, where the write fails.
    {
        FileSizeLimit limit(10);
        EXPECT_EQ(writeContainerFile(path8(path), true, data.constData(), 4000, nullptr, 0), Z_ERRNO);
    }
}

TEST(ContainerWriting, anUnopenableFileIsASystemError) {
    QTemporaryDir folder;
    _KQ_DataBuffer buffer;
    // The folder "missing" does not exist, so the failure is an open failure reported as deSystem,
    // not a compression error.
    EXPECT_FALSE(buffer.saveToFile(path8(folder.filePath(QStringLiteral("missing/x.kqz")))));
    EXPECT_EQ(buffer.lastError(), deSystem);
    EXPECT_STREQ(buffer.errorText().c_str(), "System error: Error 2: No such file or directory.");
}

TEST(ContainerWriting, farmPathsWithBackslashesAndLatin1Names) {
    QTemporaryDir folder;
    // The path uses backslash separators and a Latin-1 name. The check below finds the file under
    // the forward-slash path, so the writer turned each backslash into a folder separator.
    const QString farmPath = QDir::toNativeSeparators(folder.path()).replace(u'/', u'\\') + QStringLiteral("\\caf\u00e9.kqz");
    const QByteArray data("x");
    ASSERT_EQ(writeContainerFile(path8(farmPath), true, data.constData(), 1, nullptr, 0), 0);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("caf\u00e9.kqz"))));
    char record[1] = {};
    // Reading through the same backslash path gets the one data byte back.
    EXPECT_EQ(readContainerRecord(path8(farmPath), true, record, 1), 0);
    EXPECT_EQ(record[0], 'x');
}

namespace {

// A folder holding one container file with known bytes, to be replaced.
class ContainerReplacing : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with a container of known old content already at the target.
        ASSERT_EQ(writeContainerFile(target, true, oldContent.constData(), unsigned(oldContent.size()), nullptr, 0), 0);
        // The compressed bytes on disk, which a failed replacement must leave unchanged.
        oldBytes = readWholeFile(target);
    }

    // Nothing but the target in the folder: no temporary file was left behind.
    void expectOnlyTheTarget() {
        // QDir::Hidden is included so that a leftover temporary file whose name starts with a dot
        // would also be listed.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("stats.kqz")});
    }

    int writeNew(const QString& path) {
        return writeContainerFile(path, true, newContent.constData(), unsigned(newContent.size()), nullptr, 0);
    }

    QTemporaryDir folder;
    // Initialised from folder, which is declared before it and so already exists. Swapping the two
    // declarations would call filePath on an unbuilt folder.
    const QString target = folder.filePath(QStringLiteral("stats.kqz"));
    const QByteArray oldContent = patternBytes(3000, 5);
    // 200000 bytes of new content against 3000 old ones.
    const QByteArray newContent = patternBytes(200000, 6);
    QByteArray oldBytes;
};

}  // namespace

TEST_F(ContainerReplacing, aFailedWriteLeavesTheOldFileAsItWas) {
    // Fails in a write while streaming, and in the close that flushes zlib's buffer.
    for (const rlim_t limit : {rlim_t(4096), rlim_t(oldBytes.size() + 10)}) {
        SCOPED_TRACE(limit);
        // The write's code is negated, and the expected value is negated too, so zlib's negative
        // Z_ERRNO comes back from the helper as a positive value.
        EXPECT_EQ(resultInChildWithFileSizeLimit(limit, [&] { return -writeNew(target); }), -Z_ERRNO);
        EXPECT_EQ(readWholeFile(target), oldBytes);
        expectOnlyTheTarget();
    }
    // Without a limit, the same replacement succeeds and also leaves no temporary file.
    ASSERT_EQ(writeNew(target), 0);
    EXPECT_EQ(runProgram(QStringLiteral("zcat"), {target}), "kqZP" + newContent);
    expectOnlyTheTarget();
}

TEST_F(ContainerReplacing, aReadOnlyFolderOrFileRefusesTheWrite) {
    const auto permissionDenied = [&] {
        _KQ_DataBuffer buffer;
        buffer.append(newContent.constData(), int(newContent.size()));
        // The write counts as refused only with deSystem and the exact permission-denied text.
        const bool refused = !buffer.saveToFile(target) && buffer.lastError() == deSystem &&
                             std::strcmp(buffer.errorText().c_str(), "System error: Error 13: Permission denied.") == 0;
        // 0 reports the expected refusal, and any other outcome reports 1.
        return refused ? 0 : 1;
    };
    // Read and search for owner and others, with write for no one.
    const QFile::Permissions everyone = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    // The file itself could be written in place, the folder takes no new file.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    // With no write permission on the folder, no new file can be created beside the target.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), everyone));
    EXPECT_EQ(resultInUnprivilegedChild(permissionDenied), 0);
    // The writable target was not overwritten in place either.
    EXPECT_EQ(readWholeFile(target), oldBytes);

    // A writable folder, a file the writer may not write.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // Now the folder accepts new files, but only the owner may write the target.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), everyone | QFile::WriteOwner | QFile::WriteOther));
    EXPECT_EQ(resultInUnprivilegedChild(permissionDenied), 0);
    EXPECT_EQ(readWholeFile(target), oldBytes);
    expectOnlyTheTarget();
}

TEST_F(ContainerReplacing, keepsPermissionsAndSymbolicLinks) {
    // Owner read and write, others read only. The replacement must keep exactly these bits.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QString link = folder.filePath(QStringLiteral("link.kqz"));
    ASSERT_TRUE(QFile::link(target, link));
    // Writes through the link rather than to the target's own name.
    ASSERT_EQ(writeNew(link), 0);
    // The link is still a link afterwards, so the new content replaced the file it points to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(runProgram(QStringLiteral("zcat"), {target}), "kqZP" + newContent);
    // Qt also reports the User flags matching the owner bits when the test runs as the file's
    // owner.
    EXPECT_EQ(QFile::permissions(target), QFile::ReadOwner | QFile::ReadUser | QFile::WriteOwner | QFile::WriteUser |
                                              QFile::ReadOther);
}

TEST(ContainerWriting, unicodePathsStayWhole) {
    QTemporaryDir folder;
    // A name beyond Latin-1 in a path longer than 500 characters.
    QString path = folder.path();
    // Each round adds one nested folder segment of 26 characters until the path reaches 520. Each
    // level is created so the file can be written at the end.
    while (path.size() < 520) {
        path += QStringLiteral("/\u65e5\u672c\u8a9e-\u0444\u0430\u0439\u043b-0123456789abcdef");
        ASSERT_TRUE(QDir().mkpath(path));
    }
    path += QStringLiteral("/\u7d71\u8a08.kqz");
    const QByteArray data = patternBytes(100, 7);
    _KQ_DataBuffer buffer;
    buffer.typeID = 0xA203;
    buffer.append(data.constData(), int(data.size()));
    // saveToFile and loadFromFile are given the QString path directly here.
    ASSERT_TRUE(buffer.saveToFile(path));
    EXPECT_TRUE(QFileInfo::exists(path));

    _KQ_DataBuffer reread;
    ASSERT_TRUE(reread.loadFromFile(path));
    EXPECT_EQ(reread.typeID, 0xA203u);
    EXPECT_EQ(bufferBytes(reread), data);
    // Room for the header plus the 100 data bytes, so the record ends exactly where the content
    // does.
    char record[sizeof(_KQ_DataBufferHeader) + 100] = {};
    EXPECT_EQ(readContainerRecord(path, true, record, sizeof record), 0);
}

// Whatever another program writes whole reads: header fields, several members, zlib's own
// writer. After the last member zlib ignores bytes that do not start another member; another
// member is read, so that content going on in it, or a damaged one, refuses the record.
TEST_F(ContainerFiles, aRecordEndsWithItsLastMember) {
    // Every case that passes decompresses to the same record as record.kqz.
    const QByteArray expected = readWholeFile(file("record.kqz.expect"));
    struct Case {
        const char* name;
        int code;
    };
    // The failing cases have another member after the record, or a faulty last trailer. Content
    // that goes on gives deResultSize, damage gives Z_DATA_ERROR and a cut gives Z_BUF_ERROR.
    for (const Case& c : std::vector<Case>{{"recordHeaderFields.kqz", 0},
                                           {"recordZlibWritten.kqz", 0},
                                           {"recordThreeMembers.kqz", 0},
                                           {"recordEmptyMemberAfter.kqz", 0},
                                           {"recordZerosAfter.kqz", 0},
                                           {"recordTextAfter.kqz", 0},
                                           {"recordPlainImageAfter.kqz", 0},
                                           {"recordMagicByteAfter.kqz", 0},
                                           {"recordMemberAfter.kqz", deResultSize},
                                           {"recordWrongMemberAfter.kqz", Z_DATA_ERROR},
                                           {"recordCutMemberAfter.kqz", Z_BUF_ERROR},
                                           {"recordForeignMemberAfter.kqz", Z_DATA_ERROR},
                                           {"recordWrongLength.kqz", Z_DATA_ERROR},
                                           {"recordCutTrailer.kqz", Z_BUF_ERROR}}) {
        SCOPED_TRACE(c.name);
        QByteArray record(4000, '\0');
        EXPECT_EQ(readContainerRecord(path8(file(c.name)), true, record.data(), 4000), c.code);
        // The record bytes of a refused read are not checked.
        if (c.code == 0) {
            EXPECT_EQ(record, expected);
        }
    }
}

namespace {

// What one way of reading a buffer container made of a file: its code (0: taken) and the data
// it took.
struct Taken {
    // Code 0 means the path accepted the file; on failure data stays empty.
    int code = 0;
    QByteArray data;
};

Taken loadBuffer(const QString& path) {
    _KQ_DataBuffer buffer;
    // A failed load returns its code and no data.
    if (!buffer.loadFromFile(path)) return {buffer.lastError(), {}};
    return {0, bufferBytes(buffer)};
}

// The header and data as one record, which must end the content.
Taken readRecord(const QString& path, qsizetype dataSize) {
    // Header and data are read as one record. The header is sliced off again before the data is
    // returned.
    QByteArray record(qsizetype(sizeof(_KQ_DataBufferHeader)) + dataSize, '\0');
    const int code = readContainerRecord(path, true, record.data(), unsigned(record.size()));
    return {code, code == 0 ? record.sliced(sizeof(_KQ_DataBufferHeader)) : QByteArray()};
}

Taken readSomeInSteps(const QString& path, unsigned step) {
    kqContainerReader reader;
    _KQ_DataBufferHeader header;
    // A nonzero code from open ends the read before any data is taken.
    if (const int code = reader.open(path, header)) return {code, {}};
    QByteArray data;
    std::vector<char> piece(step);
    // The condition reads a piece, the body returns on a negative count, and only then does the
    // increment append the piece. So an error result is never appended, and a return of 0 ends the
    // content.
    for (int got; (got = reader.readSome(piece.data(), step)) != 0; data.append(piece.data(), got))
        if (got < 0) return {reader.error(), {}};
    return {0, data};
}

// Whole steps only: a last step the content does not fill is not taken, but counted.
Taken readInSteps(const QString& path, unsigned step, qsizetype dataSize) {
    kqContainerReader reader;
    _KQ_DataBufferHeader header;
    if (const int code = reader.open(path, header)) return {code, {}};
    QByteArray data;
    std::vector<char> piece(step);
    while (reader.read(piece.data(), step)) data.append(piece.data(), step);
    if (reader.error()) return {reader.error(), {}};
    // For example, 100 content bytes in steps of 36 take two whole steps, 72 bytes, yet consumed()
    // still counts all 100.
    EXPECT_EQ(data.size(), dataSize - dataSize % step);
    EXPECT_EQ(reader.consumed(), dataSize);
    return {0, data};
}

Taken finishAfterOpen(const QString& path) {
    kqContainerReader reader;
    _KQ_DataBufferHeader header;
    if (const int code = reader.open(path, header)) return {code, {}};
    // finish reads nothing into the caller's memory, so only its code is kept.
    return {reader.finish(), {}};
}

}  // namespace

// Contents that fill zlib's 512 KiB of inflated bytes (or 256 KiB, or 1 MiB) exactly, in one
// member or in a later one: a stream whose last trailer is cut, by any of its 8 bytes or into
// the last deflate byte, is refused as cut short on every path, whatever the sizes of the
// reads; the whole stream is taken on each.
TEST_F(ContainerFiles, aStreamCutInItsLastTrailerIsRefusedOnEveryPath) {
    struct Path {
        std::string name;
        std::function<Taken(const QString&, qsizetype)> read;  // given the file and its data's size
        bool takesAll = true;                                   // the data whole, or a part that the path checks
    };
    // finish and the whole-step read take only part of the data, so their data is checked as a
    // prefix.
    std::vector<Path> paths{{"loadFromFile", [](const QString& path, qsizetype) { return loadBuffer(path); }},
                            {"readContainerRecord", readRecord},
                            {"finish", [](const QString& path, qsizetype) { return finishAfterOpen(path); }, false}};
    // The step sizes include 524287, 524288 (512 KiB) and 1048577, so reads end just before,
    // exactly on and just past the boundaries of the inflated buffer.
    for (const unsigned step : {37u, 7408u, 65536u, 524287u, 524288u, 1048577u})
        paths.push_back({"readSome " + std::to_string(step),
                         [step](const QString& path, qsizetype) { return readSomeInSteps(path, step); }});
    for (const unsigned step : {36u, 524288u})
        paths.push_back({"read " + std::to_string(step),
                         [step](const QString& path, qsizetype size) { return readInSteps(path, step, size); }, false});

    // Each cut version overwrites this one file in the fixture folder.
    const QString cutPath = folder->filePath(QStringLiteral("cut.kqz"));
    for (const char* shape : {"fill256KiB", "fill512KiB", "fill512KiBDeflated", "fill512KiBGzipTool", "fill1MiB",
                              "fill512KiBInSecondMember", "fill256KiBInEachMember"}) {
        const QString name = QString::fromLatin1(shape) + ".kqz";
        const QByteArray whole = readWholeFile(file(qPrintable(name)));
        const QByteArray expected = readWholeFile(file(qPrintable(name + ".expect")));
        for (const int cut : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
            // chopped drops that many bytes from the end of the file.
            writeWholeFile(cutPath, whole.chopped(cut));
            for (const Path& path : paths) {
                SCOPED_TRACE(std::string(shape) + " cut by " + std::to_string(cut) + ", " + path.name);
                const Taken taken = path.read(cutPath, expected.size());
                if (cut > 0) {
                    EXPECT_EQ(taken.code, Z_BUF_ERROR);
                    continue;
                }
                EXPECT_EQ(taken.code, 0);
                // A path that takes only part of the data must still match the content from its
                // start.
                EXPECT_TRUE(expected.startsWith(taken.data));
                if (path.takesAll) {
                    EXPECT_EQ(taken.data.size(), expected.size());
                }
            }
        }
    }
    // cutPath now holds the last shape cut by 9 bytes. Loading it must give zlib's buffer error
    // text.
    _KQ_DataBuffer buffer;
    EXPECT_FALSE(buffer.loadFromFile(path8(cutPath)));
    EXPECT_STREQ(buffer.errorText().c_str(), "Compression Error, buffer");
}
