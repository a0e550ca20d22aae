// The connection's requests against the test peer: what goes out, read back by the peer at
// the record offsets of the farm's documentation, and what comes back into the connection.

#include "connectionFixture.h"

#include "kqDataType.h"

#include <QJsonDocument>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Builds the JSON arrays the peer reports for marked slots, so they can be compared with
// QJsonArray equality.
QJsonArray jsonInts(std::initializer_list<int> values) {
    QJsonArray array;
    for (const int value : values) array.append(value);
    return array;
}

// Half-open: range(0, 1500) holds 0 through 1499, every client slot.
QJsonArray range(int from, int to) {
    QJsonArray array;
    for (int i = from; i < to; ++i) array.append(i);
    return array;
}

// The peer's clock and global-info record are set through control messages before the request, and
// each field is then read back from the client. This includes a negative signed value, a float, a
// count of 65535 and a value above the signed 32-bit range.
TEST_F(PeerConnection, globalInfoComesBackFieldByField) {
    control({{"cmd", "clock"}, {"time", 1700001234}});
    control({{"cmd", "globalInfo"},
             {"info", QJsonObject{{"WOlAble", -3},
                                  {"totalClientNeed", 2.5},
                                  {"LastWOLExecute", 1699999000},
                                  {"RenderSegmentsDone", 65535},
                                  {"RenderSegmentsTime", 3000000000.0},
                                  {"firstListName", "Lights"}}}});
    ASSERT_TRUE(client->infoGetGlobalInfo()) << error().toStdString();

    const _GlobalInfo& info = client->globalInfo();
    EXPECT_EQ(qint64(info.time.seconds), 1700001234);
    EXPECT_EQ(info.WOlAble, -3);
    // 2.5 is exact in float, so plain equality holds.
    EXPECT_EQ(info.totalClientNeed, 2.5f);
    EXPECT_EQ(qint64(info.LastWOLExecute.seconds), 1699999000);
    EXPECT_EQ(info.RenderSegmentsDone, 65535);
    EXPECT_EQ(info.RenderSegmentsTime, 3000000000u);
    EXPECT_EQ(info.lists[0].entries[0].name.toQString(), QStringLiteral("Lights"));
    // The function text holds the name followed by a space and nothing after it.
    EXPECT_EQ(functionText(), QStringLiteral("infoGetGlobalInfo "));
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(client->peerVersion(), QStringLiteral("8.0.03"));

    // The request carries no data: its header names the global-info request type and gives a raw
    // size of zero.
    const QJsonObject request = peer.lastRequest();
    EXPECT_EQ(request["header"].toObject()["dataType"].toInt(), int(dtGlobalInfoRequest));
    EXPECT_EQ(request["header"].toObject()["sizeRaw"].toInt(), 0);
    EXPECT_EQ(request["problems"].toArray(), QJsonArray());
}

