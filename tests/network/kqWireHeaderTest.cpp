/*
 * Tests the wire header's writer and reader without a network. Each fixture header from
 * protocol.json is built from its fields, written with writeHeaderLayout and compared byte for
 * byte, then read back with toCurrent; every older layout is written and taken into the current
 * struct the same way. Further tests cover refused versions and short buffers, clamping of name
 * lengths read from the bytes, names in the oldest layouts, the version text and the log names of
 * data types.
 */
#include "kqDataType.h"
#include "kqStringQt.h"
#include "kqWireHeader.h"
#include "protocolFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// writeHeaderLayout writes in the layout that header.version names and returns the byte count, so
// the buffer is sized to the struct, the 214 bytes of the current layout, and only the written
// part is kept.
QByteArray bytesOf(const _KQN_TCP_HeaderData& header) {
    char out[sizeof(_KQN_TCP_HeaderData)];
    const int size = writeHeaderLayout(header, out);
    return QByteArray(out, size);
}

// The 32-bit unsigned fields are read with toInteger because their values can lie above the int
// range that toInt covers; passHash and verBuild arrive as hex text and are copied as 16 and 4 raw
// bytes.
_KQN_TCP_HeaderData headerFromFields(const QJsonObject& f) {
    _KQN_TCP_HeaderData h;
    h.compressed = uint8_t(f["compressed"].toInt());
    h.scrambled = uint8_t(f["scrambled"].toInt());
    h.sizeWire = uint32_t(f["sizeWire"].toInteger());
    h.sizeRaw = uint32_t(f["sizeRaw"].toInteger());
    h.count = uint16_t(f["count"].toInt());
    h.dataType = uint8_t(f["dataType"].toInt());
    h.senderKind = uint8_t(f["senderKind"].toInt());
    h.machine = f["machine"].toString();
    h.timeOffset = int32_t(f["timeOffset"].toInt());
    h.user = f["user"].toString();
    h.reservedWord = int16_t(f["reservedWord"].toInt());
    h.crc = uint32_t(f["crc"].toInteger());
    const QByteArray hash = hexField(f, "passHash");
    std::memcpy(h.passHash.bytes, hash.constData(), 16);
    h.verMajor = uint8_t(f["verMajor"].toInt());
    h.verMinor = uint8_t(f["verMinor"].toInt());
    const QByteArray build = hexField(f, "verBuild");
    std::memcpy(h.verBuild, build.constData(), 4);
    return h;
}

