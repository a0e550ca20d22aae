// The mirror's pieces without a server: URL paths, server URLs and masking, the name
// rule and server paths, the names of the copies of a replaced page, the entry order, the compare merge against a plain search,
// the local filter, the read callback, the unreachable-network test, lines that come after a
// reply's last one, and how an upload's data connection ended (over the loopback).

#include "kqCRC.h"
#include "kqFtpCompare.h"
#include "kqFtpControlConnection.h"
#include "kqFtpCopyNames.h"
#include "kqFtpLocalFilter.h"
#include "kqFtpNames.h"
#include "kqFtpReplies.h"
#include "kqFtpServerRules.h"
#include "kqFtpSession.h"
#include "kqFtpSettings.h"
#include "kqFtpStrayLines.h"
#include "kqFtpText.h"
#include "kqFtpTls.h"
#include "kqStringQt.h"
#include "kqText.h"

#include <QProcess>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A server that takes no new connection is tried again after waits that grow from a second,
// never two tries within one, and given up after a minute: tries 0, 1, 3, 7, 15, 30, 45 and 60
// s after the first that failed (each quick here), eight in all. A run logs in again for at
// most 20 broken connections: a break that kept its connection costs none.
TEST(FtpBreaks, TriesAgainForAMinuteAndLogsInAgainABoundedNumberOfTimes) {
    _kqFtpBreaks breaks;
    std::vector<int> tries{0};
    while (const std::optional<int> wait = breaks.waitBeforeTheNextTry(QStringLiteral("Connection refused")))
        tries.push_back(*wait);
    for (int& due : tries) due = (due + 500) / 1000;
    EXPECT_EQ(tries, (std::vector<int>{0, 1, 3, 7, 15, 30, 45, 60}));
    EXPECT_EQ(breaks.whyGivenUp(), QStringLiteral("8 tries in 0 s; the last: Connection refused"));
    breaks.loggedIn();
    EXPECT_EQ(breaks.waitBeforeTheNextTry(QStringLiteral("Connection refused")), std::optional<int>(1000));

    breaks.broke(QStringLiteral("426 Failure reading network stream"), false);
    EXPECT_TRUE(breaks.mayConnectAgain());
    for (int login = 1; login <= _kqFtpBreaks::maxNewLogins; ++login) {
        breaks.broke(QStringLiteral("Recv failure: Connection reset by peer"), true);
        EXPECT_TRUE(breaks.mayConnectAgain());
        EXPECT_TRUE(breaks.mayConnectAgain());  // its tries while the server is away count once
    }
    breaks.broke(QStringLiteral("Recv failure: Connection reset by peer"), true);
    EXPECT_FALSE(breaks.mayConnectAgain());
    EXPECT_EQ(breaks.count(), _kqFtpBreaks::maxNewLogins + 2);
}

// Each final reply answers the oldest command without one, whatever libcurl took it for: a
// store refused while its data connection's handshake was under way comes as the answer to
// the PASV libcurl sends again after it, and the connection then still owes that PASV's.
TEST(FtpControlConnection, PairsEachFinalReplyWithTheOldestCommandWithoutOne) {
    _kqFtpControlConnection control;
    control.replied(220);  // a greeting answers nothing
    EXPECT_FALSE(control.owesAReply());
    for (const char* line : {"PASV\r\n", "TYPE I\r\n", "STOR /site/ftptimer\r\n", "PASV\r\n"})
        control.commandSent(line);
    EXPECT_EQ(control.answering(), "PASV");
    control.replied(227);
    EXPECT_EQ(control.answering(), "TYPE");
    control.replied(200);
    EXPECT_EQ(control.answering(), "STOR");
    control.replied(550);
    EXPECT_EQ(control.answering(), "PASV");
    EXPECT_TRUE(control.owesAReply());
    control.replied(227);
    EXPECT_FALSE(control.owesAReply());
    // A preliminary reply announces the final one: the store is still answered by what follows.
    control.commandSent("STOR /site/page.htm\r\n");
    control.replied(150);
    EXPECT_EQ(control.answering(), "STOR");
    control.replied(226);
    EXPECT_FALSE(control.owesAReply());
    // A dropped connection owes nothing more.
    control.commandSent("RNTO /site/page.htm\r\n");
    control.drop();
    EXPECT_FALSE(control.owesAReply());
    EXPECT_TRUE(control.answering().isEmpty());
}

// What libcurl read with a final reply beyond that reply's last line (it keeps it for the next
// reply, and counts it in CURLINFO_HEADER_SIZE again when it reads it from there, without
// having handed it over yet) puts the exchange out of step; what follows a preliminary reply
// is owed. Lines waiting on the connection at an operation's end, or before the next one
// goes on it, do too. Each case: the lines handed over, with what libcurl had read by then.
TEST(FtpStrayLines, FindWhatComesAfterAFinalReplyBeforeTheNextCommand) {
    struct Handed {
        const char* line;
        long readSoFar;
    };
    const struct {
        const char* name;
        std::vector<Handed> lines;
        int outOfStepAt;  // the line found out of step, -1 for none
    } cases[] = {
        {"replies read one by one", {{"220 R\r\n", 7}, {"331 P\r\n", 14}}, -1},
        {"a reply of several lines", {{"213-S\r\n", 7 + 4 + 7}, {" .\r\n", 18}, {"213 E\r\n", 18}}, -1},
        // "213-S" " ." "213 x" " d" "213 E" read at once: the last two are kept after "213 x".
        {"a reply with an inner final line", {{"213-S\r\n", 29}, {" .\r\n", 29}, {"213 x\r\n", 29}}, 2},
        // "150 O" and "226 D" read at once; "226 D" read again from what libcurl kept.
        {"a transfer's replies read at once", {{"150 O\r\n", 14}, {"226 D\r\n", 14 + 7}}, -1},
        {"a transfer's replies and a line more read at once", {{"150 O\r\n", 17}, {"226 D\r\n", 17 + 10}}, 1},
    };
    _kqFtpTlsWatch plain;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _kqFtpStrayLines stray;
        stray.operationStarts(false, plain);
        int found = -1;
        for (size_t i = 0; i < c.lines.size(); ++i)
            if (stray.lineTaken(c.lines[i].line, "STAT", c.lines[i].readSoFar) && found < 0) found = int(i);
        EXPECT_EQ(found, c.outOfStepAt);
        EXPECT_EQ(stray.outOfStep(), c.outOfStepAt >= 0);
    }
    _kqFtpStrayLines inner;
    inner.operationStarts(false, plain);
    for (const Handed& line : cases[2].lines) inner.lineTaken(line.line, "STAT", line.readSoFar);
    EXPECT_EQ(inner.why(), QStringLiteral("the server sent 11 bytes more after its answer to STAT (213 x), before the "
                                          "next command: its answers are out of step"));

    // On the connection: nothing waits, then a line the server sent after its answer.
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    _kqFtpStrayLines waiting;
    waiting.operationStarts(false, plain);
    waiting.lineTaken("250 Renamed\r\n", "RNTO", 13);
    EXPECT_FALSE(waiting.lookAfter(ends[0], plain));
    EXPECT_FALSE(waiting.operationStarts(true, plain));
    ASSERT_EQ(::send(ends[1], "213 End\r\n", 9, 0), 9);
    EXPECT_TRUE(waiting.operationStarts(true, plain));  // before the next command: that connection goes
    EXPECT_TRUE(waiting.foundBefore());
    EXPECT_EQ(waiting.before(),
              QStringLiteral("the server sent \"213 End\\r\\n\" after its last answer, before the next command"));
    waiting.lineTaken("250 Renamed\r\n", "RNTO", 13);
    EXPECT_TRUE(waiting.lookAfter(ends[0], plain));  // at the end of an operation: it is out of step
    EXPECT_EQ(waiting.why(), QStringLiteral("the server sent \"213 End\\r\\n\" after its answer to RNTO (250 Renamed), "
                                            "before the next command: its answers are out of step"));
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(FtpText, EscapesEachPathSegment) {
    EXPECT_EQ(ftpUrlPath(QStringLiteral("/site/job 1/a#b?c%d.htm")), QByteArray("/site/job%201/a%23b%3Fc%25d.htm"));
    EXPECT_EQ(ftpUrlPath(QStringLiteral("/caf\u00e9/")), QByteArray("/caf%C3%A9/"));
    EXPECT_EQ(ftpUrlPath(QStringLiteral("/")), QByteArray("/"));
    EXPECT_TRUE(hasLineBreak(QStringLiteral("a\rDELE x")));
    EXPECT_TRUE(hasLineBreak(QStringLiteral("a\nb")));
    EXPECT_FALSE(hasLineBreak(QStringLiteral("a b#c")));
}

