// The build with "/" as path delimiter, as the scene parser uses it.
#include "kqConstants.h"
#include "kqInstallLayout.h"
#include "kqStringQt.h"
#include "records/kqJobBasics.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SlashPaths, DelimiterAndRootLayout) {
    EXPECT_EQ(PDs, QStringLiteral("/"));
    QTemporaryDir temp;
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/kq/sub/cfg_global"));
    EXPECT_TRUE(IsValidKQ_Root(temp.path() + "/kq/"));
    EXPECT_FALSE(IsValidKQ_Root(temp.path() + "/"));
}

// The expected names show that the Scenes folder in the first path is passed over and p is shown
// in its place, while in the second path the parent folder a is shown; each part is followed by
// four spaces.
TEST(SlashPaths, SceneDisplayName) {
    auto basics = kqJ::_JobBasics::create();
    basics->sceneName = "/home/p/Scenes/shot.lws";
    EXPECT_EQ(basics->getSceneDisplayName(), QStringLiteral(".../    p/    shot"));
    basics->sceneName = "/mnt//farm/render_pictures/a/b.lws";
    EXPECT_EQ(basics->getSceneDisplayName(), QStringLiteral(".../    a/    b"));
}

}  // namespace
