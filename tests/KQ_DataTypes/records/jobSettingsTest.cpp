// The render-application record and the job settings with options, parameters and
// custom data, against images written by Python.
#include "records/kqJobSettings.h"
#include "records/kqRenderApp.h"
#include "kqStringQt.h"
#include "recordImages.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using kqJ::_CustomDataBlock;
using kqJ::_JobSettings;
using kqJ::_RenderAppBasic;

// Byte offset of the custom-data block inside the settings image: the rebuild test compares the
// rebuilt block against image.mid(customDataAt, sizeof data), so this number has to follow the
// record layout.
constexpr int customDataAt = 188;  // in the settings record

TEST(RenderApp, FreshRecordIsZeroAndClearBasicGivesA3DJob) {
    _RenderAppBasic app;
    // bytesOf takes the whole record, padding included, so any member or padding byte that is not
    // zero on construction fails this comparison.
    EXPECT_EQ(bytesOf(app), QByteArray(264, '\0'));
    app.carriedText = "kept";
    app.name = "Blender";
    app.version = 4;
    // clearBasic resets the id to -1, the type to "3D" and the version and name to empty, and it
    // leaves carriedText as it was.
    app.clearBasic();
    EXPECT_EQ(app.renderConfigListID, -1);
    EXPECT_EQ(app.type.toQString(), "3D");
    EXPECT_EQ(app.version, 0);
    EXPECT_TRUE(app.name.isEmpty());
    EXPECT_EQ(app.carriedText.toQString(), "kept");
}

TEST(RenderApp, VersionTexts) {
    struct Case {
        QString text;
        qint16 major;
        QString minor;
    };
    // Each text is split at its first dot: the part before it gives the major number and the rest
    // gives the minor text, padded with '0' to five characters or cut to five. For example,
    // "3.1.2" gives 3 and "1.2" padded to "1.200", and "1.2.3.4.5" gives 1 and "2.3.4".
    const Case cases[] = {
        {"2018.5v", 2018, "50000"}, {"3.1.2", 3, "1.200"}, {"1.2.3.4.5", 1, "2.3.4"}, {"7", 7, "keep!"},
        {"V7", 0, "keep!"},         {"x.9", 0, "90000"},   {"4.2.", 4, "20000"},     {"v10.v25", 10, "25000"},
    };
    for (const Case& c : cases) {
        _RenderAppBasic app;
        // The minor text is seeded so that cases without a dot, such as "7" and "V7", show that
        // the minor is left untouched.
        app.versionMinor = "keep!";
        app.setVersionBoth(c.text);
        EXPECT_EQ(app.version, c.major) << c.text.toStdString();
        EXPECT_EQ(app.versionMinor.toQString(), c.minor) << c.text.toStdString();
    }
    // setVersionMinor alone pads on the right with '0' to five characters and cuts longer text, so
    // "12" becomes "12000", "" becomes "00000" and "1234567" becomes "12345".
    const std::pair<QString, QString> minors[] = {{"5", "50000"}, {"12", "12000"}, {"", "00000"}, {"1234567", "12345"}};
    for (const auto& [text, stored] : minors) {
        _RenderAppBasic app;
        app.setVersionMinor(text);
        EXPECT_EQ(app.versionMinor.toQString(), stored) << text.toStdString();
    }
}

TEST(RenderApp, ReadsThePythonImage) {
    const QByteArray image = recordImage("renderapp.bin");
    _RenderAppBasic app;
    fillFrom(app, image);
    // The image stores a rendererVersion length larger than its capacity, and clampLengths holds
    // it at 15; without this call the length read back would be the stored one.
    app.clampLengths();
    EXPECT_EQ(app.version, 2018);
    EXPECT_EQ(app.renderConfigListID, 7);
    EXPECT_EQ(app.executeType, 2);
    EXPECT_EQ(app.name.toQString(), "Blender");
    EXPECT_EQ(app.rendererName.toQString(), "Cycles");
    EXPECT_EQ(app.carriedText.toQString(), "kept as it is");
    EXPECT_EQ(app.type.toQString(), "3D");
    EXPECT_EQ(app.rendererVersion.length, 15) << "a length past the capacity is held at it";
    EXPECT_EQ(app.versionMinor.toQString(), "50000");
}

TEST(JobSettings, FreshRecordIsZero) {
    // The 10012-byte record is built on the heap rather than on the test's stack.
    auto settings = std::make_unique<_JobSettings>();
    EXPECT_EQ(bytesOf(*settings), QByteArray(10012, '\0'));
    EXPECT_EQ(settings->scene.customData.customData_maxIDs(), 0);
    // In a zeroed record every option reads false and every parameter reads 0.
    EXPECT_FALSE(settings->submit.kqOption(3));
    EXPECT_EQ(settings->submit.kqParam(2), 0);
}

