// The client list: taking over ClientMulti answers written by Python, refusing bad
// ones, the sort against Python's sort, and the client-name list.
#include "records/kqClientList.h"
#include "records/kqClientNameList.h"
#include "kqJobID.h"
#include "kqStringQt.h"
#include "recordImages.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Layout of the answer image as these tests use it. clientsAt is where client 0's record starts,
// clientSize is the size of one client record, and orderAt is where the table of 16-bit order
// values starts. The header counts sit at offsets 12 (entries), 14 (clients) and 16 (connectors).
constexpr int clientsAt = 20, clientSize = 928, orderAt = 4276820;

// Reads size raw bytes starting at the entry's basic record. This only matches the image when that
// record and its slots lie together in memory, which is what the byte-for-byte check below relies
// on.
QByteArray recordBytes(const _ClientListEntry& entry, int size) {
    return QByteArray(reinterpret_cast<const char*>(entry.basic), size);
}

// Overwrites one 16-bit header field or order entry in place, little-endian as the image stores
// it, so a good image can be turned into a bad one.
void putU16(QByteArray& image, int offset, quint16 value) { qToLittleEndian(value, image.data() + offset); }

// Passing true takes the counts from the answer; the test with false below shows the list then
// keeps its own count.
_ClientList::Update takeOver(_ClientList& list, const QByteArray& image, QString& error) {
    return list.copyFromAnswer(image.constData(), image.size(), true, error);
}

// orderValue maps a table position to an order value. Positions 0..1499 map to themselves, and
// positions from 1500 on map to 10000 + (p - 1500), so 1529 gives 10029. The other calls on an
// empty list give null or an empty string rather than failing.
TEST(ClientList, StartsEmptyWithClientsThenConnectorsInTheTable) {
    _ClientList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.clientStatus(0), QString());
    EXPECT_EQ(list.orderValue(0), 0);
    EXPECT_EQ(list.orderValue(1499), 1499);
    EXPECT_EQ(list.orderValue(1500), 10000);
    EXPECT_EQ(list.orderValue(1529), 10029);
}

// Python's image holds two clients and one connector, so count is their sum.
TEST(ClientList, TakesOverAnAnswerWrittenByPython) {
    const QByteArray image = recordImage("clientlist.bin");
    _ClientList list;
    QString error;
    ASSERT_EQ(takeOver(list, image, error), _ClientList::Update::changed) << error.toStdString();
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.clientCount(), 2);
    EXPECT_EQ(list.connectorCount(), 1);

    // Order 1, 0, 10000: position 0 is client 1, position 1 client 0, position 2 connector 0.
    const _ClientListEntry* second = list.at(0);
    // The names follow the client index, not the position: with the order 1, 0, 10000, client 0
    // sits at position 1.
    const _ClientListEntry* first = list.at(1);
    const _ClientListEntry* connector = list.at(2);
    ASSERT_TRUE(first && second && connector);
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    // Each entry records its own position, and it must agree with at().
    for (int j = 0; j < 3; ++j) EXPECT_EQ(*list.at(j)->listPosition, j);

    // Client 0 arrives byte for byte, carried bytes and slots included.
    EXPECT_EQ(recordBytes(*first, clientSize), image.mid(clientsAt, clientSize));
    // Values Python wrote, including a non-Latin user name, a negative tempHDD and a CPU load of
    // 255.
    const _ClientStatusBasic& basic = *first->basic;
    EXPECT_EQ(basic.StructureID, 0x0205u);
    EXPECT_EQ(basic.name.toQString(), "render01");
    EXPECT_EQ(basic.version.toQString(), "8.0.3");
    EXPECT_EQ(basic.loggedUser.toQString(), QStringLiteral("Zo\u00eb \u0100"));
    EXPECT_EQ(basic.isRunningAsService, 1);
    EXPECT_EQ(basic.noUserInteraction, 5);
    EXPECT_EQ(basic.localTextureSpaceUsed, 1234);
    EXPECT_EQ(basic.CPU_Usage, 255);
    EXPECT_EQ(basic.GPU_Usage, 51);
    EXPECT_EQ(basic.tempHDD, -3);
    EXPECT_EQ(basic.maxJobThreads, 2);
    EXPECT_EQ(basic.gpuTemperature, 70);
    // A client entry has 8 job slots, so slot 8 is out of range and gives null.
    const _ClientStatusThread& slot = *first->jobThread(0);
    EXPECT_EQ(double(slot.jobSeqEnd), 100.0);
    EXPECT_EQ(double(slot.jobSeqStep), 2.0);
    EXPECT_EQ(slot.jobSeqEndJobNr, 100);
    EXPECT_EQ(slot.jobMultiFrameID, -1);
    EXPECT_EQ(slot.jobIsPreview, 1);
    EXPECT_EQ(slot.jobCPU_Usage, 128);
    EXPECT_EQ(slot.availMemoryMB, 16000);
    EXPECT_EQ(slot.jobMemoryUsageMB, 2048);
    EXPECT_EQ(first->jobThread(8), nullptr);
    // Position 1 is client 0, which has two rendering slots, so its text joins both job IDs.
    EXPECT_EQ(list.clientStatus(1),
              "[2] " + kqJ::ID2str(slot.jobID) + kqJ::ID2str(first->jobThread(1)->jobID) + " Rendering");

    // Client 1 claims a name of 900 bytes: it is held at its 50.
    EXPECT_EQ(second->basic->name.length, 50);
    EXPECT_EQ(second->basic->name.chars[50], 0);
    EXPECT_EQ(list.clientStatus(0), "Idle for 15m");

    // A connector entry carries 1000 slots where a client carries 8: index 999 is the last valid
    // slot and 1000 gives null.
    EXPECT_EQ(connector->threadCount, 1000);
    EXPECT_EQ(connector->basic->name.toQString(), "cloud-east");
    EXPECT_EQ(connector->jobThread(999)->availMemoryMB, 77);
    EXPECT_EQ(connector->jobThread(1000), nullptr);
    EXPECT_EQ(list.clientStatus(2), "12 Cloud VMs");
    EXPECT_EQ(list.clientStatus(3), QString());
}