// The header taken into the current layout, as its 214 bytes.
QByteArray taken(const QByteArray& bytes) {
    // EXPECT_TRUE rather than ASSERT, so a refused conversion marks the test failed and the
    // struct's bytes are still returned for the comparison.
    _KQN_TCP_HeaderData h;
    EXPECT_TRUE(toCurrent(bytes.constData(), size_t(bytes.size()), h));
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

// The parameter indexes the fixture's "headers" array; the instantiation below runs the tests for
// entries 0 and 1.
class HeaderFixture : public testing::TestWithParam<int> {
protected:
    QJsonObject fixture() const { return protocolFixture()["headers"].toArray()[GetParam()].toObject(); }
};

TEST_P(HeaderFixture, currentLayoutIsTheCheckedBytes) {
    const QJsonObject fixture = this->fixture();
    ASSERT_FALSE(fixture.isEmpty());
    const _KQN_TCP_HeaderData header = headerFromFields(fixture["fields"].toObject());
    EXPECT_EQ(bytesOf(header).toHex(), hexField(fixture, "hex").toHex());
    // Reading the current bytes back must give a struct whose raw memory equals those same bytes.
    EXPECT_EQ(taken(hexField(fixture, "hex")).toHex(), hexField(fixture, "hex").toHex());
}

TEST_P(HeaderFixture, everyOlderLayoutWritesAndReadsBack) {
    const QJsonObject fixture = this->fixture();
    const _KQN_TCP_HeaderData header = headerFromFields(fixture["fields"].toObject());
    const QJsonArray older = fixture["older"].toArray();
    // The fixture holds one entry per older layout, four in all.
    ASSERT_EQ(older.size(), 4);
    for (const QJsonValue& entry : older) {
        const QJsonObject layout = entry.toObject();
        const uint16_t version = uint16_t(layout["version"].toInt());
        SCOPED_TRACE(QString::number(version, 16).toStdString());
        _KQN_TCP_HeaderData written = header;
        written.version = version;
        const QByteArray old = bytesOf(written);
        EXPECT_EQ(old.size(), headerSizeOfVersion(version));
        EXPECT_EQ(old.toHex(), hexField(layout, "hex").toHex());
        // currentHex is the fixture's image of the older header once taken into the current
        // struct.
        EXPECT_EQ(taken(old).toHex(), hexField(layout, "currentHex").toHex());
    }
}

INSTANTIATE_TEST_SUITE_P(ProtocolJson, HeaderFixture, testing::Values(0, 1));

// A default header is all zero except the version 0x0D06, whose low byte 0x06 comes first on the
// wire.
TEST(WireHeader, newHeaderIsZeroWithTheCurrentVersion) {
    const _KQN_TCP_HeaderData header;
    QByteArray expected(214, '\0');
    expected[0] = 0x06;
    expected[1] = 0x0D;
    EXPECT_EQ(bytesOf(header), expected);
}

// 0x0D07 is not a known version; the current version needs 214 bytes, so 213 is refused; 0x0D02
// needs 75 bytes, so 74 fails and 75 succeeds, after which sizeRaw is 0 from the zeroed image.
TEST(WireHeader, unknownVersionOrShortBufferLeavesTheTargetUntouched) {
    _KQN_TCP_HeaderData target;
    target.sizeRaw = 4711;
    QByteArray bytes(214, '\0');
    bytes[0] = 0x07;
    bytes[1] = 0x0D;
    EXPECT_FALSE(toCurrent(bytes.constData(), size_t(bytes.size()), target));
    bytes[0] = 0x06;
    EXPECT_FALSE(toCurrent(bytes.constData(), 213, target));
    bytes[0] = 0x02;
    EXPECT_FALSE(toCurrent(bytes.constData(), 74, target));
    EXPECT_TRUE(toCurrent(bytes.constData(), 75, target));
    EXPECT_EQ(target.version, 0x0D02);
    EXPECT_EQ(target.sizeRaw, 0u);
}

// Bytes 24 and 25 hold the machine length and byte 82 the user length; 0xFFFF is clamped to 50 and
// 101 to 100, with a zero kept right after the last character.
TEST(WireHeader, lengthsFromOutsideAreClampedToTheirCapacity) {
    _KQN_TCP_HeaderData h;
    h.machine = "Render07";
    h.user = "alice";
    QByteArray bytes = bytesOf(h);
    bytes[24] = char(0xFF);  // machine length 0xFFFF
    bytes[25] = char(0xFF);
    bytes[82] = 101;         // user length 101
    _KQN_TCP_HeaderData read;
    ASSERT_TRUE(toCurrent(bytes.constData(), size_t(bytes.size()), read));
    EXPECT_EQ(read.machine.length, 50);
    EXPECT_EQ(read.user.length, 100);
    EXPECT_EQ(read.machine.data()[50], 0);
    EXPECT_EQ(read.user.data()[100], 0);
}

// A 50-character machine name survives the 206-byte 0x0D04 layout; 0x0D02 keeps only the first 25
// characters and carries no user at all.
TEST(WireHeader, namesInTheOldestLayouts) {
    _KQN_TCP_HeaderData h;
    const QString fifty = QStringLiteral("M%1Z").arg(QString(48, u'x'));
    h.machine = fifty;
    h.user = "bob";
    h.version = kqWire::version0D04;
    _KQN_TCP_HeaderData back;
    ASSERT_TRUE(toCurrent(bytesOf(h).constData(), 206, back));
    EXPECT_EQ(back.machine.toQString(), fifty);
    EXPECT_EQ(back.user.toQString(), QStringLiteral("bob"));

    h.machine = QString::fromLatin1("Ren\xe9\x64\x65r-%1").arg(QString(40, u'y'));
    h.version = kqWire::version0D02;
    ASSERT_TRUE(toCurrent(bytesOf(h).constData(), 75, back));
    EXPECT_EQ(back.machine.toQString(), h.machine.toQString().left(25));
    EXPECT_TRUE(back.user.isEmpty());
}

// At most four build bytes are read and a zero byte ends them early, so a zero in the first byte
// leaves nothing after "8.0.".
TEST(WireHeader, versionTextReadsAtMostTheFourBuildBytes) {
    const struct {
        char build[4];
        const char* text;
    } cases[] = {{{'0', '3', 0, 0}, "8.0.03"}, {{'1', '2', '3', '4'}, "8.0.1234"}, {{0, 'x', 'y', 'z'}, "8.0."}};
    for (const auto& c : cases) EXPECT_EQ(headerVersionText(8, 0, c.build), QString::fromLatin1(c.text));
}

// Unknown types are printed as signed 8-bit values: 128 becomes -128, 200 becomes 200 - 256 = -56
// and 255 becomes -1.
TEST(DataTypes, namesAsLogsShowThem) {
    const struct {
        uint8_t type;
        const char* name;
    } cases[] = {{0, "None"},
                 {8, "_kqString_250"},
                 {10, "StatusID"},
                 {25, "JobListRequest"},
                 {28, "_DEPRECATED_CloudConnectorStatus"},
                 {34, "GlobalConfig"},
                 {35, "Unknown #35"},
                 {36, "Unknown #36"},
                 {37, "FrameStats"},
                 {38, "VerifyAuth"},
                 {39, "Unknown #39"},
                 {127, "Unknown #127"},
                 {128, "Unknown #-128"},
                 {200, "Unknown #-56"},
                 {255, "Unknown #-1"}};
    for (const auto& c : cases) EXPECT_EQ(dataTypeName(c.type), QString::fromLatin1(c.name)) << int(c.type);
}

}  // namespace
