// Texts of the shared services: XML escapes of command-line arguments, durations,
// the program's folder.
#include "kqApplicationPath.h"
#include "kqDuration.h"
#include "kqXmlText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each pair is an escaped text and its expected decoding. Named entities and numeric references,
// decimal or hex with either x, are replaced. Malformed, zero, negative and surrogate references
// stay as written. Decoding is one pass, so "&amp;amp;" gives "&amp;". A code point above U+FFFF
// decodes to a surrogate pair.
TEST(SharedText, FromXmlString) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain -debug", "plain -debug"},
        {"a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;", "a&b <c> \"d\" 'e'"},
        {"&#45;kqRoot &#x2D;&#X2d;", "-kqRoot --"},
        {"&#233;t&#xe9;", "\u00e9t\u00e9"},
        {"&unknown; &amp &#; &#x; &#-5; &#0; &#xD800; tail&", "&unknown; &amp &#; &#x; &#-5; &#0; &#xD800; tail&"},
        {"&amp;amp;", "&amp;"},
        {"&#x1F600;", "\U0001F600"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(fromXmlString(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

// Hours do not wrap at 24: 100000 s gives 27:46:40. The sign goes before the hours, so -19800
// gives -5:30:00. Minutes and seconds always take two digits.
TEST(SharedText, Sec2hms) {
    EXPECT_EQ(kqSec2hms(3600), QStringLiteral("1:00:00"));
    EXPECT_EQ(kqSec2hms(-19800), QStringLiteral("-5:30:00"));
    EXPECT_EQ(kqSec2hms(7), QStringLiteral("0:00:07"));
    EXPECT_EQ(kqSec2hms(0), QStringLiteral("0:00:00"));
    EXPECT_EQ(kqSec2hms(100000), QStringLiteral("27:46:40"));
}

// The expected folder is the one /proc/self/exe points into, with a trailing slash. A null path, a
// bare name and another program's path all fall back to it.
TEST(SharedText, ApplicationPathKeepsALinkedFolder) {
    char self[] = "/proc/self/exe";
    const QString real = QFileInfo(QFile::symLinkTarget(QString::fromLatin1(self))).path() + u'/';
    EXPECT_EQ(kqApplicationPath(nullptr), real);
    EXPECT_EQ(kqApplicationPath("bareName"), real);
    EXPECT_EQ(kqApplicationPath("/bin/sh"), real) << "another program does not count";

    QTemporaryDir temp;
    ASSERT_TRUE(QDir().mkpath(temp.filePath("farm/bin/win64")));
    const QString link = temp.filePath("farm/bin/win64/program");
    // A symlink to this test's own executable must give the link's folder, not the target's
    // folder.
    ASSERT_TRUE(QFile::link(QFile::symLinkTarget(QString::fromLatin1(self)), link));
    EXPECT_EQ(kqApplicationPath(link.toLocal8Bit().constData()), temp.filePath("farm/bin/win64/"));

    // A relative path is taken from the current folder.
    const QString before = QDir::currentPath();
    // The relative path resolves against the current folder, which is set back afterwards so that
    // later tests see the old one.
    ASSERT_TRUE(QDir::setCurrent(temp.filePath("farm")));
    EXPECT_EQ(kqApplicationPath("./bin/win64/program"), temp.filePath("farm/bin/win64/"));
    QDir::setCurrent(before);
}

}  // namespace
