// getKQServer on temporary installation trees with their globalconfig.ini and relink_win.cfg.

#include "kqPath.h"
#include "kqTcpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary folder as an installation tree and a fresh client. KQ_ROOT is
// removed afterwards, so no test sees another test's root.
class ServerAddress : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        client = std::make_unique<_KQN_TcpClient>(_kqString8_allSize<50>("Render07"));
    }
    // setRoot changes the environment of the whole process, so it is undone after each test for
    // the tests that run after it.
    void TearDown() override { unsetenv("KQ_ROOT"); }

    // A file below the temporary folder; the name uses backslashes as the farm writes them.
    void addFile(const QString& farmName, const QByteArray& content) {
        // The backslashed farm name is passed through kqNativePath before the folders are made, so
        // the file lands where the forward-slash paths of root and configPath point.
        const QString path = kqNativePath(temp.path() + u'/' + farmName);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        // WriteOnly truncates, so a later call with the same name replaces the earlier content;
        // the loops below rewrite one config this way.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void addConfig(const QString& folder, const QByteArray& content) {
        // The config of an installation is looked up at sub\cfg_global\globalconfig.ini below its
        // root.
        addFile(folder + QStringLiteral("\\sub\\cfg_global\\globalconfig.ini"), content);
    }

    // Overwrites any earlier KQ_ROOT; QFile::encodeName gives the bytes the file system expects
    // for the path.
    void setRoot(const QString& folder) { setenv("KQ_ROOT", QFile::encodeName(temp.path() + u'/' + folder), 1); }

    // The root and the config file's path as the errors show them: paths of this machine,
    // never the farm's backslashes.
    QString root(const QString& folder) const { return temp.path() + u'/' + folder + u'/'; }
    // root always ends in a slash, so the config's relative path is appended without one.
    QString configPath(const QString& folder) const { return root(folder) + QStringLiteral("sub/cfg_global/globalconfig.ini"); }

    QTemporaryDir temp;
    std::unique_ptr<_KQN_TcpClient> client;
};

// Uses CRLF line ends and the word true for the flag; the cases below use LF ends and numeric
// flags.
const QByteArray fullConfig = "[NetWork]\r\nnServerIP1=10.1.2.3\r\nnServerName=kqmaster\r\nnUseServerIP=true\r\n";