TEST_F(PeerConnection, usersAreFetchedCreatedAndChanged) {
    // The peer has to know the same password as the client's login, or it reports problems with
    // the requests it reads.
    client->setLogin(_kqString8_allSize<100>("alice"), _kqString8_allSize<50>("secret"));
    ASSERT_TRUE(peer.setPassword(QStringLiteral("secret")));
    // Two user records, plus a fixed list whose first entry is the preset for new users and whose
    // second is the anonymous user.
    control({{"cmd", "users"},
             {"users", QJsonArray{QJsonObject{{"name", "alice"},
                                              {"uniqueID", 1},
                                              {"isAdmin", true},
                                              {"emailAddress", "alice@farm"},
                                              {"userGroup", "lighting"}},
                                  QJsonObject{{"name", "bob"}, {"uniqueID", 2}, {"mapUNC", "\\\\srv\\bob"}}}},
             {"fixed",
              QJsonArray{QJsonObject{{"name", "preset"}, {"userGroup", "new"}}, QJsonObject{{"name", "anonymous"}}}}});

    ASSERT_TRUE(client->userGet(QString())) << error().toStdString();
    const _UserList& users = client->userList();
    ASSERT_EQ(users.count(), 2);
    EXPECT_EQ(users.at(0)->name.toQString(), QStringLiteral("alice"));
    EXPECT_TRUE(users.at(0)->isAdmin);
    EXPECT_EQ(users.at(0)->emailAddress.toQString(), QStringLiteral("alice@farm"));
    EXPECT_EQ(users.at(0)->userGroup.toQString(), QStringLiteral("lighting"));
    EXPECT_EQ(users.at(1)->mapUNC.toQString(), QStringLiteral("\\\\srv\\bob"));
    EXPECT_EQ(users.at(1)->uniqueID, 2);
    // at returns null for any index outside 0 to count-1 instead of failing.
    EXPECT_EQ(users.at(2), nullptr);
    EXPECT_EQ(users.at(-1), nullptr);
    EXPECT_EQ(users.newUserPreset().userGroup.toQString(), QStringLiteral("new"));
    EXPECT_EQ(users.anonymous().name.toQString(), QStringLiteral("anonymous"));
    EXPECT_TRUE(users.ourUser().name.isEmpty()) << "the third fixed record is not taken";
    EXPECT_EQ(qint64(users.serverTime().seconds), 1700000000);
    EXPECT_GT(qint64(users.localTime().seconds), 0);
    // The function text carries the number of records received.
    EXPECT_EQ(functionText(), QStringLiteral("userGet 2"));
    // An empty name asks for every user; the peer reports the record version it read and the empty
    // name it decoded.
    EXPECT_EQ(decoded()["version"].toInt(), 0xC202);
    EXPECT_EQ(decoded()["name"].toString(), QString());
    EXPECT_EQ(problems(), QJsonArray());

    // The generation number has to change whenever the list is refilled.
    const uint64_t generation = users.generation();
    // Asking for one name replaces the whole list with the match alone; the peer matches Bob to
    // bob, so the name's letter case does not count there.
    ASSERT_TRUE(client->userGet(QStringLiteral("Bob")));
    EXPECT_EQ(decoded()["name"].toString(), QStringLiteral("Bob"));
    ASSERT_EQ(users.count(), 1);
    EXPECT_EQ(users.at(0)->name.toQString(), QStringLiteral("bob"));
    EXPECT_NE(users.generation(), generation);

    // A new user comes back with the unique ID the server gave it.
    _UserSettings carol;
    carol.name = _kqString<100>(QStringLiteral("carol"));
    carol.loginUser = _kqString<50>(QStringLiteral("CAROL"));
    // Starts at 77, so the test shows that the call writes the server's answer byte into it.
    uint8_t answerByte = 77;
    ASSERT_TRUE(client->userNew(carol, &answerByte)) << error().toStdString();
    EXPECT_EQ(answerByte, 1);
    // uniqueID comes from the record the server sends back, while the login name keeps its letter
    // case.
    EXPECT_EQ(carol.uniqueID, 3);
    EXPECT_EQ(carol.loginUser.toQString(), QStringLiteral("CAROL"));
    EXPECT_EQ(functionText(), QStringLiteral("userNew"));
    // The request goes out with answerByte 0 and isNewUser 1, whatever value the caller passed in.
    EXPECT_EQ(decoded(), (QJsonObject{{"version", 0xC402}, {"isNewUser", 1}, {"answerByte", 0}}));
    EXPECT_EQ(problems(), QJsonArray()) << "scrambled with the password";

    carol.mapLocal = _kqString8_allSize<50>("Z:");
    // userModify sends the same record with isNewUser 0, as the decoded request shows below.
    ASSERT_TRUE(client->userModify(carol, &answerByte));
    EXPECT_EQ(answerByte, 1);
    EXPECT_EQ(decoded()["isNewUser"].toInt(), 0);
    EXPECT_EQ(functionText(), QStringLiteral("userModify"));
    // The peer's farm state shows that the changed drive was stored for the last user.
    const QJsonArray stored = peer.command({{"cmd", "farm"}})["farm"].toObject()["users"].toArray();
    EXPECT_EQ(stored.last().toObject()["mapLocal"].toString(), QStringLiteral("Z:"));
    EXPECT_GT(qint64(carol.lastUsed.seconds), 0) << "the record as the server stored it";

    // A name that is taken: the server's answer byte says so, the exchange succeeds.
    _UserSettings again = carol;
    ASSERT_TRUE(client->userNew(again, &answerByte));
    EXPECT_EQ(answerByte, 0);
}

