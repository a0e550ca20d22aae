// The compressed container readers over a file of arbitrary bytes (gzip or plain), compared
// with a reading of the same bytes made here on its own with zlib's inflate, as gzip readers
// take a file: a file that does not start with the gzip magic is its own content; otherwise
// member after member is inflated, each checked against its trailer's check value and
// length, and whatever follows the last member without starting another is ignored.
//
// A reader takes a file exactly when that reading ends without a fault and the content is
// what the reader asks for (the tag, then a buffer's header and data, or one record to the
// byte); what it takes is that content. A refusal gives the reason the content or the fault
// calls for.

#include "fuzzFile.h"
#include "kqContainer.h"
#include "kqDataBuffer.h"
#include "kqDataError.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <zlib.h>

namespace {

constexpr char tag[] = "kqZP";
constexpr qsizetype tagSize = 4;
constexpr qsizetype headerSize = sizeof(_KQ_DataBufferHeader);
constexpr unsigned recordSize = 4096;
constexpr unsigned untaggedRecordSize = 16;

struct Reading {
    QByteArray content;  // what the members gave, up to a fault
    int fault = Z_OK;    // Z_DATA_ERROR for a damaged member, Z_BUF_ERROR for one cut short
};

// Inflates one gzip member from the start of `bytes` onto the content; the bytes it took,
// or 0 with the fault set.
size_t inflateMember(std::span<const uint8_t> bytes, Reading& reading) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) std::abort();
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    int result = Z_OK;
    while (result == Z_OK) {
        char out[16384];
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = sizeof out;
        result = inflate(&stream, Z_NO_FLUSH);
        reading.content.append(out, qsizetype(sizeof out - stream.avail_out));
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) result = Z_BUF_ERROR;
    }
    const size_t taken = bytes.size() - stream.avail_in;
    inflateEnd(&stream);
    if (result == Z_STREAM_END) return taken;
    reading.fault = result == Z_BUF_ERROR ? Z_BUF_ERROR : Z_DATA_ERROR;
    return 0;
}

bool startsMember(std::span<const uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b; }

// The file's content as a gzip reader takes it: a file without the magic as it is, otherwise
// member after member while the bytes after one start another.
Reading readAlone(std::span<const uint8_t> file) {
    Reading reading;
    if (!startsMember(file)) {
        reading.content = QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
        return reading;
    }
    while (startsMember(file)) {
        const size_t taken = inflateMember(file, reading);
        if (taken == 0) break;
        file = file.subspan(taken);
    }
    return reading;
}

bool tagRight(const QByteArray& content) { return content.startsWith(QByteArray(tag, tagSize)); }

// A refusal's code as the reading calls for it: a sound stream's code follows from its content
// alone; a faulty one's is the fault, or one of the content's codes (Z_OK: none) for what
// came before the fault.
bool codeFits(int code, const Reading& reading, int soundCode, std::initializer_list<int> contentCodes) {
    if (reading.fault == Z_OK) return code == soundCode;
    if (code == reading.fault) return true;
    for (const int contentCode : contentCodes)
        if (code == contentCode) return true;
    return false;
}

// The buffer container: the tag, the header, the data to the stream's end.
void checkBuffer(const std::string& path, const Reading& reading) {
    const QByteArray& content = reading.content;
    const qsizetype dataSize = content.size() - tagSize - headerSize;
    int soundCode = 0;
    if (content.size() < tagSize) soundCode = deEndOfFile;
    else if (!tagRight(content)) soundCode = deWrongHeader;
    else if (dataSize < 0) soundCode = deEndOfFile;
    else if (dataSize > _KQ_DataBuffer::capacityLimit) soundCode = deNoMemory;

    _KQ_DataBuffer buffer;
    const bool loaded = buffer.loadFromFile(_kqString8_allSize<500>(path.c_str()));
    if (loaded != (reading.fault == Z_OK && soundCode == 0) || loaded != (buffer.lastError() == 0)) std::abort();
    if (!loaded) {
        // A tag or a size already wrong may be found before the fault.
        const bool tagWrong = content.size() >= tagSize && !tagRight(content);
        const bool tooLarge = dataSize > _KQ_DataBuffer::capacityLimit;
        if (!codeFits(buffer.lastError(), reading, soundCode,
                      {tagWrong ? deWrongHeader : Z_OK, tooLarge ? deNoMemory : Z_OK}))
            std::abort();
        return;
    }
    if (std::memcmp(&buffer.typeID, content.constData() + tagSize, sizeof buffer.typeID) != 0 ||
        buffer.dataSize != dataSize || buffer.readPos != 0 ||
        QByteArray(buffer.data(), buffer.dataSize) != content.mid(tagSize + headerSize))
        std::abort();
    // What was taken reads back piece by piece.
    char piece[64];
    for (qsizetype at = 0; buffer.read(piece, sizeof piece); at += qsizetype(sizeof piece))
        if (QByteArray(piece, sizeof piece) != content.mid(tagSize + headerSize + at, sizeof piece)) std::abort();
}

// The record container: [tag] and exactly one record, which ends the content.
void checkRecord(const std::string& path, const Reading& reading, bool withTag, unsigned size) {
    const QByteArray& content = reading.content;
    const qsizetype at = withTag ? tagSize : 0;
    int soundCode = 0;
    if (withTag && content.size() < tagSize) soundCode = deEndOfFile;
    else if (withTag && !tagRight(content)) soundCode = deWrongHeader;
    else if (content.size() < at + size) soundCode = deEndOfFile;
    else if (content.size() > at + size) soundCode = deResultSize;

    static char record[recordSize];
    std::memset(record, 0, sizeof record);
    const int code = readContainerRecord(_kqString8_allSize<500>(path.c_str()), withTag, record, size);
    if ((code == 0) != (reading.fault == Z_OK && soundCode == 0)) std::abort();
    if (code != 0) {
        const bool tagWrong = withTag && content.size() >= tagSize && !tagRight(content);
        const bool longer = content.size() > at + size;
        if (!codeFits(code, reading, soundCode, {tagWrong ? deWrongHeader : Z_OK, longer ? deResultSize : Z_OK}))
            std::abort();
        return;
    }
    if (QByteArray(record, size) != content.mid(at, size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("container");
    if (!file.write(data, size)) return 0;
    const Reading reading = readAlone({data, size});
    checkBuffer(file.path(), reading);
    checkRecord(file.path(), reading, true, recordSize);
    checkRecord(file.path(), reading, false, untaggedRecordSize);
    return 0;
}