TEST(JobSettings, ReadsThePythonImage) {
    const QByteArray image = recordImage("settings.bin");
    auto settings = std::make_unique<_JobSettings>();
    fillFrom(*settings, image);
    settings->clampLengths();

    // Clamping must change nothing but userName's length, so the expected bytes are the image with
    // that length set to 25, low byte first.
    QByteArray clamped = image;
    clamped[4208] = 25, clamped[4209] = 0;  // userName claimed 300 characters
    EXPECT_EQ(bytesOf(*settings), clamped);

    const kqJ::_JobSettingsScene& scene = settings->scene;
    EXPECT_EQ(double(scene.seqStart), 1.0);
    EXPECT_EQ(double(scene.seqEnd), 250.0);
    EXPECT_EQ(double(scene.seqFileOffset), -10.0);
    EXPECT_EQ(scene.seqFrameSet.toQString(), "1-10,20,30-40x2");
    EXPECT_EQ(scene.seqStep, 5);
    EXPECT_TRUE(scene.seqIsFloatFrames);

    const kqJ::_JobSettingsSubmit& submit = settings->submit;
    EXPECT_EQ(submit.userName.length, 25);
    EXPECT_EQ(submit.customSeqName.toQString(), "seq010");
    EXPECT_EQ(submit.customShotName.toQString(), "shot020");
    EXPECT_EQ(submit.customVersionName.toQString(), "v003");
    EXPECT_EQ(submit.companyProjectName.toQString(), QStringLiteral("Project \u00c4"));
    EXPECT_EQ(submit.notifyFinish.toQString(), "mail");
    EXPECT_EQ(submit.notifyFinishClientName.toQString(), "render01");
    EXPECT_EQ(submit.notifyFinishParam, -4);
    EXPECT_EQ(submit.notifyFinishWhen, 2);
    EXPECT_EQ(submit.seqDivMin, 3);
    EXPECT_EQ(submit.seqDivMax, 9);
    EXPECT_EQ(submit.priority, 70);
    // The last prePostCommands and customOptions entries are checked so that the arrays are shown
    // to run their full length, with their carried fields kept as read.
    EXPECT_EQ(submit.prePostCommands[39].command.toQString(), "cmd39");
    EXPECT_EQ(submit.prePostCommands[39].carried60, 2039u);
    EXPECT_EQ(submit.prePostCommandMax, 40);
    EXPECT_EQ(submit.customOptions[29].name.toQString(), "option29");
    EXPECT_EQ(submit.customOptions[29].carried56, 3029u);
    EXPECT_EQ(submit.customOptionsMax, 30);
    EXPECT_EQ(qint64(submit.timeToEnable.seconds), 1700000500);
    // The image sets option ids 0 to 43 true when id % 3 == 0 and parameter id to id * 1000 -
    // 5000, so id 0 gives -5000 and id 27 gives 22000.
    for (int id = 0; id < 44; ++id) EXPECT_EQ(submit.kqOption(id), id % 3 == 0) << id;
    for (int id = 0; id < 28; ++id) EXPECT_EQ(submit.kqParam(id), id * 1000 - 5000) << id;
}

TEST(JobSettings, OptionsAndParametersStayInsideTheirRoom) {
    auto settings = std::make_unique<_JobSettings>();
    kqJ::_JobSettingsSubmit& submit = settings->submit;
    // Options take ids 0 to 43 and parameters take ids 0 to 27, so 43 and 27 are the last valid
    // ids.
    EXPECT_TRUE(submit.kqOption_Set(43, true));
    EXPECT_TRUE(submit.kqParam_Set(27, -7));
    EXPECT_TRUE(submit.kqOption(43));
    EXPECT_EQ(submit.kqParam(27), -7);

    // Snapshot the record so the test can show that every rejected set writes nothing.
    const QByteArray before = bytesOf(*settings);
    // Setters return false for any id outside the range and leave the record alone, and getters
    // then give false or 0.
    EXPECT_FALSE(submit.kqOption_Set(44, true));
    EXPECT_FALSE(submit.kqOption_Set(-1, true));
    EXPECT_FALSE(submit.kqParam_Set(28, 1));
    EXPECT_FALSE(submit.kqParam_Set(-1, 1));
    EXPECT_EQ(bytesOf(*settings), before);
    EXPECT_FALSE(submit.kqOption(44));
    EXPECT_EQ(submit.kqParam(-1), 0);
}