TEST(FtpText, MasksSecrets) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"OUT: PASS hunter2", "OUT: PASS ********"},
        {"PASS  with spaces ", "PASS ********"},
        {"OUT: Proxy-Authorization: Basic Zm9vOmJhcg==", "OUT: Proxy-Authorization: ********"},
        {"OUT: authorization: Digest x", "OUT: authorization: ********"},
        {"Connecting to FTP ftp://bob:pw@host:21/x ...", "Connecting to FTP ftp://bob:********@host:21/x ..."},
        {"proxy http://:only@proxy", "proxy http://:********@proxy"},
        {"IN: 230 Login successful.\nOUT: PASS x", "IN: 230 Login successful.\nOUT: PASS ********"},
        {"ftp://bob@host/ stays", "ftp://bob@host/ stays"},
        // The whole password, blanks and "@" included, up to the last "@" before the host.
        {"Connecting to FTP ftp://farm:s3cret pass@host:21 ...", "Connecting to FTP ftp://farm:********@host:21 ..."},
        {"ftp://farm:p@ss w0rd@127.0.0.1:4242;   URL rejected", "ftp://farm:********@127.0.0.1:4242;   URL rejected"},
        {"ftp://a:b:c@x and http://d:e@y", "ftp://a:********@x and http://d:********@y"},
        {"OUT: PASV", "OUT: PASV"},
        {"OUT: USER bob", "OUT: USER bob"},
    };
    for (const auto& c : cases) EXPECT_EQ(maskSecrets(QString::fromLatin1(c.text)), QString::fromLatin1(c.masked)) << c.text;
}

TEST(FtpText, MasksTheGivenValuesWhereverTheyAppear) {
    const QStringList values = {QStringLiteral("Zq@9k7Wm"), QStringLiteral("abc"), QString()};
    EXPECT_EQ(maskSecrets(QStringLiteral("IN: 220 hello Zq@9k7Wm\nZq@9k7Wm again"), values),
              QStringLiteral("IN: 220 hello ********\n******** again"));
    // Shorter values would hide ordinary words.
    EXPECT_EQ(maskSecrets(QStringLiteral("abc abcd"), values), QStringLiteral("abc abcd"));
}

// Bytes of the trace and URLs become log text without their secrets ever in a text.
TEST(FtpText, ShowsTracesAndUrlsWithTheirSecretsHidden) {
    const struct {
        const char* prefix;
        const char* bytes;
        const char* shown;
    } traces[] = {
        {"OUT: ", "PASS Qz7-Memory-Pw!\r\n", "OUT: PASS ********"},
        {"OUT: ", "PASS\r\n", "OUT: PASS ********"},
        {"OUT: ", "PASV\r\n", "OUT: PASV"},
        {"IN: ", "230 Login successful.\r\n", "IN: 230 Login successful."},
        {"OUT: ", "CONNECT h:21 HTTP/1.1\r\nHost: h:21\r\nProxy-Authorization: Basic Zm9vOmJhcg==\r\n\r\n",
         "OUT: CONNECT h:21 HTTP/1.1\nHost: h:21\nProxy-Authorization: ********\n"},
        {"", "a\r", "a\r"},
        {"size:5x1 \n ", "x\r\ny\n", "size:5x1 \n x\ny"},
    };
    for (const auto& t : traces)
        EXPECT_EQ(shownTrace(QLatin1StringView(t.prefix), QByteArrayView(t.bytes)), QString::fromLatin1(t.shown)) << t.bytes;

    const struct {
        const char* url;
        const char* shown;
    } urls[] = {
        {"ftp://farm:p@ss w0rd@127.0.0.1:4242", "ftp://farm:********@127.0.0.1:4242"},
        {"farm:pw@host", "farm:********@host"},
        {"ftp://bob@host", "ftp://bob@host"},
        {"ftp://host:21", "ftp://host:21"},
    };
    for (const auto& u : urls) EXPECT_EQ(shownUrl(QString::fromLatin1(u.url)), QString::fromLatin1(u.shown)) << u.url;
}

TEST(FtpText, ReadsServerUrls) {
    const struct {
        const char* server;
        int port;
        const char* password;
        bool namesFolder;
    } cases[] = {
        {"host", -1, "", false},
        {"ftp://host", -1, "", false},
        {"ftp://host/", -1, "", false},
        {"ftp://host:2121", 2121, "", false},
        {"127.0.0.1:42323", 42323, "", false},
        {"ftp://host:2121/site", 2121, "", true},
        {"host/www", -1, "", true},
        {"ftp://[::1]", -1, "", false},
        {"ftp://[::1]:2121", 2121, "", false},
        {"ftp://farm:s3cret@host", -1, "s3cret", false},
        {"ftp://farm:se:cret@host", -1, "se:cret", false},
        {"ftp://farm:p@ss w0rd@127.0.0.1:4242", 4242, "p@ss w0rd", false},
        {"ftp://farm:pass/word@host", -1, "pass/word", false},
        {"ftp://farm:pass/word@host/x", -1, "pass/word", true},
        {"ftp://bob@host:21", 21, "", false},
        {"ftp://host:99999", -1, "", false},
        {"farm:pw@host:21", 21, "pw", false},
    };
    for (const auto& c : cases) {
        const QString server = QString::fromLatin1(c.server);
        EXPECT_EQ(serverPort(server), c.port) << c.server;
        EXPECT_EQ(urlPassword(server), QString::fromLatin1(c.password)) << c.server;
        EXPECT_EQ(serverNamesFolder(server), c.namesFolder) << c.server;
    }
    // The connect lines write the server once, with its own port when it names one.
    EXPECT_EQ(serverWithPort(QStringLiteral("ftp://127.0.0.1:42323"), 21), QStringLiteral("ftp://127.0.0.1:42323"));
    EXPECT_EQ(serverWithPort(QStringLiteral("ftp://host"), 2121), QStringLiteral("ftp://host:2121"));
}

// A server URL without a port is reached on fServerPort, or, while that is the FTP
// default, on its scheme's own port.
TEST(FtpText, ReachesAServerOnItsSchemesPortUnlessAnotherIsConfigured) {
    const struct {
        const char* server;
        int configured, reached;
    } cases[] = {
        {"host", 21, 21},
        {"ftp://host", 2121, 2121},
        {"ftps://host", 21, 990},
        {"FTPS://host", 21, 990},
        {"ftps://host", 2121, 2121},
        {"ftps://host", 990, 990},
        {"ftps://host:21", 2121, 21},
        {"ftps://farm:pw@host", 21, 990},
        {"sftp://host", 21, 22},
        {"ftp://[::1]", 21, 21},
    };
    for (const auto& c : cases) {
        const QString server = QString::fromLatin1(c.server);
        EXPECT_EQ(serverPortFor(server, c.configured), c.reached) << c.server;
    }
    EXPECT_EQ(serverScheme(QStringLiteral("FTPS://host")), QStringLiteral("ftps"));
    EXPECT_EQ(serverScheme(QStringLiteral("host:21")), QString());
    EXPECT_EQ(serverWithPort(QStringLiteral("ftps://host"), 21), QStringLiteral("ftps://host:990"));
}

TEST(FtpText, WipesWhatNoOtherCopyShares) {
    QString alone = QStringLiteral("secret").toLower();  // a string of its own
    const QString held = QStringLiteral("shared").toLower();
    QString sharing = held;
    wipe(alone);
    wipe(sharing);
    EXPECT_TRUE(alone.isNull() && sharing.isNull());
    EXPECT_EQ(held, QStringLiteral("shared"));  // the other copy is left as it was
}

// A secret text is wiped (through wipe, above) when it is given a new value, moved from or
// gone; a copy held elsewhere keeps its value until its own holder lets it go.
TEST(FtpText, ASecretTextLetsGoOfWhatItHeldAndLeavesOtherCopies) {
    _kqSecretText secret(QStringLiteral("First Secret").toLower());
    const QString held = secret;
    secret = QStringLiteral("Second").toLower();
    EXPECT_EQ(held, QStringLiteral("first secret"));
    EXPECT_EQ(secret.text(), QStringLiteral("second"));
    secret = secret.text();  // given itself
    EXPECT_EQ(secret.text(), QStringLiteral("second"));

    _kqSecretText moved(std::move(secret));
    EXPECT_TRUE(secret.isEmpty());
    EXPECT_EQ(moved.text(), QStringLiteral("second"));
    _kqSecretText assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(assigned.text(), QStringLiteral("second"));
    assigned.wipe();
    EXPECT_TRUE(assigned.text().isNull());

    // Settings copied and dropped leave the original's secrets as they were.
    _kqFtpSettings settings;
    settings.fPass = QStringLiteral("Pass Word").toLower();
    { const _kqFtpSettings copy = settings; }
    EXPECT_EQ(settings.fPass.text(), QStringLiteral("pass word"));
}

