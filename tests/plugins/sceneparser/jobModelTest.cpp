// The job model's text and identity operations of this build.

#include "basicsRecord.h"
#include "jobPathText.h"
#include "jobRecord0409.h"
#include "kqStringQt.h"

#include <QCryptographicHash>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace kqJ;

TEST(JobPathText, GetDirectoryNo) {
    struct Case { const char* path; int no, count; const char* expected; };
    // Components count from 0, and count joins that many with '_'. A number past the end gives the
    // last component, yet '/a/b' at 2 comes back whole; a drive or the empty start of '//' takes
    // number 0.
    const Case cases[] = {
        {"/proj/shots/sh010/render", 2, 1, "shots"},
        {"/proj/shots/sh010/render", 2, 2, "shots_sh010"},
        {"/proj/shots/sh010/render", 9, 1, "render"},
        {"/proj/shots/sh010/render", 0, 1, "proj"},
        {"C:/proj/shots", 1, 1, "proj"},
        {"//server/share/dir", 1, 1, "server"},
        {"/a/b", 2, 1, "/a/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(getDirectoryNo(c.path, c.no, c.count), c.expected) << c.path << " " << c.no;
}

TEST(JobPathText, GetDirectoryUntilNo) {
    struct Case { const char* path; int no, count; const char* expected; };
    // The result keeps the path up to the end of component no + count - 1, counted from 1, with
    // its slash: /proj/shots/ for 2 and 1. After '//', server and share are kept together at 1,
    // and '/proj/a' at 9 and '/a/b' at 1 come back unchanged.
    const Case cases[] = {
        {"/proj/shots/sh010/render/img.exr", 2, 1, "/proj/shots/"},
        {"/proj/shots/sh010/render/img.exr", 2, 2, "/proj/shots/sh010/"},
        {"/proj/shots/sh010/render/img.exr", 1, 1, "/proj/"},
        {"//server/share/dir/file", 1, 1, "//server/share/"},
        {"/proj/a", 9, 1, "/proj/a"},
        {"/a/b", 1, 1, "/a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getDirectoryUntilNo(c.path, c.no, c.count), c.expected) << c.path << " " << c.no;
}

TEST(JobPathText, GetSSV) {
    _kqString<50> sequence("old"), shot, version;
    // The sequence, shot and version prefixes follow the text. With an empty sequence prefix, the
    // sequence is the text up to the first '_', here sq010, and shot and version are what follows
    // sh and v.
    getSSV("sq010_sh020_v003", sequence, shot, version, "", "sh", "v", "", "", "", 0, 0);
    EXPECT_EQ(sequence.toQString(), "sq010");
    EXPECT_EQ(shot.toQString(), "020");
    EXPECT_EQ(version.toQString(), "003");

    sequence = "kept";
    // An absent sequence prefix leaves the old sequence in place, unlike an absent shot prefix
    // below, which empties the shot.
    getSSV("SQ12-SH7<x>.V9", sequence, shot, version, "none", "sh", "v", "", "", "", 0, 0);
    EXPECT_EQ(sequence.toQString(), "kept");
    EXPECT_EQ(shot.toQString(), "7") << "the prefix is found in any case; '<' ends the shot";
    EXPECT_EQ(version.toQString(), "9");

    // The 3 passed near the end makes the sequence the text's first three characters.
    getSSV("abcdefgh", sequence, shot, version, "", "zz", "none", "", "", "", 3, 0);
    EXPECT_EQ(sequence.toQString(), "abc");
    EXPECT_EQ(shot.length, 0) << "an absent prefix leaves the part empty";
}

TEST(JobPathText, SquareBracketVariables) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"[Camera]/[Layer]_v1", "<Camera>/<Layer>_v1"},
        {"/[Database]/[DatabaseName]/[SceneFolder]", "/<Database>/<DatabaseName>/<SceneFolder>"},
        {"[User][LocalHost][CompanyProject][Channel][Camera_no.][Scene]",
         "<User><LocalHost><CompanyProject><Channel><Camera_no.><Scene>"},
        {"[Unknown]", "[Unknown]"},
        {"[Camera", "[Camera"},
    };
    for (const Case& c : cases) {
        _kqString<1000> text(c.in);
        // Only known names in square brackets become angle-bracket variables; an unknown name or
        // an unclosed bracket is left as it is.
        replaceSquareBracketVariablesSub(text);
        EXPECT_EQ(text.toQString(), c.out);
    }
    auto job = std::make_unique<_JobBasics_largePath>();
    job->initialize();
    job->imageDir = "/r/[Scene]/";
    job->channels[99].fileName = "[Layer]";
    // The job method reaches the image folder and the channel names, channel 99 included.
    job->replaceSquareBracketVariables();
    EXPECT_EQ(job->imageDir.toQString(), "/r/<Scene>/");
    EXPECT_EQ(job->channels[99].fileName.toQString(), "<Layer>");
}

TEST(JobLog, Classes) {
    // Types by number, as a job's log stores them: the names must carry the farm's values.
    struct Case { quint32 type; bool closed, frame; };
    const Case cases[] = {{14, true, true},  {15, true, true},   {34, true, true},   {35, true, true},
                          {36, true, true},  {38, true, true},   {39, true, true},   {44, true, true},
                          {45, true, true},  {46, true, true},   {47, true, true},   {48, true, true},
                          {49, true, true},  {50, true, true},   {51, true, true},   {61, true, true},
                          {66, true, true},  {71, true, true},   {21, false, true},  {41, false, true},
                          {57, false, true}, {58, false, true},  {72, false, true},  {0, false, false},
                          {12, false, false}, {16, false, false}, {37, false, false}, {70, false, false},
                          {76, false, false}, {77, false, false}, {0xFFFFFFFF, false, false}};
    // In this table every closed type also has a frame segment: 18 types are closed, 5 more carry
    // only a frame segment, and the rest, 0xFFFFFFFF included, carry neither.
    for (const Case& c : cases) {
        const _LogMessage entry{_logMessage(c.type)};
        EXPECT_EQ(log_IsClientSegmentClosed(entry), c.closed) << c.type;
        EXPECT_EQ(log_hasFrameSegment(entry), c.frame) << c.type;
    }
}

// SHA-1 of the password's bytes; the first 16 of the 20 digest bytes fill the hash the job
// compares.
_passHash hashOf(const char* password) {
    const QByteArray sha1 = QCryptographicHash::hash(QByteArray(password), QCryptographicHash::Sha1);
    _passHash hash{};
    std::memcpy(hash.bytes, sha1.constData(), 16);
    return hash;
}

TEST(JobIdentity, CommandPassword) {
    auto job = clearedBasics();
    EXPECT_FALSE(job->common.isRightCommandPW(_passHash{})) << "no password set accepts nothing";

    // The job is expected to hold the same 16-byte digest of the command password, so the check is
    // case-sensitive and compares every byte.
    job->common.setCommandPassword(_kqString8_allSize<40>("secret"));
    EXPECT_TRUE(job->common.isRightCommandPW(hashOf("secret")));
    EXPECT_FALSE(job->common.isRightCommandPW(hashOf("Secret")));
    _passHash lastByteWrong = hashOf("secret");
    lastByteWrong.bytes[15] ^= 1;
    EXPECT_FALSE(job->common.isRightCommandPW(lastByteWrong)) << "all 16 bytes count";
}

TEST(JobIdentity, WaitListIdsAndAuthText) {
    auto job = clearedBasics();
    // Thirty IDs fit; the 31st is refused and maxWaitForPreID stays at 30.
    for (int i = 0; i < 29; ++i) job->common.addWaitForPreID(quint8(i + 1));
    job->common.addWaitForPreID(30);
    EXPECT_EQ(job->common.maxWaitForPreID, 30);
    EXPECT_EQ(job->common.waitForPreIDs[29], 30);
    job->common.addWaitForPreID(31);
    EXPECT_EQ(job->common.maxWaitForPreID, 30);

    // The low byte gives IDpre, here 3, and IDmain's number is the ID shifted right by 24 bits.
    job->common.ID = 0x0000499602D20000ULL | 0x03;
    EXPECT_EQ(job->IDpre(), 3);
    EXPECT_EQ(job->IDmain().prefixCode, 0);
    const quint32 number = job->IDmain().number;  // a packed field: read by value
    EXPECT_EQ(number, quint32(job->common.ID >> 24));

    job->sceneName = "/p/a.lws";
    const QString auth = job->authStr();
    // The text is wrapped in "auth" at both ends and changes with the scene name.
    EXPECT_TRUE(auth.startsWith("auth") && auth.endsWith("auth") && auth.size() > 8) << auth.toStdString();
    job->sceneName = "/p/b.lws";
    EXPECT_NE(job->authStr(), auth);
}

TEST(JobSettingsExtras, CustomData) {
    auto job = clearedBasics();
    auto& scene = job->scene;
    EXPECT_FALSE(scene.customData_ContainCommentInfo());
    scene.customDataSet_CommentInfo("first");
    EXPECT_TRUE(scene.customData_Contains("comment"));
    EXPECT_EQ(scene.customData_CommentInfo(), "first");
    // Appending to a key adds to its text, and a character above 0xFF survives the round trip.
    scene.customDataAppend_Str("Notes", "a");
    scene.customDataAppend_Str("Notes", QString(QChar(0x100)));
    EXPECT_EQ(scene.customData.customData_Str("Notes"), QString("a") + QChar(0x100));

    auto other = clearedBasics();
    // A byte copy of the scene part makes both blocks equal; isEqual then compares bytes up to
    // block[3999], not just those before the end.
    std::memcpy(static_cast<void*>(&other->scene), &scene, sizeof scene);
    EXPECT_TRUE(scene.customData_isEqual(&other->scene));
    other->scene.customData.block[3999] ^= 1;
    EXPECT_FALSE(scene.customData_isEqual(&other->scene)) << "bytes after the end count too";

    scene.customData.count = 1000000;  // a damaged block reads as empty, never past its end
    EXPECT_FALSE(scene.customData_Contains("Notes"));
}

TEST(LargePathSplit, RelativeChannelsGoBelowTheImageFolder) {
    auto job = std::make_unique<_JobBasics_largePath>();
    job->initialize();
    job->imageDir = "/out/";
    job->imageFileName = "/r/main.####.exr";
    job->channels[0].fileName = "img_beauty.####.exr";
    job->channels[1].fileName = "/abs/diffuse.####.png";
    // A relative channel name goes under imageDir and an absolute one stays where it is; both lose
    // the '####' frame mark, and the extension moves to extension.
    job->splitImageFileInto_DirFileExt(false);
    EXPECT_EQ(job->channels[0].fileName.toQString(), "/out/img_beauty.");
    EXPECT_EQ(job->channels[0].extension.toQString(), ".exr");
    EXPECT_EQ(job->channels[1].fileName.toQString(), "/abs/diffuse.");

    // A scene reader leaves the folder empty: the main image's own folder is split off.
    job->initialize();
    // 3 + 993 + 4 = 1000 characters; with imageDir left empty by initialize, the split takes /r/
    // from the name itself.
    job->imageFileName = QString("/r/") + QString(993, u'm');
    job->imageFileName.append(".exr");
    job->splitImageFileInto_DirFileExt(false);
    EXPECT_EQ(job->imageDir.toQString(), "/r/");
    EXPECT_EQ(job->imageFileName.length, 993) << "1000-character names are split without loss";
    EXPECT_EQ(job->imageExtension.toQString(), ".exr");
}

}  // namespace

