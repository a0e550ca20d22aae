// globalconfig.ini and OSConversion.ini: loading with clamping and tidying, writing, and
// our files read by QSettings. Files are written by hand (fixtures/) or by the tests.

#include "configTestSupport.h"
#include "kqFileHelpers.h"
#include "kqStringQt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// A folder for globalconfig.ini and OSConversion.ini.
class ConfigFolder {
public:
    // Every file lives in the temporary folder; the default name is the main config file.
    QString path(const char* name = "globalconfig.ini") const { return dir.filePath(QLatin1String(name)); }
    QString osConversionPath() const { return path("OSConversion.ini"); }

    // Lines joined with CR LF, as the farm's programs write them.
    void write(const QString& file, const QByteArray& lines) const {
        // The "\r\n" to "\n" step runs first, so text that already has CR LF does not end up with
        // "\r\r\n".
        QFile out(file);
        // An ASSERT in a void helper returns only from this helper, and the calling test goes on
        // with a recorded failure.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray(lines).replace("\r\n", "\n").replace("\n", "\r\n"));
    }
    void write(const QByteArray& lines) const { write(path(), lines); }

    void copyFixture(const char* name) const {
        // QFile::copy does not overwrite an existing file, so this only works once per folder and
        // before any write() to the same path.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KQ_SOURCE_DIR "/tests/app/config/fixtures/") + QLatin1String(name),
                                path()));
    }

    static _kqTime timeOf(const QString& file) {
        // If the file cannot be read, the failure is recorded and a default-constructed time is
        // returned.
        _kqTime time;
        EXPECT_TRUE(kqFileExists(file, &time, nullptr));
        return time;
    }
    static void setTime(const QString& file, _kqTime time) { ASSERT_TRUE(setFileTime(file, &time)); }
    // Moves a file's modification time by whole seconds.
    static void shiftTime(const QString& file, int seconds) {
        // The time is read and written back whole, so only the seconds part changes.
        _kqTime time = timeOf(file);
        time.seconds += seconds;
        setTime(file, time);
    }

    static QByteArray contentOf(const QString& file) {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }

private:
    // QTemporaryDir removes the folder and everything in it when a ConfigFolder goes out of scope,
    // so each test starts empty.
    QTemporaryDir dir;
};

QString entryText(const _driveMapEntry& entry) { return entry.toLine(); }

// The three paths are joined with '|', so an empty path shows as two adjacent bars.
QString pathsOf(const _osConversionPaths& entry) {
    return entry.windowsPath.toQString() + u'|' + entry.linuxPath.toQString() + u'|' + entry.macPath.toQString();
}

