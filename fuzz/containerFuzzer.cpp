// The compressed container readers over a file of arbitrary bytes (gzip or plain), compared
// with a reading of the same bytes made here on its own with zlib's inflate, as gzip readers
// take a file: a file that does not start with the gzip magic is its own content; otherwise
// member after member is inflated, each checked against its trailer's check value and
// length, and whatever follows the last member without starting another is ignored.
//
// An input that starts with "plan" is not the file but a plan of one (PlannedFile): a
// container (fuzzContainer.h) of the input's other bytes and up to 1 MiB of a template behind
// them, so that a fault of the stream far behind the first bytes of content, which a reader
// meets in a later read than what came before, is a mutation from a seed. Its bytes are read
// as any file's.
//
// A reader takes a file exactly when that reading ends without a fault and the content is
// what the reader asks for (the tag, then a buffer's header and data, or one record to the
// byte); what it takes is that content. A refusal gives the reason the content or the fault
// calls for.

#include "fuzzContainer.h"
#include "fuzzFields.h"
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
#include <vector>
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
        QByteArrayView(buffer.data(), buffer.dataSize) != QByteArrayView(content).sliced(tagSize + headerSize))
        std::abort();
    // What was taken reads back piece by piece.
    char piece[64];
    for (qsizetype at = 0; buffer.read(piece, sizeof piece); at += qsizetype(sizeof piece))
        if (QByteArrayView(piece, sizeof piece) != QByteArrayView(content).sliced(tagSize + headerSize + at, sizeof piece))
            std::abort();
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
    if (QByteArrayView(record, size) != QByteArrayView(content).sliced(at, size)) std::abort();
}

constexpr char planMark[] = {'p', 'l', 'a', 'n'};
constexpr int bulkPieces = 16;
constexpr qsizetype bulkPieceSize = 64 * 1024;

#pragma pack(push, 1)
struct PlannedFile {
    char mark[sizeof planMark];
    ContainerPlan container;
    uint8_t bulk;  // bulk % (bulkPieces + 1) pieces of 64 KiB of the template behind the input's bytes
};
#pragma pack(pop)
static_assert(sizeof(PlannedFile) == 14);

// The file a plan makes: the tag, the input's bytes after the plan, the template's pieces.
QByteArray plannedFile(const PlannedFile& plan, std::span<const uint8_t> rest) {
    static const ContainerPiece bulk = ContainerPiece::deflated(patternBytes(bulkPieceSize));
    const ContainerPiece given =
        ContainerPiece::stored(QByteArray(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size())));
    ContainerFile container(plan.container);
    container.add(given);
    for (int n = 0; n < plan.bulk % (bulkPieces + 1); ++n) container.add(bulk);
    QByteArray file;
    for (const std::span<const char> part : container.parts()) file.append(part.data(), qsizetype(part.size()));
    return file;
}

void checkFile(std::span<const uint8_t> bytes) {
    static const FuzzFile file("container");
    if (!file.write(bytes.data(), bytes.size())) return;
    const Reading reading = readAlone(bytes);
    checkBuffer(file.path(), reading);
    checkRecord(file.path(), reading, true, recordSize);
    checkRecord(file.path(), reading, false, untaggedRecordSize);
}

}  // namespace

// A plan's container choices as a planned file's, libFuzzer's own mutations for any file.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    const bool planned = size >= sizeof(PlannedFile) && std::memcmp(data, planMark, sizeof planMark) == 0;
    return mutatePlans(data, size, maxSize, seed, {offsetof(PlannedFile, container), 0, planned ? 1u : 0u},
                       sizeof(ContainerPlan), containerPlanFields);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(PlannedFile) || std::memcmp(data, planMark, sizeof planMark) != 0) {
        checkFile({data, size});
        return 0;
    }
    PlannedFile plan;
    std::memcpy(&plan, data, sizeof plan);
    const QByteArray file = plannedFile(plan, {data + sizeof plan, size - sizeof plan});
    checkFile({reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())});
    return 0;
}
