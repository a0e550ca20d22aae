// Feeds a farm server's answer to the socket: the socket writes a request to a loopback
// connection, the answer comes back, and the socket reads it the way a request does. The
// answer is built here from a compact plan in the input (AnswerPlan): a data block (the
// input's own bytes, or a global-information record made so that every byte tells where it
// is) with a few patches, compressed and scrambled or not, and a header whose CRC-32,
// sizes and bytes, the zlib stream's check value and the bytes that arrive at all are each
// right unless the plan says otherwise. So every check is a few mutations away from a
// seed, and nothing is kept from one input to the next: a failing input fails alone.
// The plan's first byte picks how the answer's data is read, or has the connection object
// ask for the farm's global information, the answer coming from a thread.
//
// What the bytes hold is read here on its own (sentData): the data block behind the 214
// header bytes, unscrambled, inflated when compressed, whole when every byte came, zlib took
// it, it has the size the header announces and the check value of its first 1,024 bytes. An
// answer is taken exactly when it is whole and has room, and then holds what was sent; a
// refused one leaves what a caller or a script sees as it was.

#include "fuzzInput.h"
#include "kqDataType.h"
#include "kqRecord.h"
#include "kqScrambler.h"
#include "kqStringQt.h"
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

// ---- The answer

#pragma pack(push, 1)
// The answer, as the input describes it; the input's bytes after it are a data block.
struct AnswerPlan {
    // How the answer's data is read ((request & 0x7F) % readings); bit 7: the login has a password.
    enum Request : uint8_t { statusCode, exactTarget, smallTarget, workBuffer, globalInfo, readings, password = 0x80 };
    // lastByteMissing: one more byte never comes, so that an answer a byte short, the fault
    // a check beyond the CRC-32's 1,024 bytes exists to catch, is a bit away from any seed.
    enum Encoding : uint8_t { compressed = 1, scrambled = 2, lastByteMissing = 4 };
    enum Content : uint8_t { inputBytes, globalInfoRecord, contents };

    uint8_t request;
    uint8_t encoding;
    uint8_t dataType;
    uint8_t content;  // content % contents
    int16_t lengthOff;   // the data's length minus the content's own
    uint8_t crcOff;      // XORed into the header's CRC-32
    uint8_t adlerOff;    // XORed into the zlib stream's last byte, its check value's
    int8_t sizeRawOff;   // the header's sizeRaw minus the data's length
    int8_t sizeWireOff;  // the header's sizeWire minus the length of the block sent
    uint16_t cut;        // bytes of the answer that never come, from its end
    FuzzPatch header[2];
    // Over the plain data; those that pick the fourth area, over the block as it travels.
    FuzzPatch data[4];

    uint8_t reading() const { return (request & ~password) % readings; }
    _kqString8_allSize<50> loginPassword() const { return _kqString8_allSize<50>(request & password ? "secret" : ""); }
};
#pragma pack(pop)
static_assert(sizeof(AnswerPlan) == 66);

// A global-information record whose every byte tells where it is: texts of their own
// inside their capacities, and the rest (the carried tables among it) a pattern in which
// no two neighbours are alike, so that a byte lost, moved or left out anywhere shows.
const QByteArray& globalInfoTemplate() {
    static const QByteArray bytes = [] {
        auto info = std::make_unique<_GlobalInfo>();
        auto* raw = reinterpret_cast<uint8_t*>(info.get());
        for (size_t i = 0; i < sizeof *info; ++i) raw[i] = uint8_t(1 + i % 251);
        info->version = _GlobalInfo::versionWord;
        for (int k = 0; k < 3; ++k)
            for (int e = 0; e < _GlobalInfoList::entryCount; ++e)
                info->lists[k].entries[e].name = _kqString<50>(QStringLiteral("client %1-%2").arg(k).arg(e));
        for (int e = 0; e < _GlobalInfoBlock::entryCount; ++e) {
            info->block.entries[e].carriedText0 = _kqString<25>(QStringLiteral("segment %1").arg(e));
            info->block.entries[e].carriedText56 = _kqString<25>(QStringLiteral("group %1").arg(e % 7));
        }
        return QByteArray(reinterpret_cast<const char*>(info.get()), sizeof *info);
    }();
    return bytes;
}