TEST(GlobalConfigFile, anOldFileIsClampedAndTidied) {
    ConfigFolder folder;
    folder.copyFixture("version4/globalconfig.ini");
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // The expected values below come from the fixture file, which holds a version 4 configuration.
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    EXPECT_TRUE(config->isLoaded());

    // Numbers are clamped; words that are no numbers leave the default and are logged.
    EXPECT_EQ(config->getInt("nKQServerPort"), 10);
    EXPECT_EQ(config->getInt("FontWin"), 20);
    EXPECT_EQ(config->getInt("UIcolor"), 1);
    EXPECT_EQ(config->getInt("nClientConnectPSec"), 30);
    EXPECT_EQ(config->getInt("fServerPort"), 21);
    // The log text names both the file and the key; valueTexts checks the level of these lines.
    EXPECT_TRUE(sink.holds("globalconfig.ini: parameter nClientConnectPSec is not a valid number!"));
    EXPECT_TRUE(sink.holds("globalconfig.ini: parameter fServerPort is not a valid number!"));
    EXPECT_EQ(config->getString("nServerName").toQString(), u"farmserver");
    EXPECT_TRUE(config->getBool("nUseServerIP"));
    // A key in the file that the table does not define is not added by the load.
    EXPECT_FALSE(config->exists(kqConfigName("NotAKeyOfOurs")));

    // Version 4: the per-client average settings moved, and so did the project-name keys.
    EXPECT_FALSE(config->exists("cAverageAbort"));
    EXPECT_FALSE(config->exists("cAverageAbortHourDelay"));
    EXPECT_FALSE(config->getBool("jAverageAbort"));
    EXPECT_EQ(config->getInt("jAverageAbortHourDelay"), 24);
    EXPECT_EQ(config->getInt("jPrioLvlAmode"), 2);
    EXPECT_EQ(config->getInt("jGetProjectNameByDirStart3"), 7);
    EXPECT_EQ(config->getInt("jGetProjectNameByDirCount2"), 5);
    EXPECT_FALSE(config->exists("jGetProjectNameByDirStart"));

    // Cost, cost sign, texts left empty, the exclude list.
    EXPECT_FLOAT_EQ(config->getFloat("cfgCostF"), 1000.0f);
    // cfgCost no longer exists after the load; the cost is held only in cfgCostF.
    EXPECT_FALSE(config->exists("cfgCost"));
    EXPECT_EQ(config->getString("cfgCostDisplay").toQString(), QString(QChar(0x20AC)));
    EXPECT_EQ(config->getString("sgKQName").toQString(), u"korvaqViewer");
    EXPECT_EQ(config->getString("sgUrl").toQString(), u"https://studio.example.org/");
    ASSERT_EQ(config->excludeList.count, 3);
    EXPECT_EQ(config->excludeList.names[2].toQString(), u"c");

    // The network login went to the first drive map and to its current keys.
    EXPECT_EQ(config->driveMaps[0].user.toQString(), u"render");
    EXPECT_EQ(config->driveMaps[0].password.toQString(), u"unc-s3cret");
    EXPECT_EQ(config->getString("UNCuserB").toQString(), u"render");
    EXPECT_EQ(config->getString("UNCpassB").toQString(), u"unc-s3cret");
    EXPECT_FALSE(config->exists("uUsername") || config->exists("uPass"));

    // Drive maps in the older and the current form.
    const _driveMap& unc = config->driveMaps[0];
    EXPECT_EQ(entryText(unc.entries[0]), u"\\\\srv\\share~~X~0~1~");
    EXPECT_EQ(entryText(unc.entries[1]), u"\\\\srv\\data~~D~1~1~1~0~1~bt1~0~");
    // inUse is false for an entry the fixture does not fill.
    EXPECT_FALSE(unc.entries[3].inUse());
    EXPECT_TRUE(unc.serverConnect);
    const _driveMap& ws = config->driveMaps[1];
    EXPECT_EQ(entryText(ws.entries[0]), u"\\\\ws\\share~\\\\ws\\second~W~1~1~1~1~0~wsText~44~");
    EXPECT_FALSE(ws.serverConnect);

    // Without OSConversion.ini the copy in globalconfig.ini is read.
    EXPECT_EQ(pathsOf(config->osConversion[0]), u"C:\\projects|/mnt/projects|/Volumes/projects");
    EXPECT_EQ(pathsOf(config->osConversion[1]), u"P:\\only||");
    EXPECT_EQ(pathsOf(config->osConversion[2]), u"||");

    EXPECT_TRUE(config->logLevelFile[5]);
    EXPECT_FALSE(config->logLevelFile[1]);
    EXPECT_TRUE(config->logLevelUI[12]);
    EXPECT_TRUE(config->logLevelEmail[3]);

    // getPassword returns the readable password. A stored value that cannot be unscrambled is
    // returned as it stands, with a log line.
    EXPECT_EQ(config->getPassword("fPass").toQString(), u"ftp-s3cret");
    EXPECT_EQ(config->getPassword("fProxyPass").toQString(), u"kqRPtIc2Wp4vTizoJ77WCR17vxM0");
    EXPECT_TRUE(sink.holds("config param fProxyPass holds a scrambled value that cannot be read; it is used as it stands"));

    // Written again: no password reaches a log line either way.
    ASSERT_TRUE(config->saveToFile(folder.path(), "render01", "kqtestFtp", "admin"));
    // Both the load and the save ran, so every log line collected so far is checked for the
    // password text.
    for (const QString& line : sink.texts()) EXPECT_FALSE(line.contains(u"s3cret")) << line.toStdString();
}

