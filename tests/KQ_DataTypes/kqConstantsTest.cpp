// The header constants and the parameter-definition table.
#include "kqConstants.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Pins the separator and marker texts and the identifier letter sets: each set's size, the letters
// it leaves out, and, through the QSet check, that no letter in ID_letters appears twice, since a
// set built from 36 characters only has size 36 when none repeats.
TEST(Constants, Texts) {
    EXPECT_EQ(LineEnd, QStringLiteral("\r\n"));
    EXPECT_EQ(PDs, QStringLiteral("\\"));
    EXPECT_EQ(kqJ::ID_letters.size(), 36);
    EXPECT_EQ(kqJ::ID_letters_small.size(), 24);
    EXPECT_FALSE(kqJ::ID_letters.contains(u'I'));
    EXPECT_FALSE(kqJ::ID_letters_small.contains(u'i'));
    EXPECT_FALSE(kqJ::ID_letters_small.contains(u'm'));
    EXPECT_EQ(QSet<QChar>(kqJ::ID_letters.begin(), kqJ::ID_letters.end()).size(), 36);
    EXPECT_EQ(nameFilterLetters.size(), 37);
    EXPECT_FALSE(nameFilterLetters.contains(u'0'));
    EXPECT_STREQ(kqJ::noAccessDescriptionShort.c_str(), "?update?");
    EXPECT_STREQ(kqJ::noAccessDescriptionShort_noprojectroot.c_str(), "!NoProjectRootAccess!");
    EXPECT_STREQ(defaultLocaleName.c_str(), "C");
    EXPECT_EQ(kqJ::CUSTOMAdditionalCommandlineFlags, QStringLiteral("AddCmdFlags"));
}

TEST(Constants, ParameterTable) {
    const auto& table = kqRS::kqParamArray;
    const auto* bytes = reinterpret_cast<const char*>(table.data());
    // Row 16 starting 11264 bytes in gives 704 bytes a row (16 × 704), the same size the zero
    // count below expects; the name sits 24 bytes into its row.
    EXPECT_EQ(reinterpret_cast<const char*>(&table[16]) - bytes, 11264);
    EXPECT_EQ(reinterpret_cast<const char*>(&table[16].name) - bytes, 11288);

    const kqRS::_kqParamDefinition& verbose = table[kqRS::kqpVerboseLevel];
    EXPECT_STREQ(verbose.name.c_str(), "Render Verbose");
    EXPECT_STREQ(verbose.labels[2].c_str(), "Errors & Warnings");
    EXPECT_TRUE(verbose.labels[5].isEmpty());
    EXPECT_EQ(verbose.kind, 3);
    EXPECT_EQ(verbose.maxValue, 2147483647);

    const kqRS::_kqParamDefinition& width = table[kqRS::kqpOverrideImageWidth];
    EXPECT_EQ(width.flagA, 1);
    EXPECT_EQ(width.flagB, 0);
    EXPECT_EQ(width.maxValue, 100000);
    EXPECT_STREQ(table[kqRS::kqApproveJob].labels[3].c_str(), "After both");
    EXPECT_EQ(table[kqRS::kqpPreviewNumberOfFrames].defaultValue, 7);

    // Rows 17-27: every byte zero, padding included.
    for (int row = kqRS::kqpTotalkqParameter; row < kqRS::kqParamSlots; ++row) {
        const auto* entry = reinterpret_cast<const char*>(&table[row]);
        // std::count of zero bytes equals 704 only when the whole row, padding included, is zero;
        // the row number is printed on a failure.
        EXPECT_EQ(std::count(entry, entry + sizeof(kqRS::_kqParamDefinition), 0), 704) << row;
    }
    for (int row = 0; row < kqRS::kqpTotalkqParameter; ++row) {
        EXPECT_TRUE(table[row].name.hasData()) << row;
        // The OR is zero only when both reserved values are zero.
        EXPECT_EQ(table[row].reserved[0] | table[row].reserved[1], 0);
    }
}

}  // namespace
