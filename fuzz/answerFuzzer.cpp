// Feeds bytes to the socket as a farm server's answer: the socket writes a request to a
// loopback connection, the bytes come back as the answer, and the socket reads them the
// way a request does. The first input byte picks how the answer's data is read, or has the
// connection object ask for the farm's global information, the answer coming from a thread.
//
// What the bytes hold is read here on its own (sentData): the data block behind the 214
// header bytes, unscrambled, inflated when compressed, whole when every byte came, zlib took
// it, it has the size the header announces and the check value of its first 1,024 bytes. An
// answer is taken exactly when it is whole and has room, and then holds what was sent; a
// refused one leaves what a caller or a script sees as it was.

#include "kqDataType.h"
#include "kqRecord.h"
#include "kqScrambler.h"
#include "kqTcpClient.h"
#include "kqTcpSocket.h"
#include "records/kqGlobalInfo.h"

#include <QByteArray>

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <span>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t headerSize = sizeof(_KQN_TCP_HeaderData);
// Bytes the target of a read keeps where the answer writes nothing.
constexpr char untouched = '\xA5';

void sendAll(int connection, const uint8_t* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(connection, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

// The server side: a listener whose connections are accepted on the fuzzer's own thread,
// which the kernel makes possible by completing the handshake on its own, or on a thread
// of their own for the connection object, which connects, writes and reads in one call.
struct LoopbackServer {
    int listener = -1;
    uint16_t port = 0;

    LoopbackServer() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 4) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            std::abort();
        port = ntohs(address.sin_port);
    }

    // Takes the waiting connection, reads the request away (so that closing sends an
    // orderly end, not a reset), writes the answer and closes.
    void answer(const uint8_t* data, size_t size) const {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        if (connection < 0) std::abort();
        char request[4096];
        while (recv(connection, request, sizeof request, 0) > 0) {
        }
        fcntl(connection, F_SETFL, 0);
        sendAll(connection, data, size);
        shutdown(connection, SHUT_WR);
        close(connection);
    }

    // For a request without data that comes while this waits: takes its header, writes the
    // answer, and closes once the client has.
    void answerHeaderOnly(const uint8_t* data, size_t size) const {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) std::abort();
        char request[headerSize];
        for (size_t got = 0; got < sizeof request;) {
            const ssize_t n = recv(connection, request + got, sizeof request - got, 0);
            if (n <= 0) break;
            got += size_t(n);
        }
        sendAll(connection, data, size);
        shutdown(connection, SHUT_WR);
        while (recv(connection, request, sizeof request, 0) > 0) {
        }
        close(connection);
    }
};

// What the answer's data block holds, read from the bytes sent after the header. A reader
// into the work buffer takes the sizeWire bytes as they came (unscrambled), its check value
// over them; a reader into a target of `room` bytes the plain data: sizeRaw bytes as they
// came, or the sizeWire bytes inflated, which must make sizeRaw. The check value is that of
// the first 1,024 bytes from the header version 0x0D04 on.
struct SentData {
    bool whole = false;
    QByteArray bytes;
};

SentData sentData(std::span<const uint8_t> block, const _KQN_TCP_HeaderData& header,
                  const _kqString8_allSize<50>& password, bool asSent, size_t room) {
    const bool inflate = header.compressed && !asSent;
    const size_t needed = asSent || header.compressed ? header.sizeWire : header.sizeRaw;
    if (block.size() < needed) return {};
    QByteArray wire(reinterpret_cast<const char*>(block.data()), qsizetype(needed));
    if (header.scrambled) unscrambleBlock(reinterpret_cast<uint8_t*>(wire.data()), int(needed), password);
    QByteArray plain = wire;
    if (inflate && needed > 0) {
        plain.resize(qsizetype(room));
        uLongf inflated = room;
        if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &inflated, reinterpret_cast<const Bytef*>(wire.data()),
                       uLong(needed)) != Z_OK)
            return {};
        plain.resize(qsizetype(inflated));
    } else if (inflate) {
        plain.clear();
    }
    if (!asSent && uint32_t(plain.size()) != header.sizeRaw) return {};
    const auto span = uInt(std::min<qsizetype>(plain.size(), 1024));
    if (header.version >= kqWire::version0D04 &&
        crc32(0, reinterpret_cast<const Bytef*>(plain.constData()), span) != header.crc)
        return {};
    return {true, plain};
}

// The header's fields, where the current layout puts them, are the ones the socket read.
void checkCurrentHeader(const uint8_t* bytes, const _KQN_TCP_HeaderData& header) {
    if (kqFieldAt<quint16>(bytes, 0) != kqWire::currentVersion) return;
    if (header.compressed != bytes[10] || header.scrambled != bytes[11] ||
        header.sizeWire != kqFieldAt<quint32>(bytes, 12) || header.sizeRaw != kqFieldAt<quint32>(bytes, 16) ||
        header.dataType != bytes[22] || header.crc != kqFieldAt<quint32>(bytes, 188))
        std::abort();
}