// Resending the same order table keeps every entry pointer but still copies the new record bytes
// in.
TEST(ClientList, SameOrderAgainKeepsTheTableButTakesTheRecords) {
    QByteArray image = recordImage("clientlist.bin");
    _ClientList list;
    QString error;
    ASSERT_EQ(takeOver(list, image, error), _ClientList::Update::changed);
    const _ClientListEntry* before = list.at(1);

    // Offset 140 within a client record is CPU_Usage, which the check below confirms.
    image[clientsAt + 140] = 7;  // client 0's CPU load
    // Only a changed order table counts as a change; a new connector count is still adopted, as
    // connectorCount shows.
    putU16(image, 16, 2);  // a changed connector count alone is no change
    EXPECT_EQ(takeOver(list, image, error), _ClientList::Update::unchanged);
    EXPECT_EQ(list.at(1), before);
    EXPECT_EQ(list.at(1)->basic->CPU_Usage, 7);
    EXPECT_EQ(list.connectorCount(), 2);

    // Swapping the first two order values turns positions 0 and 1 around, so render01 (client 0)
    // moves to position 0.
    putU16(image, orderAt, 0);
    putU16(image, orderAt + 2, 1);
    EXPECT_EQ(takeOver(list, image, error), _ClientList::Update::changed);
    EXPECT_EQ(list.at(0)->basic->name.toQString(), "render01");
}

// Each case damages one 16-bit field of a good image. The limits traced from these cases: at most
// 1530 entries, 1500 clients and 30 connectors, with 0xFFFF read as -1 and 0x8000 as -32768. Order
// values must lie in 0..1499 or 10000..10029, so 1500, 9999 and 10030 are each refused.
TEST(ClientList, BadAnswersAreRefusedAndTheListStays) {
    const QByteArray good = recordImage("clientlist.bin");
    struct Case {
        int offset;
        quint16 value;
        const char* error;
    };
    const Case cases[] = {
        {0, 0xC105, "Incompatible kqServer version"},
        {12, 1531, "invalid counts (1531 entries, 2 clients, 1 cloud connectors)"},
        {12, 0xFFFF, "invalid counts (-1 entries"},
        {14, 1501, "invalid counts (3 entries, 1501 clients"},
        {14, 0x8000, "invalid counts (3 entries, -32768 clients"},
        {16, 31, "31 cloud connectors"},
        {16, 0xFFFF, "-1 cloud connectors"},
        {orderAt + 2, 1500, "entry 1 names no client (1500)"},
        {orderAt + 4, 10030, "entry 2 names no client (10030)"},
        {orderAt, 9999, "entry 0 names no client (9999)"},
    };
    for (const Case& c : cases) {
        _ClientList list;
        QString error;
        // Each case starts from an accepted answer so there is a held list whose survival can be
        // checked.
        ASSERT_EQ(takeOver(list, good, error), _ClientList::Update::changed);
        QByteArray bad = good;
        putU16(bad, c.offset, c.value);
        // The CPU byte is changed too, so a partial copy before the refusal would show up as
        // something other than 255.
        bad[clientsAt + 140] = 1;
        EXPECT_EQ(takeOver(list, bad, error), _ClientList::Update::rejected) << c.error;
        EXPECT_TRUE(error.startsWith("clientGetList: ") && error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(list.count(), 3);
        EXPECT_EQ(list.at(1)->basic->CPU_Usage, 255) << "no record may be taken from a refused answer";
    }

    _ClientList list;
    QString error;
    // An image one byte short, or a null image of size zero, is refused before any field is read.
    EXPECT_EQ(list.copyFromAnswer(good.constData(), good.size() - 1, true, error), _ClientList::Update::rejected);
    EXPECT_EQ(error, "clientGetList: kqServer returned wrong data");
    EXPECT_EQ(list.copyFromAnswer(nullptr, 0, true, error), _ClientList::Update::rejected);
}

// With false the list keeps its count of 0, so no order entry is reachable. The 0xFFFF in entry 0
// therefore goes unchecked and the answer still counts as changed.
TEST(ClientList, WithoutTakingCountsOnlyTheHeldEntriesMustBeSound) {
    QByteArray image = recordImage("clientlist.bin");
    putU16(image, orderAt, 0xFFFF);  // position 0 is not reachable while the list is empty
    _ClientList list;
    QString error;
    EXPECT_EQ(list.copyFromAnswer(image.constData(), image.size(), false, error), _ClientList::Update::changed)
        << error.toStdString();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.at(0), nullptr);
}