// ---- custom data

QStringList pairNames(const _CustomDataBlock& data) {
    // customData_All fills names and values in parallel; each helper keeps only one of the two
    // lists.
    QStringList names, values;
    data.customData_All(names, values);
    return names;
}

QStringList pairValues(const _CustomDataBlock& data) {
    QStringList names, values;
    data.customData_All(names, values);
    return values;
}

// Each call returns a fresh copy of the image, so tests that patch the block do not affect one
// another.
std::unique_ptr<_JobSettings> settingsFromImage() {
    auto settings = std::make_unique<_JobSettings>();
    fillFrom(*settings, recordImage("settings.bin"));
    return settings;
}

TEST(CustomData, ReadsTheBlockPythonWrote) {
    const auto settings = settingsFromImage();
    const _CustomDataBlock& data = settings->scene.customData;
    EXPECT_EQ(data.customData_maxIDs(), 4);
    EXPECT_EQ(pairNames(data), QStringList({"Renderer", "UserInfo", "Title", "userinfo"}));
    EXPECT_EQ(pairValues(data), QStringList({"vray", QStringLiteral("Zo\u00eb"), QStringLiteral("\u0100\u65e5\u672c"), "x"}));
    // A lookup by name ignores case, so "RENDERER" finds "Renderer"; an absent name or an id
    // outside 0 to 3 gives a null QString.
    EXPECT_EQ(data.customData_Str("RENDERER"), "vray");
    EXPECT_EQ(data.customData_UserInfo(), QStringLiteral("Zo\u00eb"));
    EXPECT_EQ(data.customData_Str("absent"), QString());
    EXPECT_EQ(data.customData_StrByID(2), QStringLiteral("\u0100\u65e5\u672c"));
    EXPECT_EQ(data.customData_NameByID(3), "userinfo");
    EXPECT_EQ(data.customData_StrByID(-1), QString());
    EXPECT_EQ(data.customData_StrByID(4), QString());
    EXPECT_EQ(data.customData_NameByID(4), QString());
    // Only the entry named exactly "UserInfo" is left out of the text; the lowercase "userinfo"
    // entry is still listed.
    EXPECT_EQ(data.customData_AllAsString(),
              QStringLiteral("|Renderer: 'vray' |Title: '\u0100\u65e5\u672c' |userinfo: 'x' "));

    const _kqString8_allSize<5000> upper = data.customData_allValuesAsBlock_Uppercase();
    // The uppercased block has 14 bytes, the size of the values area that runs from 53 to 67.
    EXPECT_EQ(QByteArray(upper.chars, upper.length), QByteArray("VRAYZO\xEB\x01\x00" "E\xE5G,X", 14));
}

TEST(CustomData, RebuildWritesTheBytesPythonWrites) {
    auto settings = std::make_unique<_JobSettings>();
    _CustomDataBlock& data = settings->scene.customData;
    const kqJ::_CustomDataStored stored = data.customDataSet_Str("Renderer", "vray");
    EXPECT_EQ(stored.kept, 1);
    EXPECT_TRUE(stored.allKept());
    EXPECT_EQ(bytesOf(data), recordImage("customdata_renderer.bin"));
    // With one pair, the headers end at 14, which is 5 header bytes, the 8 name bytes and a 0
    // byte; the 4 value bytes then end the block at 18.
    EXPECT_EQ(data.valuesStart, 14);
    EXPECT_EQ(data.end, 18);

    const QByteArray image = recordImage("settings.bin");
    data.customDataSet_All({"Renderer", "UserInfo", "Title", "userinfo"},
                           {"vray", QStringLiteral("Zo\u00eb"), QStringLiteral("\u0100\u65e5\u672c"), "x"});
    // Rebuilding the four pairs has to reproduce the block in the Python image byte for byte.
    EXPECT_EQ(bytesOf(data), image.mid(customDataAt, sizeof data));
}