// With the flag true or 1 the answer is nServerIP1, and with false or 0 it is nServerName,
// whatever the order of the keys and whatever other sections come before.
TEST_F(ServerAddress, nameOrAddressFromTheGlobalConfig) {
    struct Case {
        const char* what;
        QByteArray config;
        QString result;
    } cases[] = {
        {"address", fullConfig, QStringLiteral("10.1.2.3")},
        {"name", "[NetWork]\nnServerIP1=10.1.2.3\nnServerName=kqmaster\nnUseServerIP=false\n",
         QStringLiteral("kqmaster")},
        {"name, flag as a number", "[Other]\na=1\n[NetWork]\nnUseServerIP=0\nnServerName=farm\nnServerIP1=\n",
         QStringLiteral("farm")},
        {"address, flag as a number", "[NetWork]\nnUseServerIP=1\nnServerName=farm\nnServerIP1=192.168.0.9\n",
         QStringLiteral("192.168.0.9")},
    };
    setRoot(QStringLiteral("farm"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case rewrites the same file, so getKQServer has to read it again on each call
        // instead of keeping the first result.
        addConfig(QStringLiteral("farm"), c.config);
        EXPECT_EQ(client->getKQServer(), c.result);
        // The error text stays empty after each success.
        EXPECT_EQ(client->errorMessage(), QString());
    }
}

// The name a script passes on to setServer: one holding a control character is refused
// as setServer refuses it (the file writes a NUL as "\0").
TEST_F(ServerAddress, aNameWithAControlCharacterIsRefused) {
    // The three cases are an escaped \0 inside the name, a tab escaped inside a quoted address,
    // and a raw control byte in the name; the message shows each as \x followed by two hex digits.
    const struct {
        QByteArray config;
        QString shown;
    } cases[] = {
        {"[NetWork]\nnServerIP1=10.1.2.3\nnServerName=localhost\\0.farm.example\nnUseServerIP=false\n",
         QStringLiteral("localhost\\x00.farm.example")},
        {"[NetWork]\nnServerIP1=\"10.1.2.3\\t\"\nnServerName=farm\nnUseServerIP=true\n", QStringLiteral("10.1.2.3\\x09")},
        {"[NetWork]\nnServerIP1=10.1.2.3\nnServerName=far\x1bm\nnUseServerIP=false\n", QStringLiteral("far\\x1bm")},
    };
    setRoot(QStringLiteral("farm"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.toStdString());
        addConfig(QStringLiteral("farm"), c.config);
        EXPECT_EQ(client->getKQServer(), QString());
        EXPECT_EQ(client->errorMessage(), QStringLiteral("Unable to resolve kqServer name '%1' into IP.").arg(c.shown));
    }
}

// Walks the failures in the order getKQServer meets them: no KQ_ROOT, an invalid installation, a
// missing config, a missing key or section, a broken file and finally a success.
TEST_F(ServerAddress, everyFailureIsDescribed) {
    unsetenv("KQ_ROOT");
    EXPECT_EQ(client->getKQServer(), QString());
    EXPECT_EQ(client->errorMessage(), QStringLiteral("No environment variable KQ_ROOT found."));

    // The root is set to farm_debug, yet the message names farm_release: the debug root is
    // expected to be replaced by the release one before the validity check.
    setRoot(QStringLiteral("farm_debug"));
    EXPECT_EQ(client->getKQServer(), QString());
    EXPECT_EQ(client->errorMessage(), QStringLiteral("Environment KQ_ROOT is not a valid KQ installation:'") +
                                          root(QStringLiteral("farm_release")) + QStringLiteral("'."));

    // Creating only the folder is enough to make the installation valid while the config file is
    // still absent.
    ASSERT_TRUE(QDir().mkpath(temp.path() + QStringLiteral("/farm_release/sub/cfg_global")));
    EXPECT_EQ(client->getKQServer(), QString());
    EXPECT_EQ(client->errorMessage(),
              QStringLiteral("Config not found:'") + configPath(QStringLiteral("farm_release")) + QStringLiteral("'."));

    const QString readError = QStringLiteral("Error readin config file:'") +
                              configPath(QStringLiteral("farm_release")) + QStringLiteral("'.");
    // Each config lacks one of the three keys, or names its section with different letter case;
    // all four give the same read error.
    for (const QByteArray& config : {QByteArray("[NetWork]\nnServerName=a\nnUseServerIP=true\n"),
                                     QByteArray("[NetWork]\nnServerIP1=1.2.3.4\nnUseServerIP=true\n"),
                                     QByteArray("[NetWork]\nnServerIP1=1.2.3.4\nnServerName=a\n"),
                                     QByteArray("[Network]\nnServerIP1=1.2.3.4\nnServerName=a\nnUseServerIP=1\n")}) {
        addConfig(QStringLiteral("farm_release"), config);
        EXPECT_EQ(client->getKQServer(), QString()) << config.toStdString();
        EXPECT_EQ(client->errorMessage(), readError);
    }

    // An unclosed section header is reported as a broken file, not as a read error.
    addConfig(QStringLiteral("farm_release"), "[NetWork\nnServerIP1=1.2.3.4\n");
    EXPECT_EQ(client->getKQServer(), QString());
    EXPECT_EQ(client->errorMessage(), QStringLiteral("globalconfig.ini has wrong file format, file broken!"));

    // A success clears the last error.
    addConfig(QStringLiteral("farm_release"), fullConfig);
    EXPECT_EQ(client->getKQServer(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(client->errorMessage(), QString());
}

// A relink_win.cfg beside the config moves the root. The key is found with any letter case and
// with spaces around the equals sign, a line starting with a semicolon is ignored, and a move to a
// missing folder fails at the config lookup.
TEST_F(ServerAddress, relinkFileMovesTheRoot) {
    addConfig(QStringLiteral("farm"), fullConfig);
    addConfig(QStringLiteral("moved"), "[NetWork]\nnServerIP1=10.9.9.9\nnServerName=moved\nnUseServerIP=false\n");
    const QByteArray movedRoot = QFile::encodeName(temp.path() + QStringLiteral("/moved"));
    setRoot(QStringLiteral("farm"));

    addFile(QStringLiteral("farm\\sub\\cfg_global\\relink_win.cfg"), "root = " + movedRoot + "\r\n");
    EXPECT_EQ(client->getKQServer(), QStringLiteral("moved"));

    addFile(QStringLiteral("farm\\sub\\cfg_global\\relink_win.cfg"), "; Root=" + movedRoot + "\r\n");
    EXPECT_EQ(client->getKQServer(), QStringLiteral("10.1.2.3")) << "a comment leaves the root";

    addFile(QStringLiteral("farm\\sub\\cfg_global\\relink_win.cfg"), "Root=" + movedRoot + "/nothing\r\n");
    EXPECT_EQ(client->getKQServer(), QString());
    EXPECT_TRUE(client->errorMessage().startsWith(QStringLiteral("Config not found:'"))) << "no second validity test";
}

// Sockets stand where the files should be: they exist and are no folders, but even root
// cannot open them.
TEST_F(ServerAddress, unreadableFiles) {
    // Only the folder is made; the sockets bound below take the names of the two files.
    ASSERT_TRUE(QDir().mkpath(temp.path() + QStringLiteral("/farm/sub/cfg_global")));
    setRoot(QStringLiteral("farm"));
    const auto socketAt = [&](const char* name) {
        const QByteArray path = QFile::encodeName(temp.path() + QStringLiteral("/farm/sub/cfg_global/") + name);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path has a fixed size and the zeroed struct must keep a terminating NUL, so a path
        // that long cannot be bound and the ASSERT below fails.
        if (size_t(path.size()) >= sizeof address.sun_path) return -1;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
        // bind creates the socket node in the file system; the descriptor is returned so it can be
        // closed at the end of the test.
        return bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? socketFd : -1;
    };

    const int config = socketAt("globalconfig.ini");
    ASSERT_GE(config, 0);
    EXPECT_EQ(client->getKQServer(), QString());
    EXPECT_EQ(client->errorMessage(), QStringLiteral("Unable to read globalconfig.ini! "));

    // With the relink file unreadable as well, getKQServer still fails but now leaves no text.
    const int relink = socketAt("relink_win.cfg");
    ASSERT_GE(relink, 0);
    EXPECT_EQ(client->getKQServer(), QString());
    EXPECT_EQ(client->errorMessage(), QString()) << "an unreadable relink file leaves no text";
    // Closing the descriptors leaves the socket nodes in place; they go away with the temporary
    // folder.
    close(config);
    close(relink);
}

}  // namespace
