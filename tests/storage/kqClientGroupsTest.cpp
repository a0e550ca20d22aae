// The client-groups file: a file written by a Python generator read through the model,
// files written by the model read back by an independent Python reader and by
// QSettings, the preset sections of other programs kept, and failed saves.

#include "kqClientGroups.h"
#include "kqFileHelpers.h"
#include "kqStorageTestSupport.h"
#include "kqStringQt.h"
#include "kqTestProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests the client-groups store against Python: a Python script writes a sample file that the
// model must read, and reads the model's saved file back as JSON to check the sections, members
// and save history. It also covers skipping a reload of an unchanged file, keeping preset sections
// of other programs, leaving the file untouched on a failed save, deleting the file for an empty
// list, and the index and member rules of one group record. Each test gets its own folder and its
// own TEMP folder.
const QString script = QStringLiteral(KQ_SOURCE_DIR "/tests/storage/client_groups.py");

class ClientGroups : public ::testing::Test {
protected:
    // TEMP points at a folder of each test's own for the test's duration and is removed again
    // afterwards.
    void SetUp() override { qputenv("TEMP", temp.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("TEMP"); }

    QString file() const { return folder.filePath(QStringLiteral("clientgroups.ini")); }
    void writeSample() const { runProgram(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("write"), file()}); }
    QJsonObject readByPython() const {
        return QJsonDocument::fromJson(runProgram(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("read"), file()})).object();
    }
    static QStringList memberNames(const _ClientGroup& group) {
        QStringList names;
        // Names are collected in index order, so the comparisons also check the order of the
        // members.
        for (int i = 0; i < group.count(); ++i) names.append(group.getClientName(i).toQString());
        return names;
    }

    std::unique_ptr<_ClientGroupList> list = std::make_unique<_ClientGroupList>();
    QTemporaryDir folder;
    QTemporaryDir temp;
};

_kqString8_allSize<50> name8(const char* text) { return _kqString8_allSize<50>(text); }

}  // namespace

TEST_F(ClientGroups, readsAFileWrittenByAnotherProgram) {
    writeSample();
    ASSERT_TRUE(list->loadFromFile(file())) << list->errorText.toStdString();
    // ALL is always index 0 and is counted on top of the six sections of the file.
    ASSERT_EQ(list->count, 7) << "ALL and six sections with Members or Assigned";
    const QString names[] = {QStringLiteral("ALL"),  QString::fromUtf8("渲染"),        QStringLiteral("Comp"),
                             QString::fromUtf8("Grün"), QStringLiteral("MyConfigPresets"), QStringLiteral("Render"),
                             QStringLiteral("hasPresetOwn")};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list->groups[size_t(i)].name.toQString(), names[i]) << "name order, not file order";
    // The ü must be stored as 0x00FC; a signed byte widened would give 0xFFFC.
    EXPECT_EQ(list->groups[3].name.units[2], u'\u00fc') << "a character above 127 is not sign-extended";

    // ALL has every one of the first 1500 member flags set.
    EXPECT_EQ(std::count(list->groups[0].memberFlags.begin(), list->groups[0].memberFlags.begin() + 1500, 1), 1500);
    const auto& comp = list->groups[2].memberFlags;
    EXPECT_TRUE(comp[1] == 1 && comp[3] == 1 && comp[0] == 0 && comp[2] == 0 && comp[4] == 0);
    EXPECT_EQ(memberNames(list->groups[5]), QStringList({"pc1", "PC2", "pc3"}));
    const _ClientGroup grun = list->clientGroup(3);
    EXPECT_EQ(grun.getClientName(0).length, 4);
    // Client names are kept in 8 bits: "café" is 4 units with é as the Latin-1 byte 0xE9.
    EXPECT_EQ(quint8(grun.getClientName(0).chars[3]), 0xE9);
    EXPECT_EQ(memberNames(grun), QStringList({QString::fromUtf8("café"), "pc4"}));

    // Unchanged file: nothing is read again.
    list->count = 2;
    // loadFromFile compares the stored file time with the file's and skips reading when they
    // match, so the count set by hand stays 2.
    EXPECT_TRUE(list->loadFromFile(file()));
    EXPECT_EQ(list->count, 2);
    // A cleared file time forces a full reread, which restores all seven groups.
    list->fileTime = _kqTime();
    EXPECT_TRUE(list->loadFromFile(file()));
    EXPECT_EQ(list->count, 7);
}

