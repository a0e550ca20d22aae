// The requests of the connection object: the server address, global information,
// users and clients. Each clears the last error, builds its record,
// exchanges it, checks the answer's version and size before it reads a field, stores
// it and names itself in the newest connection record.

#include "kqTcpClient.h"

#include "kqDataType.h"
#include "kqPlatformSocket.h"
#include "kqRecord.h"
#include "kqRequestRecords.h"
#include "kqStringQt.h"
#include "kqTcpSocket.h"
#include "kqText.h"

#include <cstdlib>
#include <memory>

namespace {

// An answer block allocated by sendAndReceive, freed on every path.
struct AnswerBlock {
    char* data = nullptr;
    unsigned size = 0;
    // Released with std::free, which does nothing for null, so an exchange that fails before an
    // answer arrives leaves nothing to free.
    ~AnswerBlock() { std::free(data); }
};

}  // namespace

bool _KQN_TcpClient::setServer(const QString& name, int port) {
    clearError();
    // A port outside TCP's range would be cut to 16 bits when connecting: refused, and the
    // server set before stays.
    if (port < 1 || port > 65535) {
        lastError = QStringLiteral("kqServer port %1 is outside 1 to 65535.").arg(port);
        return false;
    }
    // Name and port are stored before the name is checked, so an empty or unresolved name still
    // replaces the server set before; only a bad port leaves it.
    server = name;
    this->port = port;
    address = name;
    if (name.isEmpty()) {
        lastError = QStringLiteral("kqServer name is empty.");
        return false;
    }
    // A name with a control character is looked up nowhere: its NUL would end it early.
    if (!kqIsDottedAddress(name) && !kqHasControlCharacter(name)) {
        uint32_t resolved = 0;
        bool found = false;
        // Only a zero return with found set replaces address; otherwise address stays the name and
        // fails the dotted test below.
        if (kqPlatform::resolveIPv4(name.toLatin1().constData(), resolved, found, true) == 0 && found)
            address = kqDottedAddress(resolved);
    }
    // A dotted name passes unchanged; a looked-up name passes only once address holds its dotted
    // form.
    if (kqIsDottedAddress(address)) return true;
    lastError = unresolvedNameText(name);
    return false;
}

QString _KQN_TcpClient::unresolvedNameText(const QString& name) {
    return QStringLiteral("Unable to resolve kqServer name '") + kqShownControls(name) + QStringLiteral("' into IP.");
}

bool _KQN_TcpClient::infoGetGlobalInfo() {
    clearError();
    AnswerBlock answer;
    // The answer is bounded by the size of _GlobalInfo; the version word is read before the size
    // is compared, so a server of another version is reported as incompatible, not as sending
    // wrong data.
    if (!sendAndReceive(dtGlobalInfoRequest, nullptr, 0, dtGlobalInfo, &answer.data, &answer.size, plain, intoBlock,
                        sizeof(_GlobalInfo))) {
        lastError = QStringLiteral("infoGetGlobalInfo: Could not get global info");
        return false;
    }
    const QString wrongData = QStringLiteral("userModify: kqServer returned wrong data");
    if (answer.size < sizeof(uint16_t)) {
        lastError = wrongData;
        return answerRefused();
    }
    if (kqFieldAt<uint16_t>(answer.data, 0) != _GlobalInfo::versionWord) {
        lastError = QStringLiteral("infoGetGlobalInfo: Incompatible kqServer version");
        return answerRefused();
    }
    if (answer.size != sizeof(_GlobalInfo)) {
        lastError = wrongData;
        return answerRefused();
    }
    // Copied only once the size equals the record's exactly; clampLengths then runs on the copy
    // before any field is read.
    kqCopyRecordFromBytes(global, answer.data, answer.size);
    global.clampLengths();
    setFunctionText(QStringLiteral("infoGetGlobalInfo "));
    return true;
}

bool _KQN_TcpClient::userNew(_UserSettings& user, uint8_t* answerByte) { return exchangeUser(user, answerByte, true); }

bool _KQN_TcpClient::userModify(_UserSettings& user, uint8_t* answerByte) {
    return exchangeUser(user, answerByte, false);
}

