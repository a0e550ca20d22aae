// The socket's messages: writing a request, reading the answer header and data, and
// deciding a StatusID answer.

#include "kqTcpSocket.h"

#include "kqAnswerCode.h"
#include "kqCRC.h"
#include "kqDataType.h"
#include "kqScrambler.h"
#include "kqStringQt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <zlib.h>

namespace {

// The CRC covers at most this many leading bytes of a block.
constexpr uint32_t crcSpan = 1024;
// A zlib level on its 0 to 9 scale. Writer and reader do not need to agree on it, because
// uncompress reads any level.
constexpr int zlibLevel = 3;

unsigned crcOf(const char* data, uint32_t size) {
    // Only the leading bytes are summed. For example, a 5,000-byte block gets the CRC of its first
    // 1,024 bytes, so damage beyond that point passes the check.
    const unsigned span = std::min(size, crcSpan);
    return kqCRCCalc(reinterpret_cast<const unsigned char*>(data), span);
}

QString compressionErrorText(int code) {
    switch (code) {
    case Z_VERSION_ERROR: return QStringLiteral("Compression Error, version mismatch");
    case Z_BUF_ERROR: return QStringLiteral("Compression Error, buffer");
    case Z_MEM_ERROR: return QStringLiteral("Compression Error, memory");
    case Z_DATA_ERROR: return QStringLiteral("Compression Error, data CRC error");
    case Z_STREAM_ERROR: return QStringLiteral("Compression Error, stream error");
    // errno is read when the text is built, so it must be built straight after the failing zlib
    // call.
    case Z_ERRNO: return QStringLiteral("Compression Error, system error %1").arg(errno);
    default: return QStringLiteral("Compression Error, unknown error");
    }
}

// The byte count is shown in kilobytes with two decimals, so 2,048 bytes read "2.00 kb".
QString noMemoryText(int64_t bytes) {
    return QStringLiteral("No Memory left (%1 kb requested)").arg(QString::number(double(bytes) / 1024.0, 'f', 2));
}

QString trueFalse(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// Copies the current header field by field and stamps the time. It is called each time header is
// replaced, so headerSummary() matches currentHeader().
void _KQN_TcpSocket::refreshSummary() {
    summary.sizeWire = header.sizeWire;
    summary.sizeRaw = header.sizeRaw;
    summary.compressed = header.compressed;
    summary.scrambled = header.scrambled;
    summary.dataType = header.dataType;
    summary.count = header.count;
    summary.reservedWord = header.reservedWord;
    summary.crc = header.crc;
    summary.senderKind = header.senderKind;
    summary.machine = header.machine;
    summary.taken.setCurrentTime();
    summary.verMajor = header.verMajor;
    summary.verMinor = header.verMinor;
    std::memcpy(summary.verBuild, header.verBuild, sizeof summary.verBuild);
}

// ---- Writing

bool _KQN_TcpSocket::writeData(const char* data, int n, uint8_t dataType) {
    // An empty error first, so that lastError() after this call speaks only of this call.
    storeError({});
    if (!isValid()) {
        storeError(QStringLiteral("not connected"));
        return false;
    }
    // A null pointer or a negative count becomes a message without data, which is sent as a header
    // alone.
    if (!data || n < 0) n = 0;
    // Without a password, a request for scrambling is dropped and the header says unscrambled.
    const bool scramble = scrambledFlag && password.hasData();

    _KQN_TCP_HeaderData built;
    // header.version holds what setHeaderLayout set, or the version of the last header written or
    // read.
    built.version = header.version;  // the layout to write
    built.compressed = 1;
    built.scrambled = scramble;
    built.sizeRaw = uint32_t(n);
    built.count = 1;
    built.dataType = dataType;
    built.senderKind = uint8_t(senderKind);
    built.machine = machine;
    built.timeOffset = _kqTime::getTime_Start_OffSet();
    built.user = user;
    built.crc = n > 0 ? crcOf(data, uint32_t(n)) : 0;
    built.passHash = passHash;
    built.verMajor = kqWire::programVerMajor;
    built.verMinor = kqWire::programVerMinor;
    std::memcpy(built.verBuild, kqWire::programVerBuild, sizeof built.verBuild);
    // An unknown layout has size 0. It falls back to the full current header, which is also what
    // writeHeaderLayout writes for an unknown version.
    const int headerSize = headerSizeOfVersion(built.version) ? headerSizeOfVersion(built.version)
                                                              : int(sizeof(_KQN_TCP_HeaderData));
    const auto logWrite = [&](const char* format) {
        logProgress(QString::fromLatin1(format)
                        .arg(headerSize)
                        .arg(dataTypeName(dataType))
                        .arg(1)
                        .arg(header.sizeWire)
                        .arg(n)
                        .arg(trueFalse(scramble)));
    };

    // The header alone: without data, or with plain data behind it.
    const auto sendHeader = [&](const char* logFormat) {
        // header is replaced before sending, so currentHeader() shows the attempted header even
        // when the send fails.
        header = built;
        refreshSummary();
        logWrite(logFormat);
        char headerBytes[sizeof(_KQN_TCP_HeaderData)];
        writeHeaderLayout(header, headerBytes);
        if (sendRaw(headerBytes, headerSize) > 0) return true;
        setError(QStringLiteral("Error writing _KQN_TCP_HeaderData into socket"));
        return false;
    };

    // With no data the header keeps compressed = 1 and sizeWire 0, and a reader takes that as an
    // empty block.
    if (n == 0) {
        if (!sendHeader(" writeData(noData)  H%1, %2 x %3 %4bc %5b %6")) return false;
    } else if (n <= kqWire::plainUpTo) {
        // Small data goes as it is: compressed 0 and sizeWire equal to n. The reader then reads
        // sizeRaw bytes straight into its target.
        built.compressed = 0;
        built.sizeWire = uint32_t(n);
        if (!sendHeader(" writeData(direct)  H%1, %2 x %3  %4bc %5b %6")) return false;
        // The caller's data stays as it is: a copy is scrambled.
        char copy[kqWire::plainUpTo];
        // n is at most plainUpTo here, so the copy fits the stack array.
        std::memcpy(copy, data, size_t(n));
        if (scramble) scrambleBlock(reinterpret_cast<uint8_t*>(copy), n, password);
        if (sendRaw(copy, n) <= 0) {
            setError(QStringLiteral("Error writing data into socket"));
            return false;
        }
    } else {
        // The header and the compressed bytes share one buffer, so that one sendRaw sends the
        // whole message.
        const uLong room = compressBufferSize(unsigned(n));
        const int64_t needed = int64_t(headerSize) + int64_t(room);
        // Checking against capacityLimit before allocate keeps the int cast of needed in range.
        if (!workBuffer || needed > _KQ_DataBuffer::capacityLimit || !workBuffer->allocate(int(needed))) {
            storeError(noMemoryText(needed));
            return false;
        }
        log(12, 4, QStringLiteral(" headerSize                      %1\n").arg(headerSize));
        char* const message = workBuffer->data();
        uLongf compressedSize = room;
        // The data is compressed behind the room left for the header. compressedSize goes in as
        // the room and comes out as the bytes actually written.
        const int result = compress2(reinterpret_cast<Bytef*>(message + headerSize), &compressedSize,
                                     reinterpret_cast<const Bytef*>(data), uLong(n), zlibLevel);
        if (result != Z_OK) {
            storeError(compressionErrorText(result));
            return false;
        }
        // sizeWire is known only after compression, so the header is built and written into the
        // buffer afterwards.
        built.sizeWire = uint32_t(compressedSize);
        header = built;
        refreshSummary();
        // Only the compressed bytes are scrambled, and after compression. The reader undoes it in
        // the reverse order: unscramble, then uncompress.
        if (scramble) scrambleBlock(reinterpret_cast<uint8_t*>(message + headerSize), int(compressedSize), password);
        writeHeaderLayout(header, message);
        logWrite(" writeData(compressed) H%1, %2 x %3  %4bc %5b %6");
        // Header and data go in one send of headerSize + compressedSize bytes.
        if (sendRaw(message, headerSize + int(compressedSize)) <= 0) {
            setError(QStringLiteral("Error writing compressed data into socket"));
            return false;
        }
    }
    // The bytes of data on the wire: 0 without data, n for plain data, the compressed size
    // otherwise.
    bytesSent = int(header.sizeWire);
    logProgress(QStringLiteral("End   Write"));
    return true;
}

// ---- Reading the answer header

int64_t _KQN_TcpSocket::GetFromSocket_Header() {
    // The last error is cleared and the header-read flag reset, so a failed read leaves
    // GetFromSocket_data refusing to run.
    storeError({});
    logProgress(QStringLiteral("Begin head"));
    headerRead = false;
    canReadHeader();

    char buffer[sizeof(_KQN_TCP_HeaderData)] = {};
    constexpr int fullSize = int(sizeof buffer);
    // The short lead is read first, so a foreign version is refused before the rest of the header
    // is awaited. receiveRaw returns fewer bytes on time-out or close.
    int received = receiveRaw(buffer, kqWire::headerLead);
    bool secondRead = false;
    if (received == kqWire::headerLead) {
        uint16_t version;
        std::memcpy(&version, buffer, sizeof version);
        // Only the current layout is accepted from the server, although toCurrent could convert
        // the older ones.
        if (version != kqWire::currentVersion) {
            storeError(QStringLiteral("Incoming data version (TCP Header) is different!\n  ThisApp: %1  Incoming: %2.")
                           .arg(kqWire::currentVersion, 0, 16)
                           .arg(version, 0, 16));
            return -1;
        }
        secondRead = true;
        // The rest of the header is read on its own clock. received counts both reads, so it is
        // compared with the full size.
        received += receiveRaw(buffer + kqWire::headerLead, fullSize - kqWire::headerLead);
        if (received == fullSize) return acceptHeader(buffer);
    }
    headerCutShort(buffer, received, secondRead);
    return -1;
}

int64_t _KQN_TcpSocket::acceptHeader(const char* buffer) {
    // toCurrent fails on an unknown version. Here it converts the current layout, which the lead
    // check already required.
    if (!toCurrent(buffer, sizeof(_KQN_TCP_HeaderData), header)) {
        setError(QStringLiteral("Unknown header"));
        return -1;
    }
    refreshSummary();
    // Refused before anything is allocated: a block larger than a reader takes (plain data
    // travels as its sizeRaw bytes), and an answer larger than the request can take.
    const auto refuse = [this](uint32_t size) {
        storeError(QStringLiteral("Data size wrong ") + QString::number(size));
        return -1;
    };
    // These limits keep the int casts in GetFromSocket_data in range: sizeWire always, and sizeRaw
    // when plain data is read as sizeRaw bytes.
    if (header.sizeWire > kqWire::sizeWireLimit) return refuse(header.sizeWire);
    if (!header.compressed && header.sizeRaw > kqWire::sizeWireLimit) return refuse(header.sizeRaw);
    // A compressed answer bigger than the request can take is refused here, before
    // receiveIntoWorkBuffer or the target sees it.
    if (header.sizeRaw > answerSizeRawLimit) return refuse(header.sizeRaw);
    // No data announced, but bytes on the wire: the size is wrong, not the answer empty.
    if (header.sizeRaw == 0 && header.sizeWire != 0) return refuse(header.sizeRaw);
    headerRead = true;
    // An empty answer is still accepted and returns 0. The text in lastError() is only information
    // here.
    if (header.sizeRaw == 0)
        storeError(QStringLiteral("No TCP data received  type:%1 number:%2 Size:%3 SizeSend:%4")
                       .arg(header.dataType)
                       .arg(header.count)
                       .arg(header.sizeRaw)
                       .arg(header.sizeWire));
    return int64_t(header.sizeRaw);
}

void _KQN_TcpSocket::headerCutShort(const char* buffer, int received, bool secondRead) {
    // The expected size names the read that came short: the lead or the whole header.
    const int shouldBe = secondRead ? int(sizeof(_KQN_TCP_HeaderData)) : kqWire::headerLead;
    // Name the data type when what came is a header of ours.
    QString insert;
    uint16_t version = 0;
    // The version is taken only when both of its bytes came. Otherwise it stays 0 and no data type
    // is named.
    if (received >= 2) std::memcpy(&version, buffer, sizeof version);
    if (version == kqWire::currentVersion) {
        const int typeAt = int(offsetof(_KQN_TCP_HeaderData, dataType));
        const QString name = received > typeAt ? dataTypeName(uint8_t(buffer[typeAt])) : QStringLiteral("None");
        insert = QStringLiteral(" (data type ") + name + QStringLiteral(" ) ");
    }
    // Time-outs are stored without an OS error. A peer that closed or failed goes through
    // setError, which adds the socket's last error.
    if (timeoutFlag && received > 0) {
        storeError((secondRead
                        ? QStringLiteral("Timeout while reading header from socket(2). Received: %1 Should be: %2 ")
                        : QStringLiteral("Timeout while reading header from socket. Received: %1 Should be: %2"))
                       .arg(received)
                       .arg(shouldBe) +
                   insert);
    } else if (timeoutFlag) {
        storeError(QStringLiteral("Timeout waiting for answer."));
    } else if (received > 0) {
        setError(logPrefix +
                 (secondRead ? QStringLiteral("Unable to read header from socket(2). Received: %1 Should be: %2")
                             : QStringLiteral("Unable to read header from socket. Received: %1 Should be: %2"))
                     .arg(received)
                     .arg(shouldBe) +
                 insert);
    } else {
        setError(logPrefix + QStringLiteral("No answer received ."));
    }
    // The header is filled from what came. Bytes that never came read as the zeros of the buffer.
    // If the version bytes are missing or unknown, header stays as it was.
    toCurrent(buffer, sizeof(_KQN_TCP_HeaderData), header);
}

// ---- Reading the answer data

void _KQN_TcpSocket::dataCutShort(int received, int shouldBe) {
    if (timeoutFlag)
        storeError(QStringLiteral("Timeout while reading data from socket. Received: %1 Should be: %2")
                       .arg(received)
                       .arg(shouldBe));
    else
        setError(QStringLiteral("; Unable to read data from socket. Received: %1 Should be: %2").arg(received).arg(shouldBe));
}

bool _KQN_TcpSocket::GetFromSocket_data(char* target, unsigned targetSize, bool intoWorkBuffer) {
    // Each call needs a header accepted by GetFromSocket_Header. headerRead is cleared on every
    // path that reads, so a second call without a new header is refused.
    storeError({});
    logProgress(QStringLiteral("Begin GetFromSocket_data"));
    if (!headerRead) {
        storeError(QStringLiteral("GetFromSocket_Header() not called"));
        return false;
    }
    // Both within kqWire::sizeWireLimit where they count bytes on the wire (acceptHeader);
    // a compressed block's sizeRaw is only compared.
    const int sizeWire = int(header.sizeWire);
    const uint32_t sizeRaw = header.sizeRaw;
    // The work buffer only has to exist, because it grows as bytes arrive. A target must hold the
    // full sizeRaw, which is also the room for inflating.
    const bool noRoom = intoWorkBuffer ? !workBuffer : (!target || targetSize < sizeRaw);
    if (noRoom) {
        // Read away what has no room, so that nothing is left half read.
        readAway(sizeWire);
        headerRead = false;
        // A null target with size 0 is the deliberate skip answerCodeText uses, and it counts as
        // success.
        if (!target && targetSize == 0 && !intoWorkBuffer) return true;
        storeError(target && !intoWorkBuffer ? QStringLiteral("Data pointer length too small")
                                             : QStringLiteral("No data buffer"));
        log(12, 0, QStringLiteral(" data==NULL"));
        return false;
    }
    // Older layouts carry no usable CRC, so their data is not checked.
    const bool crcChecked = header.version >= kqWire::version0D04;

    if (!header.compressed || intoWorkBuffer) {
        // The work buffer takes the bytes as they came, still compressed when they were sent so. A
        // target takes plain data of sizeRaw bytes.
        const int needed = intoWorkBuffer ? sizeWire : int(sizeRaw);
        bool noMemory = false;
        const int got = intoWorkBuffer ? receiveIntoWorkBuffer(needed, noMemory) : receiveRaw(target, needed);
        headerRead = false;
        if (noMemory) {
            storeError(noMemoryText(needed));
            return false;
        }
        if (got < needed) {
            dataCutShort(got, needed);
            return false;
        }
        char* const bytes = intoWorkBuffer ? workBuffer->data() : target;
        // The bytes are unscrambled in place before the CRC, because the writer took the CRC of
        // the unscrambled data.
        if (header.scrambled) unscrambleBlock(reinterpret_cast<uint8_t*>(bytes), needed, password);
        if (crcChecked && crcOf(bytes, uint32_t(needed)) != header.crc) {
            storeError(QStringLiteral("Data corrupt or auth failure"));
            return false;
        }
        if (intoWorkBuffer) {
            // The work buffer's read and inflate positions restart at 0, so its readers see the
            // new block from the start.
            workBuffer->dataSize = needed;
            workBuffer->readPos = 0;
            workBuffer->inflatePos = 0;
        }
    } else {
        bool noMemory = false;
        // Compressed data is gathered in the work buffer and inflated into the target.
        const int got = receiveIntoWorkBuffer(sizeWire, noMemory);
        headerRead = false;
        if (noMemory) {
            storeError(noMemoryText(sizeWire));
            return false;
        }
        if (got < sizeWire) {
            dataCutShort(got, sizeWire);
            return false;
        }
        const auto wire = reinterpret_cast<uint8_t*>(workBuffer->data());
        if (header.scrambled) unscrambleBlock(wire, sizeWire, password);
        // inflated goes in as the room of the target, which is at least sizeRaw, and comes out as
        // the bytes produced.
        uLongf inflated = targetSize;
        // A block of no bytes stands for no data; zlib would call it a buffer error.
        const int result = sizeWire == 0
                               ? (inflated = 0, Z_OK)
                               : uncompress(reinterpret_cast<Bytef*>(target), &inflated, wire, uLong(sizeWire));
        if (result != Z_OK) {
            storeError(compressionErrorText(result));
            return false;
        }
        // The inflated length must equal the announced one. For example, sizeRaw 100 with 80
        // inflated bytes is refused.
        if (inflated != uLongf(sizeRaw)) {
            storeError(QStringLiteral("Decompressed data size does not match"));
            return false;
        }
        // The CRC is taken over the inflated data, the same bytes the writer summed before
        // compressing.
        if (crcChecked && crcOf(target, uint32_t(inflated)) != header.crc) {
            storeError(QStringLiteral("Data corrupt or auth failure"));
            return false;
        }
    }
    logProgress(QStringLiteral("End   GetFromSocket_data"));
    return true;
}

// ---- StatusID answers

bool _KQN_TcpSocket::answerCodeText(QString* errorText) {
    if (header.dataType != dtStatusID) {
        // The unexpected data is read away, so the connection stays in step for the next message.
        GetFromSocket_data(nullptr, 0, false);
        const QString text = wrongAnswerTypeMessage(header.dataType);
        if (errorText)
            *errorText = text;
        else
            log(1, 0, text);
        return false;
    }
    _StatusID status;
    // The answer must fit in a _StatusID. A larger sizeRaw fails as a pointer too small, after its
    // data has been read away.
    if (!GetFromSocket_data(reinterpret_cast<char*>(&status), sizeof status, false)) return false;
    if (isSuccessAnswer(status.answerCode)) {
        log(12, 4, QStringLiteral("TCP Connection Success Code"));
        return true;
    }
    // The context feeds the message text: the user, the answer's type, size and compression, and
    // the bytes this request sent.
    const _KQN_AnswerContext context{user.toQString(), header.dataType, header.sizeRaw, header.compressed != 0,
                                     bytesSent};
    const QString text = answerCodeMessage(status, context);
    if (errorText)
        *errorText = text;
    else
        log(answerCodeLogLevel(status.answerCode), 8, text);
    return false;
}
