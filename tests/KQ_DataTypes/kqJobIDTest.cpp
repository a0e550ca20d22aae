// Job identifiers and their text forms.
#include "kqJobID.h"

#include <gtest/gtest.h>

namespace {

// Packs an ID as the tests build them: the prefix code in byte 0, the two suffixes in bytes 1 and
// 2, the 32-bit number in bytes 3 to 6 and byte7 in the top byte.
quint64 idOf(quint8 prefixCode, quint8 suffix1, quint8 suffix2, quint32 number, quint8 byte7 = 0) {
    return quint64(prefixCode) | quint64(suffix1) << 8 | quint64(suffix2) << 16 | quint64(number) << 24 |
           quint64(byte7) << 56;
}

TEST(JobID, TextForms) {
    struct Case {
        quint64 id;
        const char *shortForm, *fullForm;
    } cases[] = {
        {0, "{AAA }", "AAA_AAAA"},
        {idOf(1, 0, 0, 0), "{AAAa}", "AAAa_AAAA"},
        {idOf(25, 0, 0, 10000), "{AABba}", "AABba_AAAA"},
        {idOf(1, 5, 7, 123456789), "{KT9a}", "KT9a_29HF"},
        {idOf(26, 3, 40, 466559999), "{---bb}", "---bb_DZED"},
        {~quint64(0), "{HPRlq}", "HPRlq_4+DD"},
        {idOf(1, 5, 7, 123456789, 0xAB), "{KT9a}", "KT9a_29HF"},  // byte 7 is never shown
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kqJ::ID2str(c.id), QString::fromLatin1(c.shortForm)) << c.id;
        EXPECT_EQ(kqJ::ID2strFull(c.id), QString::fromLatin1(c.fullForm)) << c.id;
    }
}

TEST(JobID, DecomposedFieldsAreTheIdBytes) {
    kqJ::_IDDecomp parts;
    // fromID splits the 64-bit value back into the same bytes idOf packed, and toID rebuilds the
    // identical value.
    parts.fromID(idOf(26, 3, 40, 466559999, 9));
    EXPECT_EQ(parts.prefixCode, 26);
    EXPECT_EQ(parts.suffix1, 3);
    EXPECT_EQ(parts.suffix2, 40);
    EXPECT_EQ(quint32{parts.number}, 466559999u);  // a copy: the field is unaligned
    EXPECT_EQ(parts.byte7, 9);
    EXPECT_EQ(parts.toID(), idOf(26, 3, 40, 466559999, 9));
}

TEST(JobID, ShortIds) {
    struct Case {
        quint32 value;
        const char* text;
    } cases[] = {{0, "{AAA }"}, {257, "{AABa}"}, {65578, "{AHEbt}"}};
    for (const Case& c : cases) {
        kqJ::_IDShort id;
        // A short ID keeps the prefix code in its low byte and the number above it: 257 is prefix
        // 1, number 1; 65578 (0x1002A) is prefix 42, number 256.
        id.fromInt32(c.value);
        EXPECT_EQ(id.str(), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(id.int32(), c.value);
    }

    kqJ::_IDShort split;
    split.fromInt32(0xAABBCCDDu);
    EXPECT_EQ(split.prefixCode, 0xDD);
    EXPECT_EQ(quint16{split.numberLow}, 0xBBCC);
    EXPECT_EQ(split.numberHigh, 0xAA);

    // From a full ID: the serial (number / 10000) in the upper 24 bits.
    kqJ::_IDShort fromFull;
    // 1234567890 / 10000 = 123456 = 0x01E240: numberLow takes 0xE240 (57920) and numberHigh 0x01,
    // the suffixes are dropped, and the text matches a full ID whose number is that serial times
    // 10000.
    fromFull.fromID(idOf(7, 1, 2, 1234567890));
    EXPECT_EQ(quint16{fromFull.numberLow}, 57920);
    EXPECT_EQ(fromFull.numberHigh, 1);
    EXPECT_EQ(fromFull.int32(), 123456u * 256 + 7);
    EXPECT_EQ(fromFull.str(), kqJ::ID2str(idOf(7, 0, 0, 1234560000)));
}

}  // namespace
