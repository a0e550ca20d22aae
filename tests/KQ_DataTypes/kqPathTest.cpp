// Farm paths as text, and the existence tests on real folders.
#include "kqPath.h"
#include "kqStringQt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

TEST(PathText, LongPathForm) {
    struct Case {
        const char *path, *longPath;
    } cases[] = {{R"(\\server\share\x)", R"(\\?\UNC\server\share\x)"},
                 {R"(C:\x)", R"(\\?\C:\x)"},
                 {R"(\\?\C:\x)", R"(\\?\UNC\?\C:\x)"}};  // no test for an existing prefix
    // A UNC path loses its two leading backslashes behind the UNC long-path prefix; a drive path
    // gets the plain long-path prefix in front.
    for (const Case& c : cases)
        EXPECT_EQ(toLongPath(_kqString<500>(c.path)).toQString(), q(c.longPath)) << c.path;
    // 499 characters plus the four-character prefix would make 503; the result's length is 500.
    EXPECT_EQ(toLongPath(_kqString<500>(std::string(499, 'a').c_str())).length, 500);
}

TEST(PathText, FileNameBase) {
    struct Case {
        const char *path, *base;
    } cases[] = {{R"(C:\dir\scene.ma)", "scene"},   {R"(C:\dir\a.b)", "a.b"},       {R"(C:\dir\.hidden.x)", ".hidden"},
                 {R"(\x.txt)", R"(\x)"},           {"scene.lws", "scene"},         {R"(C:\dir.v2\scene)", "scene"},
                 {"C:/dir/scene.ma", "C:/dir/scene"}};
    // By default only a backslash separates folders: the forward-slash path keeps its folders, and
    // the next line passes u'/' to split it; a dot inside a folder name is not taken as an
    // extension.
    for (const Case& c : cases) EXPECT_EQ(kqGetFileNameBase(q(c.path)), q(c.base)) << c.path;
    EXPECT_EQ(kqGetFileNameBase(q("/proj/shots/scene.lws"), u'/'), q("scene"));
}

TEST(PathText, DirName) {
    struct Case {
        const char *path, *dir;
    } cases[] = {
        {R"(C:\dir\file)", R"(C:\dir\)"},   {R"(C:\file)", R"(C:\)"},         {R"(C:\dir\)", R"(C:\)"},
        {R"(\\server\share\file)", R"(\\server\share\)"},                     {R"(\\server\share\)", R"(\\server\share)"},
        {R"(\\server\share)", R"(\\server\share)"},                           {"name", ""},
        {"C:", "C:"},                       {R"(a\b\c\)", R"(a\b\)"},         {R"(\x)", R"(\x)"},
        {R"(C:\)", ""},
    };
    // A path ending in a backslash loses its last folder; at the top, a share given with a
    // trailing backslash comes back without it, a bare share or drive as given, and a drive root
    // or a plain name as empty.
    for (const Case& c : cases) EXPECT_EQ(kqGetDirName(q(c.path), u'\\'), q(c.dir)) << c.path;
    EXPECT_EQ(kqGetDirName(q("/proj/shots/"), u'/'), q("/proj/"));
}

TEST(PathText, Resolve) {
    struct Case {
        const char *path, *resolved;
    } cases[] = {
        {R"(C:\a\b\..\c)", R"(C:\a\c)"},
        {R"(C:\a\\b)", R"(C:\a\b)"},
        {R"(C:\a\\\b)", R"(C:\a\b)"},
        {R"(C:\farm\..\status\)", R"(C:\status\)"},
        {R"(C:\a\b\..\..\c)", R"(C:\c)"},
        {R"(C:\a\..\x\..\y)", R"(C:\x\..\y)"},  // only ".." parts right after the first are resolved
        {R"(\\server\share\a\..\x)", R"(\\server\share\x)"},
        {"/proj/a/../b", "/proj/b"},
        {"x", "x"},
        // Going up stops at a variable folder, a drive or UNC root and a leading "..",
        // and keeps the remaining ".." parts.
        {R"(<SceneFolder>\..\tex)", R"(<SceneFolder>\..\tex)"},
        {R"(<SceneFolder>\\a\..\..\tex)", R"(<SceneFolder>\..\tex)"},
        {R"(C:\..\x)", R"(C:\..\x)"},
        {R"(C:\a\..\..\x)", R"(C:\..\x)"},
        {R"(\\server\share\..\x)", R"(\\server\share\..\x)"},
        {R"(\\server\..\x)", R"(\\server\..\x)"},
        {R"(\..\x)", R"(\..\x)"},
        {R"(..\x)", R"(..\x)"},
        {R"(a\..\..\x)", R"(..\x)"},
        {R"(ab\cd\..\..\x)", R"(x)"},
        // ".." counts only as a whole folder.
        {R"(C:\a..\b)", R"(C:\a..\b)"},
        {R"(C:\a\b..\..\c)", R"(C:\a\c)"},
    };
    // Both overloads, QString and _kqString<500>, must give the same result for every case.
    for (const Case& c : cases) {
        EXPECT_EQ(kqPathResolve(q(c.path)), q(c.resolved)) << c.path;
        EXPECT_EQ(kqPathResolve(_kqString<500>(c.path)).toQString(), q(c.resolved)) << c.path;
    }
    // A variable folder directly followed by ".." comes back exactly as given.
    EXPECT_EQ(kqPathResolve(q(R"(<Scene>\\..\x)")), q(R"(<Scene>\\..\x)"));
}

// Backslashes turn into slashes, the trailing one included.
TEST(PathText, NativePath) { EXPECT_EQ(kqNativePath(q(R"(/tmp/kq\sub\cfg_global\)")), q("/tmp/kq/sub/cfg_global/")); }

// Works on a real temporary tree, removed when temp is destroyed at the end of the test.
TEST(PathExistence, FilesAndFolders) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The folder is named with a backslash as the farm writes it; kqNativePath makes it usable for
    // mkpath and QFile.
    const QString folder = temp.path() + q(R"(\folder)");  // a farm-style separator
    ASSERT_TRUE(QDir().mkpath(kqNativePath(folder)));
    QFile file(kqNativePath(folder + q(R"(\file.txt)")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The existence tests take the farm-style name directly, with no kqNativePath first.
    EXPECT_TRUE(kqFileExistsQString(folder + q(R"(\file.txt)")));
    // A folder does not count as a file.
    EXPECT_FALSE(kqFileExistsQString(folder));
    EXPECT_FALSE(kqFileExistsQString(folder + q(R"(\missing.txt)")));
    EXPECT_TRUE(kqFileExists(_kqString<500>(folder + q(R"(\file.txt)"))));

    EXPECT_TRUE(kqDirectoryExists(folder));
    // A trailing backslash on a folder still finds it.
    EXPECT_TRUE(kqDirectoryExists(folder + q(R"(\)")));
    EXPECT_FALSE(kqDirectoryExists(folder + q(R"(\file.txt)")));
    EXPECT_FALSE(kqDirectoryExists(q("/")));  // two characters or fewer
}

}  // namespace
