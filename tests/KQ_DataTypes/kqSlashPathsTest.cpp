// The build with "/" as path delimiter, as the scene parser uses it.
#include "kqConstants.h"
#include "kqInstallRoot.h"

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

}  // namespace
