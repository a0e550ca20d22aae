// The record of the last ten exchanges, as text and JSON, and the sender's machine name.

#include "connectionFixture.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The five phases (5 to 9 ms) are distinct and differ from the 1234 ms total. The byte counts are
// whole multiples of 1024, so the Kb figures come out as 2.00, 1.50, 10.00 and 20.00.
_KQN_ConnectionRecord sampleRecord(bool success) {
    _KQN_ConnectionRecord record;
    record.time.setSeconds(1709647629);
    record.connectMs = 5;
    record.writeMs = 6;
    record.headerMs = 7;
    record.readMs = 8;
    record.disconnectMs = 9;
    record.totalMs = 1234;
    record.sent = 2048;
    record.received = 1536;
    record.memoryAfter = 10240;
    record.memoryPeak = 20480;
    record.success = success;
    record.functionText = _kqString<50>("userGet 3");
    return record;
}

TEST(ConnectionRecord, textAndJsonOfOneExchange) {
    const _KQN_ConnectionRecord ok = sampleRecord(true);
    const QString time = ok.time.asStringShort();
    // A successful record shows the total to three decimals with its phases tagged c, w, h, r and
    // d: 1234 ms reads " 1.234s" and 5 ms reads 0.005.
    EXPECT_EQ(ok.connectionRecordText(),
              time +
                  "      | Time taken:  1.234s (c0.005+w0.006+h0.007+r0.008+d0.009)\n"
                  "      | Traffic(Kb):  send:  2.00  received:  1.50      | Memory(Kb):   after:  10.00 peak:  20.00\n"
                  "      | Function: userGet 3");
    EXPECT_EQ(ok.connectionRecordJSON(), "\"DateTime\":  \"" + time +
                                             "\",\n\"Failed\":  false,\n"
                                             "\"TimeTaken\": \" 1.234s (c0.005+w0.006+h0.007+r0.008+d0.009)\",\n"
                                             "\"TrafficSend\":  \" 2.00\",\n\"TrafficReceived\":\" 1.50\",\n"
                                             "\"MemoryAfter\": \" 10.00\",\n\"MemoryPeak\":  \" 20.00\",\n"
                                             "\"Function\": \"userGet 3\"\n");

    const _KQN_ConnectionRecord failed = sampleRecord(false);
    // A failed record uses a shorter layout with FAILED, two decimals and no phase letters. So
    // 1234 ms rounds to 1.23s, and each phase of 5 to 9 ms rounds to 0.01.
    EXPECT_EQ(failed.connectionRecordText(),
              time +
                  " FAILED       time: 1.23s (0.01+0.01+0.01+0.01+0.01)\n"
                  "      Traffic Kb send: 2.00  received: 1.50      Memory   Kb after: 10.00 peak: 20.00\n"
                  "      userGet 3");
    EXPECT_TRUE(failed.connectionRecordJSON().contains("\"Failed\":  true,\n\"TimeTaken\": \"1.23s (c0.01+w0.01"));

    // Values that look like placeholders stay as they are.
    _KQN_ConnectionRecord odd = sampleRecord(true);
    // The function text must appear literally; "%1 %2" must not be replaced by other fields.
    odd.functionText = _kqString<50>("%1 %2");
    EXPECT_TRUE(odd.connectionRecordText().endsWith("| Function: %1 %2"));
}

TEST(ConnectionRecord, timesStopAtOneMinute) {
    // cappedMs clamps to 0..60000: 60001 and 70000000 give 60000, and -3 gives 0.
    EXPECT_EQ(_KQN_ConnectionRecord::cappedMs(60001), 60000);
    EXPECT_EQ(_KQN_ConnectionRecord::cappedMs(70000000), 60000);
    EXPECT_EQ(_KQN_ConnectionRecord::cappedMs(-3), 0);
}

TEST(ConnectionRecord, machineNameFromTheComputersName) {
    // hostNameFrom keeps the part before the first dot and capitalises its first letter, so
    // "render07.studio.local" gives "Render07". A name that starts with a dot is left whole.
    EXPECT_EQ(_KQN_TcpClient::hostNameFrom(QStringLiteral("render07.studio.local")), QStringLiteral("Render07"));
    EXPECT_EQ(_KQN_TcpClient::hostNameFrom(QStringLiteral(".hidden")), QStringLiteral(".hidden"));
    const QRegularExpression generated(QStringLiteral("^NoHostNameSet_\\d+$"));
    // Localhost names in any case, with or without a domain, and an empty name all become
    // NoHostNameSet_ followed by digits.
    for (const char* name : {"LOCALHOST", "localhost.localdomain", "LocalHost", ""})
        EXPECT_TRUE(generated.match(_KQN_TcpClient::hostNameFrom(QString::fromLatin1(name))).hasMatch()) << name;

    const _KQN_TcpClient own;
    const QString ownName = _KQN_TcpClient::ownHostName();
    // The default client's machine name is ownHostName cut to 50 characters. It is compared only
    // when the host has a name that was not generated.
    if (!ownName.startsWith(QStringLiteral("NoHostNameSet_"))) {
        EXPECT_EQ(own.machineName().toQString(), ownName.left(50));
    }
    const _KQN_TcpClient named(_kqString8_allSize<50>("Render07"));
    EXPECT_EQ(named.machineName().toQString(), QStringLiteral("Render07"));
}