// Every value text and what it loads as; the other keys keep their defaults.
TEST(GlobalConfigFile, valueTexts) {
    const struct {
        const char* section;
        const char* key;
        const char* text;
        const char* loaded;  // the value as text afterwards
        // Each case goes into one file, and the expected text is compared after a single load.
        bool logged;         // "is not a valid number!"
    } cases[] = {
        {"Jobs", "jHistoryDBExport", "", "false", false},
        {"Jobs", "jDoNotCheckOverwrite", "0", "false", false},
        {"Jobs", "jAverageAbortOnReceive", "false", "false", false},
        {"Jobs", "jAverageAbortAfterFrame", "FALSE", "false", false},
        {"Jobs", "jWaitForApprovedMain", "yes", "true", false},
        {"Jobs", "jWaitForApprovedDone", "1", "true", false},
        {"Email", "eSendEmails", "no", "true", false},
        {"NetWork", "nKQServerPort", "40000", "30000", false},
        {"Email", "eSmtpServerPort", "-5", "1", false},
        {"Jobs", "jDeleteIfNumber", "99999999999", "2000", true},
        {"Jobs", "jDeferMode", "12.5", "10", true},
        {"Jobs", "jPrioLvlApmin", "0x10", "20", true},
        {"Jobs", "jPrioLvlApmax", "letters", "79", true},
        {"Misc", "cfgCostF", "50000", "0.05", false},
        {"Misc", "cfgCost", "0", "0", false},
        {"Misc", "FontLx", "6", "6", false},
        {"Misc", "FontOsx", "0.05", "11", true},
        {"Website", "wCreateHtAccessPath", "/var/www/.htpasswd", "/var/www/.htpasswd", false},
        {"Server", "nServerOSInfo", "Linux x86_64", "Linux x86_64", false},
    };
    // The QMap sorts sections by name, but keys keep their case order within a section, so each
    // section header is written only once.
    QMap<QByteArray, QByteArray> sections;
    for (const auto& entry : cases) sections[entry.section] += QByteArray(entry.key) + "=" + entry.text + "\n";
    QByteArray text;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section)
        text += "[" + section.key() + "]\n" + section.value();
    ConfigFolder folder;
    folder.write(text);
    RecordingSink sink;
    const auto config = definedConfig(sink);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.key);
        // slotOf finds the table slot for a key. The switch turns its value into text according to
        // its type, so each case can be compared as a string.
        const _globalConfigParam& param = config->param(slotOf(*config, entry.key));
        QString loaded;
        switch (param.type) {
        case gctBool: loaded = param.boolValue ? "true" : "false"; break;
        case gctInt: loaded = QString::number(param.intValue); break;
        case gctFloat: loaded = QString::number(param.floatValue); break;
        case gctText: loaded = param.textValue.toQString(); break;
        }
        EXPECT_EQ(loaded, QLatin1String(entry.loaded));
        EXPECT_EQ(sink.holds(QStringLiteral("globalconfig.ini: parameter %1 is not a valid number!").arg(entry.key)),
                  entry.logged);
    }
    EXPECT_FLOAT_EQ(config->getFloat("cfgCostF"), 0.05f);
    // FontWin is not in the file, so it keeps its default.
    EXPECT_EQ(config->getInt("FontWin"), 8);
    for (const RecordingSink::Line& line : sink.lines) {
        if (line.text.contains(u"valid number")) {
            // Every number warning is logged at level 1 with no flags.
            EXPECT_TRUE(line.level == 1 && line.flags == 0);
        }
    }
}

// Parameters are read at their key paths as the store resolves them, also those added to
// the table: a section met again after others, a section that names a subgroup, a path
// cut at 100 bytes.
TEST(GlobalConfigFile, addedParametersAreReadAtTheirWholeKeyPaths) {
    // The longest path is 60 section bytes, a '/' and 39 key bytes, which makes 100. So the key
    // written with 39 'k' is where the 60-'k' key lands once the path is cut at 100 bytes.
    const QByteArray longSection(60, 's'), longKey(60, 'k');
    ConfigFolder folder;
    // [Outer] with key "Inner\nested" is read as the subgroup path "Outer/Inner", followed by
    // "nested".
    folder.write("[Jobs]\nlater=1\n[Outer]\nInner\\nested=2\n[" + longSection + "]\n" + QByteArray(39, 'k') + "=3\n");
    RecordingSink sink;
    const auto config = definedConfig(sink);
    const struct {
        QByteArray section, key;
        int loaded;
    } cases[] = {{"Jobs", "later", 1}, {"Outer/Inner", "nested", 2}, {longSection, longKey, 3}};
    // The Jobs section already holds table parameters, so "later" is an added parameter in a
    // section that the table meets again after others.
    for (const auto& entry : cases)
        ASSERT_TRUE(config->addInt(0, 0, 9, _kqString8_allSize<100>(entry.section.constData()),
                                   _kqString8_allSize<100>(entry.key.constData())));
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    // getInt looks up by key name alone; the section plays no part in the lookup.
    for (const auto& entry : cases) EXPECT_EQ(config->getInt(kqConfigName(entry.key.constData())), entry.loaded) << entry.key.constData();
}

