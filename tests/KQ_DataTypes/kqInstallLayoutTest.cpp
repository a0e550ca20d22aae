// The installation root on temporary trees.
#include "kqInstallLayout.h"
#include "kqPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class InstallRoot : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    // KQ_ROOT is unset after every test so that a value set here does not reach the next test.
    void TearDown() override { unsetenv("KQ_ROOT"); }

    // Creates a file (and its folders) below the temporary folder; the name uses
    // backslashes as the farm writes them.
    void addFile(const QString& farmName, const QByteArray& content = {}) {
        // kqNativePath turns the farm's backslashes into slashes, so the folders are made on this
        // system.
        const QString path = kqNativePath(temp.path() + u'/' + farmName);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A root is given as the farm writes it, ending in a backslash; with no folder it is the
    // temporary folder itself.
    QString root(const QString& folder = {}) const { return temp.path() + u'/' + folder + u'\\'; }

    QTemporaryDir temp;
};

TEST_F(InstallRoot, EachMarkerMakesAValidRoot) {
    const QString markers[] = {R"(sub\cfg_global\globalconfig.ini)", R"(bin\win\kqClientconsole.exe)",
                               R"(bin\win\kqServerconsole.exe)", R"(sub\cfg_global\relink_win.cfg)"};
    EXPECT_FALSE(IsValidKQ_Root(QString()));
    int n = 0;
    for (const QString& marker : markers) {
        // Each marker gets a folder of its own (kq0 to kq3), so a marker from an earlier pass
        // cannot make a later root valid; the check before addFile shows a folder that does not
        // exist is no root.
        const QString folder = QStringLiteral("kq%1").arg(n++);
        EXPECT_FALSE(IsValidKQ_Root(root(folder)));
        addFile(folder + u'\\' + marker);
        EXPECT_TRUE(IsValidKQ_Root(root(folder))) << marker.toStdString();
    }
}

TEST_F(InstallRoot, ConfigFolderAloneAndReleaseTwin) {
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/a/sub/cfg_global"));
    EXPECT_TRUE(IsValidKQ_Root(root("a")));

    // A _debug root counts when its _release twin holds the relink file.
    addFile(R"(kq_release\sub\cfg_global\relink_win.cfg)");
    EXPECT_TRUE(IsValidKQ_Root(root("kq_debug")));
    // The debug-to-release twin counts only for the lowercase suffix: kq_Debug is not taken.
    EXPECT_FALSE(IsValidKQ_Root(root("kq_Debug")));
}

TEST_F(InstallRoot, LookupThroughTheEnvironment) {
    unsetenv("KQ_ROOT");
    EXPECT_EQ(installRootFromEnvironment(), QString());
    setenv("KQ_ROOT", "", 1);
    EXPECT_EQ(installRootFromEnvironment(), QString());

    setenv("KQ_ROOT", (temp.path() + "/kq").toLocal8Bit().constData(), 1);
    // A KQ_ROOT pointing at a folder with no marker gives no root, not the folder as given.
    EXPECT_EQ(installRootFromEnvironment(), QString()) << "no installation there";

    addFile(R"(kq\bin\win\kqServerconsole.exe)");
    EXPECT_EQ(installRootFromEnvironment(), root("kq"));
    setenv("KQ_ROOT", root("kq").toLocal8Bit().constData(), 1);
    EXPECT_EQ(installRootFromEnvironment(), root("kq")) << "a trailing backslash is not doubled";

    addFile(R"(kq_release\sub\cfg_global\globalconfig.ini)");
    setenv("KQ_ROOT", (temp.path() + "/kq_debug").toLocal8Bit().constData(), 1);
    // kq_debug itself does not exist; the look-up returns its twin kq_release, which holds the
    // global configuration file.
    EXPECT_EQ(installRootFromEnvironment(), root("kq_release"));
}

TEST_F(InstallRoot, RelinkFileRedirects) {
    setenv("KQ_ROOT", (temp.path() + "/kq").toLocal8Bit().constData(), 1);
    const QString relink = R"(kq\sub\cfg_global\relink_win.cfg)";
    // Root= is found whatever its case and spacing, its value gets a trailing backslash and later
    // lines do not count; a commented first line, a line without = and an empty file leave the
    // root at kq.
    struct Case {
        QByteArray firstLines;
        QString root;
    } cases[] = {
        {"Root=\\\\fileserver\\kq\r\nignored=1\r\n", R"(\\fileserver\kq\)"},
        {"  root =  D:\\farm\\  \n", R"(D:\farm\)"},
        {"ROOT=/srv/kq_debug", R"(/srv/kq_debug\)"},  // taken as it stands
        {"# Root=X:\\\r\nRoot=Y:\\\r\n", root("kq")},
        {"Rootfolder\r\n", root("kq")},
        {"", root("kq")},
    };
    for (const Case& c : cases) {
        // Each case rewrites the same relink file, since a write-only open replaces its content;
        // where no Root line is taken, kq stays the answer because the relink file is itself one
        // of the markers.
        addFile(relink, c.firstLines);
        EXPECT_EQ(installRootFromEnvironment(), c.root) << c.firstLines.toStdString();
    }
}

// A socket stands there: it exists and is no folder, but even root cannot open it.
TEST_F(InstallRoot, UnreadableRelinkFileGivesNoRoot) {
    setenv("KQ_ROOT", (temp.path() + "/kq").toLocal8Bit().constData(), 1);
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/kq/sub/cfg_global"));
    const QByteArray relinkPath = QFile::encodeName(temp.path() + "/kq/sub/cfg_global/relink_win.cfg");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit sun_path with room for its terminating zero, which the zeroed address
    // supplies; ASSERT_LT stops the test before memcpy could overrun.
    ASSERT_LT(size_t(relinkPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, relinkPath.constData(), size_t(relinkPath.size()));
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(installRootFromEnvironment(), QString());
    close(socketFd);
}

// A FIFO without a writer stands there: the look-up must not wait for one.
TEST_F(InstallRoot, RelinkFifoGivesNoRootAtOnce) {
    setenv("KQ_ROOT", (temp.path() + "/kq").toLocal8Bit().constData(), 1);
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/kq/sub/cfg_global"));
    const QByteArray relinkPath = QFile::encodeName(temp.path() + "/kq/sub/cfg_global/relink_win.cfg");
    ASSERT_EQ(mkfifo(relinkPath.constData(), 0600), 0);
    alarm(10);  // a blocked open ends the test program instead of the run
    EXPECT_EQ(installRootFromEnvironment(), QString());
    // alarm(0) cancels the pending alarm once the look-up has returned.
    alarm(0);
}

}  // namespace
