#pragma once
// _KQN_TcpClient: the farm server's client inside the add-on. One object per script-side
// TCP object; it holds everything scripts can ask the server for (job list, client list,
// user list, farm-wide information), the login, the server address, the last error and
// a record of the last ten exchanges.
//
// Every request opens a fresh socket, writes one message, reads one answer and closes
// again (sendAndReceive); nothing is kept open and nothing is retried. Requests block
// the calling thread. Failures return false (or 0) and leave their reason in
// errorMessage(); nothing is thrown. A part that a failed request would have filled
// keeps its former content.

#include "records/kqClientList.h"
#include "kqConnectionRecord.h"
#include "kqDataBuffer.h"
#include "records/kqGlobalInfo.h"
#include "records/kqJobSettings.h"
#include "kqLocalJobList.h"
#include "kqPassHash.h"
#include "kqString.h"
#include "kqTime.h"
#include "kqUserList.h"
#include "records/kqUserSettings.h"
#include "kqWireHeader.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>

class _KQN_TcpSocket;

class _KQN_TcpClient {
public:
    // The fixed parts of the object, in the memory estimate.
    static constexpr unsigned fixedMemoryEstimate = 8808888;

    // An empty sender name means this computer's name (ownHostName).
    explicit _KQN_TcpClient(const _kqString8_allSize<50>& senderName = _kqString8_allSize<50>());
    ~_KQN_TcpClient();
    _KQN_TcpClient(const _KQN_TcpClient&) = delete;
    _KQN_TcpClient& operator=(const _KQN_TcpClient&) = delete;

    // This computer's name as hostNameFrom makes it.
    static QString ownHostName();
    // A system's computer name up to its first "." (unless it starts with one), with an
    // upper-case first letter; "NoHostNameSet_<n>" for no name or "localhost".
    static QString hostNameFrom(QString systemName);

    // Each read and the connect of a request wait this long (10 s unless set).
    void setTimeoutSeconds(float seconds) { timeoutSeconds = seconds; }

    // ---- Preparing the connection (no exchange)

    // Stores user, password and the password's digest.
    void setLogin(const _kqString8_allSize<100>& user, const _kqString8_allSize<50>& password);
    // Stores name and port and resolves the name into a dotted IPv4 address; a port outside
    // 1 to 65535 is refused and changes nothing. A name holding a control character
    // resolves to nothing (the requests then fail to connect).
    bool setServer(const QString& name, int port);
    // The server's name or address from the installation's globalconfig.ini (KQ_ROOT);
    // empty on failure, also for one holding a control character. Talks to nobody.
    QString getKQServer();

    // ---- Requests

    bool infoGetGlobalInfo();
    // The user record goes out and comes back as the server stored it; answerByte gets
    // the server's answer byte.
    bool userNew(_UserSettings& user, uint8_t* answerByte = nullptr);
    bool userModify(_UserSettings& user, uint8_t* answerByte = nullptr);
    bool userGet(const QString& name);
    // Positions in the client list (0..1,499), or the single position -1 for all
    // clients. 1 on success, 0 otherwise; an empty list sends nothing and gives 0.
    int clientSendCommand(std::span<const int> positions, uint8_t command, const QString& parameter);
    bool clientGetList();
    // At most 10,000 job IDs; more are refused without sending anything.
    bool jobModify(std::span<const quint64> jobIDs, const kqJ::_JobSettings& newValues,
                   const kqJ::_JobSettings& changeFlags);
    bool jobSendCommand(std::span<const quint64> jobIDs, uint8_t command, const quint64& parameter);
    // The job list with full records (send) or basics of the jobs changed since the
    // list's request time; a job ID other than 0 asks for that job.
    bool jobGetInfoSend(const quint64& jobID);
    bool jobGetInfoBasic(const quint64& jobID);
    // Sets the local job list's filter and filters it again (no exchange).
    void jobSetFilter(const QString& user, const QString& project, const QString& renderApp, const QString& contains,
                      const uint8_t& filterFlags);

    // ---- Errors and statistics