TEST(GlobalConfigFile, floatZeroLoadsAsTheMinimumAndTextsAreCutAt200) {
    ConfigFolder folder;
    folder.write("[Misc]\ncfgCostF=0\n[FTP]\nfPath=" + QByteArray(250, 'p') + "\n");
    RecordingSink sink;
    const auto config = definedConfig(sink);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    // A cost of 0 is not kept: it loads as 0.000001.
    EXPECT_FLOAT_EQ(config->getFloat("cfgCostF"), 0.000001f);
    // A 250-character text keeps only its first 200 characters.
    EXPECT_EQ(config->getString("fPath").length, 200);
}

// Which conversions a file of each version takes.
TEST(GlobalConfigFile, olderVersionsAreConverted) {
    // The averages move only for 4.0 and 6.2, not for 5.9 or 6.3. The project-name keys move for
    // every version below 8 that is listed. A file without version lines moves neither.
    const struct {
        const char* version;  // the Misc lines
        bool averageMoves, projectNameMoves;
    } cases[] = {
        {"ConfigVersionMajor=4\nConfigVersionMinor=0\n", true, true},
        {"ConfigVersionMajor=5\nConfigVersionMinor=9\n", false, true},
        {"ConfigVersionMajor=6\nConfigVersionMinor=2\n", true, true},
        {"ConfigVersionMajor=6\nConfigVersionMinor=3\n", false, true},
        {"ConfigVersionMajor=7\nConfigVersionMinor=0\n", false, true},
        {"ConfigVersionMajor=8\nConfigVersionMinor=0\n", false, false},
        {"", false, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.version);
        ConfigFolder folder;
        folder.write(QByteArray("[Misc]\n") + entry.version +
                     "[Clients]\ncAverageClients=true\ncAverageForUser=true\ncAverageAbort=false\ncAverageAbortHourDelay=9\n"
                     "[Jobs]\njGetProjectNameByDirStart=2\njGetProjectNameByDirCount=3\n");
        RecordingSink sink;
        const auto config = definedConfig(sink);
        ASSERT_TRUE(config->loadFromFile(folder.path()));
        EXPECT_EQ(config->exists("cAverageAbort"), !entry.averageMoves);
        // Without the move, the values 6, 2, 4 and 1 are the table defaults; the Clients and Jobs
        // lines in the file are not used for them.
        EXPECT_EQ(config->getInt("jAverageAbortHourDelay"), entry.averageMoves ? 9 : 6);
        EXPECT_EQ(config->getInt("jPrioLvlAmode"), entry.averageMoves ? 1 : 2);
        EXPECT_EQ(config->exists("jGetProjectNameByDirStart"), !entry.projectNameMoves);
        EXPECT_EQ(config->getInt("jGetProjectNameByDirStart1"), entry.projectNameMoves ? 2 : 4);
        EXPECT_EQ(config->getInt("jGetProjectNameByDirCount3"), entry.projectNameMoves ? 3 : 1);
    }
}

TEST(GlobalConfigFile, aFileIsReadAgainOnlyWhenItChanged) {
    ConfigFolder folder;
    folder.write("[NetWork]\nnKQServerPort=8000\n");
    // The time is moved back 100 seconds, so the later +50 shift gives a stamp that differs from
    // the first one.
    ConfigFolder::shiftTime(folder.path(), -100);
    RecordingSink sink;
    const auto config = definedConfig(sink);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    // loadStamp keeps the modification time of the file as last read. Reloading is decided by
    // comparing against it.
    const _kqTime firstStamp = config->loadStamp();
    EXPECT_GT(firstStamp.seconds, 0);

    // New content with the old time: not read.
    folder.write("[NetWork]\nnKQServerPort=9000\n");
    ConfigFolder::setTime(folder.path(), firstStamp);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    EXPECT_EQ(config->getInt("nKQServerPort"), 8000);
    // Only one "loaded" line exists, so the second call found the same stamp and did not read the
    // new port.
    EXPECT_EQ(sink.texts().count(folder.path() + "   loaded"), 1);

    // Touched: read again.
    ConfigFolder::shiftTime(folder.path(), 50);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    EXPECT_EQ(config->getInt("nKQServerPort"), 9000);
    EXPECT_EQ(config->loadStamp().seconds, firstStamp.seconds + 50);
    // Each of the three calls logs "loading...", but only the two real reads log "loaded".
    EXPECT_EQ(sink.texts().count(folder.path() + "   loading..."), 3);
    EXPECT_EQ(sink.texts().count(folder.path() + "   loaded"), 2);
}

