// Reading a 40 MB container against zlib's gzread of the same file with a 256 KB gzip buffer
// (the container reader reads the file 256 KB at a time): whole, into a fresh buffer of the
// content's size (what no reader of the file can beat), and in pieces of a daily file's
// record, as the statistics readers take them; and kqCRCCalc against zlib's crc32 of the same
// bytes. Both sides run in this process and are timed as its CPU time.

#include "kqBenchTiming.h"
#include "kqCRC.h"
#include "kqContainer.h"
#include "kqDataBuffer.h"
#include "kqStringQt.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <random>
#include <zlib.h>

namespace {

constexpr int dataBytes = 40 * 1000 * 1000;
constexpr int runs = 9;
constexpr unsigned readerBufferBytes = 256 * 1024;  // as the container reader reads the file
constexpr unsigned pieceBytes = 7408;               // a daily file's record
constexpr unsigned streamBytes = 4 + sizeof(_KQ_DataBufferHeader) + dataBytes;

// Statistics-like content: runs of small numbers, some noise; compresses about 3:1.
QByteArray sampleData() {
    QByteArray bytes(dataBytes, Qt::Uninitialized);
    std::mt19937 random(7);
    for (int i = 0; i < dataBytes; ++i) bytes[i] = char((i / 64) % 16 + (random() % 8 == 0 ? random() % 256 : 0));
    return bytes;
}

// The whole stream: the tag, the header and the data.
void gzreadWhole(const QByteArray& path) {
    const auto content = std::make_unique_for_overwrite<char[]>(streamBytes);
    gzFile file = gzopen(path.constData(), "rb");
    if (!file || gzbuffer(file, readerBufferBytes) != 0 || gzread(file, content.get(), streamBytes) != int(streamBytes))
        std::abort();
    gzclose(file);
}

void gzreadInPieces(const QByteArray& path) {
    char piece[pieceBytes];
    gzFile file = gzopen(path.constData(), "rb");
    if (!file || gzbuffer(file, readerBufferBytes) != 0) std::abort();
    unsigned total = 0;
    for (int got; (got = gzread(file, piece, sizeof piece)) > 0;) total += unsigned(got);
    if (total != streamBytes) std::abort();
    gzclose(file);
}

void readInPieces(const QString& path) {
    char piece[pieceBytes];
    kqContainerReader reader;
    _KQ_DataBufferHeader header;
    if (reader.open(path, header) != 0) std::abort();
    while (reader.readSome(piece, sizeof piece) > 0) {
    }
    if (reader.error() != 0 || reader.consumed() != dataBytes) std::abort();
}

}  // namespace

int main() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.kqz"));
    const QByteArray data = sampleData();
    {
        _KQ_DataBuffer buffer;
        buffer.typeID = 0xDD02;
        buffer.append(data.constData(), int(data.size()));
        if (!buffer.saveToFile(_kqString8_allSize<500>(path))) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), buffer.errorText().c_str());
            return 1;
        }
    }

    const QByteArray nativePath = path.toLocal8Bit();
    const Comparison read = alternate(
        runs,
        [&] {
            _KQ_DataBuffer buffer;
            if (!buffer.loadFromFile(_kqString8_allSize<500>(path)) || buffer.dataSize != dataBytes) std::abort();
        },
        [&] { gzreadWhole(nativePath); });
    printBench("container read, 40 MB", read, "zlib gzread of the same file");
    const Comparison pieces = alternate(runs, [&] { readInPieces(path); }, [&] { gzreadInPieces(nativePath); });
    printBench("container read in 7,408-byte pieces, 40 MB", pieces, "zlib gzread of the same file, same pieces");

    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    volatile unsigned sink = 0;
    const Comparison crc = alternate(
        runs, [&] { sink = kqCRCCalc(bytes, dataBytes); }, [&] { sink = unsigned(crc32(0, bytes, dataBytes)); });
    printBench("kqCRCCalc, 40 MB", crc, "zlib crc32 of the same bytes");
    return 0;
}