// Clients and cloud connectors arrive as separate arrays, and the order array picks the records
// for the list. Order 1, 10000, 0 yields render02, cloud01, render01, so connectors are counted
// from 10000.
TEST_F(PeerConnection, clientListIsTakenOver) {
    control({{"cmd", "clients"},
             {"clients", QJsonArray{QJsonObject{{"name", "render01"}, {"loggedUser", "alice"}, {"cpu", 255}},
                                    QJsonObject{{"name", "render02"}, {"status", 0}}}},
             {"connectors", QJsonArray{QJsonObject{{"name", "cloud01"}}}},
             {"order", jsonInts({1, 10000, 0})}});
    ASSERT_TRUE(client->clientGetList()) << error().toStdString();

    const _ClientList& clients = client->clientList();
    ASSERT_EQ(clients.count(), 3);
    EXPECT_EQ(clients.at(0)->basic->name.toQString(), QStringLiteral("render02"));
    EXPECT_EQ(clients.at(1)->basic->name.toQString(), QStringLiteral("cloud01"));
    EXPECT_EQ(clients.at(2)->basic->name.toQString(), QStringLiteral("render01"));
    EXPECT_EQ(clients.at(2)->basic->loggedUser.toQString(), QStringLiteral("alice"));
    EXPECT_EQ(clients.at(3), nullptr);
    // clientStatus turns a status code into text: code 0 gives Off, and -1 gives an empty string.
    EXPECT_EQ(clients.clientStatus(0), QStringLiteral("Off"));
    EXPECT_EQ(clients.clientStatus(-1), QString());
    EXPECT_EQ(functionText(), QStringLiteral("clientGetList 2clients 1cloudconnectors"));
    EXPECT_EQ(qint64(client->clientListServerTime().seconds), 1700000000);
    EXPECT_GT(qint64(client->clientListLocalTime().seconds), 0);

    // Fetching the same data again still changes the generation.
    const uint64_t generation = client->clientListGeneration();
    ASSERT_TRUE(client->clientGetList());
    EXPECT_NE(client->clientListGeneration(), generation) << "the records were rewritten";
}