TEST(GlobalConfigFile, aMissingFileKeepsTheDefaults) {
    ConfigFolder folder;
    RecordingSink sink;
    const auto config = definedConfig(sink);
    // A missing file returns false and leaves the table at its defaults, such as port 7773.
    EXPECT_FALSE(config->loadFromFile(folder.path()));
    EXPECT_FALSE(config->isLoaded());
    EXPECT_EQ(config->getInt("nKQServerPort"), 7773);
    // Two lines are logged, and the second is the not-found message at level 2 with flags 8.
    ASSERT_EQ(sink.lines.size(), 2);
    EXPECT_EQ(sink.lines[1].text, "File '" + folder.path() + "' not found!");
    EXPECT_EQ(sink.lines[1].level, 2);
    EXPECT_EQ(sink.lines[1].flags, 8);
}

// A drive-map entry the file no longer holds is gone after the next load, also when an
// earlier file gave it a second path.
TEST(GlobalConfigFile, driveMapEntriesOfAnEarlierFileDoNotComeBack) {
    ConfigFolder folder;
    folder.write("[UNCrf]\nMap00=a~b~A~0~1~\nMap01=c~d~C~0~1~\n");
    // The time is moved back so that the rewrite below, made within the same second, still gets a
    // different stamp and is read again.
    ConfigFolder::shiftTime(folder.path(), -100);
    RecordingSink sink;
    const auto config = definedConfig(sink);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    EXPECT_TRUE(config->driveMaps[2].entries[1].inUse());
    folder.write("[UNCrf]\nMap00=a~b~A~0~1~\n");
    // Entry 1 is reset by the second load instead of keeping its values from the first file.
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    EXPECT_FALSE(config->driveMaps[2].entries[1].inUse());
    EXPECT_TRUE(config->driveMaps[2].entries[0].inUse());
}

// A numbered key names its number only as the files write it: two digits at least, in
// any case of its letters, and within its list.
TEST(GlobalConfigFile, numberedKeysAreReadOnlyAsWritten) {
    ConfigFolder folder;
    // Only MAP09 fills an entry: Map7 with one digit, map008 with three, and Map19 give nothing.
    // LogLevel1 and LogLevel26 are ignored, while the two-digit level keys are read in any case.
    // OSConversion keys count from 01, so Path60 is entry 59, and Path00, Path1 and Path61 give
    // nothing.
    folder.write("[UNCrf]\nMap7=a~b~A~0~1~\nmap008=c~d~C~0~1~\nMAP09=e~f~E~0~1~\nMap19=g~h~G~0~1~\n"
                 "[Interaction]\nLogLevel1=false\nloglevelUI02=false\nLOGLEVEL03=false\nLogLevel26=false\n"
                 "[OSConversion]\nPath00=a?b?c\nPath1=d?e?f\nPath60=g?h?i\nPath61=j?k?l\n");
    RecordingSink sink;
    const auto config = definedConfig(sink);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    const _driveMap& map = config->driveMaps[2];
    for (int entry = 0; entry < _driveMap::entryCount; ++entry)
        EXPECT_EQ(map.entries[entry].inUse(), entry == 9) << entry;
    for (int level = 0; level < 4; ++level) {
        EXPECT_EQ(config->logLevelFile[level], level != 3) << level;
        EXPECT_EQ(config->logLevelUI[level], level != 2) << level;
    }
    for (int entry = 0; entry < kqOSConversionCount; ++entry)
        EXPECT_EQ(config->osConversion[entry].worthKeeping(), entry == 59) << entry;
}