TEST_F(ClientGroups, aSaveKeepsThePresetsOfOtherProgramsAndDropsRemovedGroups) {
    writeSample();
    ASSERT_TRUE(list->loadFromFile(file()));
    // Lowering the count drops the groups at indexes 5 and 6, so the new group goes into slot 5.
    list->count = 5;  // Render and hasPresetOwn leave the list
    _ClientGroup added;
    added.setName(_kqString<25>("New=Group;1"));
    added.addClient(name8("PC10"));
    list->clientGroupSet(5, added);
    list->count = 6;
    ASSERT_TRUE(list->saveToFile(file())) << list->errorText.toStdString();

    const QJsonObject saved = readByPython();
    EXPECT_EQ(saved.keys(), QStringList({"CommonData", "Comp", "Gr\u00fcn", "Modified", "MyConfigPresets",
                                         "New=Group;1", "hasPresetOwn", "\u6e32\u67d3"}));
    EXPECT_EQ(saved[QStringLiteral("Comp")].toObject(), QJsonObject({{"Members", ""}})) << "Assigned becomes Members";
    EXPECT_EQ(saved[QStringLiteral("Gr\u00fcn")].toObject()[QStringLiteral("Members")].toString(), QString::fromUtf8("café; pc4"));
    // Member names are saved in lower case and joined with "; ".
    EXPECT_EQ(saved[QStringLiteral("New=Group;1")].toObject()[QStringLiteral("Members")].toString(), QStringLiteral("pc10"));
    EXPECT_EQ(saved[QStringLiteral("hasPresetOwn")].toObject(),
              QJsonObject({{"Members", "pc9"}, {"Extra", "kept as it is"}, {"sub/inner", "deep"}}));
    EXPECT_EQ(saved[QStringLiteral("MyConfigPresets")].toObject(), QJsonObject({{"Members", "pc7"}}));
    const QJsonObject modified = saved[QStringLiteral("Modified")].toObject();
    EXPECT_EQ(modified[QStringLiteral("version")].toString(), QStringLiteral("810"));
    // The newest save entry sits at save00; after its first 16 characters come two spaces,
    // "Python" right-justified to 17 characters, a space, 17 blanks and "  unknown", and the older
    // entry moves to save01.
    EXPECT_TRUE(modified[QStringLiteral("save00")].toString().mid(16).startsWith(
        QStringLiteral("  ") + QStringLiteral("Python").rightJustified(17) + u' ' + QString(17, u' ') + QStringLiteral("  unknown")));
    EXPECT_EQ(modified[QStringLiteral("save01")].toString(), QStringLiteral("Jan 01. 00:00.00  an older program"));

    _kqTime modifiedTime;
    ASSERT_TRUE(kqFileExists(file(), &modifiedTime, nullptr));
    // After a save the list holds the new file time, so the next load skips the file it just
    // wrote.
    EXPECT_EQ(list->fileTime, modifiedTime);

    // Read back through the model and by QSettings.
    auto reread = std::make_unique<_ClientGroupList>();
    ASSERT_TRUE(reread->loadFromFile(file()));
    // ALL and six sections again: Comp, Grün, MyConfigPresets, New=Group;1, hasPresetOwn and 渲染.
    EXPECT_EQ(reread->count, 7) << "the kept preset hasPresetOwn is a group again";
    EXPECT_EQ(reread->groups[5].name.toQString(), QStringLiteral("New=Group;1"));
    QSettings settings(file(), QSettings::IniFormat);
    // QSettings reads the same file, so the kept keys, including one with a slash, stay plain INI.
    EXPECT_EQ(settings.value(QStringLiteral("hasPresetOwn/Extra")).toString(), QStringLiteral("kept as it is"));
    EXPECT_EQ(settings.value(QStringLiteral("MyConfigPresets/Members")).toString(), QStringLiteral("pc7"));
}