// The answer's bytes as they travel: its header and data block, cut as the plan says.
QByteArray answerOf(const AnswerPlan& plan, std::span<const uint8_t> inputBytes) {
    QByteArray plain = plan.content % AnswerPlan::contents == AnswerPlan::globalInfoRecord
                           ? globalInfoTemplate()
                           : QByteArray(reinterpret_cast<const char*>(inputBytes.data()), qsizetype(inputBytes.size()));
    plain.resize(std::max<qsizetype>(0, plain.size() + plan.lengthOff), '\0');
    for (const FuzzPatch& patch : plan.data) patch.applyTo({plain, plain, plain, {}});

    QByteArray wire = plain;
    if (plan.encoding & AnswerPlan::compressed) {
        wire.resize(qsizetype(compressBound(uLong(plain.size()))));
        uLongf size = uLongf(wire.size());
        compress2(reinterpret_cast<Bytef*>(wire.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
                  uLong(plain.size()), 3);
        wire.resize(qsizetype(size));
        wire.back() = char(wire.back() ^ plan.adlerOff);
    }
    for (const FuzzPatch& patch : plan.data) patch.applyTo({{}, {}, {}, wire});
    // The check value of the bytes the reading checks: those as they came for an answer kept
    // compressed (the server computes the job list's so), the plain data for the others.
    const QByteArray& checked = plan.reading() == AnswerPlan::workBuffer ? wire : plain;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(checked.constData()),
                                        uInt(std::min<qsizetype>(checked.size(), 1024))));
    if (plan.encoding & AnswerPlan::scrambled)
        scrambleBlock(reinterpret_cast<uint8_t*>(wire.data()), int(wire.size()), plan.loginPassword());

    _KQN_TCP_HeaderData header;
    header.compressed = plan.encoding & AnswerPlan::compressed ? 1 : 0;
    header.scrambled = plan.encoding & AnswerPlan::scrambled ? 1 : 0;
    header.sizeWire = uint32_t(wire.size() + plan.sizeWireOff);
    header.sizeRaw = uint32_t(plain.size() + plan.sizeRawOff);
    header.count = 1;
    header.dataType = plan.dataType;
    header.senderKind = 1;
    header.machine = _kqString8_allSize<50>("FarmServer");
    header.crc = crc ^ plan.crcOff;
    header.verMajor = kqWire::programVerMajor;
    QByteArray answer(qsizetype(headerSize), '\0');
    writeHeaderLayout(header, answer.data());
    for (const FuzzPatch& patch : plan.header) patch.applyTo({answer});
    answer += wire;
    const int missing = plan.cut + (plan.encoding & AnswerPlan::lastByteMissing ? 1 : 0);
    answer.chop(std::min<qsizetype>(missing, answer.size()));
    return answer;
}

// ---- The readings

// The connection object asks for the global information and gets the planned answer. Taken,
// it holds the record sent (texts clamped to their capacities); refused, the record a script
// reads is the one before, and the error says why.
void globalInfoRequest(const LoopbackServer& server, const AnswerPlan& plan, std::span<const uint8_t> answer) {
    _KQN_TcpClient client(_kqString8_allSize<50>("Fuzzer"));
    if (!client.setServer(QStringLiteral("127.0.0.1"), server.port)) std::abort();
    client.setLogin(_kqString8_allSize<100>("fuzz"), plan.loginPassword());
    const auto before = std::make_unique<_GlobalInfo>(client.globalInfo());

    std::thread answering([&] { server.answerHeaderOnly(answer.data(), answer.size()); });
    const bool taken = client.infoGetGlobalInfo();
    answering.join();

    SentData sent;
    _KQN_TCP_HeaderData header;
    if (answer.size() >= headerSize && toCurrent(reinterpret_cast<const char*>(answer.data()), headerSize, header)) {
        sent = sentData(answer.subspan(headerSize), header, plan.loginPassword(), false, sizeof(_GlobalInfo));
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

// The socket reads the answer as the plan's reading says.
void socketRead(const LoopbackServer& server, const AnswerPlan& plan, std::span<const uint8_t> answer) {
    static const bool noLevels[kqSocketLogLevels] = {};
    const _kqString8_allSize<50> password = plan.loginPassword();
    _KQ_DataBuffer workBuffer;
    _KQN_TcpSocket socket(kqWire::ownSenderKind, _kqString8_allSize<100>("fuzz"), _kqString8_allSize<50>("Fuzzer"),
                          false, noLevels, &workBuffer, 0.05f);
    socket.setLogin(_kqString8_allSize<100>("fuzz"), password);
    socket.setAnswerSizeRawLimit(1 << 20);
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port);
    if (!socket.isConnected()) std::abort();
    if (!socket.writeData("request", 7, dtGlobalInfoRequest)) std::abort();
    server.answer(answer.data(), answer.size());

    const int64_t sizeRaw = socket.GetFromSocket_Header();
    if (sizeRaw < 0) return;
    const _KQN_TCP_HeaderData& header = socket.currentHeader();
    checkCurrentHeader(answer.data(), header);
    const std::span<const uint8_t> block = answer.subspan(headerSize);

    switch (plan.reading()) {
    case AnswerPlan::statusCode: {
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
    case AnswerPlan::exactTarget:
    case AnswerPlan::smallTarget: {
        // A target of exactly sizeRaw bytes, so that any write beyond it is caught, or one
        // of the request byte's size, kept untouched by an answer it has no room for.
        // (A target of no bytes still has an address: a null one would only read the data away.)
        const size_t room = plan.reading() == AnswerPlan::exactTarget ? size_t(sizeRaw) : size_t(plan.request) * 7;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const LoopbackServer server;
    FuzzInput input(data, size);
    const auto plan = input.next<AnswerPlan>();
    const QByteArray answer = answerOf(plan, input.rest());
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(answer.constData()), size_t(answer.size()));
    if (plan.reading() == AnswerPlan::globalInfo)
        globalInfoRequest(server, plan, bytes);
    else
        socketRead(server, plan, bytes);
    return 0;
}
