// Feeds bytes to the socket as a farm server's answer: the socket writes a request to a
// loopback connection, the bytes come back as the answer, and the socket reads them the
// way a request does. The first input byte picks how the answer's data is read.

#include "kqDataType.h"
#include "kqTcpSocket.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The server side: a listener whose connections are accepted on the fuzzer's own thread,
// which the kernel makes possible by completing the handshake on its own.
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
        for (size_t sent = 0; sent < size;) {
            const ssize_t n = send(connection, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        shutdown(connection, SHUT_WR);
        close(connection);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const LoopbackServer server;
    if (size < 1) return 0;
    const uint8_t mode = data[0];

    static const bool noLevels[kqSocketLogLevels] = {};
    _KQ_DataBuffer workBuffer;
    _KQN_TcpSocket socket(kqWire::ownSenderKind, _kqString8_allSize<100>("fuzz"), _kqString8_allSize<50>("Fuzzer"),
                          false, noLevels, &workBuffer, 0.05f);
    socket.setLogin(_kqString8_allSize<100>("fuzz"), _kqString8_allSize<50>(mode & 0x80 ? "secret" : ""));
    socket.setAnswerSizeRawLimit(1 << 20);
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port);
    if (!socket.isConnected()) std::abort();
    if (!socket.writeData("request", 7, dtGlobalInfoRequest)) std::abort();
    server.answer(data + 1, size - 1);

    const int64_t sizeRaw = socket.GetFromSocket_Header();
    if (sizeRaw < 0) return 0;
    switch (mode % 4) {
    case 0: {
        QString text;
        socket.answerCodeText(&text);
        break;
    }
    case 1: {
        // A target of exactly sizeRaw bytes, so that any write beyond it is caught.
        std::vector<char> target(static_cast<size_t>(sizeRaw));
        socket.GetFromSocket_data(target.data(), unsigned(target.size()), false);
        break;
    }
    case 2: {
        std::vector<char> target(static_cast<size_t>(mode) * 7);
        socket.GetFromSocket_data(target.data(), unsigned(target.size()), false);
        break;
    }
    default:
        if (socket.GetFromSocket_data(nullptr, 0, true) && uint32_t(workBuffer.dataSize) != socket.currentHeader().sizeWire)
            std::abort();
    }
    return 0;
}