TEST(CustomData, SetReplaceAndRemoveByNameAndIndex) {
    auto settings = std::make_unique<_JobSettings>();
    _CustomDataBlock& data = settings->scene.customData;
    data.customDataSet_Str("Renderer", "vray");
    data.customDataSet_Str("Title", QStringLiteral("\u0100 wide"));
    EXPECT_EQ(data.block[14], 'u') << "the second header starts after the first name's 0 byte";
    EXPECT_EQ(data.customData_Str("title"), QStringLiteral("\u0100 wide"));

    // Replacing a value through a name that differs only in case updates the value and keeps the
    // stored spelling.
    data.customDataSet_Str("RENDERER", "arnold");
    EXPECT_EQ(pairNames(data), QStringList({"Renderer", "Title"})) << "the stored name stays";
    EXPECT_EQ(data.customData_Str("renderer"), "arnold");

    // An id addresses an existing entry; id 2 (past the two entries) and -1 add nothing, and kept
    // still reports 2.
    data.customDataSet_StrByID(1, "t");
    EXPECT_EQ(data.customData_Str("Title"), "t");
    EXPECT_EQ(data.customDataSet_StrByID(2, "x").kept, 2);
    EXPECT_EQ(data.customDataSet_StrByID(-1, "x").kept, 2);

    // The UserInfo entry is stored as an ordinary pair, but customData_AllAsString leaves it out.
    data.customDataSet_UserInfo("me");
    EXPECT_EQ(data.customData_UserInfo(), "me");
    EXPECT_EQ(data.customData_AllAsString(), "|Renderer: 'arnold' |Title: 't' ");

    // An empty value removes the entry, found by name in any case or by id; removing an absent
    // name leaves the count at 1.
    data.customDataSet_Str("renderer", "");
    data.customDataSet_StrByID(0, "");
    EXPECT_EQ(pairNames(data), QStringList({"UserInfo"}));
    EXPECT_EQ(data.customData_AllAsString(), QString());
    data.customDataSet_Str("absent", "");
    EXPECT_EQ(data.customData_maxIDs(), 1);

    // ClearAll also empties the values area, so the uppercased block comes back with length 0.
    data.customData_ClearAll();
    EXPECT_EQ(data.customData_maxIDs(), 0);
    EXPECT_EQ(data.customData_UserInfo(), QString());
    EXPECT_EQ(data.customData_allValuesAsBlock_Uppercase().length, 0);
}

TEST(CustomData, FillingToTheLimitReportsWhatWasDropped) {
    QStringList names, values;
    for (int i = 0; i < 1000; ++i) {
        names.append(QString(QChar(u'a' + i % 26)));
        values.append(QString(QChar(u'A' + i % 26)));
    }
    auto settings = std::make_unique<_JobSettings>();
    _CustomDataBlock& data = settings->scene.customData;
    // Only 999 values are given, so 999 pairs count. Each pair takes 8 bytes: a 5-byte header, a
    // 1-character name, its 0 byte and a 1-byte value. 498 pairs end at 3984, a 499th would reach
    // 3992, past 4000 - 10, so 999 - 498 = 501 are dropped.
    const kqJ::_CustomDataStored stored = data.customDataSet_All(names, values.mid(0, 999));
    EXPECT_EQ(stored.kept, 498) << "8 bytes a pair, 10 kept free";
    EXPECT_EQ(stored.dropped, 501);
    EXPECT_EQ(data.end, 3984);
    EXPECT_EQ(pairNames(data), names.mid(0, 498));
    EXPECT_EQ(pairValues(data), values.mid(0, 498));

    // Adding to a full block keeps the 498 entries already there and reports the new pair as
    // dropped.
    const kqJ::_CustomDataStored full = data.customDataSet_Str("zz", QString(20, u'v'));
    EXPECT_EQ(full.kept, 498);
    EXPECT_EQ(full.dropped, 1);
    EXPECT_FALSE(full.allKept());

    // customDataSet_All replaces the whole block; the 4000-character value cannot fit, and "next"
    // is counted as dropped with it.
    const kqJ::_CustomDataStored big = data.customDataSet_All({"huge", "next"}, {QString(4000, u'h'), "n"});
    EXPECT_EQ(big.kept, 0) << "the first pair that does not fit ends the block";
    EXPECT_EQ(big.dropped, 2);
}

TEST(CustomData, NamesThatWouldEndEarlyAreDroppedOneByOne) {
    auto settings = std::make_unique<_JobSettings>();
    _CustomDataBlock& data = settings->scene.customData;
    // The name holding a character outside 8 bits and the name with an embedded 0 are each dropped
    // on their own; the pairs after them are still stored, in order.
    const kqJ::_CustomDataStored stored =
        data.customDataSet_All({"a", QStringLiteral("\u0100x"), QString::fromLatin1("b\0c", 3), "d"}, {"1", "2", "3", "4"});
    EXPECT_EQ(stored.kept, 2);
    EXPECT_EQ(stored.dropped, 2);
    EXPECT_EQ(pairNames(data), QStringList({"a", "d"}));
    EXPECT_EQ(pairValues(data), QStringList({"1", "4"}));
}