// The connection object asks for the global information; the answer is the input. Taken,
// it holds the record sent (texts clamped to their capacities); refused, the record a script
// reads is the one before, and the error says why.
void globalInfoRequest(const LoopbackServer& server, const uint8_t* data, size_t size) {
    static _KQN_TcpClient client(_kqString8_allSize<50>("Fuzzer"));
    static const bool pointed = client.setServer(QStringLiteral("127.0.0.1"), server.port);
    if (!pointed) std::abort();
    const auto before = std::make_unique<_GlobalInfo>(client.globalInfo());

    std::thread answering([&] { server.answerHeaderOnly(data, size); });
    const bool taken = client.infoGetGlobalInfo();
    answering.join();

    SentData sent;
    _KQN_TCP_HeaderData header;
    if (size >= headerSize && toCurrent(reinterpret_cast<const char*>(data), headerSize, header)) {
        sent = sentData({data + headerSize, size - headerSize}, header, _kqString8_allSize<50>(), false,
                        sizeof(_GlobalInfo));
        sent.whole = sent.whole && header.dataType == dtGlobalInfo && header.sizeWire <= kqWire::sizeWireLimit &&
                     sent.bytes.size() == qsizetype(sizeof(_GlobalInfo)) &&
                     kqFieldAt<quint16>(sent.bytes.constData(), 0) == _GlobalInfo::versionWord;
    }
    if (!taken) {
        if (std::memcmp(&client.globalInfo(), before.get(), sizeof(_GlobalInfo)) != 0 ||
            client.errorMessage().isEmpty())
            std::abort();
        return;
    }
    auto expected = std::make_unique<_GlobalInfo>();
    kqCopyRecordFromBytes(*expected, sent.bytes.constData(), sent.bytes.size());
    expected->clampLengths();
    if (!sent.whole || std::memcmp(&client.globalInfo(), expected.get(), sizeof(_GlobalInfo)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const LoopbackServer server;
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    if (mode % 5 == 4) {
        globalInfoRequest(server, data + 1, size - 1);
        return 0;
    }

    static const bool noLevels[kqSocketLogLevels] = {};
    const _kqString8_allSize<50> password(mode & 0x80 ? "secret" : "");
    _KQ_DataBuffer workBuffer;
    _KQN_TcpSocket socket(kqWire::ownSenderKind, _kqString8_allSize<100>("fuzz"), _kqString8_allSize<50>("Fuzzer"),
                          false, noLevels, &workBuffer, 0.05f);
    socket.setLogin(_kqString8_allSize<100>("fuzz"), password);
    socket.setAnswerSizeRawLimit(1 << 20);
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port);
    if (!socket.isConnected()) std::abort();
    if (!socket.writeData("request", 7, dtGlobalInfoRequest)) std::abort();
    server.answer(data + 1, size - 1);

    const int64_t sizeRaw = socket.GetFromSocket_Header();
    if (sizeRaw < 0) return 0;
    const _KQN_TCP_HeaderData& header = socket.currentHeader();
    checkCurrentHeader(data + 1, header);
    const std::span<const uint8_t> block(data + 1 + headerSize, size - 1 - headerSize);

    switch (mode % 5) {
    case 0: {
        // A success code is the only answer taken: a whole StatusID answer saying 1 or 12.
        QString text;
        const bool success = socket.answerCodeText(&text);
        const SentData sent = sentData(block, header, password, false, 6);
        if (success && !(header.dataType == dtStatusID && sent.whole && sent.bytes.size() >= 1 &&
                         (sent.bytes[0] == 1 || sent.bytes[0] == 12)))
            std::abort();
        if (!success && text.isEmpty() && socket.lastError().isEmpty()) std::abort();
        break;
    }
    case 1:
    case 2: {
        // A target of exactly sizeRaw bytes, so that any write beyond it is caught, or one
        // of the mode's size, kept untouched by an answer it has no room for.
        // (A target of no bytes still has an address: a null one would only read the data away.)
        const size_t room = mode % 5 == 1 ? size_t(sizeRaw) : size_t(mode) * 7;
        std::vector<char> target(std::max<size_t>(room, 1), untouched);
        const auto untouchedFrom = [&](size_t at) {
            return std::count(target.begin() + qsizetype(at), target.end(), untouched) == qsizetype(target.size() - at);
        };
        const bool taken = socket.GetFromSocket_data(target.data(), unsigned(room), false);
        if (room < size_t(sizeRaw)) {
            if (taken || !untouchedFrom(0)) std::abort();
            break;
        }
        const SentData sent = sentData(block, header, password, false, room);
        if (taken != sent.whole) std::abort();
        if (taken && (std::memcmp(target.data(), sent.bytes.constData(), size_t(sizeRaw)) != 0 ||
                      !untouchedFrom(size_t(sizeRaw))))
            std::abort();
        break;
    }
    default: {
        // Kept as it came, as the job list is: sizeWire bytes, unscrambled.
        const bool taken = socket.GetFromSocket_data(nullptr, 0, true);
        const SentData sent = sentData(block, header, password, true, 0);
        if (taken != sent.whole) std::abort();
        if (taken && QByteArray::fromRawData(workBuffer.data(), workBuffer.dataSize) != sent.bytes) std::abort();
    }
    }
    return 0;
}