// Which client slots a position list marks, as the peer reads the record.
TEST_F(PeerConnection, clientCommandsMarkTheChosenSlots) {
    client->setLogin(_kqString8_allSize<100>("alice"), _kqString8_allSize<50>("secret"));
    ASSERT_TRUE(peer.setPassword(QStringLiteral("secret")));
    // Positions at or above 1500 and negative ones are dropped, and a duplicate is marked once. A
    // lone -1 marks all 1500 slots, while -1 together with other positions is dropped like any
    // other negative position.
    struct Case {
        std::vector<int> positions;
        QJsonArray marked;
    } cases[] = {
        {{0, 1499}, jsonInts({0, 1499})},
        {{1500, -5, 3, 3}, jsonInts({3})},
        {{-1}, range(0, 1500)},  // all clients: every client slot, like a chosen one
        {{-1, 4}, jsonInts({4})},
    };
    for (const Case& c : cases) {
        // The trace shows only the first 60 bytes of the expected marks, since the all-slots case
        // is long.
        SCOPED_TRACE(QJsonDocument(c.marked).toJson(QJsonDocument::Compact).left(60).toStdString());
        // clientSendCommand returns 1 when it sent the request; with no positions, further down,
        // it returns 0 and sends nothing.
        ASSERT_EQ(client->clientSendCommand(c.positions, 7, QStringLiteral("restart now")), 1) << error().toStdString();
        const QJsonObject request = peer.lastRequest(false);
        const QJsonObject read = request["decoded"].toObject();
        EXPECT_EQ(read["marked"].toArray(), c.marked);
        EXPECT_EQ(read["stray"].toArray(), QJsonArray()) << "nothing but the three mark bytes";
        EXPECT_EQ(read["command"].toInt(), 7);
        EXPECT_EQ(read["one"].toInt(), 1);
        EXPECT_EQ(read["parameter"].toString(), QStringLiteral("restart now"));
        EXPECT_TRUE(read["parameterTailZero"].toBool());
        EXPECT_EQ(request["problems"].toArray(), QJsonArray());
        // The peer's stored farm state has to show the same marks as the decoded request.
        EXPECT_EQ(peer.command({{"cmd", "farm"}})["farm"].toObject()["markedSlots"].toArray(), c.marked);
        EXPECT_EQ(functionText(), QStringLiteral("clientSendCommand"));
    }

    // A parameter longer than 500 units is cut.
    ASSERT_EQ(client->clientSendCommand(std::vector<int>{2}, 1, QString(600, u'p')), 1);
    // The cut keeps exactly 500 UTF-16 units of the 600 passed in.
    EXPECT_EQ(decoded()["parameter"].toString(), QString(500, u'p'));

    // No positions: nothing is sent, no error.
    const int before = requestCount();
    EXPECT_EQ(client->clientSendCommand({}, 7, QString()), 0);
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(requestCount(), before);
}

// IDs at both ends of the 64-bit range and a parameter with the top bit set show that nothing is
// cut or sign-extended. The peer reports these values as decimal strings because a JSON double
// cannot hold them exactly.
TEST_F(PeerConnection, jobCommandsCarryTheirIDs) {
    client->setLogin(_kqString8_allSize<100>("alice"), _kqString8_allSize<50>("secret"));
    ASSERT_TRUE(peer.setPassword(QStringLiteral("secret")));
    const std::vector<quint64> ids = {0x0123456789ABCDEFull, 1, 0xFFFFFFFFFFFFFFFFull};
    const quint64 parameter = 0x8000000000000001ull;
    ASSERT_TRUE(client->jobSendCommand(ids, 12, parameter)) << error().toStdString();
    const QJsonObject read = decoded();
    EXPECT_EQ(read["version"].toInt(), 0xCA01);
    EXPECT_EQ(read["count"].toInt(), 3);
    EXPECT_EQ(read["word4"].toInt(), 0xFFFF);
    EXPECT_EQ(read["ids"].toArray(), (QJsonArray{"81985529216486895", "1", "18446744073709551615"}));
    EXPECT_TRUE(read["unusedZero"].toBool());
    EXPECT_EQ(read["command"].toInt(), 12);
    EXPECT_EQ(read["parameter"].toString(), QStringLiteral("9223372036854775809"));
    EXPECT_TRUE(read["tailZero"].toBool());
    EXPECT_EQ(problems(), QJsonArray());
    EXPECT_EQ(functionText(), QStringLiteral("jobSendCommand"));

    // The most one request holds, and one more.
    const std::vector<quint64> full(10000, 42);
    ASSERT_TRUE(client->jobSendCommand(full, 1, 0));
    EXPECT_EQ(decoded()["count"].toInt(), 10000);
    const int before = requestCount();
    const std::vector<quint64> tooMany(10001, 42);
    EXPECT_FALSE(client->jobSendCommand(tooMany, 1, 0));
    EXPECT_EQ(error(), QStringLiteral("jobSendCommand: 10001 jobs given, but one request holds at most 10000"));
    EXPECT_EQ(requestCount(), before) << "no part of the selection is sent";
}

