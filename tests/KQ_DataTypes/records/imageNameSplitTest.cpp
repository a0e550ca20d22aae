// Taking output-image paths apart: every branch of the split, in the capacities the
// job records and the scene parser use.
#include "records/kqImageNameSplit.h"

#include <gtest/gtest.h>

namespace {

using kqJ::kqSingleFileExtensions;
using kqJ::template_splitImageFileInto_DirFileExt;

// Inputs to one split. Every default but the name matches a plain call, and the default padding of
// 7 is also Split's default, so a row that expects 7 gets back the padding that went in.
struct Given {
    // Table rows build a Given from a brace list through this constructor. The order of values in
    // a row is therefore name, percent flag, known directory, known extension, single-file flag,
    // padding, database folder, scene name.
    Given(QString name, bool percentPadding = false, QString dir = {}, QString ext = {}, bool singleFile = false,
          quint8 padding = 7, QString sceneDatabaseDir = {}, QString sceneName = {})
        : name(name), percentPadding(percentPadding), dir(dir), ext(ext), singleFile(singleFile), padding(padding),
          sceneDatabaseDir(sceneDatabaseDir), sceneName(sceneName) {}

    QString name;
    bool percentPadding;
    QString dir;
    QString ext;
    bool singleFile;
    quint8 padding;
    QString sceneDatabaseDir;
    QString sceneName;
};

// The five results of a split that the tests compare.
struct Split {
    QString dir;
    QString file;
    QString ext;
    bool singleFile = false;
    quint8 padding = 7;
};

// Runs one split in a chosen instance. The capacities fix the sizes of the directory and file-name
// strings, and extensions picks which endings mark a single output file, movies unless a test asks
// otherwise. Each input goes into a fixed-capacity string, the split rewrites those locals, and
// they are turned back into QStrings.
template <int DirCapacity, int FileCapacity, kqSingleFileExtensions extensions = kqSingleFileExtensions::movies>
Split split(const Given& given) {
    // The name is held in FileCapacity units, so a longer name is cut before the split sees it, as
    // CapacitiesOfTheInstances shows.
    _kqString<FileCapacity> file(given.name);
    _kqString<DirCapacity> dir(given.dir);
    // The extension string has 25 units in every instance.
    _kqString<25> ext(given.ext);
    bool singleFile = given.singleFile;
    quint8 padding = given.padding;
    // file, dir, ext, singleFile and padding are read after the call, so the split hands its
    // results back through them. The database folder and scene name go in as temporaries of the
    // directory capacity.
    template_splitImageFileInto_DirFileExt<DirCapacity, FileCapacity, extensions>(
        given.percentPadding, file, dir, ext, singleFile, padding, _kqString<DirCapacity>(given.sceneDatabaseDir),
        _kqString<DirCapacity>(given.sceneName));
    return {dir.toQString(), file.toQString(), ext.toQString(), singleFile, padding};
}

// Each field gets its own expectation, so a failing row reports every field that differs, not just
// the first.
void expectSplit(const Split& got, const Split& want) {
    EXPECT_EQ(got.dir, want.dir);
    EXPECT_EQ(got.file, want.file);
    EXPECT_EQ(got.ext, want.ext);
    EXPECT_EQ(got.singleFile, want.singleFile);
    EXPECT_EQ(got.padding, want.padding);
}

TEST(ImageNameSplit, MainImageNames) {
    // Scene used by the SceneFolder rows. Its folder, P:\project1\scenes\, is written as
    // <SceneFolder>, and an image one level up comes out as <SceneFolder>..\render\. With the
    // scene in deep\a\b\c and the image under deep\out, the path climbs three folders. The
    // database rows do the same for <Database>: a trailing separator on the folder drops the one
    // after the variable, and P:\databases is not taken as lying inside P:\database.
    const QString scene = R"(P:\project1\scenes\s.mb)";
    // "####" and "[####]" are removed from the file name and set padding 4. "%04d" does the same
    // only with the percent flag on; otherwise it stays in the name. "%0d" gives 1, "%0300d" is
    // held at 255 and "%-4d" gives 1. Trailing digits such as 0001, or the 10 of shot10, are cut
    // off but keep padding 7, while a name that is only digits, 7, stays whole.
    const std::pair<Given, Split> cases[] = {
        // Frame numbers as "#", as digits, printf-style, and none.
        {{R"(C:\out\beauty.####.exr)"}, {R"(C:\out\)", "beauty.", ".exr", false, 4}},
        {{R"(C:\out\beauty.[####].exr)"}, {R"(C:\out\)", "beauty.", ".exr", false, 4}},
        {{R"(C:\out\beauty.0001.exr)"}, {R"(C:\out\)", "beauty.", ".exr", false, 7}},
        {{R"(C:\out\shot10.exr)"}, {R"(C:\out\)", "shot", ".exr", false, 7}},
        {{R"(C:\out\7.exr)"}, {R"(C:\out\)", "7", ".exr", false, 7}},
        {{R"(C:\out\beauty.%04d.exr)", true}, {R"(C:\out\)", "beauty.", ".exr", false, 4}},
        {{"x.%0d.exr", true}, {"", "x.", ".exr", false, 1}},
        {{"x.%03d#.exr", true}, {"", "x.", ".exr", false, 3}},
        {{"x.%0300d.exr", true}, {"", "x.", ".exr", false, 255}},
        {{"x.%-4d.exr", true}, {"", "x.", ".exr", false, 1}},
        {{"x.%04d.exr", false}, {"", "x.%04d", ".exr", false, 7}},
        {{"beauty_no_number"}, {"", "beauty_no_number", "", false, 7}},
        {{"beauty.####.exr"}, {"", "beauty.", ".exr", false, 4}},
        // Single output files.
        {{R"(C:\out\film.mov)"}, {R"(C:\out\)", "film.mov", "", true, 7}},
        {{R"(C:\out\FILM.Mp4)"}, {R"(C:\out\)", "FILM.Mp4", "", true, 7}},
        {{R"(C:\out\take2.wav)"}, {R"(C:\out\)", "take2.wav", "", true, 7}},
        {{R"(C:\out\scene.vrscene)"}, {R"(C:\out\)", "scene.vrscene", "", true, 7}},
        {{R"(C:\out\scene.####.vrscene)"}, {R"(C:\out\)", "scene.", ".vrscene", false, 4}},
        {{R"(C:\out\no_check.file)"}, {R"(C:\out\)", "no_check.file", "", false, 7}},
        // What the caller already knows.
        {{R"(C:\out\a.exr)", false, "", ".exr"}, {R"(C:\out\)", "a", ".exr", false, 7}},
        {{R"(C:\out\clip)", false, "", ".mov"}, {R"(C:\out\)", "clip.mov", "", true, 7}},
        {{R"(C:\out\clip)", false, "", ".mov", true}, {R"(C:\out\)", "clip.mov", "", true, 7}},
        // The name decides the separator, also for the directory given.
        {{R"(clip.####.exr)", false, R"(D:\known)", "", true}, {"D:/known/", "clip.####.exr", "", true, 7}},
        {{R"(C:\out\a.#.exr)", false, R"(D:\known\)"}, {R"(D:\known\)", R"(C:\out\a.)", ".exr", false, 1}},
        // Separators, network paths, drives and "..".
        {{R"(\\server\share\a.#.exr)"}, {R"(\\server\share\)", "a.", ".exr", false, 1}},
        {{R"(\\\\server\share\\\\x\\a.#.exr)"}, {R"(\\server\share\x\)", "a.", ".exr", false, 1}},
        {{R"(C:\out\\sub\a.#.exr)"}, {R"(C:\out\sub\)", "a.", ".exr", false, 1}},
        {{"C:/out\\sub/a.#.exr"}, {"C:/out/sub/", "a.", ".exr", false, 1}},
        {{"C:\\out/sub\\a.#.exr"}, {R"(C:\out\sub\)", "a.", ".exr", false, 1}},
        {{"/mnt/out/beauty.####.exr"}, {"/mnt/out/", "beauty.", ".exr", false, 4}},
        {{"//server/share////x/a.#.exr"}, {"//server/share/x/", "a.", ".exr", false, 1}},
        {{R"(C:temp\a.#.exr)"}, {R"(C:\temp\)", "a.", ".exr", false, 1}},
        {{R"(C:\out\..\final\a.#.exr)"}, {R"(C:\final\)", "a.", ".exr", false, 1}},
        // The directory ends before a variable that may hold separators.
        {{R"(D:\r\img_<Camera>\a.#.png)"}, {R"(D:\r\)", R"(img_<Camera>\a.)", ".png", false, 1}},
        {{R"(D:\r\<Layer>\<Camera>\a.#.png)"}, {R"(D:\r\<Layer>\)", R"(<Camera>\a.)", ".png", false, 1}},
        {{R"(<Layer>\a.#.png)"}, {"", R"(<Layer>\a.)", ".png", false, 1}},
        // Scene and database folders become variables.
        {{R"(P:\project1\scenes\images\a.#.exr)", false, "", "", false, 7, "", scene},
         {R"(<SceneFolder>images\)", "a.", ".exr", false, 1}},
        {{R"(P:\project1\render\a.#.exr)", false, "", "", false, 7, "", scene},
         {R"(<SceneFolder>..\render\)", "a.", ".exr", false, 1}},
        {{R"(P:\project1\scenes\deep\out\a.#.exr)", false, "", "", false, 7, "", R"(P:\project1\scenes\deep\a\b\c\s.mb)"},
         {R"(<SceneFolder>..\..\..\out\)", "a.", ".exr", false, 1}},
        {{R"(P:\proj\out\a.#.exr)", false, "", "", false, 7, "", R"(P:\proj\s.mb)"}, {R"(P:\proj\out\)", "a.", ".exr", false, 1}},
        {{"P:/project1/scenes/images/a.#.exr", false, "", "", false, 7, "", scene},
         {"<SceneFolder>images/", "a.", ".exr", false, 1}},
        {{R"(P:\database\renders\a.#.exr)", false, "", "", false, 7, R"(P:\database)"},
         {R"(<Database>\renders\)", "a.", ".exr", false, 1}},
        {{R"(P:\database\renders\a.#.exr)", false, "", "", false, 7, R"(P:\database\)"},
         {R"(<Database>renders\)", "a.", ".exr", false, 1}},
        {{R"(P:\databases\a.#.exr)", false, "", "", false, 7, R"(P:\database)"}, {R"(P:\databases\)", "a.", ".exr", false, 1}},
    };
    for (const auto& [given, want] : cases) {
        // The input name goes into every failure message, so a failing row can be told from the
        // others.
        SCOPED_TRACE(given.name.toStdString());
        // Every row uses a 500-unit directory, a 250-unit file name and the movie endings, which
        // is why no_check.file is not a single file. Repeated separators collapse but the leading
        // pair of a network path stays, and mixed ones come out as one kind. A drive without a
        // separator gets one, and ".." removes the folder before it. The directory stops before
        // the folder holding <Camera> but keeps <Layer>.
        expectSplit(split<500, 250>(given), want);
    }
}

TEST(ImageNameSplit, CapacitiesOfTheInstances) {
    // The file-name part of a channel keeps 500 characters, that of the main image 250.
    const QString longName = QString(400, u'x') + QStringLiteral(".#.exr");
    // A 500-unit file string holds the 406-unit name, so the frame mark and extension come off as
    // in the table.
    expectSplit(split<500, 500>({longName}), {"", QString(400, u'x') + ".", ".exr", false, 1});
    // At 250 units the name is cut to its first 250 characters before the split, losing ".#.exr".
    // Nothing is left to split and padding stays at 7.
    expectSplit(split<500, 250>({longName}), {"", QString(250, u'x'), "", false, 7});

    // The scene parser's large paths.
    const QString deepDir = QStringLiteral("/mnt/") + QString(700, u'd') + QStringLiteral("/");
    // The 705-unit directory fits in this instance's 1000-unit directory string and comes back
    // whole.
    expectSplit(split<1000, 1000>({deepDir + "beauty.####.exr"}), {deepDir, "beauty.", ".exr", false, 4});
}

TEST(ImageNameSplit, DotFileCountsAsSingleOutputWhereAsked) {
    // The extension is given and the name carries none, so the outcome rests on whether ".file"
    // counts as a single-file ending.
    const Given given{R"(C:\out\check)", false, "", ".file"};
    // With the default movie endings the extension stays apart and the file is not single.
    expectSplit(split<500, 250>(given), {R"(C:\out\)", "check", ".file", false, 7});
    // With moviesAndDotFile the extension is joined to the name and the file counts as single.
    expectSplit(split<1000, 1000, kqSingleFileExtensions::moviesAndDotFile>(given),
                {R"(C:\out\)", "check.file", "", true, 7});
}

}  // namespace