    QString errorMessage() const { return lastError; }
    void clearError() { lastError.clear(); }
    QString connectionStats() const { return ring.connectionStats(); }
    QString connectionStatsJSON() const { return ring.connectionStatsJSON(); }
    const _KQN_ConnectionRing& connections() const { return ring; }
    // Bytes: job list + receive buffer + 1,000 per user + the fixed parts.
    unsigned getMemUsage() const;

    // ---- What the requests filled (owned by this object; views point in here)

    _JobList& jobList() { return jobs; }
    const _JobList& jobList() const { return jobs; }
    _ClientList& clientList() { return clients; }
    const _ClientList& clientList() const { return clients; }
    _UserList& userList() { return users; }
    const _UserList& userList() const { return users; }
    const _GlobalInfo& globalInfo() const { return global; }

    // Local time of the last client-list answer and the server's time of it; 0 before.
    _kqTime clientListLocalTime() const { return clientsLocalTime; }
    _kqTime clientListServerTime() const { return clientsServerTime; }
    // Changes with every client-list answer taken over (the records are rewritten in
    // place; the entry at a position may be another client afterwards).
    uint64_t clientListGeneration() const { return clientsGeneration; }

    // "major.minor.build" of the last answer header; "N/A" before the first.
    QString peerVersion() const { return peerVersionText; }
    QString serverName() const { return server; }
    QString serverAddress() const { return address; }
    int serverPort() const { return port; }
    _kqString8_allSize<50> machineName() const { return machine; }

    // The one exchange. The answer goes into the receive buffer as it came
    // (intoReceiveBuffer; *answerSize := sizeWire), into the caller's block *answer of
    // *answerSize bytes, or, when *answer is null, into a block of the answer's size
    // allocated with malloc and handed over (the caller frees it). On success
    // *answerSize holds the answer's size; after a bare answer code it is 0 (no data
    // came). An answer announcing more than answerSizeLimit bytes is refused before
    // anything is allocated.
    bool sendAndReceive(uint8_t typeSent, const void* data, int dataSize, int typeExpected, char** answer,
                        unsigned* answerSize, bool scramble, bool intoReceiveBuffer,
                        uint32_t answerSizeLimit = kqWire::sizeWireLimit);

private:
    // The flags of sendAndReceive, named.
    static constexpr bool scrambled = true;
    static constexpr bool plain = false;
    static constexpr bool intoBuffer = true;
    static constexpr bool intoBlock = false;

    // Where sendAndReceive puts the answer.
    struct AnswerTarget {
        int typeExpected;
        char** block;
        unsigned* size;
        bool intoReceiveBuffer;
    };
    // After the answer header: its data read as the target says.
    bool readAnswer(_KQN_TcpSocket& socket, const AnswerTarget& target, _KQN_ConnectionRecord& record);

    // "Unable to resolve kqServer name '...' into IP." with the name's control characters shown.
    static QString unresolvedNameText(const QString& name);

    bool exchangeUser(_UserSettings& user, uint8_t* answerByte, bool isNew);
    bool requestJobList(const quint64& jobID, uint8_t dataClass);
    // After a request that changed a list: the newest record's memory values anew.
    void refreshMemoryValues();
    void setFunctionText(const QString& text);
    // A request refuses the answer its exchange brought: the newest record shows the
    // failure too. Returns false.
    bool answerRefused();

    _JobList jobs;
    _ClientList clients;
    _kqTime clientsLocalTime;
    _kqTime clientsServerTime;
    uint64_t clientsGeneration = 0;
    _UserList users;
    _GlobalInfo global;
    _KQ_DataBuffer receiveBuffer;
    QString lastError;
    QString peerVersionText = QStringLiteral("N/A");
    uint32_t answerSizeRaw = 0;  // what the last answer header announced inflated; 0 without one
    QString server;
    QString address;
    int port = 0;
    _kqString8_allSize<100> user;
    _kqString8_allSize<50> password;
    _passHash passHash{};
    _kqString8_allSize<50> machine;
    float timeoutSeconds;
    _KQN_ConnectionRing ring;
};