TEST_F(PeerConnection, serverNameIsResolvedOrRefused) {
    EXPECT_FALSE(client->setServer(QString(), 4711));
    EXPECT_EQ(error(), QStringLiteral("kqServer name is empty."));
    EXPECT_EQ(client->serverName(), QString());
    EXPECT_EQ(client->serverPort(), 4711);

    EXPECT_TRUE(client->setServer(QStringLiteral("10.0.0.5"), 1));
    EXPECT_EQ(client->serverAddress(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(error(), QString());

    EXPECT_TRUE(client->setServer(QStringLiteral("localhost"), 1));
    EXPECT_EQ(client->serverAddress(), QStringLiteral("127.0.0.1"));

    EXPECT_FALSE(client->setServer(QStringLiteral("no-such-host.invalid"), 1));
    EXPECT_EQ(error(), QStringLiteral("Unable to resolve kqServer name 'no-such-host.invalid' into IP."));
}

// A NUL would end the name early in the look-up ("localhost"), and no host name holds a
// control character: such a name is refused, and the requests after it reach nobody. The
// texts show each control character as "\x" and its code.
TEST_F(PeerConnection, aNameWithAControlCharacterReachesNoServer) {
    const struct {
        QString name;
        const char* shown;
    } cases[] = {
        {QStringLiteral("localhost") + QChar(0) + QStringLiteral(".farm.example"), "localhost\\x00.farm.example"},
        {QStringLiteral("localhost\t"), "localhost\\x09"},
        {QStringLiteral("local\nhost"), "local\\x0ahost"},
        {QStringLiteral("\x1b[2Jlocalhost"), "\\x1b[2Jlocalhost"},
        {QStringLiteral("localhost\x7f"), "localhost\\x7f"},
        {QStringLiteral("localhost") + QChar(0x85), "localhost\\x85"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const int before = requestCount();
        // peer.port() is a port where the peer listens, so the failure can only come from the
        // name.
        EXPECT_FALSE(client->setServer(c.name, peer.port()));
        EXPECT_EQ(error(), QStringLiteral("Unable to resolve kqServer name '%1' into IP.").arg(QLatin1String(c.shown)));
        // The refused name stays set: the next request fails at connect, its message shows the
        // same escaped name, and the request count proves nothing reached the peer.
        EXPECT_FALSE(client->clientGetList());
        EXPECT_EQ(error(), QStringLiteral("Unable to connect to kqServer!\nUnable to resolve server name '%1' into IP!")
                               .arg(QLatin1String(c.shown)));
        EXPECT_EQ(requestCount(), before);
    }
}

// Every failure of these requests, with the text it leaves.
TEST_F(PeerConnection, everyFailureIsDescribed) {
    using Request = std::function<bool(_KQN_TcpClient&)>;
    // Each request is wrapped as a callable that returns bool, so the table can pair it with a
    // scripted answer; the client command counts as success when it returns 1.
    const Request globalInfo = [](_KQN_TcpClient& c) { return c.infoGetGlobalInfo(); };
    const Request userGet = [](_KQN_TcpClient& c) { return c.userGet(QString()); };
    const Request userModify = [](_KQN_TcpClient& c) {
        _UserSettings user;
        return c.userModify(user);
    };
    const Request userNew = [](_KQN_TcpClient& c) {
        _UserSettings user;
        return c.userNew(user);
    };
    const Request clientList = [](_KQN_TcpClient& c) { return c.clientGetList(); };
    const Request jobCommand = [](_KQN_TcpClient& c) { return c.jobSendCommand(std::vector<quint64>{5}, 1, 0); };
    const Request clientCommand = [](_KQN_TcpClient& c) {
        return c.clientSendCommand(std::vector<int>{0}, 1, QString()) == 1;
    };
    // Calls sendAndReceive directly, asking for global info and expecting the global-info type, to
    // see the raw exchange text; the block is released with std::free whether or not the exchange
    // succeeded.
    const Request globalInfoExchange = [](_KQN_TcpClient& c) {
        char* block = nullptr;
        unsigned size = 0;
        const bool exchanged =
            c.sendAndReceive(dtGlobalInfoRequest, nullptr, 0, dtGlobalInfo, &block, &size, false, false);
        std::free(block);
        return exchanged;
    };
    const QString wrongUserData = QStringLiteral("userModify: kqServer returned wrong data");
    const QString couldNotGet = QStringLiteral("infoGetGlobalInfo: Could not get global info");
    // The text an exchange leaves when a bare status comes back where a data record was expected.
    const QString noData = QStringLiteral("Data send, but Server did not return right data (return was StatusID)");

    // answer scripts the peer's next reply to the request type given in forType. Some answers send
    // a status code, some a record of another data type, and some a fault that cuts, enlarges or
    // patches the record or changes its version. A record of another type yields the exchange's
    // own message naming that type, as the two direct-exchange and job cases show.
    struct Case {
        const char* what;
        QJsonObject answer;  // queued before the request; empty for none
        Request request;
        QString error;
    } cases[] = {
        {"global info: no answer", fault(23, "closeBeforeAnswer"), globalInfo, couldNotGet},
        {"global info: refused", {{"forType", 23}, {"status", QJsonObject{{"code", 11}}}}, globalInfo, couldNotGet},
        {"global info: too big", fault(23, "resizeData", {{"size", 73477}}), globalInfo, couldNotGet},
        {"global info: version", fault(23, "wrongRecordVersion"), globalInfo,
         QStringLiteral("infoGetGlobalInfo: Incompatible kqServer version")},
        {"global info: one byte short", fault(23, "resizeData", {{"size", 73475}}), globalInfo, wrongUserData},
        {"global info: one byte", fault(23, "resizeData", {{"size", 1}}), globalInfo, wrongUserData},
        {"global info: another type", {{"forType", 23}, {"dataType", 26}, {"dataHex", "00"}}, globalInfo, couldNotGet},
        {"exchange: another type",
         {{"forType", 23}, {"dataType", 26}, {"dataHex", "00"}},
         globalInfoExchange,
         QStringLiteral("Data send, but Server did not return right data (return was JobList)")},
        {"users: version", fault(20, "wrongRecordVersion"), userGet,
         QStringLiteral("userGet: Incompatible kqServer version")},
        {"users: negative count", fault(20, "patch", {{"at", 12}, {"hex", "ffff"}}), userGet,
         QStringLiteral("userGet: kqServer returned wrong data")},
        {"users: more than came", fault(20, "patch", {{"at", 12}, {"hex", "0100"}}), userGet,
         QStringLiteral("userGet: kqServer returned wrong data")},
        {"users: head cut", fault(20, "resizeData", {{"size", 3015}}), userGet,
         QStringLiteral("userGet: kqServer returned wrong data")},
        {"users: no rights",
         {{"forType", 20}, {"status", QJsonObject{{"code", 13}}}},
         userGet,
         QStringLiteral("The user 'alice' (you) does not have the rights to execute the command.")},
        {"userModify: version", fault(22, "wrongRecordVersion"), userModify,
         QStringLiteral("userModify: Incompatible kqServer version")},
        {"userModify: short", fault(22, "resizeData", {{"size", 1000}}), userModify, wrongUserData},
        {"userModify: long", fault(22, "resizeData", {{"size", 1005}}), userModify,
         QStringLiteral("Data pointer NULL")},
        {"userNew: version", fault(22, "wrongRecordVersion"), userNew,
         QStringLiteral("userNew: Incompatible kqServer version")},
        {"userNew: short", fault(22, "resizeData", {{"size", 1003}}), userNew, wrongUserData},
        {"clients: version", fault(19, "wrongRecordVersion"), clientList,
         QStringLiteral("clientGetList: Incompatible kqServer version")},
        {"clients: short", fault(19, "resizeData", {{"size", 4279879}}), clientList,
         QStringLiteral("clientGetList: kqServer returned wrong data")},
        {"job command: partly refused",
         {{"forType", 6}, {"status", QJsonObject{{"code", 14}, {"itemsDone", 3}, {"itemsRefused", 2}}}},
         jobCommand,
         QStringLiteral("Your user 'alice' does not have the rights to execute the command on all items.\n 3/5 "
                        "successful.")},
        {"job command: another type",
         {{"forType", 6}, {"dataType", 24}, {"dataHex", "0000"}},
         jobCommand,
         QStringLiteral("Data send, but Server did not return right data (return was GlobalInfo)")},
        {"client command: server starting",
         {{"forType", 13}, {"status", QJsonObject{{"code", 9}}}},
         clientCommand,
         QStringLiteral("Server is starting!")},
        // A success code where data was expected: the exchange brought none.
        {"global info: bare success",
         {{"forType", 23}, {"status", QJsonObject{{"code", 1}}}},
         globalInfo,
         couldNotGet},
        {"users: bare success", {{"forType", 20}, {"status", QJsonObject{{"code", 12}}}}, userGet, noData},
        {"userModify: bare success", {{"forType", 22}, {"status", QJsonObject{{"code", 1}}}}, userModify, noData},
        {"clients: bare success", {{"forType", 19}, {"status", QJsonObject{{"code", 1}}}}, clientList, noData},
    };
    // Each case queues at most one answer, runs the request, checks the error text and that the
    // connection record is marked failed, and then resets the peer so no fault carries over to the
    // next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.answer.isEmpty()) queue(c.answer);
        EXPECT_FALSE(c.request(*client));
        EXPECT_EQ(error(), c.error);
        EXPECT_FALSE(client->connections().at(0).success) << "the record shows the failure";
        ASSERT_TRUE(peer.reset());
    }

    // No answer at all, and nobody listening.
    queue(fault(6, "closeBeforeAnswer"));
    EXPECT_FALSE(jobCommand(*client));
    EXPECT_TRUE(error().startsWith(QStringLiteral("No answer received. "))) << error().toStdString();
    // Nothing is expected to listen on port 1 of the loopback address, so the connect itself
    // fails.
    ASSERT_TRUE(client->setServer(QStringLiteral("127.0.0.1"), 1));
    EXPECT_FALSE(jobCommand(*client));
    EXPECT_TRUE(error().startsWith(QStringLiteral("Unable to connect to kqServer!\n"))) << error().toStdString();
}

// A failed request leaves what an earlier one filled.
TEST_F(PeerConnection, failuresKeepWhatWasThere) {
    // Both lists are filled successfully first, so each injected failure below can be checked
    // against values that are known to be present.
    control({{"cmd", "globalInfo"}, {"info", QJsonObject{{"WOlAble", 7}}}});
    control({{"cmd", "users"}, {"users", QJsonArray{QJsonObject{{"name", "alice"}}}}});
    ASSERT_TRUE(client->infoGetGlobalInfo());
    ASSERT_TRUE(client->userGet(QString()));

    // One byte short of the global-info record: the call fails and WOlAble keeps the 7 set above.
    queue(fault(23, "resizeData", {{"size", 73475}}));
    EXPECT_FALSE(client->infoGetGlobalInfo());
    EXPECT_EQ(client->globalInfo().WOlAble, 7);

    // The patch at offset 12 changes the record count so that it no longer matches the records
    // sent; the one user from before remains.
    queue(fault(20, "patch", {{"at", 12}, {"hex", "0500"}}));
    EXPECT_FALSE(client->userGet(QString()));
    ASSERT_EQ(client->userList().count(), 1);
    EXPECT_EQ(client->userList().at(0)->name.toQString(), QStringLiteral("alice"));

    _UserSettings user;
    user.name = _kqString<100>(QStringLiteral("mine"));
    // A reply with the wrong record version must leave the caller's record as it was passed in.
    queue(fault(22, "wrongRecordVersion"));
    EXPECT_FALSE(client->userModify(user));
    EXPECT_EQ(user.name.toQString(), QStringLiteral("mine"));
}

}  // namespace