TEST_F(PeerConnection, statisticsOfTheLastTenExchanges) {
    // A fresh client has no records: the text is only the heading, the JSON holds an empty array,
    // and the peer version is "N/A".
    EXPECT_EQ(client->connectionStats(), QStringLiteral("Last Connections: \n"));
    EXPECT_EQ(client->connectionStatsJSON(), QStringLiteral("{\n\"LastConnections\": [\n]\n}\n"));
    EXPECT_EQ(client->peerVersion(), QStringLiteral("N/A"));

    control({{"cmd", "users"}, {"users", QJsonArray{QJsonObject{{"name", "alice"}}, QJsonObject{{"name", "bob"}}}}});
    // After one userGet for bob, record 0 is that exchange. It sent 208 bytes and received more
    // than 214. Its memoryAfter equals getMemUsage, and its peak is at least memoryAfter plus 208
    // and 428.
    ASSERT_TRUE(client->userGet(QStringLiteral("bob")));
    const _KQN_ConnectionRecord& first = client->connections().at(0);
    EXPECT_TRUE(first.success);
    EXPECT_EQ(first.sent, 208u);
    EXPECT_GT(first.received, 214u) << "the header and the answer's data";
    EXPECT_EQ(first.memoryAfter, client->getMemUsage());
    EXPECT_GE(first.memoryAfter, _KQN_TcpClient::fixedMemoryEstimate + 1000u) << "one user held";
    EXPECT_GE(first.memoryPeak, first.memoryAfter + 208 + 428);

    // This pattern matches the whole text of one record: index 0, the date and time, three-decimal
    // phase times, 208 bytes shown as 0.20 Kb, and "userGet 1" for the request for bob alone.
    const QRegularExpression oneRecord(
        QStringLiteral("^Last Connections: \\n"
                       "   0: \\d\\d\\.\\d\\d \\d\\d:\\d\\d\\.\\d\\d      \\| Time taken: [ \\d]\\d\\.\\d{3}s "
                       "\\(c\\d\\.\\d{3}\\+w\\d\\.\\d{3}\\+h\\d\\.\\d{3}\\+r\\d\\.\\d{3}\\+d\\d\\.\\d{3}\\)\\n"
                       "      \\| Traffic\\(Kb\\):  send:  0\\.20  received: [ \\d]\\d\\.\\d\\d      "
                       "\\| Memory\\(Kb\\):   after: \\d+\\.\\d\\d peak: \\d+\\.\\d\\d\\n"
                       "      \\| Function: userGet 1\\n$"));
    EXPECT_TRUE(oneRecord.match(client->connectionStats()).hasMatch()) << client->connectionStats().toStdString();

    // A server that is down: a failed record with nothing but the connect time.
    client->setServer(QStringLiteral("127.0.0.1"), 1);
    EXPECT_FALSE(client->infoGetGlobalInfo());
    const _KQN_ConnectionRecord& down = client->connections().at(0);
    EXPECT_FALSE(down.success);
    EXPECT_EQ(down.writeMs + down.headerMs + down.readMs + down.disconnectMs, 0);
    EXPECT_EQ(down.sent, 0u);
    EXPECT_EQ(down.functionText.toQString(), QStringLiteral("GlobalInfoRequest"));
    const QStringList lines = client->connectionStats().split(u'\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("   0: ")) && lines[1].contains(QStringLiteral(" FAILED ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("+0.00+0.00+0.00+0.00)"))) << lines[1].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("      GlobalInfoRequest"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("   1: ")));

    // Ten more exchanges: the ring holds the last ten, newest first, and the JSON parses.
    ASSERT_TRUE(client->setServer(QStringLiteral("127.0.0.1"), peer.port()));
    // Ten more calls push both earlier records out of the ring. JSON entry i is call 9 - i, so
    // even entries are the calls for bob ("userGet 1") and odd entries the empty name, answered
    // with both users ("userGet 2").
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(client->userGet(i % 2 ? QStringLiteral("bob") : QString()));
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(client->connectionStatsJSON().toUtf8(), &parseError);
    ASSERT_TRUE(json.isObject()) << parseError.errorString().toStdString();
    const QJsonArray entries = json.object()["LastConnections"].toArray();
    ASSERT_EQ(entries.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const QJsonObject entry = entries[i].toObject();
        EXPECT_EQ(entry["idx"].toInt(), i);
        EXPECT_FALSE(entry["Failed"].toBool());
        // The newest (i = 0) asked for bob alone.
        EXPECT_EQ(entry["Function"].toString(), i % 2 ? QStringLiteral("userGet 2") : QStringLiteral("userGet 1"));
    }
    // The text shows one "| Function:" line per record, ten in all, matching the JSON.
    EXPECT_EQ(client->connectionStats().count(QStringLiteral("| Function:")), 10);
}

}  // namespace