TEST(GlobalConfigFile, writtenFileReadsBackAndQSettingsReadsIt) {
    ConfigFolder folder;
    RecordingSink sink;
    const auto written = definedConfig(sink);
    written->setInt("nKQServerPort", 8123);
    written->setFloat("cfgCostF", 0.125f);
    written->setBool("wCreateWebsite", true);
    written->setString("fServer", _kqString<200>(QString::fromUtf8("ftp.example.com; caf\u00e9 = x")));
    // The version set here is replaced on save: the next check reads 8.
    written->setInt("ConfigVersionMajor", 6);
    written->logLevelFile[9] = true;
    written->logLevelFile[10] = true;
    written->logLevelUI[0] = false;
    written->logLevelEmail[19] = true;
    ASSERT_TRUE(written->saveToFile(folder.path(), "render01", "kqtestFtp", "admin"));
    EXPECT_EQ(written->getInt("ConfigVersionMajor"), 8);
    EXPECT_TRUE(sink.holds(folder.path() + "   written"));

    QSettings settings(folder.path(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("NetWork/nKQServerPort").toString(), u"8123");
    // cfgCostF is written in millionths, so 0.125 becomes 125000, and the old cfgCost key is
    // written as 0.
    EXPECT_EQ(settings.value("Misc/cfgCostF").toString(), u"125000");
    EXPECT_EQ(settings.value("Misc/cfgCost").toString(), u"0");
    EXPECT_EQ(settings.value("Website/wCreateWebsite").toString(), u"true");
    EXPECT_EQ(settings.value("NetWork/nUseServerIP").toString(), u"true");
    EXPECT_EQ(settings.value("Misc/ConfigVersionMajor").toString(), u"8");
    EXPECT_EQ(settings.value("NetWork/nKQServerAdapter").toString(), u"*ANY*");
    EXPECT_EQ(settings.value("ShotGun/sgPythonPathWin").toString(), u"<KQ_ROOT>\\plugins\\python_modules\\shotgun_api3\\");
    // The Modified group gets a version number of its own, 800 here.
    EXPECT_EQ(settings.value("Modified/version").toString(), u"800");
    EXPECT_EQ(settings.value("Interaction/LogLevel09").toString(), u"true");
    // File level 10 is set true, but no LogLevel10 key is written; the write stops at level 09.
    EXPECT_FALSE(settings.contains("Interaction/LogLevel10"));
    EXPECT_EQ(settings.value("Interaction/LogLevelUI00").toString(), u"false");
    EXPECT_EQ(settings.value("Email/LogLevel19").toString(), u"true");
    EXPECT_EQ(settings.value("UNC/serverConnect").toString(), u"true");
    // Every parameter in the table is written, including those left at their defaults.
    for (int slot = 0; slot < written->count(); ++slot) {
        const _globalConfigParam& param = written->param(slot);
        EXPECT_TRUE(settings.contains(param.section.toQString() + u'/' + param.key.toQString())) << param.key.c_str();
    }
    // QSettings reads back the text with ';', '=' and a non-ASCII letter unchanged.
    EXPECT_EQ(settings.value("FTP/fServer").toString(), QString::fromUtf8("ftp.example.com; caf\u00e9 = x"));

    // Read back into a fresh table: the same values; levels 10 to 25 stay as they were.
    const auto read = definedConfig(sink);
    // Levels 10 and 11 are set before the load. The checks below show that the load leaves them as
    // they were.
    read->logLevelFile[10] = false;
    read->logLevelFile[11] = true;
    ASSERT_TRUE(read->loadFromFile(folder.path()));
    // The table is compared slot by slot, so both tables must hold their parameters in the same
    // order.
    for (int slot = 0; slot < written->count(); ++slot) {
        const _globalConfigParam& a = written->param(slot);
        const _globalConfigParam& b = read->param(slot);
        SCOPED_TRACE(a.key.c_str());
        ASSERT_EQ(a.key.toQString(), b.key.toQString());
        EXPECT_EQ(a.boolValue, b.boolValue);
        EXPECT_EQ(a.intValue, b.intValue);
        EXPECT_FLOAT_EQ(a.floatValue, b.floatValue);
        EXPECT_EQ(a.textValue.toQString(), b.textValue.toQString());
    }
    EXPECT_TRUE(read->logLevelFile[9]);
    EXPECT_FALSE(read->logLevelFile[10]);
    EXPECT_TRUE(read->logLevelFile[11]);
    EXPECT_FALSE(read->logLevelUI[0]);
    EXPECT_TRUE(read->logLevelEmail[19]);
}

TEST(GlobalConfigFile, driveMapsAreWrittenWithoutGapsAndWithoutKeptOutTexts) {
    ConfigFolder folder;
    RecordingSink sink;
    const auto config = definedConfig(sink);
    _driveMap& map = config->driveMaps[3];
    map.entries[0].fromLine("\\\\srv\\a~~A~0~1~");
    // Entry 5 is the only other entry in use; its first block is kept out.
    map.entries[5].fromLine("\\\\srv\\b~~B~1~1~1~1~0~hidden~3~1~0~0~shown~4~");
    map.user = "mapUser";
    map.password = "map-s3cret";
    map.serverConnect = false;
    // Saving also drops kept-out texts from the map in memory, not only from the file.
    ASSERT_TRUE(config->saveToFile(folder.path(), "", "", ""));
    EXPECT_TRUE(map.entries[5].blocks[0].text.isEmpty());
    EXPECT_EQ(map.entries[5].blocks[1].text.toQString(), u"shown");

    QSettings settings(folder.path(), QSettings::IniFormat);
    settings.beginGroup("UNCou");
    // Entries are renumbered without gaps, so entry 5 is written as Map01. The map's user and
    // password get no keys in this group.
    EXPECT_EQ(settings.childKeys(), (QStringList{"Map00", "Map01", "serverConnect"}));
    EXPECT_EQ(settings.value("Map00").toString(), u"\\\\srv\\a~~A~0~1~");
    EXPECT_EQ(settings.value("Map01").toString(), u"\\\\srv\\b~~B~1~1~1~1~0~~3~1~0~0~shown~4~");
    EXPECT_EQ(settings.value("serverConnect").toString(), u"false");
    // The other groups have no map entries; each still writes serverConnect, here as true.
    for (const char* group : {"UNC", "UNCws", "UNCrf", "UNCwrm"}) {
        settings.endGroup();
        settings.beginGroup(group);
        EXPECT_FALSE(settings.contains("Map00")) << group;
        EXPECT_EQ(settings.value("serverConnect").toString(), u"true");
    }
    settings.endGroup();
    // The map password is checked in the raw bytes, so no copy of it appears anywhere in the file.
    EXPECT_FALSE(ConfigFolder::contentOf(folder.path()).contains("s3cret"));
}

TEST(GlobalConfigFile, pathConversionsGoToBothFiles) {
    ConfigFolder folder;
    RecordingSink sink;
    const auto config = definedConfig(sink);
    const char* values[] = {"C:\\a?/mnt/a?/Volumes/a", "C:\\lonely??", "C:\\b?" "?/Volumes/b", "?/mnt/c?/Volumes/c"};
    for (int i = 0; i < 4; ++i) config->osConversion[2 * i].fromValue(values[i]);
    ASSERT_TRUE(config->saveToFile(folder.path(), "", "", ""));
    EXPECT_GT(config->osConversionStamp().seconds, 0);

    for (const QString& file : {folder.path(), folder.osConversionPath()}) {
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup("OSConversion");
        // The three entries kept are written as Path01 to Path03 without gaps, in both files.
        EXPECT_EQ(settings.childKeys(), (QStringList{"Path01", "Path02", "Path03"})) << file.toStdString();
        EXPECT_EQ(settings.value("Path01").toString(), u"C:\\a?/mnt/a?/Volumes/a");
        EXPECT_EQ(settings.value("Path02").toString(), u"C:\\b?" "?/Volumes/b");
        EXPECT_EQ(settings.value("Path03").toString(), u"?/mnt/c?/Volumes/c");
    }

    const auto read = definedConfig(sink);
    // The stale entry is set before the load; the load empties every entry that the file does not
    // name.
    read->osConversion[40].fromValue("stale?entry?here");
    ASSERT_TRUE(read->loadFromFile(folder.path()));
    EXPECT_EQ(pathsOf(read->osConversion[1]), u"C:\\b||/Volumes/b");
    EXPECT_EQ(pathsOf(read->osConversion[40]), u"||");
}

// An unchanged OSConversion.ini is not read again, and its entries win over the copy in
// globalconfig.ini; without it the copy is read.
TEST(GlobalConfigFile, osConversionFileIsReadWhenItChanged) {
    ConfigFolder folder;
    // The file holds doubled backslashes, and the loader reads each pair as one, giving "C:\\os".
    folder.write(folder.osConversionPath(), "[OSConversion]\nPath01=C:\\\\os?/mnt/os?/Volumes/os\n");
    folder.write("[OSConversion]\nPath01=C:\\\\gc?/mnt/gc?/Volumes/gc\n");
    ConfigFolder::shiftTime(folder.path(), -100);
    ConfigFolder::shiftTime(folder.osConversionPath(), -100);
    RecordingSink sink;
    const auto config = definedConfig(sink);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    EXPECT_EQ(pathsOf(config->osConversion[0]), u"C:\\os|/mnt/os|/Volumes/os");

    // Only globalconfig.ini is touched next. OSConversion.ini is unchanged, so it is not read
    // again, and its copy in globalconfig.ini does not fill the cleared entry either.
    config->osConversion[0].clear();
    ConfigFolder::shiftTime(folder.path(), 10);
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    EXPECT_EQ(pathsOf(config->osConversion[0]), u"||");

    QFile::remove(folder.osConversionPath());
    ConfigFolder::shiftTime(folder.path(), 10);
    // With OSConversion.ini removed, the copy inside globalconfig.ini is read.
    ASSERT_TRUE(config->loadFromFile(folder.path()));
    EXPECT_EQ(pathsOf(config->osConversion[0]), u"C:\\gc|/mnt/gc|/Volumes/gc");

    // Only a path that names globalconfig.ini has an OSConversion.ini.
    EXPECT_FALSE(config->loadOSConversion(folder.path("settings.ini")));
    EXPECT_FALSE(config->saveOSConversion(folder.path("settings.ini"), "", "", ""));
}

// Another program's lock on OSConversion.ini is waited for.
TEST(GlobalConfigFile, osConversionFileIsWrittenUnderItsLock) {
    ConfigFolder folder;
    folder.write(folder.osConversionPath(), "[OSConversion]\n");
    const QString lockPath = folder.osConversionPath() + "_lock.txt";
    // The lock is a file beside OSConversion.ini with "_lock.txt" appended to its name.
    folder.write(lockPath, "held elsewhere\n");
    // The thread removes the lock after 400 ms. The save has to wait for that, and the 350 ms
    // bound leaves room for timer inaccuracy.
    std::thread otherProgram([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        QFile::remove(lockPath);
    });
    RecordingSink sink;
    const auto config = definedConfig(sink);
    config->osConversion[0].fromValue("C:\\a?/mnt/a?");
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(config->saveOSConversion(folder.path(), "", "", ""));
    EXPECT_GE(timer.elapsed(), 350);
    otherProgram.join();
    QSettings settings(folder.osConversionPath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("OSConversion/Path01").toString(), u"C:\\a?/mnt/a?");
    // The saver's own lock is gone again after the write.
    EXPECT_FALSE(QFile::exists(lockPath));
}

// A failed save of OSConversion.ini is logged; globalconfig.ini is written all the same.
TEST(GlobalConfigFile, anUnwritableOSConversionFileIsLogged) {
    ConfigFolder folder;
    // A folder at the file's path makes the write fail.
    ASSERT_TRUE(QDir().mkdir(folder.osConversionPath()));
    RecordingSink sink;
    const auto config = definedConfig(sink);
    config->osConversion[0].fromValue("C:\\a?/mnt/a?");
    EXPECT_FALSE(config->saveOSConversion(folder.path(), "", "", ""));
    ASSERT_FALSE(sink.lines.isEmpty());
    EXPECT_EQ(sink.lines.last().level, 1);
    EXPECT_TRUE(sink.lines.last().text.contains(u"OSConversion.ini"));

    sink.lines.clear();
    // saveToFile still returns true and writes the OSConversion copy into globalconfig.ini, while
    // the failure of the separate file is logged at level 1.
    EXPECT_TRUE(config->saveToFile(folder.path(), "", "", ""));
    EXPECT_TRUE(std::any_of(sink.lines.begin(), sink.lines.end(), [](const RecordingSink::Line& line) {
        return line.level == 1 && line.text.contains(u"OSConversion.ini");
    }));
    QSettings settings(folder.path(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("OSConversion/Path01").toString(), u"C:\\a?/mnt/a?");
}

TEST(GlobalConfigFile, theLoadStatusFolderWinsWhenItHoldsTheFile) {
    ConfigFolder global, status;
    global.write("[Misc]\n");
    const QString globalFolder = QFileInfo(global.path()).absolutePath() + u'/';
    const QString statusFolder = QFileInfo(status.path()).absolutePath() + u'/';
    // An empty status folder gives the global path. A status folder only wins once it holds its
    // own globalconfig.ini.
    EXPECT_EQ(kqGlobalConfigFilePath(globalFolder, QString()), global.path());
    EXPECT_EQ(kqGlobalConfigFilePath(globalFolder, statusFolder), global.path());
    status.write("[Misc]\n");
    EXPECT_EQ(kqGlobalConfigFilePath(globalFolder, statusFolder), status.path());
}

}  // namespace
