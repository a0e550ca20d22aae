// Scrambled texts against a second implementation in Python (scrambled_values.py,
// written from docs/configuration.md), both ways, and the texts that must fail.

#include "configTestSupport.h"
#include "kqScrambledValue.h"
#include "kqStringQt.h"
#include "kqTestProcess.h"
#include "scrambleFromNotes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray runScript(const char* command, const QJsonDocument& argument) {
    const QByteArray output =
        runProgram(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(KQ_SOURCE_DIR "/tests/app/config/scrambled_values.py"), QString::fromLatin1(command),
                    QString::fromUtf8(argument.toJson(QJsonDocument::Compact))});
    return QJsonDocument::fromJson(output).array();
}

QStringList scrambledByPython(const QList<QByteArray>& plains, int extraGroups) {
    QJsonArray request;
    for (const QByteArray& plain : plains)
        request.append(QJsonObject{{"plainHex", QString::fromLatin1(plain.toHex())}, {"extraGroups", extraGroups}});
    QStringList texts;
    for (const QJsonValue& text : runScript("scramble", QJsonDocument(request))) texts.append(text.toString());
    EXPECT_EQ(texts.size(), plains.size());
    return texts;
}

// What the Python reader makes of the texts: the plain bytes, or a null entry when it fails.
QJsonArray unscrambledByPython(const QList<QByteArray>& texts, int capacity) {
    QJsonArray list;
    for (const QByteArray& text : texts) list.append(QString::fromLatin1(text));
    return runScript("unscramble", QJsonDocument(QJsonObject{{"capacity", capacity}, {"texts", list}}));
}

struct Unscrambled {
    bool done;
    QByteArray text;
};

// Our reader on a fixed string of capacity N.
template <int N>
Unscrambled unscrambled(const QByteArray& text) {
    _kqString8_allSize<N> value;
    value.append(text.constData(), int(text.size()));
    const bool done = unscramblePassword(value);
    for (int i = value.length; i <= N; ++i) EXPECT_EQ(value.chars[i], 0) << "stale byte at " << i;
    return {done, QByteArray(value.chars, value.length)};
}

QList<QByteArray> samplePlains() {
    QByteArray longest;
    for (int i = 0; i < 125; ++i) longest.append(char(i * 37 + 11));
    return {"", "x", "secret", "ftp pass w/ spaces", QByteArray("\xe9\xff\x00\x01", 4), "kqCA", longest};
}

TEST(ScrambledValue, readsWhatThePythonScramblerWrites) {
    const QList<QByteArray> plains = samplePlains();
    for (const int extraGroups : {0, 3}) {
        const QStringList texts = scrambledByPython(plains, extraGroups);
        for (int i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i].toStdString());
            // Padding makes the longest text outgrow 200 characters.
            const Unscrambled result =
                extraGroups == 0 ? unscrambled<200>(texts[i].toLatin1()) : unscrambled<400>(texts[i].toLatin1());
            EXPECT_TRUE(result.done);
            EXPECT_EQ(result.text.toHex(), plains[i].toHex());
        }
    }
    EXPECT_EQ(scrambledByPython({"secret"}, 0), QStringList{"kqCAxDG5ux1le4XNKOSyWN"});
}

TEST(ScrambledValue, pythonReadsWhatIsScrambledHere) {
    QList<QByteArray> texts;
    for (const QByteArray& plain : samplePlains()) texts.append(scrambledHere(plain));
    const QJsonArray plains = unscrambledByPython(texts, 200);
    ASSERT_EQ(plains.size(), texts.size());
    for (int i = 0; i < plains.size(); ++i) {
        EXPECT_EQ(plains[i].toString().toLatin1(), samplePlains()[i].toHex());
        EXPECT_EQ(unscrambled<200>(texts[i]).text, samplePlains()[i]);
    }
    EXPECT_EQ(scrambledHere("secret"), "kqCAxDG5ux1le4XNKOSyWN");
}

TEST(ScrambledValue, plainTextsStayAsTheyAre) {
    for (const QByteArray& plain : {QByteArray(), QByteArray("k"), QByteArray("kqC"), QByteArray("kqcA123"),
                                    QByteArray("password"), QByteArray(" kqCAxDG5ux1le4XNKOSyWN")}) {
        const Unscrambled result = unscrambled<200>(plain);
        EXPECT_TRUE(result.done) << plain.constData();
        EXPECT_EQ(result.text, plain);
    }
    char text[4] = "kqC";
    EXPECT_TRUE(unscramblePassword(text, 3, nullptr));
    EXPECT_STREQ(text, "kqC");
    EXPECT_TRUE(unscramblePassword(nullptr, 200, nullptr));
}