TEST(FtpNames, RefusesNamesThatAreNotOneThingInTheirFolder) {
    const struct {
        QString name;
        const char* reason;  // null: a name
    } cases[] = {
        {QStringLiteral("index.htm"), nullptr},
        {QStringLiteral("  lead"), nullptr},
        {QStringLiteral("...a"), nullptr},
        {QStringLiteral(".htaccess"), nullptr},
        {QStringLiteral("caf\u00e9"), nullptr},
        {QString(100, u'n'), nullptr},
        {QString(), "not a name"},
        {QStringLiteral("."), "not a name"},
        {QStringLiteral(".."), "not a name"},
        // A server that drops trailing dots and blanks reads these as "..".
        {QStringLiteral("..."), "not a name"},
        {QStringLiteral(".. "), "not a name"},
        {QStringLiteral(" .."), "not a name"},
        {QStringLiteral(". . ."), "not a name"},
        {QStringLiteral(" "), "not a name"},
        // The same servers read these as "index.htm", another file's name.
        {QStringLiteral("index.htm."), "ends with a dot or a blank"},
        {QStringLiteral("index.htm "), "ends with a dot or a blank"},
        {QStringLiteral(" lead and trail "), "ends with a dot or a blank"},
        {QStringLiteral("a..."), "ends with a dot or a blank"},
        {QStringLiteral("index.htm\u00a0"), "ends with a dot or a blank"},
        {QStringLiteral("index.htm\u3000"), "ends with a dot or a blank"},
        {QStringLiteral("../x"), "holds a path separator"},
        {QStringLiteral("sub/inner.htm"), "holds a path separator"},
        {QStringLiteral("back\\..\\slash"), "holds a path separator"},
        {QStringLiteral("a\rDELE b"), "holds a control character"},
        {QStringLiteral("a\nb"), "holds a control character"},
        {QString(QStringLiteral("a")) + QChar(0) + u'b', "holds a control character"},
        {QStringLiteral("tab\there"), "holds a control character"},
        {QStringLiteral("\x1b[31mred.htm"), "holds a control character"},
        {QStringLiteral("del\x7f.htm"), "holds a control character"},
        {QStringLiteral("nbsp\u00a0.htm"), nullptr},
        {QString(101, u'n'), "longer than 100 characters"},
        {QStringLiteral("\u4e2d.htm"), "holds a character outside Latin-1"},
    };
    for (const auto& c : cases) {
        const char* reason = nameRefusal(c.name);
        EXPECT_STREQ(reason, c.reason) << c.name.toStdString();
    }
    EXPECT_EQ(folderDepth(u""), 0);
    EXPECT_EQ(folderDepth(u"job1"), 1);
    EXPECT_EQ(folderDepth(u"job1/sub dir"), 2);
    EXPECT_EQ(shownName(QString(130, u'n')), QString(120, u'n') + QStringLiteral("..."));
    EXPECT_EQ(kqShownText(QStringLiteral("a\nb\tc"), true), QStringLiteral("a\nb\\tc"));
}

// One definition of a control character for names of both sides, fPath and the server's
// and proxy's names: C0, DEL, C1, the line and paragraph separators and the invisible
// characters that change the direction of text. Each is refused and shown escaped. Other
// format characters are no reason to refuse a name, but a log line shows them escaped too.
TEST(FtpNames, OneDefinitionOfAControlCharacterForNamesPathsAndHosts) {
    const struct {
        char16_t character;
        bool control;
        const char* shown;  // by shownName: null when it is shown as it is
        const char* hex;    // by kqShownControls, for host names: null when it is no control character
    } cases[] = {
        {0x0000, true, "\\0", "\\x00"},         {0x0009, true, "\\t", "\\x09"},
        {0x000A, true, "\\n", "\\x0a"},         {0x000D, true, "\\r", "\\x0d"},
        {0x001B, true, "\\x1b", "\\x1b"},       {0x001F, true, "\\x1f", "\\x1f"},
        {0x007F, true, "\\x7f", "\\x7f"},       {0x0080, true, "\\x80", "\\x80"},
        {0x0085, true, "\\x85", "\\x85"},       {0x009B, true, "\\x9b", "\\x9b"},
        {0x009F, true, "\\x9f", "\\x9f"},       {0x061C, true, "\\u061c", "\\u061c"},
        {0x200E, true, "\\u200e", "\\u200e"},   {0x200F, true, "\\u200f", "\\u200f"},
        {0x2028, true, "\\u2028", "\\u2028"},   {0x2029, true, "\\u2029", "\\u2029"},
        {0x202A, true, "\\u202a", "\\u202a"},   {0x202E, true, "\\u202e", "\\u202e"},
        {0x2066, true, "\\u2066", "\\u2066"},   {0x2069, true, "\\u2069", "\\u2069"},
        // Format characters: shown escaped only.
        {0x00AD, false, "\\xad", nullptr},     {0x200B, false, "\\u200b", nullptr},
        {0x200D, false, "\\u200d", nullptr},   {0x2060, false, "\\u2060", nullptr},
        {0x2065, false, "\\u2065", nullptr},   {0x206A, false, "\\u206a", nullptr},
        {0xFEFF, false, "\\ufeff", nullptr},   {0xFFFB, false, "\\ufffb", nullptr},
        // Neighbours shown as they are.
        {0x0020, false, nullptr, nullptr},     {0x00A0, false, nullptr, nullptr},
        {0x00AE, false, nullptr, nullptr},     {0x2027, false, nullptr, nullptr},
        {0x202F, false, nullptr, nullptr},     {0xFFFD, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const QChar character(c.character);
        SCOPED_TRACE(QString::number(c.character, 16).toStdString());
        const QString name = QStringLiteral("a") + character + u'b';
        EXPECT_EQ(kqIsControlCharacter(character), c.control);
        EXPECT_EQ(kqHasControlCharacter(QStringLiteral("ftp://host") + name), c.control);
        EXPECT_STREQ(targetFolderRefusal(QStringLiteral("site/") + name), c.control ? "it holds a control character" : nullptr);
        const char* refusal = c.control ? "holds a control character" : nullptr;
        if (c.character <= 0xFF || c.control) {
            EXPECT_STREQ(nameRefusal(name), refusal);
        }
        EXPECT_EQ(shownName(name), c.shown ? QStringLiteral("a%1b").arg(QLatin1StringView(c.shown)) : name);
        EXPECT_EQ(kqShownControls(name), c.hex ? QStringLiteral("a%1b").arg(QLatin1StringView(c.hex)) : name);
    }
}

// Every Unicode space separator and the soft hyphen are blanks of the dots-and-blanks
// rule, for names and fPath alike (Python's Unicode data names the separators); other
// invisible characters are not.
TEST(FtpNames, EverySpaceSeparatorAndTheSoftHyphenAreBlanks) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import unicodedata\n"
                                                       "print(' '.join('%x' % c for c in range(0x110000)"
                                                       " if unicodedata.category(chr(c)) == 'Zs'))")});
    ASSERT_TRUE(python.waitForFinished(30000));
    QList<char16_t> blanks{0x00AD};
    for (const QByteArray& code : python.readAllStandardOutput().trimmed().split(' '))
        blanks << char16_t(code.toUInt(nullptr, 16));
    ASSERT_EQ(blanks.size(), 1 + 17) << "U+0020, U+00A0, U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000";

    for (const char16_t code : blanks) {
        const QChar blank(code);
        SCOPED_TRACE(QString::number(code, 16).toStdString());
        EXPECT_TRUE(isNameBlank(blank));
        for (const QString& name : {QString(blank), QStringLiteral("..") + blank, QString(blank) + QStringLiteral(".."),
                                    QStringLiteral(".") + blank + u'.'}) {
            EXPECT_STREQ(nameRefusal(name), "not a name");
            EXPECT_STREQ(targetFolderRefusal(QStringLiteral("site/") + name + QStringLiteral("/x")),
                         "a part is made only of dots and blanks");
            EXPECT_FALSE(remotePath(QStringLiteral("/site/"), name));
        }
        EXPECT_STREQ(targetFolderRefusal(QStringLiteral("site/") + blank + u'x'), "a part begins or ends with a blank");
        EXPECT_STREQ(targetFolderRefusal(QStringLiteral("site/x") + blank), "a part begins or ends with a blank");
        EXPECT_STREQ(targetFolderRefusal(QStringLiteral("site/a") + blank + u'b'), nullptr);
        EXPECT_STREQ(nameRefusal(QStringLiteral("a") + blank + u'b'), code <= 0xFF ? nullptr : "holds a character outside Latin-1");
    }
    // Invisible, but no blank: "..<U+200B>" is another name than "..".
    for (const char16_t code : {0x200B, 0x2060, 0xFEFF, 0x180E}) {
        EXPECT_FALSE(isNameBlank(QChar(code)));
        EXPECT_STREQ(targetFolderRefusal(QStringLiteral("site/..") + QChar(code)), nullptr);
    }
}