TEST_F(ClientGroups, aFailedSaveLeavesTheFileByteForByte) {
    writeSample();
    const QByteArray before = readWholeFile(file());
    ASSERT_TRUE(list->loadFromFile(file()));
    for (int i = 0; i < 1500; ++i) list->groups[1].addClient(name8(QByteArray::number(i).rightJustified(40, 'x')));
    {
        // While the limit object lives, writes beyond 16384 bytes fail, and 1500 names of 40
        // characters exceed that.
        const FileSizeLimit limit(16384);
        EXPECT_FALSE(list->saveToFile(file()));
    }
    EXPECT_FALSE(list->errorText.isEmpty());
    // The limit ended with its scope before this read, and the file equals the bytes read before
    // the load.
    EXPECT_EQ(readWholeFile(file()), before);
}

TEST_F(ClientGroups, missingFilesAndEmptyLists) {
    ASSERT_TRUE(list->loadFromFile(file()));
    // A missing file loads successfully as a list holding only ALL.
    EXPECT_EQ(list->count, 1);
    // A negative index is held at 0, which is ALL.
    EXPECT_EQ(list->clientGroup(-3).name.toQString(), QStringLiteral("ALL"));
    EXPECT_EQ(list->groups[0].memberFlags[1499], 1);
    // Flags from index 1500 on belong to connectors, and ALL does not include them.
    EXPECT_EQ(list->groups[0].memberFlags[1500], 0) << "connectors are no clients";

    writeSample();
    list->count = 0;
    EXPECT_TRUE(list->saveToFile(file()));
    EXPECT_FALSE(QFile::exists(file())) << "count 0 deletes the file";
}

TEST(ClientGroupRecords, indexesAndMembers) {
    auto list = std::make_unique<_ClientGroupList>();
    _ClientGroup group;
    group.setName(_kqString<25>("Farm"));
    for (const char* name : {"PC1", "pc1", "PC2", "pc3"}) group.addClient(name8(name));
    // Names are compared without regard to case and stored in lower case, so PC1 and pc1 give one
    // client.
    EXPECT_EQ(group.count(), 3) << "PC1 and pc1 are one client";
    // A negative index gives the first name and an index past the end gives an empty name.
    EXPECT_STREQ(group.getClientName(-4).c_str(), "pc1");
    EXPECT_STREQ(group.getClientName(2).c_str(), "pc3");
    EXPECT_STREQ(group.getClientName(3).c_str(), "");
    group.removeClientbyID(-1);
    group.removeClientbyID(3);
    // removeClientbyID ignores indexes outside the member range.
    EXPECT_EQ(group.count(), 3);
    group.removeClient(name8("Pc2"));
    // Removal also ignores case, and the members after the removed one move up a place.
    EXPECT_STREQ(group.getClientName(1).c_str(), "pc3");

    for (const int index : {0, 39, -1, 40}) list->clientGroupSet(index, group);
    // Indexes 0, 39, -1 and 40 set nothing, and reading index 50 gives an empty group.
    EXPECT_TRUE(list->clientGroup(0).name.isEmpty() && list->clientGroup(50).name.isEmpty());
    list->clientGroupSet(38, group);
    EXPECT_EQ(list->clientGroup(38).name.toQString(), QStringLiteral("Farm"));

    _ClientGroup copy = list->clientGroup(38);
    copy.addClient(name8("pc9"));
    // clientGroup returns a copy, so adding a member to it leaves the stored group at 2 members.
    EXPECT_EQ(list->clientGroup(38).count(), 2) << "a copy edits only itself";

    group.memberFlags[5] = 1;
    group.memberFlags[1510] = 1;
    group.clear();
    EXPECT_TRUE(group.name.isEmpty() && group.count() == 0);
    EXPECT_EQ(group.memberFlags[5], 0);
    // clear resets the name, the members and the client flags but leaves the connector flags from
    // index 1500 on.
    EXPECT_EQ(group.memberFlags[1510], 1) << "connector flags stay";
    // The preset name matches without regard to case, but only the whole name.
    EXPECT_TRUE(isClientGroupPreset(QStringLiteral("myconfigpresets")));
    EXPECT_FALSE(isClientGroupPreset(QStringLiteral("ConfigPresets2")));
}
