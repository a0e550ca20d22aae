// Connecting, time-outs, the socket's own limits, its log and the end of its life.

#include "kqDataType.h"
#include "peerClient.h"
#include "socketClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <new>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

// A listening socket on 127.0.0.1 that never accepts.
struct Listener {
    int fd = -1;
    uint16_t port = 0;

    explicit Listener(int receiveBuffer = 0) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        // Shrinking the receive buffer before listen() means a peer that reads slowly, or never,
        // fills the connection after only a few kilobytes, so a large write cannot finish at once.
        if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Port 0 in the address lets the system pick a free port, and getsockname() reads back the
        // one it chose. If any step fails, port stays 0, which is why the tests assert a non-zero
        // port before using it.
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 0) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
};

QByteArray randomBytes(int n) {
    // The fixed seed makes every call give the same bytes for a given n. Random bytes barely
    // compress, so the compressed message stays about as large as the input.
    std::mt19937 generator(7);
    QByteArray data(n, '\0');
    for (char& byte : data) byte = char(generator());
    return data;
}

TEST(SocketConnect, nothingListeningNamesThePort) {
    uint16_t port;
    {
        // This listener's scope ends at once, closing its socket. The port was bound a moment ago,
        // but nothing listens on it by the time the client connects, so the connection is refused.
        const Listener closedAgain;
        port = closedAgain.port;
    }
    SocketClient client;
    client.socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_FALSE(client.socket->isConnected());
    // A refused connection gives a text that names the port it tried.
    EXPECT_EQ(client.socket->lastError(),
              QStringLiteral("127.0.0.1 found, but kqServer not running or firewall active (port %1)").arg(port));
}

TEST(SocketConnect, unansweredConnectGivesUpAfterTheTimeOut) {
    // With a backlog of 0 the first connection fills the queue; the system drops the next one's handshake.
    const Listener listener;
    ASSERT_NE(listener.port, 0);
    // The filler takes the only backlog slot. The system completes its handshake even though
    // nobody ever accepts it.
    SocketClient filler(2.0f);
    filler.socket->connectToHost(QStringLiteral("127.0.0.1"), listener.port);
    ASSERT_TRUE(filler.socket->isConnected());

    SocketClient client(vainWaitTimeoutSeconds);
    client.socket->connectToHost(QStringLiteral("127.0.0.1"), listener.port);
    EXPECT_FALSE(client.socket->isConnected());
    // A connect that times out is reported as the host not being found, which is different from
    // the refused case above.
    EXPECT_EQ(client.socket->lastError(), QStringLiteral("127.0.0.1 was not found in this network."));
}