// For each sample file the JSON gives the expected order values for each column and direction, as
// Python's stable sort by key and position produced them.
TEST(ClientList, SortMatchesPythonsSortByKeyAndPosition) {
    const QJsonArray lists = QJsonDocument::fromJson(recordImage("sort_cases.json")).array();
    ASSERT_EQ(lists.size(), 4);
    for (const QJsonValue& listValue : lists) {
        const QJsonObject sample = listValue.toObject();
        const QByteArray image = recordImage(sample["file"].toString());
        _ClientList list;
        QString error;
        ASSERT_NE(takeOver(list, image, error), _ClientList::Update::rejected) << error.toStdString();
        ASSERT_EQ(list.count(), sample["entries"].toInt());
        // Maps each order value to the record pointer seen unsorted, so the sorted view can be
        // checked to hand out the same records rather than copies.
        QHash<int, const _ClientStatusBasic*> recordOfValue;
        for (int p = 0; p < list.count(); ++p) recordOfValue[list.orderValue(p)] = list.at(p)->basic;

        for (const QJsonValue& caseValue : sample["cases"].toArray()) {
            const QJsonObject c = caseValue.toObject();
            list.setSort(c["column"].toInt(), c["direction"].toInt());
            const QJsonArray expected = c["order"].toArray();
            ASSERT_EQ(list.sortedCount(), expected.size());
            // Mismatches are summed so that each sort case reports once, together with its file,
            // column and direction.
            int mismatches = 0;
            for (int j = 0; j < list.sortedCount(); ++j) {
                mismatches += list.sortedOrderValue(j) != expected[j].toInt();
                mismatches += list.sortedAt(j)->basic != recordOfValue.value(list.sortedOrderValue(j));
            }
            EXPECT_EQ(mismatches, 0) << sample["file"].toString().toStdString() << " column " << c["column"].toInt()
                                     << " direction " << c["direction"].toInt();
        }
    }
}

// Semicolons win over commas: "a;b,c" gives "a" and "b,c". Empty pieces are dropped, each name is
// trimmed and then cut to 50 characters.
TEST(ClientNameList, SplitsAtSemicolonsElseCommas) {
    struct Case {
        QString text;
        QStringList names;
    };
    const Case cases[] = {
        {"a; b;;c", {"a", "b", "c"}},
        {"x,y", {"x", "y"}},
        {"", {}},
        {"a;b,c", {"a", "b,c"}},
        {" render01 ,, render02 ", {"render01", "render02"}},
        {QString(80, u'n'), {QString(50, u'n')}},
    };
    for (const Case& c : cases) {
        _ClientNameList list;
        // The list starts with three leftover names, so each case also checks that setFromString
        // replaces the old contents instead of adding to them.
        list.names.resize(3);
        list.setFromString(c.text);
        QStringList got;
        for (const auto& name : list.names) got.append(name.toQString());
        EXPECT_EQ(got, c.names) << c.text.toStdString();
    }

    // Of 1600 names only the first 1500 are kept, so "1499" is the last one.
    QStringList many;
    for (int i = 0; i < 1600; ++i) many.append(QString::number(i));
    _ClientNameList list;
    list.setFromString(many.join(u';'));
    EXPECT_EQ(list.count(), 1500);
    EXPECT_EQ(list.names.back().toQString(), "1499");
}

}  // namespace