bool _KQN_TcpClient::exchangeUser(_UserSettings& user, uint8_t* answerByte, bool isNew) {
    clearError();
    const QString name = isNew ? QStringLiteral("userNew") : QStringLiteral("userModify");
    _UserModifyBlock block;
    block.isNewUser = isNew;
    block.user = user;
    // The answer comes back into the block that was sent.
    char* target = reinterpret_cast<char*>(&block);
    unsigned size = sizeof block;
    if (!sendAndReceive(dtUserModify, &block, sizeof block, dtUserModify, &target, &size, scrambled, intoBlock))
        return false;
    // The version is checked only when at least two bytes came; a shorter answer falls to the size
    // test and is reported as wrong data.
    if (size >= sizeof(uint16_t) && block.version != _UserModifyBlock::versionWord) {
        lastError = name + QStringLiteral(": Incompatible kqServer version");
        return answerRefused();
    }
    if (size != sizeof block) {
        lastError = QStringLiteral("userModify: kqServer returned wrong data");
        return answerRefused();
    }
    // answerByte may be null when the caller does not want it.
    if (answerByte) *answerByte = block.answerByte;
    setFunctionText(name);
    block.user.clampLengths();
    // The caller's settings are replaced only after both checks pass; on a refusal user stays as
    // it was passed in.
    user = block.user;
    return true;
}

bool _KQN_TcpClient::userGet(const QString& name) {
    clearError();
    _UserListRequest request;
    request.name = _kqString<100>(name);
    AnswerBlock answer;
    if (!sendAndReceive(dtUserListRequest, &request, sizeof request, dtUserList, &answer.data, &answer.size, plain,
                        intoBlock, uint32_t(_UserList::largestAnswer)))
        return false;
    // A list that takeAnswer rejects leaves its reason in lastError.
    if (!users.takeAnswer(answer.data, answer.size, lastError)) return answerRefused();
    setFunctionText(QStringLiteral("userGet %1").arg(users.count()));
    refreshMemoryValues();
    return true;
}

int _KQN_TcpClient::clientSendCommand(std::span<const int> positions, uint8_t command, const QString& parameter) {
    clearError();
    // An empty selection sends nothing and returns 0 with no error set.
    if (positions.empty()) return 0;
    // clientSlots starts zeroed by its initializer, so every slot left unmarked is all zero.
    const auto record = std::make_unique<_ClientCommandSend>();
    // A single -1 selects positions 0 to 1,499. Otherwise positions outside that range, a -1 among
    // others included, are skipped, and duplicates mark the same slot again. Example: {3, 3, 1600}
    // marks slot 3 only.
    const bool allClients = positions.size() == 1 && positions[0] == -1;
    for (int p = 0; allClients && p < _ClientCommandSend::selectablePositions; ++p) record->markSlot(p);
    for (const int p : allClients ? std::span<const int>() : positions)
        if (p >= 0 && p < _ClientCommandSend::selectablePositions) record->markSlot(p);
    record->command = command;
    record->parameter = _kqString<500>(parameter);
    if (!sendAndReceive(dtClientCommandSend, record.get(), sizeof *record, dtStatusID, nullptr, nullptr, scrambled,
                        intoBlock))
        return 0;
    setFunctionText(QStringLiteral("clientSendCommand"));
    return 1;
}

bool _KQN_TcpClient::clientGetList() {
    clearError();
    AnswerBlock answer;
    if (!sendAndReceive(dtClientStatusMultiRequest, nullptr, 0, dtClientMulti, &answer.data, &answer.size, plain,
                        intoBlock, sizeof(_ClientMultiAnswer)))
        return false;
    if (clients.copyFromAnswer(answer.data, answer.size, true, lastError) == _ClientList::Update::rejected)
        return answerRefused();
    // Raised for every accepted list, whatever update copyFromAnswer reports, as long as it was
    // not rejected.
    ++clientsGeneration;
    // The server time is read from the raw answer at its field's offset, not from the client list.
    clientsServerTime = kqFieldAt<_kqTime>(answer.data, offsetof(_ClientMultiAnswer, serverTime));
    clientsLocalTime.setCurrentTime(-1);
    setFunctionText(QStringLiteral("clientGetList %1clients %2cloudconnectors")
                        .arg(clients.clientCount())
                        .arg(clients.connectorCount()));
    refreshMemoryValues();
    return true;
}