TEST(CustomData, CorruptBlocksReadAsEmpty) {
    struct Case {
        const char* what;
        qint32 count, end, valuesStart;
        int patchAt = -1;  // a block byte to change
        quint8 patch = 0;
    };
    // The image holds 4 entries; the headers end at 53, the values at 67.
    const Case cases[] = {
        {"negative count", -1, 67, 53},
        {"more entries than headers", 5, 67, 53},
        {"values start past the end", 4, 50, 53},
        {"end past the block", 4, 4001, 53},
        {"negative values start", 4, 67, -1},
        {"values start inside the first name", 4, 67, 8},
        {"a value past the end", 4, 66, 53},
        {"a value start before the values", 4, 67, 53, 2, 10},
        {"a value start far out", 4, 67, 53, 1, 0xFF},
        {"a value length far out", 4, 67, 53, 3, 0xFF},
        {"a name without its 0 byte", 1, 67, 14, 13, 'x'},
    };
    // Each case starts from a fresh valid image, so the patches do not add up from case to case.
    for (const Case& c : cases) {
        auto settings = settingsFromImage();
        _CustomDataBlock& data = settings->scene.customData;
        data.count = c.count, data.end = c.end, data.valuesStart = c.valuesStart;
        // Patch offsets are header bytes of the first entry; byte 13 is the 0 byte that ends
        // "Renderer", and that case sets valuesStart to 14 to match one entry.
        if (c.patchAt >= 0) data.block[c.patchAt] = c.patch;
        EXPECT_EQ(data.customData_maxIDs(), 0) << c.what;
        EXPECT_EQ(pairNames(data), QStringList()) << c.what;
        EXPECT_EQ(data.customData_Str("Renderer"), QString()) << c.what;
        EXPECT_EQ(data.customData_NameByID(0), QString()) << c.what;
        EXPECT_EQ(data.customData_AllAsString(), QString()) << c.what;
        // Every read reports empty for each corruption, including the raw uppercased values area.
        EXPECT_EQ(data.customData_allValuesAsBlock_Uppercase().length, 0) << c.what;

        // Setting a value on a corrupt block starts a sound one.
        EXPECT_TRUE(data.customDataSet_Str("Renderer", "vray").allKept()) << c.what;
        EXPECT_EQ(pairNames(data), QStringList({"Renderer"})) << c.what;
    }
}

TEST(CustomData, AHeaderOfAnotherKindEndsTheWalk) {
    auto settings = settingsFromImage();
    _CustomDataBlock& data = settings->scene.customData;
    // The walk stops at the first header of an unknown kind, so the two entries before it stay
    // readable and id 2 reads as absent.
    data.block[28] = 'x';  // the third header ("Title")
    EXPECT_EQ(pairNames(data), QStringList({"Renderer", "UserInfo"}));
    EXPECT_EQ(data.customData_maxIDs(), 2);
    EXPECT_EQ(data.customData_StrByID(2), QString());

    data.block[0] = 'x';  // no entry is read, but the block is sound: the values area stays searchable
    EXPECT_EQ(data.customData_maxIDs(), 0);
    // The header walk finds nothing, but count, end and valuesStart are still consistent, so the
    // 14-byte values area is still returned.
    EXPECT_EQ(data.customData_allValuesAsBlock_Uppercase().length, 14);
}

TEST(CustomData, RawReadsStayInsideTheBlock) {
    auto settings = settingsFromImage();
    const _CustomDataBlock& data = settings->scene.customData;
    // customData_sub reads raw bytes at a block offset; offset 53 is where the values start.
    EXPECT_EQ(data.customData_sub(53, 4, kqJ::cdm8Bit), "vray");
    // In UTF-16 mode each character takes two bytes, so 3 characters from 60 read bytes 60 to 65.
    EXPECT_EQ(data.customData_sub(60, 3, kqJ::cdmUtf16), QStringLiteral("\u0100\u65e5\u672c"));
    EXPECT_EQ(data.customData_sub(0, 4000, kqJ::cdm8Bit).size(), 4000);
    // The 4000-byte block allows a full 8-bit read from 0; one UTF-16 character at 3999 needs byte
    // 4000, so the read is empty, as are a negative offset and a length of 4001.
    EXPECT_EQ(data.customData_sub(3999, 1, kqJ::cdmUtf16), QString());
    EXPECT_EQ(data.customData_sub(-1, 2, kqJ::cdm8Bit), QString());
    EXPECT_EQ(data.customData_sub(0, 4001, kqJ::cdm8Bit), QString());
}

}  // namespace