// fPath: a plain path of folder names, or refused before the run connects.
TEST(FtpNames, TakesOnlyAPlainPathAsTheTargetFolder) {
    const struct {
        QString fPath;
        const char* folder;  // null: refused
        const char* reason;
    } cases[] = {
        {QString(), "/", nullptr},
        {QStringLiteral("/"), "/", nullptr},
        {QStringLiteral("a/b"), "/a/b/", nullptr},
        {QStringLiteral("//x//"), "/x/", nullptr},
        {QStringLiteral("///site///sub"), "/site/sub/", nullptr},
        {QStringLiteral("web site/caf\u00e9/\u4e2d"), "/web site/caf\u00e9/\u4e2d/", nullptr},
        {QStringLiteral("a...b/...a/a.. b"), "/a...b/...a/a.. b/", nullptr},
        {QStringLiteral("site~/x"), "/site~/x/", nullptr},
        {QStringLiteral(".."), nullptr, "it holds a \".\" or \"..\" part"},
        {QStringLiteral("../.."), nullptr, "it holds a \".\" or \"..\" part"},
        {QStringLiteral("/site/../../other"), nullptr, "it holds a \".\" or \"..\" part"},
        {QStringLiteral("site/.."), nullptr, "it holds a \".\" or \"..\" part"},
        {QStringLiteral("./site"), nullptr, "it holds a \".\" or \"..\" part"},
        // Servers that drop trailing dots and blanks read these as "..".
        {QStringLiteral(".. "), nullptr, "a part is made only of dots and blanks"},
        {QStringLiteral(" .."), nullptr, "a part is made only of dots and blanks"},
        {QStringLiteral("..."), nullptr, "a part is made only of dots and blanks"},
        {QStringLiteral("site/.. /x"), nullptr, "a part is made only of dots and blanks"},
        {QStringLiteral("site/ /x"), nullptr, "a part is made only of dots and blanks"},
        {QStringLiteral("site/. ./x"), nullptr, "a part is made only of dots and blanks"},
        {QStringLiteral("site /x"), nullptr, "a part begins or ends with a blank"},
        {QStringLiteral("site/ x"), nullptr, "a part begins or ends with a blank"},
        {QStringLiteral("..\\.."), nullptr, "it holds a backslash"},
        {QStringLiteral("site\\sub"), nullptr, "it holds a backslash"},
        {QStringLiteral("~"), nullptr, "a part starts with \"~\""},
        {QStringLiteral("site/~other"), nullptr, "a part starts with \"~\""},
        {QStringLiteral("site\tx"), nullptr, "it holds a control character"},
        {QStringLiteral("site\r\nDELE x"), nullptr, "it holds a control character"},
        {QStringLiteral("site\x7f"), nullptr, "it holds a control character"},
        {QStringLiteral("ftp://host/site"), nullptr, "it is a URL, not a folder"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(targetFolderRefusal(c.fPath), c.reason) << c.fPath.toStdString();
        if (c.folder) {
            EXPECT_EQ(targetFolder(c.fPath).toStdString(), c.folder);
        }
    }
}

TEST(FtpNames, BuildsServerPathsOnlyInsideTheTargetFolder) {
    const QString root = QStringLiteral("/site/");
    const struct {
        const char* folder;
        const char* name;
        const char* path;  // null: refused
    } cases[] = {
        {"", "index.htm", "/site/index.htm"},
        {"", "", "/site/"},
        {"job1", "", "/site/job1/"},
        {"job1/sub dir", "a b#.htm", "/site/job1/sub dir/a b#.htm"},
        {"..", "x", nullptr},
        {"job1/../..", "x", nullptr},
        {"job1//x", "y", nullptr},
        {"/job1", "y", nullptr},
        {"job1/", "y", nullptr},
        {"job1/.", "", nullptr},
        {"job1", "../x", nullptr},
        {"job1", "..", nullptr},
        {"", ".", nullptr},
        {"a\\..", "x", nullptr},
        {"job1", "a\nDELE x", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> path = remotePath(root, QString::fromLatin1(c.folder), QString::fromLatin1(c.name));
        if (!c.path)
            EXPECT_FALSE(path.has_value()) << c.folder << " | " << c.name;
        else
            EXPECT_EQ(path.value_or(QStringLiteral("<refused>")), QString::fromLatin1(c.path)) << c.folder << " | " << c.name;
    }
}

// Each copy name says which page it holds, fits the entry's 100 characters whole,
// passes the name rule and hides as its page does (a copy of a "." name begins with
// ".", of a ".ht" name with ".ht"); a page name too long to follow the prefix whole is
// matched by its CRC-32 and its end. The names an earlier version gave the copies of dot
// pages are still read. The names a listing could hold are told apart from the names of
// pages, and reserved whatever the case of their letters.
TEST(FtpCopyNames, SayWhichPageTheyHoldAndHideAsItDoes) {
    using Kind = _kqFtpCopyKind;
    const QString longPage = QString(86, u'x') + QStringLiteral("ab.htm");  // 92 characters
    const QString fullPage = QString(95, u'y') + QStringLiteral(".htm");    // 99
    const QString longDotPage = QStringLiteral(".") + QString(85, u'd') + QStringLiteral(".cfg");  // 90
    const QString longHtPage = QStringLiteral(".ht") + QString(92, u'h');                          // 95
    // A copy's name holds its page whole, or (`cutStart`) starts so and holds its end.
    const struct {
        Kind kind;
        QString page;
        QString name;
        const char* cutStart;
    } cases[] = {
        {Kind::newCopy, QStringLiteral("index.htm"), QStringLiteral("kqtestFtp-new.index.htm"), nullptr},
        {Kind::oldCopy, QStringLiteral(".htaccess"), QStringLiteral(".htkqtestFtp-old.access"), nullptr},
        {Kind::newCopy, QStringLiteral(".htpasswd"), QStringLiteral(".htkqtestFtp-new.passwd"), nullptr},
        {Kind::backupCopy, QStringLiteral(".ht"), QStringLiteral(".kqtestFtp-backup.ht"), nullptr},
        {Kind::newCopy, QStringLiteral(".profile"), QStringLiteral(".kqtestFtp-new.profile"), nullptr},
        {Kind::oldCopy, QStringLiteral(".h"), QStringLiteral(".kqtestFtp-old.h"), nullptr},
        {Kind::backupCopy, QStringLiteral("caf\u00e9 \u00fc#1.htm"), QStringLiteral("kqtestFtp-backup.caf\u00e9 \u00fc#1.htm"),
         nullptr},
        {Kind::newCopy, QString(86, u'n'), QStringLiteral("kqtestFtp-new.") + QString(86, u'n'), nullptr},  // just fits
        {Kind::newCopy, QString(87, u'n'), {}, "kqtestFtp-new-"},
        {Kind::oldCopy, longPage, {}, "kqtestFtp-old-"},
        {Kind::backupCopy, fullPage, {}, "kqtestFtp-backup-"},
        {Kind::oldCopy, QString(100, u'z'), {}, "kqtestFtp-old-"},
        {Kind::oldCopy, longDotPage, {}, ".kqtestFtp-old-"},
        {Kind::backupCopy, longHtPage, {}, ".htkqtestFtp-backup-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        const QString name = copyName(c.kind, c.page);
        if (c.cutStart) {
            EXPECT_TRUE(name.startsWith(QLatin1StringView(c.cutStart))) << name.toStdString();
            EXPECT_EQ(name.size(), 100);
            EXPECT_TRUE(name.endsWith(c.page.right(40))) << name.toStdString();  // its end, and so its extension
        } else {
            EXPECT_EQ(name, c.name);
        }
        EXPECT_EQ(nameRefusal(name), nullptr);
        // What the page's name hides, its copy hides.
        EXPECT_EQ(name.startsWith(u'.'), c.page.startsWith(u'.')) << name.toStdString();
        EXPECT_EQ(name.startsWith(QStringLiteral(".ht")), c.page.startsWith(QStringLiteral(".ht")) && c.page != u".ht")
            << name.toStdString();
        const std::optional<_kqFtpCopyName> read = readCopyName(name);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->kind, c.kind);
        EXPECT_EQ(read->page, c.cutStart ? QString() : c.page);
        EXPECT_TRUE(read->holds(c.page));
        EXPECT_TRUE(isReservedName(name));
        EXPECT_TRUE(isReservedName(name.toUpper()));
        // Another page with the same end is not this one's.
        EXPECT_FALSE(read->holds(QStringLiteral("Q") + c.page.sliced(1)));
        // The name an earlier version gave it is read as its copy too.
        const std::optional<_kqFtpCopyName> earlier = readCopyName(earlierCopyName(c.kind, c.page));
        ASSERT_TRUE(earlier.has_value());
        EXPECT_EQ(earlier->kind, c.kind);
        EXPECT_TRUE(earlier->holds(c.page));
    }
    // Every copy of a shorter page holds it whole, in either version's form.
    for (const QString& page : {QStringLiteral(".ht") + QString(80, u'h'), QString(83, u'p')}) {
        const QString longer = page + u'x';
        for (const Kind kind : {Kind::newCopy, Kind::oldCopy, Kind::backupCopy}) {
            EXPECT_FALSE(readCopyName(copyName(kind, page))->page.isEmpty());
            EXPECT_FALSE(readCopyName(earlierCopyName(kind, page))->page.isEmpty());
        }
        ASSERT_EQ(longer.size(), kqFtpShortestCutPage);
        EXPECT_TRUE(readCopyName(earlierCopyName(Kind::backupCopy, longer))->page.isEmpty());
    }
    EXPECT_EQ(earlierCopyName(Kind::oldCopy, QStringLiteral(".htpasswd")), QStringLiteral("kqtestFtp-old..htpasswd"));
    EXPECT_EQ(readCopyName(QStringLiteral("kqtestFtp-old..htpasswd"))->page, QStringLiteral(".htpasswd"));

    // Names of pages, and names that only look like copy names, are no copies; some are
    // reserved all the same (a server that ignores case takes them for a copy's).
    const struct {
        const char* name;
        bool reserved;
    } others[] = {
        {"index.htm", false},
        {"kqtestFtp-newsletter.htm", false},
        {"kqtestFtp-new-year.htm", false},
        {"kqtestFtp-new.", false},
        {"kqtestFtp-old..", false},
        {"kqtestFtp-old. ", false},
        {"xkqtestFtp-new.index.htm", false},
        {".kqtestFtp-upload.part.htm", false},
        {"kqtestFtp-New.index.htm", true},
        {"KQTESTFTP-BACKUP.INDEX.HTM", true},
        {".kqtestFtp-new.htaccess", true},  // the copy of ".htaccess" is ".htkqtestFtp-new.access"
        {".KQTESTFTP-UPLOAD.PART", true},
    };
    for (const auto& other : others) {
        EXPECT_FALSE(readCopyName(QString::fromLatin1(other.name)).has_value()) << other.name;
        EXPECT_EQ(isReservedName(QString::fromLatin1(other.name)), other.reserved) << other.name;
    }
    QString notHex = copyName(Kind::oldCopy, longPage);
    notHex[14] = u'g';
    EXPECT_FALSE(readCopyName(notHex).has_value());
    EXPECT_FALSE(readCopyName(copyName(Kind::oldCopy, longPage).chopped(1)).has_value());

    // The names an earlier version used for its scratch copies are reserved too.
    EXPECT_TRUE(isReservedName(QStringLiteral(".kqtestFtp-upload.part")));
    EXPECT_TRUE(isReservedName(QStringLiteral(".kqtestFtp-replaced.part")));
    EXPECT_TRUE(isEarlierCopyName(QStringLiteral(".kqtestFtp-replaced.part")));
}

// Two long names of one folder with the same CRC-32 and end share their backup copy's
// name (not their new copy's, whose end is three characters longer): neither gets copies,
// and a copy of that name is no one's. Alone in its folder, either has its copies.
TEST(FtpCopyNames, TwoPagesOfAFolderNeverShareACopy) {
    using Kind = _kqFtpCopyKind;
    const QString end = QStringLiteral("_statistics_of_the_render_job_with_a_long_descriptive_name_frames_0001.htm");
    const QString a = QStringLiteral("efyechlnrjjbupfedgllo") + end, b = QStringLiteral("odvfcajurcxoubsnurxrb") + end;
    const QByteArray latinA = a.toLatin1(), latinB = b.toLatin1();
    ASSERT_EQ(kqCRCCalc(reinterpret_cast<const unsigned char*>(latinA.constData()), unsigned(latinA.size())),
              kqCRCCalc(reinterpret_cast<const unsigned char*>(latinB.constData()), unsigned(latinB.size())));
    ASSERT_EQ(copyName(Kind::backupCopy, a), copyName(Kind::backupCopy, b));
    ASSERT_NE(copyName(Kind::newCopy, a), copyName(Kind::newCopy, b));
    const _kqFtpCopyName backup = *readCopyName(copyName(Kind::backupCopy, a));

    _kqFtpFolderCopyNames both;
    for (const QString& page : {a, b, QStringLiteral("index.htm"), a}) both.add(page);
    EXPECT_FALSE(both.hasCopies(a));
    EXPECT_FALSE(both.hasCopies(b));
    EXPECT_TRUE(both.hasCopies(QStringLiteral("index.htm")));
    EXPECT_TRUE(both.isShared(backup));
    EXPECT_FALSE(both.pageOf(backup).has_value());
    EXPECT_EQ(both.pageOf(*readCopyName(QStringLiteral("kqtestFtp-old.index.htm"))), QStringLiteral("index.htm"));

    _kqFtpFolderCopyNames alone;
    alone.add(a);
    EXPECT_TRUE(alone.hasCopies(a));
    EXPECT_EQ(alone.pageOf(backup), a);
    EXPECT_EQ(alone.pageOf(*readCopyName(copyName(Kind::newCopy, a))), a);
    EXPECT_FALSE(alone.pageOf(*readCopyName(copyName(Kind::newCopy, b))).has_value());
}

TEST(FtpText, DurationsAndClockOffsets) {
    EXPECT_EQ(durationText(1), QStringLiteral("0.01"));
    EXPECT_EQ(durationText(125), QStringLiteral("2.05"));
    EXPECT_EQ(durationText(3700), QStringLiteral("61.40"));
    // Only the hours carry the sign.
    EXPECT_EQ(clockOffsetText(-185), QStringLiteral("0:03,05"));
    EXPECT_EQ(clockOffsetText(185), QStringLiteral("0:03,05"));
    EXPECT_EQ(clockOffsetText(-3725), QStringLiteral("-1:02,05"));
    EXPECT_EQ(clockOffsetText(7200), QStringLiteral("2:00,00"));
}

_FtpFileEntry makeEntry(const char* folder, const char* name, bool isDir, uint32_t size = 0, int64_t time = 0) {
    _FtpFileEntry entry{};
    entry.folder = folder;
    entry.name = name;
    entry.isDir = isDir ? 1 : 0;
    entry.size = size;
    entry.time = time;
    return entry;
}

QString describe(const _FtpFileEntry& entry) {
    return entry.folder.toQString() + u'|' + entry.name.toQString() + (entry.isDir ? QStringLiteral("/") : QString());
}

TEST(FtpEntryOrder, SortsGroupsFoldersAndNames) {
    std::vector<_FtpFileEntry> entries = {
        makeEntry("job1/img2", "p.jpg", false), makeEntry("job1", "index.htm", false),
        makeEntry("job1", "img2", true),        makeEntry("", "job1", true),
        makeEntry("__global", "t.htm", false),  makeEntry("", "index.htm", false),
        makeEntry("job1", "_first.htm", false), makeEntry("job1", "B.htm", false),
        makeEntry("job1", "b.htm", false),      makeEntry("job10", "a.htm", false),
        makeEntry("job1-x", "a.htm", false),    makeEntry("a", "x", false),
    };
    std::shuffle(entries.begin(), entries.end(), std::mt19937(3));
    sortEntries(entries.data(), 0, int(entries.size()) - 1);
    QStringList order;
    for (const auto& entry : entries) order << describe(entry);
    EXPECT_EQ(order.join(u' ').toStdString(),
              "|job1/ |index.htm a|x __global|t.htm job1|img2/ job1|_first.htm job1|B.htm job1|b.htm job1|index.htm "
              "job1-x|a.htm job1/img2|p.jpg job10|a.htm");
    // A total order: only an entry equals itself.
    for (size_t i = 0; i + 1 < entries.size(); ++i) EXPECT_LT(compareEntries(entries[i], entries[i + 1]), 0);
    EXPECT_EQ(compareEntries(entries[0], entries[0]), 0);
}

// The matching as a plain search, for each remote entry from the last down, through
// the local entries below the last match: what the merge must reproduce.
void searchMatches(std::vector<_FtpFileEntry>& local, std::vector<_FtpFileEntry>& remote) {
    int start = int(local.size()) - 1;
    for (int r = int(remote.size()) - 1; r >= 0; --r) {
        for (int j = start; j >= 0; --j) {
            const _FtpFileEntry &a = local[j], &b = remote[r];
            if (a.isDir != b.isDir || describe(a) != describe(b)) continue;
            start = j - 1;
            if (a.isDir || (a.size == b.size && a.time < b.time)) local.erase(local.begin() + j);
            remote.erase(remote.begin() + r);
            break;
        }
    }
}

TEST(FtpCompare, PlansDeletionsAndUploads) {
    std::vector<_FtpFileEntry> local = {
        makeEntry("", "both", true),                    // folder on both sides: dropped
        makeEntry("", "kind", true),                    // folder here, file there: both stay
        makeEntry("", "new.htm", false, 5, 100),        // only local: uploaded
        makeEntry("", "older.htm", false, 5, 99),       // a second older than the server's: dropped
        makeEntry("", "same.htm", false, 5, 100),       // same time: replaced by its upload
        makeEntry("", "size.htm", false, 5, 1),         // other size: replaced by its upload
        makeEntry("", "sameday.htm", false, 5, 86399),  // the server's copy is dated that day: dropped
        makeEntry("", "nextday.htm", false, 5, 86400),  // a day later than the server's copy: replaced
    };
    _FtpFileEntry sameDay = makeEntry("", "sameday.htm", false, 5, 0), nextDay = makeEntry("", "nextday.htm", false, 5, 0);
    sameDay.dayOnly = nextDay.dayOnly = 1;  // listed with the year: dated at the day's midnight
    std::vector<_FtpFileEntry> remote = {
        makeEntry("", "both", true),
        makeEntry("", "gone", true),                    // only remote: deleted
        makeEntry("", "kind", false, 1, 100),
        makeEntry("", "older.htm", false, 5, 100),
        makeEntry("", "same.htm", false, 5, 100),
        makeEntry("", "size.htm", false, 6, 1000),
        sameDay,
        nextDay,
    };
    sortEntries(local.data(), 0, int(local.size()) - 1);
    sortEntries(remote.data(), 0, int(remote.size()) - 1);
    int localCount = int(local.size()), remoteCount = int(remote.size());
    planTransfers(local.data(), localCount, remote.data(), remoteCount);
    QStringList kept;
    for (int i = 0; i < localCount; ++i) kept << describe(local[i]);
    kept << QStringLiteral("--");
    for (int i = 0; i < remoteCount; ++i) kept << describe(remote[i]);
    EXPECT_EQ(kept.join(u' ').toStdString(), "|kind/ |new.htm |nextday.htm |same.htm |size.htm -- |gone/ |kind");
}

TEST(FtpCompare, MergeMatchesThePlainSearch) {
    std::mt19937 random(11);
    const char* const folders[] = {"", "a", "_u_x", "job1", "job1/sub", "Job1", "job10"};
    const char* const names[] = {"a.htm", "A.htm", "_b", "p1.jpg", "stat.png", "x", "y y"};
    for (int round = 0; round < 20; ++round) {
        std::vector<_FtpFileEntry> local, remote;
        for (const char* folder : folders)
            for (const char* name : names)
                for (bool isDir : {false, true}) {
                    const uint32_t size = random() % 2;
                    const int64_t time = random() % 3;
                    if (random() % 3) local.push_back(makeEntry(folder, name, isDir, size, time));
                    if (random() % 3) remote.push_back(makeEntry(folder, name, isDir, random() % 4 ? size : 9, random() % 3));
                }
        sortEntries(local.data(), 0, int(local.size()) - 1);
        sortEntries(remote.data(), 0, int(remote.size()) - 1);
        std::vector<_FtpFileEntry> expectedLocal = local, expectedRemote = remote;
        searchMatches(expectedLocal, expectedRemote);

        int localCount = int(local.size()), remoteCount = int(remote.size());
        planTransfers(local.data(), localCount, remote.data(), remoteCount);
        ASSERT_EQ(localCount, int(expectedLocal.size()));
        ASSERT_EQ(remoteCount, int(expectedRemote.size()));
        for (int i = 0; i < localCount; ++i) EXPECT_EQ(describe(local[i]).toStdString(), describe(expectedLocal[i]).toStdString());
        for (int i = 0; i < remoteCount; ++i)
            EXPECT_EQ(describe(remote[i]).toStdString(), describe(expectedRemote[i]).toStdString());
    }
}

// The server copy of a local entry that was refused or could not be read, and what lies
// below it, is not deleted.
// fNoHtDelete: what has a name starting ".ht", or lies in such a folder, is never deleted.
TEST(FtpCompare, KeepsWhatHasANameStartingHt) {
    std::vector<_FtpFileEntry> remote = {
        makeEntry("", ".htaccess", false),    makeEntry("", ".htdocs", true),       makeEntry(".htdocs", "x.htm", false),
        makeEntry(".htdocs/sub", "y", false), makeEntry("job1/.htsecret", "z", false), makeEntry("", "old.htm", false),
        makeEntry("job1", "a.ht", false),     makeEntry("job1", "x.htaccess", false),
    };
    sortEntries(remote.data(), 0, int(remote.size()) - 1);
    int count = int(remote.size());
    EXPECT_EQ(keepHtEntries(remote.data(), count), 5);
    QStringList deleted;
    for (int i = 0; i < count; ++i) deleted << describe(remote[i]);
    EXPECT_EQ(deleted.join(u' ').toStdString(), "|old.htm job1|a.ht job1|x.htaccess");
}

TEST(FtpCompare, KeepsTheServerCopiesOfWhatWasRefusedOrNotRead) {
    const std::vector<_FtpFileEntry> remote = {
        makeEntry("", "job1", true),         makeEntry("", "top.htm", false),     makeEntry("job1", "a.htm", false),
        makeEntry("job1", "sub", true),      makeEntry("job1/sub", "b.htm", false), makeEntry("job10", "c.htm", false),
        makeEntry("job1-x", "d.htm", false), makeEntry("job2/job1", "e.htm", false),
    };
    const struct {
        std::vector<QString> kept;
        const char* deleted;  // what stays in the delete plan
    } cases[] = {
        {{}, "|job1/ |top.htm job1|sub/ job1|a.htm job1-x|d.htm job1/sub|b.htm job10|c.htm job2/job1|e.htm"},
        {{QStringLiteral("job1")}, "|top.htm job1-x|d.htm job10|c.htm job2/job1|e.htm"},
        {{QStringLiteral("job1/sub")}, "|job1/ |top.htm job1|a.htm job1-x|d.htm job10|c.htm job2/job1|e.htm"},
        {{QStringLiteral("job10"), QStringLiteral("job2")}, "|job1/ |top.htm job1|sub/ job1|a.htm job1-x|d.htm job1/sub|b.htm"},
        {{QStringLiteral("top.htm"), QStringLiteral("job1/a.htm")},
         "|job1/ job1|sub/ job1-x|d.htm job1/sub|b.htm job10|c.htm job2/job1|e.htm"},
        {{QStringLiteral("job1/a.htm/x"), QStringLiteral("job"), QStringLiteral("job1/su")},
         "|job1/ |top.htm job1|sub/ job1|a.htm job1-x|d.htm job1/sub|b.htm job10|c.htm job2/job1|e.htm"},
        {{QStringLiteral("job1"), QString()}, ""},
    };
    for (const auto& c : cases) {
        std::vector<_FtpFileEntry> entries = remote;
        sortEntries(entries.data(), 0, int(entries.size()) - 1);
        int count = int(entries.size());
        const int dropped = keepServerCopies(entries.data(), count, _kqFtpPathSet(c.kept));
        QStringList kept;
        for (int i = 0; i < count; ++i) kept << describe(entries[i]);
        EXPECT_EQ(kept.join(u' ').toStdString(), c.deleted);
        EXPECT_EQ(dropped, int(remote.size()) - count);
    }
}

// On a server that finds names whatever their case (every Latin-1 letter folded): a pair
// matches whatever the case of its names; a page whose name changed in case is uploaded
// again, a folder so changed is renamed, and what lies in it is compared as it stands;
// of two local names the server cannot tell apart the second goes, with what it holds.
TEST(FtpCompare, MatchesNamesAsAServerThatFindsThemWhateverTheirCaseDoes) {
    std::vector<_FtpFileEntry> local = {
        makeEntry("job1", "Index.htm", false, 5, 1), makeEntry("", "shot010", true),
        makeEntry("shot010", "a.htm", false, 5, 1), makeEntry("", "\xC9t\xE9.htm", false, 5, 1),
        makeEntry("", "new.htm", false, 5, 1),      makeEntry("", "job1", true),
    };
    std::vector<_FtpFileEntry> remote = {
        makeEntry("job1", "index.htm", false, 5, 9), makeEntry("", "Shot010", true),
        makeEntry("Shot010", "a.htm", false, 5, 9), makeEntry("", "\xE9T\xC9.htm", false, 5, 9),
        makeEntry("", "gone.htm", false, 5, 9),     makeEntry("", "JOB1", true),
    };
    sortEntriesFoldingCase(local.data(), 0, int(local.size()) - 1);
    sortEntriesFoldingCase(remote.data(), 0, int(remote.size()) - 1);
    QHash<QString, QString> inOtherCase;
    _kqFtpServerView server;
    server.foldsCase = true;
    server.foldersInOtherCase = &inOtherCase;
    int localCount = int(local.size()), remoteCount = int(remote.size());
    planTransfers(local.data(), localCount, remote.data(), remoteCount, server);
    QStringList kept;
    for (int i = 0; i < localCount; ++i) kept << describe(local[i]);
    kept << QStringLiteral("--");
    for (int i = 0; i < remoteCount; ++i) kept << describe(remote[i]);
    EXPECT_EQ(kept.join(u' ').toStdString(), "|job1/ |shot010/ |new.htm |\xC3\x89t\xC3\xA9.htm job1|Index.htm -- |gone.htm");
    EXPECT_EQ(inOtherCase, (QHash<QString, QString>{{QStringLiteral("job1"), QStringLiteral("JOB1")},
                                                   {QStringLiteral("shot010"), QStringLiteral("Shot010")}}));

    std::vector<_FtpFileEntry> clashing = {
        makeEntry("job1", "a.htm", false), makeEntry("job1", "A.htm", false), makeEntry("", "Job2", true),
        makeEntry("", "job2", true),       makeEntry("job2", "y.htm", false), makeEntry("Job2", "x.htm", false),
        makeEntry("", "x", false),         makeEntry("", "X", true),          makeEntry("job1", "\xE9.htm", false),
        makeEntry("job1", "\xC9.htm", false),
    };
    sortEntriesFoldingCase(clashing.data(), 0, int(clashing.size()) - 1);
    int count = int(clashing.size());
    QStringList dropped;
    for (const _kqFtpNameClash& clash : dropNameClashes(clashing.data(), count)) dropped << clash.path + u'=' + clash.takenPath;
    QStringList left;
    for (int i = 0; i < count; ++i) left << describe(clashing[i]);
    EXPECT_EQ(dropped.join(u' ').toStdString(), "job2=Job2 x=X job1/a.htm=job1/A.htm job1/\xC3\xA9.htm=job1/\xC3\x89.htm");
    EXPECT_EQ(left.join(u' ').toStdString(), "|Job2/ |X/ job1|A.htm job1|\xC3\x89.htm Job2|x.htm");
}

// What a listing leaves open is asked of the server: whether a file of the same minute as
// its server copy is newer (not asked when the listed minute settles it), and what it
// holds of a local dot file that no listing shows in a folder it has.
TEST(FtpCompare, AsksTheServerWhatItsListingsLeaveOpen) {
    const struct {
        const char* what;
        int64_t localTime;             // the server copy is listed at 600, its minute
        std::optional<int64_t> told;   // what the server tells of it
        bool asked, uploaded;
    } cases[] = {
        {"settled by the minute", 599, std::nullopt, false, false},
        {"written in that minute, before the copy", 620, 630, true, false},
        {"written in that minute, after the copy", 640, 630, true, true},
        {"the server does not tell", 620, std::nullopt, true, true},
        {"a later minute", 660, std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<_FtpFileEntry> local = {makeEntry("", "page.htm", false, 5, c.localTime)};
        std::vector<_FtpFileEntry> remote = {makeEntry("", "page.htm", false, 5, 600)};
        int asked = 0;
        _kqFtpServerView server;
        server.timeOf = [&](const _FtpFileEntry&) {
            ++asked;
            return c.told;
        };
        int localCount = 1, remoteCount = 1;
        planTransfers(local.data(), localCount, remote.data(), remoteCount, server);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(localCount, c.uploaded ? 1 : 0);
        EXPECT_EQ(remoteCount, 0);
    }

    std::vector<_FtpFileEntry> local = {
        makeEntry("", ".htaccess", false, 5, 100), makeEntry("", "job1", true),
        makeEntry("job1", ".htaccess", false, 5, 100), makeEntry("", "new", true),
        makeEntry("new", ".htaccess", false, 5, 100),
    };
    std::vector<_FtpFileEntry> remote = {makeEntry("", "job1", true)};
    sortEntries(local.data(), 0, int(local.size()) - 1);
    QStringList asked;
    _kqFtpServerView server;
    server.unlistedCopyOf = [&](const _FtpFileEntry& entry) -> std::optional<_kqFtpServerFile> {
        asked << describe(entry);
        if (entry.folder.isEmpty()) return _kqFtpServerFile{5, 200};  // up to date
        return _kqFtpServerFile{6, 200};                              // another size
    };
    int localCount = int(local.size()), remoteCount = int(remote.size());
    planTransfers(local.data(), localCount, remote.data(), remoteCount, server);
    EXPECT_EQ(asked.join(u' ').toStdString(), "|.htaccess job1|.htaccess");
    QStringList kept;
    for (int i = 0; i < localCount; ++i) {
        kept << describe(local[i]);
        // The one the server told of has a server copy, whose mode its upload keeps.
        EXPECT_EQ(bool(local[i].mode & kqFtpServerCopy), kept.last() == u"job1|.htaccess") << kept.last().toStdString();
    }
    EXPECT_EQ(kept.join(u' ').toStdString(), "|new/ job1|.htaccess new|.htaccess");
}

// The server's answers: SIZE, the time of MDTM and of MLST's facts (read as UTC), the mode
// of MLST's facts and of STAT's line, and how far a told time lies from the minute a
// listing gave (whole quarter hours, the zones).
TEST(FtpServerRules, ReadsWhatTheServerTells) {
    EXPECT_EQ(readToldSize("213 1234\r\n"), std::optional<uint64_t>(1234));
    EXPECT_EQ(readToldSize("213 12a\r\n"), std::nullopt);
    EXPECT_EQ(readToldSize("213 \r\n"), std::nullopt);
    const int64_t time = 1704456005;  // 2024-01-05 12:00:05 UTC
    const struct {
        const char* reply;
        std::optional<int64_t> time;
    } times[] = {
        {"213 20240105120005\r\n", time},
        {"213 20240105120005.123\r\n", time},
        {"250-Listing /site/x\r\n type=file;size=2;Modify=20240105120005;perm=r; /site/x\r\n250 End.\r\n", time},
        {"250-Listing /site/x\r\n type=file;size=2; /site/modify=20240105120005\r\n250 End.\r\n", std::nullopt},
        {"213 2024010512\r\n", std::nullopt},
        {"213 20241305120005\r\n", std::nullopt},
        {"213 191240105120005\r\n", std::nullopt},  // a year written as "1" and the years since 1900
    };
    for (const auto& t : times) EXPECT_EQ(readToldTime(t.reply), t.time) << t.reply;
    const struct {
        const char* reply;
        std::optional<uint16_t> mode;
    } modes[] = {
        {"250-Start of list for /site/a.htm\r\n modify=20261216053322;perm=adfrw;size=5;type=file;UNIX.mode=0644;"
         "UNIX.owner=1; /site/a.htm\r\n250 End of list\r\n",
         0644 | kqFtpModeShown},
        {"250-x\r\n type=file;unix.mode=755; /site/run.htm\r\n250 End\r\n", 0755 | kqFtpModeShown},
        {"250-x\r\n type=file;unix.mode=0x1ff; /site/x\r\n250 End\r\n", std::nullopt},
        // The forms servers write: octal of 3 to 6 digits (the file type's bits with it), a
        // listing's.
        {"250-x\r\n type=file;unix.mode=00640; /site/x\r\n250 End\r\n", 0640 | kqFtpModeShown},
        {"250-x\r\n type=file;unix.mode=100600; /site/x\r\n250 End\r\n", 0600 | kqFtpModeShown},
        {"250-x\r\n type=file;unix.mode=-rwxr-x---; /site/x\r\n250 End\r\n", 0750 | kqFtpModeShown},
        {"250-x\r\n type=file;unix.mode=64; /site/x\r\n250 End\r\n", std::nullopt},
        {"250-x\r\n type=file;unix.mode=0100644; /site/x\r\n250 End\r\n", std::nullopt},
        {"250-x\r\n type=file;unix.mode=100684; /site/x\r\n250 End\r\n", std::nullopt},
        {"250-x\r\n type=file;unix.mode=-rw-r--r-?; /site/x\r\n250 End\r\n", std::nullopt},
        {"250-x\r\n type=file;size=5;modify=20261216053322; /site/a.htm\r\n250 End\r\n", std::nullopt},
        {"250-Start of list for /site/.hidden\r\n250 End of list\r\n", std::nullopt},
        {"213-Status follows:\r\n-rw-------    1 1        1               5 Dec 16 05:33 a.htm\r\n213 End of status\r\n",
         0600 | kqFtpModeShown},
        {"213-Status of /site/a.htm:\r\n -rwxr-x---   1 farm daemon 5 Dec 16 05:33 /site/a.htm\r\n213 End of status\r\n",
         0750 | kqFtpModeShown},
        {"213-Status:\r\n03-05-19  10:15PM                5 a.htm\r\n213 End\r\n", std::nullopt},
        {"213-Status of /site/.hidden:\r\n213 End of status\r\n", std::nullopt},
        {"213 -rw-r--r-- 1 a b 5 Dec 16 05:33 x\r\n", std::nullopt},  // no line between first and last
    };
    for (const auto& m : modes) EXPECT_EQ(readToldMode(m.reply), m.mode) << m.reply;

    const int64_t minute = time - 5;
    EXPECT_EQ(timeShiftOf(minute, minute + 37), std::optional<int64_t>(0));
    EXPECT_EQ(timeShiftOf(minute, minute + 3600 + 37), std::optional<int64_t>(3600));
    EXPECT_EQ(timeShiftOf(minute, minute - 19800 + 5), std::optional<int64_t>(-19800));  // UTC+5:30
    EXPECT_EQ(timeShiftOf(minute, minute + 185), std::nullopt);  // another file, or another time
    EXPECT_EQ(timeShiftOf(minute, minute + 30 * 3600), std::nullopt);

    const _kqFtpServerRules exact, folding{true, true, true, "MDTM", 0};
    EXPECT_TRUE(isSameName(folding, u"Index.HTM", u"index.htm"));
    EXPECT_TRUE(isSameName(folding, u"\u00c9t\u00e9", u"\u00e9T\u00c9"));
    EXPECT_FALSE(isSameName(exact, u"Index.htm", u"index.htm"));
    EXPECT_FALSE(isSameName(folding, u"stra\u00dfe", u"STRASSE"));
    EXPECT_EQ(serverRulesText(folding),
              QStringLiteral("FTP server rules; names found whatever their case, trailing dots and blanks dropped, times "
                             "to the second (MDTM)"));
    EXPECT_EQ(serverRulesText(exact), QStringLiteral("FTP server rules; names compared as they are (no answer to SIZE, MDTM or "
                                                     "MLST tells how the server finds them), times to the minute (LIST)"));
}

// The folder a reply to PWD names, and the characters a server with Windows rules forbids.
TEST(FtpServerRules, ReadsTheFolderAReplyNamesAndWhatWindowsNamesCannotHold) {
    const struct {
        const char* line;
        std::optional<QByteArray> folder;
    } replies[] = {
        {"257 \"/site/.well-known\" is the current directory", QByteArray("/site/.well-known")},
        {"257 \"/site/a\"\"b\"\"\"", QByteArray("/site/a\"b\"")},
        {"257 \"\"", QByteArray()},
        {"257 \"/site/cut", std::nullopt},
        {"257 /site/unquoted", std::nullopt},
        {"250 \"/site/x\"", std::nullopt},
        {"257-\"/site/x\"", std::nullopt},
    };
    for (const auto& r : replies) EXPECT_EQ(reportedFolder(r.line), r.folder) << r.line;

    const _kqFtpServerRules windows{true, true, true, "MDTM", 0}, foldsOnly{true, true, false, "MDTM", 0};
    for (const char c : std::string_view(kqFtpWindowsForbidden))
        EXPECT_EQ(forbiddenCharacter(windows, QStringLiteral("a%1b.htm").arg(QLatin1Char(c))), QChar(QLatin1Char(c))) << c;
    EXPECT_EQ(forbiddenCharacter(windows, u"a&b (1) [x] #.htm"), std::nullopt);
    EXPECT_EQ(forbiddenCharacter(foldsOnly, u"a:b.htm"), std::nullopt);
}

// A reply of several lines is quoted by the lines that give its reason: all of them where
// it is short, else its first and its last.
TEST(FtpReplies, QuoteTheLinesThatGiveTheirReason) {
    const QByteArray longLine(300, 'w');
    const struct {
        QByteArray lines;
        QByteArray reason;
    } replies[] = {
        {"550 Permission denied.\r\n", "550 Permission denied."},
        {"451-Error during write to file\r\n451-Transfer aborted\r\n451 0.019 seconds (measured here), 1.23 Mbytes "
         "per second\r\n",
         "451-Error during write to file / 451-Transfer aborted / 451 0.019 seconds (measured here), 1.23 Mbytes per "
         "second"},
        {"552-Quota exceeded\n \r\n552 End\n", "552-Quota exceeded / 552 End"},
        {"550-one\r\n two\r\n three\r\n four\r\n550 five\r\n", "550-one / ... / 550 five"},
        {"550-" + longLine + "\r\n550 End\r\n", "550-" + longLine.first(91) + " / ... / 550 End"},
        {"550 " + longLine + "\r\n", "550 " + longLine.first(196)},
        {"", ""},
    };
    for (const auto& r : replies) {
        const QByteArray reason = replyReason(r.lines);
        EXPECT_EQ(reason, r.reason) << r.lines.constData();
        EXPECT_LE(reason.size(), replyReasonBytes);
    }
}

TEST(FtpLocalFilter, TakesWhatTheSwitchesSelect) {
    _kqFtpSettings all;
    all.fUploadGlobalTables = all.fUploadProjectTables = all.fUploadUserTables = all.fUploadJobSites = true;
    all.fUploadImgStats = all.fUploadImgRGBsmall = all.fUploadImgRGB = all.fUploadImgAlpha = all.fUploadQuicktimes = true;
    const _kqFtpSettings none;
    _kqFtpSettings alphaOnly;
    alphaOnly.fUploadImgAlpha = true;

    const struct {
        const _kqFtpSettings& settings;
        const char* folder;
        const char* name;
        bool isDir;
        bool taken;
    } cases[] = {
        {all, "", "ftptimer", false, false},
        {all, "job1", "ftptimer", true, false},
        {all, "", "__global", true, true},
        {none, "", "__global", true, false},
        {none, "", "_layout", true, true},
        {none, "_layout", "style.css", false, true},
        {all, "", "_u_anna", true, true},
        {none, "", "_u_anna", true, false},
        {all, "", "_p_film", true, true},
        {none, "", "_p_film", true, false},
        {all, "", "img", true, true},  // a job site named img
        {none, "", "job1", true, false},
        {none, "job1", "img", true, false},
        {all, "job1", "img", true, false},
        {all, "job1", "log", true, false},
        {none, "job1", "sub", true, true},
        {all, "", "index.htm", false, true},
        {none, "", "index.htm", false, false},
        {none, "__global/x", "any.bin", false, true},
        {none, "_u_anna", "any.bin", false, true},
        {none, "_p_film", "any.bin", false, true},
        {all, "job1", "stat.png", false, true},
        {none, "job1", "stat.png", false, false},
        {all, "job1", "Stat.png", false, false},
        {none, "job1", "framebar.png", false, true},
        {alphaOnly, "job1", "p0001_t.jpg", false, false},
        {alphaOnly, "job1", "p0001_a.jpg", false, true},
        {alphaOnly, "job1", "p0001.jpg", false, false},
        {alphaOnly, "job1", "pinfo.txt", false, true},
        {none, "job1", "pinfo.txt", false, false},
        {none, "job1", "index.htm", false, true},
        {all, "job1", "index.html", false, false},
        {all, "job1/sub", "movie.mov", false, true},
        {none, "job1", "movie.mov", false, false},
        {all, "job1", "notes.txt", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTakenLocally(c.settings, QString::fromLatin1(c.folder), QString::fromLatin1(c.name), c.isDir),
                  c.taken)
            << c.folder << "/" << c.name;
}

TEST(FtpReadCallback, ReadsAndAbortsOnAReadError) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("data")));
    FILE* file = std::fopen(path.constData(), "wb");
    ASSERT_TRUE(file);
    std::fputs("hello", file);
    std::fclose(file);

    char buffer[16];
    _kqFtpUploadSource source{std::fopen(path.constData(), "rb")};
    EXPECT_EQ(_kqFtpSession::readCallback(buffer, 1, sizeof buffer, &source), 5u);
    EXPECT_FALSE(source.ended);
    EXPECT_EQ(_kqFtpSession::readCallback(buffer, 1, sizeof buffer, &source), 0u);  // end of file
    EXPECT_TRUE(source.ended);
    std::fclose(source.file);

    // Reading a folder fails: the transfer must end as failed, not as complete, and its
    // data connection must not end as a whole upload's does.
    _kqFtpUploadSource unreadable{std::fopen(QFile::encodeName(folder.path()).constData(), "rb")};
    ASSERT_TRUE(unreadable.file);
    EXPECT_EQ(_kqFtpSession::readCallback(buffer, 1, sizeof buffer, &unreadable), size_t(CURL_READFUNC_ABORT));
    EXPECT_FALSE(unreadable.ended);
    std::fclose(unreadable.file);
}

TEST(FtpNetworkUnreachable, ToldByTheErrorCode) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, "ftp://127.0.0.1:1/");
    const CURLcode refused = curl_easy_perform(handle);
    EXPECT_NE(refused, CURLE_OK);
    EXPECT_FALSE(_kqFtpSession::isNetworkUnreachable(handle, refused));

    // Linux has no route for TCP to a multicast address.
    curl_easy_setopt(handle, CURLOPT_URL, "ftp://224.0.0.1/");
    const CURLcode unreachable = curl_easy_perform(handle);
    EXPECT_TRUE(_kqFtpSession::isNetworkUnreachable(handle, unreachable));
    curl_easy_cleanup(handle);
}

