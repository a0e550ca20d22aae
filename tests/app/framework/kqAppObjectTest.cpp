// The application object's own data: the start-up's check of its layout, and the buffer
// of a program's own log pane.
#include "kqAppTesting.h"
#include "kqLogLine.h"
#include "kqLogPaneBuffer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <thread>

namespace {

const QString indent = QString(22, u' ');
const QString time = QStringLiteral("\\d\\d:\\d\\d\\.\\d\\d");

bool matches(const QString& text, const QString& pattern) {
    return QRegularExpression(QStringLiteral("^") + pattern + u'$').match(text).hasMatch();
}

class AppObject : public AppObjectTest {
protected:
    // A new application object for the installation in the temporary folder.
    void makeInInstallation() {
        // sub/cfg_global makes the temporary folder count as an installation, and sub/log receives
        // its logs.
        ASSERT_TRUE(QDir().mkpath(temp.filePath("sub/cfg_global")));
        ASSERT_TRUE(QDir().mkpath(temp.filePath("sub/log")));
        // -OMN names the host, and -debugMain keeps level 10 on.
        make({"-kqRoot", temp.path(), "-OMN", "testhost", "-debugMain"});
    }
    bool setupSdk() {
        // SetupCfgSDK takes argc by reference, hence the local copy.
        int argc = commandLine->argc();
        return app->SetupCfgSDK(argc, commandLine->argv());
    }
    QString installationLog() { return read("sub/log/TEST_Testhost.txt"); }
    QString installationErrorLog() { return read("sub/log/_ERROR.txt"); }
};

TEST_F(AppObject, TheStartUpRefusesAnObjectOfAnotherLayout) {
    makeInInstallation();
    // The version and the layout marker are fixed in the object itself.
    EXPECT_EQ(app->sdkVersion, 0x0104);
    EXPECT_EQ(app->layoutMarker, 3844);
    ASSERT_TRUE(setupSdk());
    EXPECT_EQ(app->sdkReady, 1);
    EXPECT_TRUE(installationLog().contains("|     kqsdkHasValidMemSize... \r\n"));
    EXPECT_TRUE(installationLog().contains("|     SetupCfgSDK Done\r\n"));
    EXPECT_FALSE(installationErrorLog().contains("wrong size"));

    // As an object recorded by a program built with another layout.
    makeInInstallation();
    const int built = app->sdkSize;
    // Shrinking the recorded size by 8 imitates an object built with another layout.
    app->sdkSize = quint16(built - 8);
    EXPECT_FALSE(setupSdk());
    EXPECT_EQ(app->sdkReady, 0);
    // The first pair is the recorded size against the built size. The second pair is the offset of
    // the running-program record in each layout.
    const QRegularExpressionMatch refused =
        QRegularExpression(QStringLiteral("\\| ERR KQ data structure has wrong size \\((\\d+) != (\\d+)\\) "
                                          "\\((\\d+) != (\\d+)\\)\n"))
            .match(installationErrorLog());
    ASSERT_TRUE(refused.hasMatch()) << installationErrorLog().toStdString();
    EXPECT_EQ(refused.captured(1).toInt(), built - 8);
    EXPECT_EQ(refused.captured(2).toInt(), built);
    // Where the running-program record lies: inside the object, past its first fields.
    EXPECT_EQ(refused.captured(3), refused.captured(4));
    EXPECT_GT(refused.captured(3).toInt(), 8);
    EXPECT_LE(refused.captured(3).toInt() + int(sizeof(_appInfo)), built);
    // The size check is logged on every attempt, but "Done" only on success.
    EXPECT_EQ(installationLog().count("kqsdkHasValidMemSize... "), 2);
    EXPECT_EQ(installationLog().count("SetupCfgSDK Done"), 1);
}

TEST_F(AppObject, TheLogPaneBufferTakesErrorsAndWarningsWhileSwitchedOn) {
    make();
    // The same marker sits on both sides of the pane pointer.
    EXPECT_EQ(app->paneMarkerBefore, 3844u);
    EXPECT_EQ(app->paneMarkerAfter, 3844u);
    nameLogs();
    _kqLogPaneBuffer pane;
    app->logPaneBuffer = &pane;
    // Lines logged before the pane is switched on are not kept.
    app->log(2, kqlfNoMessageBox, QStringLiteral("before it is switched on"));
    pane.setEnabled(true);

    app->log(0, kqlfNoMessageBox, QStringLiteral("gone"));
    app->log(1, 0, QStringLiteral("failed"));
    app->log(2, kqlfRaw, QStringLiteral("raw warning"));
    app->log(3, 0, QStringLiteral("a step"));
    app->log(1, kqlfFilesOnly, QStringLiteral("files only"));
    fileLevels()[2] = false;
    app->log(2, 0, QStringLiteral("level off"));
    fileLevels()[2] = true;
    app->appInfo.serviceNoUI = 1;
    app->log(2, 0, QStringLiteral("no UI signal, but the pane"));
    app->appInfo.serviceNoUI = 0;
    // Only levels 0 to 2 reach the pane, not level 3. Files-only lines and switched-off levels are
    // left out. kqlfRaw lines carry no time prefix. serviceNoUI does not stop the pane.
    EXPECT_TRUE(matches(pane.takeText(), time + "\\| CRF \\(CRITICAL FAILURE\\) - gone\n" + indent + "\n" + time +
                                             "\\| ERR failed\n" + indent + "\n" + "WRN raw warning\n" + time +
                                             "\\| WRN no UI signal, but the pane\n"));
    EXPECT_TRUE(pane.takeText().isEmpty());

    // Lines go in while the text is shorter than the limit; then none until it is taken.
    const QString text(1000, u'x');
    // Length of one buffered line, including its '\n'.
    const qsizetype lineSize = app->formatLogLine(2, 0, text).size() + 1;
    for (int i = 0; i < 20; ++i) app->log(2, kqlfNoMessageBox, text);
    const QString full = pane.takeText();
    // Lines are added while the text is under 15360 characters, so the count is 15360/lineSize
    // rounded up. With a lineSize of 1011, 15 lines give 15165, a 16th still goes in, and the
    // count is (15360+1010)/1011 = 16.
    EXPECT_EQ(full.count(u'\n'), (15360 + lineSize - 1) / lineSize);
    EXPECT_GE(full.size(), 15360);
    app->log(2, kqlfNoMessageBox, QStringLiteral("room again"));
    EXPECT_TRUE(pane.takeText().endsWith("| WRN room again\n"));

    // With no pane set, log lines go nowhere.
    app->logPaneBuffer = nullptr;
    app->log(2, kqlfNoMessageBox, QStringLiteral("no pane"));
    EXPECT_TRUE(pane.takeText().isEmpty());
}

TEST_F(AppObject, TheLogPaneBufferTakesLinesFromSeveralThreads) {
    make();
    nameLogs();
    _kqLogPaneBuffer pane;
    pane.setEnabled(true);
    app->logPaneBuffer = &pane;
    // 600 lines of about 30 characters stay under the 15360 limit, so none may be refused.
    constexpr int threads = 4, linesEach = 150;  // short lines, all below the limit together
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < linesEach; ++i)
                app->log(2, kqlfNoMessageBox, QStringLiteral("t%1 i%2").arg(t).arg(i));
        });
    for (std::thread& worker : workers) worker.join();

    QSet<QString> seen;
    for (const QString& line : pane.takeText().split(u'\n', Qt::SkipEmptyParts))
        seen.insert(line.mid(line.indexOf(QLatin1String("WRN "))));
    EXPECT_EQ(seen.size(), threads * linesEach);
    EXPECT_TRUE(seen.contains(QStringLiteral("WRN t3 i149")));
}

}  // namespace
