// Reading a 40 MB container against zcat of the same file, and kqCRCCalc against
// zlib's crc32 of the same bytes.

#include "kqBenchTiming.h"
#include "kqCRC.h"
#include "kqDataBuffer.h"
#include "kqStringQt.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdlib>
#include <random>
#include <zlib.h>

namespace {

constexpr int dataBytes = 40 * 1000 * 1000;
constexpr int runs = 5;

// Statistics-like content: runs of small numbers, some noise; compresses about 3:1.
QByteArray sampleData() {
    QByteArray bytes(dataBytes, Qt::Uninitialized);
    std::mt19937 random(7);
    for (int i = 0; i < dataBytes; ++i) bytes[i] = char((i / 64) % 16 + (random() % 8 == 0 ? random() % 256 : 0));
    return bytes;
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

    const double ours = bestSeconds(runs, [&] {
        _KQ_DataBuffer buffer;
        if (!buffer.loadFromFile(_kqString8_allSize<500>(path)) || buffer.dataSize != dataBytes) std::abort();
    });
    const QByteArray command = "zcat '" + path.toLocal8Bit() + "' > /dev/null";
    const double zcat = bestSeconds(runs, [&] {
        if (std::system(command.constData()) != 0) std::abort();
    });
    printRatio("container read (40 MB)", ours, "zcat of the same file", zcat);

    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const unsigned int length = dataBytes;
    volatile unsigned sink = 0;
    const double crcOurs = bestSeconds(runs, [&] { sink = kqCRCCalc(bytes, length); });
    const double crcZlib = bestSeconds(runs, [&] { sink = unsigned(crc32(0, bytes, length)); });
    printRatio("kqCRCCalc (40 MB)", crcOurs, "zlib crc32 of the same bytes", crcZlib);
    return 0;
}