TEST(SocketConnect, dottedAddressesAreNotLookedUp) {
    SocketClient client;
    // A full four-part dotted address comes back unchanged, and an empty name comes back empty.
    EXPECT_EQ(client.socket->resolveHost(QStringLiteral("192.168.1.20")), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(client.socket->resolveHost(QString()), QString());
    // Two dots are looked up, and the resolver reads them the way inet_aton does.
    EXPECT_EQ(client.socket->resolveHost(QStringLiteral("192.168.1")), QStringLiteral("192.168.0.1"));
    // A plain host name goes through the resolver.
    EXPECT_EQ(client.socket->resolveHost(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
}

TEST(SocketConnect, emptyServerName) {
    SocketClient client;
    client.socket->connectToHost(QString(), 1234);
    EXPECT_FALSE(client.socket->isConnected());
    EXPECT_EQ(client.socket->lastError(), QStringLiteral("Unable to resolve server name '' into IP!"));
}

TEST(SocketConnect, stepsOutOfOrderAreRefused) {
    SocketClient client;
    // A socket that was never connected already reports "not connected" before any call fails.
    EXPECT_EQ(client.socket->lastError(), QStringLiteral("not connected"));
    EXPECT_FALSE(client.socket->writeData("abc", 3, dtJobCommandSend));
    EXPECT_EQ(client.socket->lastError(), QStringLiteral("not connected"));
    char target[8];
    // Reading data before reading a header is refused with a text of its own.
    EXPECT_FALSE(client.socket->GetFromSocket_data(target, sizeof target, false));
    EXPECT_EQ(client.socket->lastError(), QStringLiteral("GetFromSocket_Header() not called"));
    // Disconnecting a socket that never connected still reports success.
    EXPECT_TRUE(client.socket->disconnect());
}

// A peer that takes nothing: the send gives up after the time-out instead of blocking.
TEST(SocketConnect, sendThatCannotGoOutGivesUp) {
    // The listener never accepts, so only its small buffer takes bytes and the 8 MiB write can
    // never drain.
    const Listener listener(4096);
    ASSERT_NE(listener.port, 0);
    SocketClient client(vainWaitTimeoutSeconds);
    client.socket->connectToHost(QStringLiteral("127.0.0.1"), listener.port);
    ASSERT_TRUE(client.socket->isConnected());
    const QByteArray data = randomBytes(8 * 1024 * 1024);
    EXPECT_FALSE(client.socket->writeData(data.constData(), int(data.size()), dtJobCommandSend));
    // The time-out is flagged separately from the error text. The test fixes only the end of that
    // text, not what comes before it.
    EXPECT_TRUE(client.socket->timedOut());
    EXPECT_TRUE(client.socket->lastError().endsWith(QStringLiteral("; Error writing compressed data into socket")))
        << client.socket->lastError().toStdString();
}

// A reader that takes its time: the message goes out in many partial sends, and whole.
TEST(SocketConnect, slowReaderGetsEveryByte) {
    const Listener listener(4096);
    ASSERT_NE(listener.port, 0);
    QByteArray arrived;
    // This thread accepts one connection and reads it in 16 KiB chunks, pausing after each one. It
    // stops when recv() returns 0 because the client closed, or fails.
    std::thread reader([&] {
        const int connection = accept(listener.fd, nullptr, nullptr);
        char chunk[16384];
        for (ssize_t got; (got = recv(connection, chunk, sizeof chunk, 0)) > 0;) {
            arrived.append(chunk, got);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        close(connection);
    });
    SocketClient client;  // the ordinary time-out: the reader is slower still on a busy machine
    client.socket->connectToHost(QStringLiteral("127.0.0.1"), listener.port);
    const QByteArray data = randomBytes(6 * 1024 * 1024);  // beyond what the system buffers
    const bool written =
        client.socket->isConnected() && client.socket->writeData(data.constData(), int(data.size()), dtJobCommandSend);
    // Disconnecting before join() is what makes the reader's recv() return 0. Without it, join()
    // would wait forever.
    client.socket->disconnect();
    reader.join();
    // The assert comes only after join(). Leaving the function while the thread could still be
    // joined would terminate the process.
    ASSERT_TRUE(written) << client.socket->lastError().toStdString();

    _KQN_TCP_HeaderData header;
    // toCurrent() parses the header from the front of the received bytes. The test takes 214 bytes
    // as the header length ahead of the compressed payload.
    ASSERT_TRUE(toCurrent(arrived.constData(), size_t(arrived.size()), header));
    ASSERT_EQ(arrived.size(), 214 + qsizetype(header.sizeWire));
    QByteArray plain(data.size(), '\0');
    // uncompress() reads this as the room in plain and writes back the length it produced.
    uLongf length = uLongf(plain.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                         reinterpret_cast<const Bytef*>(arrived.constData() + 214), header.sizeWire),
              Z_OK);
    EXPECT_TRUE(plain == data);
}

TEST(SocketConnect, timeOutOfEveryRequest) {
    PeerClient peer;
    ASSERT_TRUE(peer.started()) << peer.startError().toStdString();
    // The peer holds back its answer for 30 s, far longer than the request time-out.
    ASSERT_TRUE(peer.queue({{"fault", "noAnswer"}, {"params", QJsonObject{{"holdMs", 30000}}}}));
    SocketClient client(kqRequestTimeoutSeconds);
    ASSERT_TRUE(client.send(peer.port(), QByteArray(10, 'x'), dtGlobalInfoRequest));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(client.socket->GetFromSocket_Header(), -1);
    // The header read fails only after the full time-out has passed, not earlier.
    EXPECT_GE(waited.elapsed(), qint64(kqRequestTimeoutSeconds * 1000));
    EXPECT_EQ(client.socket->lastError(), QStringLiteral("Timeout waiting for answer."));
}

TEST(SocketLimits, answerAboveWhatTheRequestTakesIsRefusedUnread) {
    PeerClient peer;
    ASSERT_TRUE(peer.started()) << peer.startError().toStdString();
    // The 600 hex digits make a 300-byte raw answer.
    ASSERT_TRUE(peer.queue({{"dataType", 24}, {"dataHex", QString(600, u'd')}}));
    SocketClient client;
    // The limit is one byte below the answer, so the 300-byte size in the header is rejected.
    client.socket->setAnswerSizeRawLimit(299);
    ASSERT_TRUE(client.send(peer.port(), QByteArray(10, 'x'), dtGlobalInfoRequest));
    EXPECT_EQ(client.socket->GetFromSocket_Header(), -1);
    EXPECT_EQ(client.socket->lastError(), QStringLiteral("Data size wrong 300"));
    // Zero capacity shows that a refused answer never causes the work buffer to be allocated.
    EXPECT_EQ(client.workBuffer.capacity(), 0);
}

// A sizeWire at the limit is taken, but what it claims is not allocated up front.
TEST(SocketLimits, workBufferGrowsWithWhatArrives) {
    PeerClient peer;
    ASSERT_TRUE(peer.started()) << peer.startError().toStdString();
    ASSERT_TRUE(peer.queue(
        {{"dataType", 24}, {"dataHex", QString(600, u'e')}, {"header", QJsonObject{{"sizeWire", 262144000}}}}));
    SocketClient client;
    ASSERT_TRUE(client.send(peer.port(), QByteArray(10, 'x'), dtGlobalInfoRequest));
    // The header read returns the raw size, 300, even though the wire size claims far more.
    ASSERT_EQ(client.socket->GetFromSocket_Header(), 300);
    char target[300];
    // The peer sends far fewer bytes than the claimed wire size, so the data read fails and
    // reports the claimed figure.
    EXPECT_FALSE(client.socket->GetFromSocket_data(target, sizeof target, false));
    EXPECT_TRUE(client.socket->lastError().contains(QStringLiteral("Unable to read data from socket. Received: ")));
    EXPECT_TRUE(client.socket->lastError().endsWith(QStringLiteral(" Should be: 262144000")));
    // Capacity stays within 1 MiB, which shows the buffer grew only with the bytes that came in.
    EXPECT_LE(client.workBuffer.capacity(), 0x100000);
}

TEST(SocketLog, linesGoToTheEnabledLevelsOnly) {
    // Only level 12 is enabled, and every other level starts out false.
    bool levels[kqSocketLogLevels] = {};
    levels[12] = true;
    _KQ_DataBuffer buffer;
    _KQN_TcpSocket socket(17, _kqString8_allSize<100>("alice"), _kqString8_allSize<50>("Render07"), true, levels,
                          &buffer, vainWaitTimeoutSeconds);
    QStringList file, ui;
    QObject::connect(&socket, &_KQN_TcpSocket::signalLogFile, [&](int level, int, const QString& text) {
        file << QStringLiteral("%1 %2").arg(level).arg(text);
    });
    QObject::connect(&socket, &_KQN_TcpSocket::signalLogUI, [&](int, int, const QString& text) { ui << text; });
    socket.log(12, 4, QStringLiteral("debug"));
    // Level 1 is disabled, so this line reaches neither signal.
    socket.log(1, 0, QStringLiteral("error"));
    // Level 26 lies outside the enabled levels, so this line is dropped too.
    socket.log(26, 0, QStringLiteral("beyond the levels"));
    EXPECT_EQ(file, QStringList{QStringLiteral("12 debug")});
    EXPECT_EQ(ui, QStringList{QStringLiteral("debug")});
}

// The socket's copy of the password does not outlive it.
TEST(SocketLife, passwordIsWipedWhenTheSocketGoes) {
    const char password[] = "Zq7-unmistakable-pw";
    // Building the socket in local storage keeps its bytes readable after the destructor has run.
    alignas(_KQN_TcpSocket) unsigned char storage[sizeof(_KQN_TcpSocket)];
    _KQ_DataBuffer buffer;
    const bool levels[kqSocketLogLevels] = {};
    auto* socket =
        new (storage) _KQN_TcpSocket(17, _kqString8_allSize<100>("alice"), _kqString8_allSize<50>("Render07"), false,
                                     levels, &buffer, vainWaitTimeoutSeconds);
    socket->setLogin(_kqString8_allSize<100>("alice"), _kqString8_allSize<50>(password));
    const auto holdsPassword = [&] {
        // Subtracting one leaves out the terminating NUL, so only the password's characters are
        // searched for.
        return std::search(std::begin(storage), std::end(storage), password, password + sizeof password - 1) !=
               std::end(storage);
    };
    // This first confirms that the password really is in the object's bytes, so the later check
    // cannot pass by default.
    ASSERT_TRUE(holdsPassword());
    // The destructor runs without freeing the storage, so the bytes left behind show exactly what
    // it wiped.
    socket->~_KQN_TcpSocket();
    EXPECT_FALSE(holdsPassword());
}

}  // namespace