// An upload's data connection, kept shut for writing until the reply that ends the upload,
// as the server ended it: read to its end and closed (the store counts), reset after half of
// it, ended (FIN) after half of it with the rest unacknowledged (a server whose buffers hold
// little), and not ended when the run is told to end. A 100 kB upload over the loopback.
TEST(FtpControlConnection, AnUploadCountsOnlyWhereTheServerEndedItsDataConnectionAfterEveryByte) {
    enum class Server { readsAllAndCloses, resetsAfterHalf, resetsBeforeOurEnd, endsAfterHalf, neverEnds };
    const struct {
        const char* name;
        Server server;
        const char* said;  // how the reason begins; null: the store counts
    } cases[] = {
        {"read to its end and closed", Server::readsAllAndCloses, nullptr},
        {"reset after half", Server::resetsAfterHalf, "the server reset the data connection once it had acknowledged "},
        // As libcurl reads it, sending TLS's close: the error is gone from the socket.
        {"reset before our end, its error read", Server::resetsBeforeOurEnd,
         "the server reset the data connection once it had acknowledged "},
        {"ended after half", Server::endsAfterHalf, "the server ended the data connection once it had acknowledged "},
        {"not ended", Server::neverEnds, "stopped: the run was told to end"},
    };
    constexpr int size = 100000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        const int small = 4096;  // taken by what it accepts: what the server does not read waits with the client
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
        const int server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        ASSERT_GE(server, 0);
        const std::vector<char> upload(size, 'u');
        ASSERT_EQ(::send(client, upload.data(), upload.size(), 0), size);

        _kqFtpControlConnection control;
        control.operationStarts(true);
        const bool beforeOurEnd = c.server == Server::resetsBeforeOurEnd;
        if (!beforeOurEnd) {
            ASSERT_EQ(control.closeUploadData(client, true), 0);  // kept, shut for writing
        }
        std::vector<char> read(size);
        size_t taken = 0;
        const size_t wanted = c.server == Server::readsAllAndCloses || c.server == Server::neverEnds ? size : size / 2;
        while (taken < wanted) {
            const ssize_t got = ::recv(server, read.data() + taken, wanted - taken, 0);
            ASSERT_GT(got, 0);
            taken += size_t(got);
        }
        if (c.server == Server::resetsAfterHalf || beforeOurEnd) {
            const linger now{1, 0};
            ::setsockopt(server, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        if (c.server != Server::endsAfterHalf && c.server != Server::neverEnds) ::close(server);
        if (c.server == Server::endsAfterHalf) ::shutdown(server, SHUT_WR);
        if (beforeOurEnd) {
            EXPECT_EQ(::send(client, "x", 1, MSG_NOSIGNAL), -1);
            ASSERT_EQ(control.closeUploadData(client, true), 0);
        }

        const std::optional<QString> cut = control.uploadEndAnswered(true, [] { return true; });
        if (!c.said) {
            EXPECT_FALSE(cut) << cut->toStdString();
        } else {
            ASSERT_TRUE(cut);
            EXPECT_TRUE(cut->startsWith(QLatin1StringView(c.said))) << cut->toStdString();
            if (c.server != Server::neverEnds) {
                EXPECT_TRUE(cut->endsWith(QStringLiteral(" of %1 bytes").arg(size))) << cut->toStdString();
            }
        }
        if (c.server == Server::endsAfterHalf || c.server == Server::neverEnds) ::close(server);
    }
}

}  // namespace