// Every failure leaves the text as it was, and the Python reader fails on the same texts.
TEST(ScrambledValue, unreadableTextsFailAndStayUnchanged) {
    const QByteArray good = scrambledHere("secret");
    const auto withCharacter = [&](int position, char c) { return QByteArray(good).replace(position, 1, &c, 1); };
    const QList<QByteArray> texts = {
        "kqCA",                                         // no groups at all
        good.left(good.size() - 1),                     // length − 4 not a multiple of 3
        good.left(good.size() - 3),                     // one group short: another check value
        good.left(10),                                  // two groups: no room for the length byte and the check
        withCharacter(good.size() - 5, good[good.size() - 5] == 'M' ? '1' : 'M'),  // the check value changed
        withCharacter(5, good[5] == 'M' ? '1' : 'M'),   // a text byte changed
        withCharacter(7, '!'),                          // not in the alphabet
        withCharacter(6, 's'),                          // "s" is digit 63: the group passes the bound
        // The length byte claims more than was decoded; the check is that of the claimed bytes
        // as the text would continue: they must never be read.
        scrambledBody(QByteArray("abcdef\0\xff", 8), crcOf(QByteArray("abcdef") + QByteArray(249, '\0'))),
        // The claimed text would take in the length byte itself.
        scrambledBody(QByteArray("abcdef\0\x08", 8), crcOf(QByteArray("abcdef\0\x08", 8))),
        // Length 6 + 256 does not fit the decoded bytes either.
        scrambledBody(QByteArray("abcdef\0\x06", 8), crcOf(QByteArray("abcdef\0", 7))),
    };
    const QJsonArray python = unscrambledByPython(texts, 200);
    ASSERT_EQ(python.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + texts[i].toStdString());
        const Unscrambled result = unscrambled<200>(texts[i]);
        EXPECT_FALSE(result.done);
        EXPECT_EQ(result.text, texts[i]);
        EXPECT_TRUE(python[i].isNull());
    }
}

// The plain length is kept modulo 256: a longer text is found at n + 256 when the
// capacity allows it.
TEST(ScrambledValue, plainTextsOfMoreThan255Bytes) {
    const QByteArray plain(300, 'p');
    const QByteArray text = scrambledHere(plain);
    ASSERT_EQ(text.size(), 4 + 3 * 153);
    EXPECT_EQ(unscrambled<1000>(text).text, plain);
    EXPECT_EQ(unscrambledByPython({text}, 1000)[0].toString().toLatin1(), plain.toHex());
    // A text longer than its capacity is not read.
    char buffer[501] = {};
    memcpy(buffer, text.constData(), size_t(text.size()));
    EXPECT_FALSE(unscramblePassword(buffer, 300, nullptr));
    EXPECT_EQ(QByteArray(buffer), text);
}

// The length field, when given, is the text's length; without it the text runs to its
// terminator.
TEST(ScrambledValue, lengthFieldIsSetOnSuccess) {
    const QByteArray text = scrambledHere("pw");
    char buffer[101] = {};
    memcpy(buffer, text.constData(), size_t(text.size()));
    quint16 length = quint16(text.size());
    EXPECT_TRUE(unscramblePassword(buffer, 100, &length));
    EXPECT_EQ(length, 2);
    EXPECT_STREQ(buffer, "pw");

    memcpy(buffer, text.constData(), size_t(text.size()));
    EXPECT_TRUE(unscramblePassword(buffer, 100, nullptr));
    EXPECT_STREQ(buffer, "pw");

    // A length field beyond the capacity is not believed.
    memcpy(buffer, text.constData(), size_t(text.size()));
    length = 101;
    EXPECT_FALSE(unscramblePassword(buffer, 100, &length));
    EXPECT_EQ(length, 101);
}

TEST(ScrambledValue, passwordParametersAreReadUnscrambledAndNeverLogged) {
    RecordingSink sink;
    const auto config = definedConfig(sink);
    config->setString("fPass", _kqString<200>(QString::fromLatin1(scrambledHere("ftp-s3cret"))));
    config->setString("fProxyPass", _kqString<200>("plainProxy"));
    EXPECT_EQ(config->getPassword("fPass").toQString(), u"ftp-s3cret");
    EXPECT_EQ(config->getPassword("fProxyPass").toQString(), u"plainProxy");
    EXPECT_TRUE(sink.lines.isEmpty());

    // One that cannot be read is used as it stands; the warning names the key only.
    const QByteArray broken = scrambledHere("ftp-s3cret").left(20);
    config->setString("fPass", _kqString<200>(QString::fromLatin1(broken)));
    EXPECT_EQ(config->getPassword("fPass").toQString().toLatin1(), broken);
    ASSERT_EQ(sink.lines.size(), 1);
    EXPECT_EQ(sink.lines[0].level, 2);
    EXPECT_TRUE(sink.lines[0].text.startsWith(u"config param fPass "));
    EXPECT_FALSE(sink.lines[0].text.contains(QString::fromLatin1(broken)));
    EXPECT_FALSE(sink.lines[0].text.contains(u"s3cret"));
}

}  // namespace