namespace {

TEST(JobVariables, ClearedAndFilledJobs) {
    auto job = clearedBasics();
    // A cleared job exports defaults only: no image or database entries, PNL a space, TotalStart 1
    // and Padding 4, and the list starts at the scene-folder entries.
    _varValList cleared = job->exportJobVarList_Basic(false);
    EXPECT_FALSE(cleared.contains("ImageDir"));
    EXPECT_FALSE(cleared.contains("Database"));
    EXPECT_EQ(cleared.value("PNL"), " ");
    EXPECT_EQ(cleared.value("OS"), "lx");
    EXPECT_EQ(cleared.value("TotalStart"), "1");
    EXPECT_EQ(cleared.value("Padding"), "4");
    EXPECT_EQ(cleared.values.first().name, "SceneFolder><../><../");
    EXPECT_EQ(cleared.values.last().name, "AdditionalCommandlineParam");

    job->imageDir = "/out/render/";
    job->imageFileName = "img";
    job->sceneName = "/prj/Scenes/shot<FN>.lws";
    job->sceneDatabaseDir = "/work/prj/";
    job->scene.seqStart = 1.5;
    job->scene.seqEnd = 20.5;
    job->common.renderApp.name = "Lightwave";
    job->common.renderApp.setVersionMinor("120");
    job->common.layer = "a:b";
    job->common.imagePreNumberLetter = '.';
    job->scene.customData.customDataSet_Str("AddCmdFlags", "-x");
    const _varValList filled = job->exportJobVarList_Basic(false);
    struct Row { const char* name; const char* value; };
    // Each '><../' in a name goes up one folder, so /out/render/ gives /out/ and then /. The scene
    // base stops at '<', minor version 120 reads as 12 and ':' is dropped from the layer. The half
    // frames 1.5 and 20.5 give 2 and 21 for TotalSeqStart and TotalEnd, while TotalStart keeps
    // 1.5.
    const Row rows[] = {
        {"ImageDirComplete", "/out/render/"}, {"ImageDirComplete><../", "/out/"}, {"ImageDir", "/out/render/"},
        {"ImageDir><../", "/out/"},           {"ImageDir><../><../", "/"},        {"SceneFolder", "/prj/Scenes/"},
        {"SceneFolder><../", "/prj/"},        {"SceneFileNameBase", "shot"},     {"Database", "/work/prj/"},
        {"DatabaseName", "prj"},              {"AppLow", "lightwave"},           {"AppVerMinor", "12"},
        {"kqJobVersion", "0.12"},             {"kqJobVersionMinorTwoDigits", "12"}, {"LayerAsFileName", "ab"},
        {"PNL", "."},                         {"TotalStart", "1.5"},             {"TotalSeqStart", "2"},
        {"TotalEnd", "21"},                   {"AdditionalCommandlineParam", "-x"},
    };
    for (const Row& row : rows) EXPECT_EQ(filled.value(row.name), row.value) << row.name;
    // Once an image folder is set, its entries come first.
    EXPECT_EQ(filled.values.first().name, "ImageDirComplete");
}

}  // namespace

namespace {

TEST(JobSettingsExtras, PairListsRoundTripAndFill) {
    auto job = clearedBasics();
    _varValList pairs;
    pairs.add("Renderer", "native");
    pairs.add("Wide", QString("x") + QChar(0x100));
    job->scene.customDataSet_All(pairs);
    _varValList back;
    back.add("stale", "gone");
    // customData_All replaces the list's contents, so the stale pair is gone; the uppercase block
    // starts with the first value, NATIVE.
    job->scene.customData_All(back);
    ASSERT_EQ(back.values.size(), 2);
    EXPECT_EQ(back.values[0].name, "Renderer");
    EXPECT_EQ(back.values[1].value, QString("x") + QChar(0x100));
    EXPECT_EQ(QByteArray(job->scene.customData_allValuesAsBlock_Uppercase().c_str()).left(6), "NATIVE");

    _varValList many;
    for (int i = 0; i < 1000; ++i) many.add("n", "v");
    // Only 498 of 1,000 pairs fit, and the block's end stays at or below 4,000.
    job->scene.customDataSet_All(many);
    job->scene.customData_All(back);
    EXPECT_EQ(back.values.size(), 498);
    EXPECT_LE(job->scene.customData.end, 4000);
}

}  // namespace
