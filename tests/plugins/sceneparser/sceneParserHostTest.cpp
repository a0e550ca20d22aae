// A submission program's view: the plug-in loaded with dlopen, identified with pInfo,
// and LightWave scenes turned into jobs with pLoadSceneFile.

#include "jobRecord0409.h"
#include "kqStringQt.h"
#include "pluginInfoRecord.h"
#include "sceneCall.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <dlfcn.h>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using InfoFn = uint8_t (*)(_PluginInfo*);
using LoadFn = uint8_t (*)(_SceneCall*);

// Loads the scene-parser plug-in once per test suite, looks up its two C entry points and drives
// them the way a submission program would. The library handle and the two function pointers are
// static and shared by every test, while each test gets a fresh fixture, so its job array starts
// empty and grows with each loadScene call of that test. loadScene hands the plug-in the address
// of the path member and of the job array and returns the plug-in's result code, and lastJob reads
// the record appended last. Several tests write their own scenes into temporary folders to probe
// format numbers, the channel limit, file types and overlong lines.
class SceneParserHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW makes a plug-in with an unresolved symbol fail here rather than on its first
        // call, and RTLD_LOCAL keeps its symbols out of the global namespace so later dlsym
        // lookups only see what the plug-in itself exports.
        handle = dlopen(KQ_SCENE_PARSER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        info = reinterpret_cast<InfoFn>(dlsym(handle, "pInfo"));
        load = reinterpret_cast<LoadFn>(dlsym(handle, "pLoadSceneFile"));
    }
    // Runs once after the last test of the suite, so the shared function pointers stay valid
    // through every test.
    static void TearDownTestSuite() { dlclose(handle); }

    // KQ_SOURCE_DIR is glued to the literal at compile time; fixture("") gives the fixture folder
    // with its trailing slash, which the scene-folder checks compare against.
    static QString fixture(const char* name) { return QStringLiteral(KQ_SOURCE_DIR "/tests/fixtures/lws/") + name; }

    // The path is stored in the member first because the call passes a pointer into that
    // fixed-size string object, so it must outlive the plug-in call; the result is 1 on success, 3
    // for a file that is not read, 5 for a refused job array and 25 for a scene without output.
    int loadScene(const QString& path) {
        scenePath = path;
        _SceneCall call{reinterpret_cast<const uint16_t*>(&scenePath), &jobs};
        return load(&call);
    }
    // Precondition: at least one job has been appended, since a count of 0 would index
    // records[-1].
    kqJ::_JobBasics_largePath& lastJob() { return jobs.records[jobs.count - 1]; }

    // Static inline members need no out-of-class definition and are shared by every test of the
    // suite.
    static inline void* handle = nullptr;
    static inline InfoFn info = nullptr;
    static inline LoadFn load = nullptr;
    // Holds the scene path for the duration of loadScene, because the plug-in receives a pointer
    // into it.
    _kqString<1000> scenePath;
    kqJ::_JobBasicsArray jobs;
};

// Turns any fixed-size string type that has toQString into a QString so EXPECT_EQ can compare it
// with a literal.
QString text(const auto& fixedString) { return fixedString.toQString(); }

TEST_F(SceneParserHost, ExportsOnlyTheTwoEntryPoints) {
    ASSERT_NE(info, nullptr);
    ASSERT_NE(load, nullptr);
    // Besides the two entry points, a library-internal C++ symbol must not be visible through the
    // handle.
    EXPECT_EQ(dlsym(handle, "_ZN3kqJ15_JobBasicsArray9getNewJobERPNS_20_JobBasics_largePathE"), nullptr);
}

TEST_F(SceneParserHost, InfoAsksForItsVersionFirstAndThenFillsTheFilter) {
    _PluginInfo record{};
    // The first call on a zeroed record returns 5 and fills only the identity fields; the filter
    // stays empty.
    EXPECT_EQ(info(&record), 5);
    EXPECT_EQ(record.structId, 0xB005);
    EXPECT_EQ(record.kind, 1);
    EXPECT_EQ(text(record.name), "LightWave");
    EXPECT_EQ(text(record.productVersion), " 8.4.00");
    EXPECT_EQ(text(record.qtVersion), qVersion());
    EXPECT_TRUE(record.fileFilter.length == 0) << "a refused record keeps its filter";

    // A second call on the same record, which now carries what the first call wrote, returns 1 and
    // adds the file filter and the plug-in version.
    EXPECT_EQ(info(&record), 1);
    EXPECT_EQ(text(record.fileFilter), "*.lws;");
    EXPECT_EQ(text(record.pluginVersion), "1.0");
}

TEST_F(SceneParserHost, FramesPrefixAndFormatNine) {
    ASSERT_EQ(loadScene(fixture("frames.lws")), 1);
    ASSERT_EQ(jobs.count, 1);
    const auto& job = lastJob();
    EXPECT_EQ(job.scene.seqStart, 12.0) << "preview lines and comments are not the range";
    EXPECT_EQ(job.scene.seqEnd, 48.0);
    EXPECT_EQ(job.scene.seqStep, 2);
    EXPECT_EQ(text(job.imageFileName), "/out/my render/img_");
    EXPECT_EQ(text(job.imageExtension), ".tga");
    // Format 9 traced through the rules of EveryOutputFormatNumber: odd gives the extension, above
    // 7 gives the underscore, and (9 % 8) / 2 + 3 = 3 digits of padding.
    EXPECT_EQ(job.common().imageFramePadding, 3);
    EXPECT_EQ(job.common().uiIsChecked, 1);
    EXPECT_EQ(text(job.common().renderApp.name), "Lightwave");
    EXPECT_EQ(job.common().renderApp.versionMinor.toQString(), "00000");
    EXPECT_EQ(text(job.common().camera), " -default- ");
    EXPECT_EQ(text(job.sceneName), fixture("frames.lws"));
    // The database folder is the scene's own folder, with a trailing slash, unless the rule of
    // DatabaseFolderRule applies.
    EXPECT_EQ(text(job.sceneDatabaseDir), fixture(""));
    EXPECT_EQ(job.scene.customData.customData_Str("kqSubmitterPluginVersion"), " 8.4.00");
}

TEST_F(SceneParserHost, BufferListGivesTheImageAndTheChannels) {
    ASSERT_EQ(loadScene(fixture("buffers.lws")), 1);
    const auto& job = lastJob();
    // The first buffer becomes the main image with its frame mark kept in the name, so no separate
    // extension is set; the next buffers become channels.
    EXPECT_EQ(text(job.imageFileName), "/r/buffers/Beauty_#.exr");
    EXPECT_EQ(job.imageExtension.length, 0);
    EXPECT_EQ(text(job.channels[0].fileName), "/r/buffers/shot_#Diffuse.png");
    EXPECT_EQ(job.channels[0].extension.length, 0);
    // A buffer entry lacking a format leaves its channel slot empty rather than filling it with a
    // partial name.
    EXPECT_EQ(job.channels[1].fileName.length, 0) << "an entry without a format adds nothing";
    EXPECT_EQ(job.common().imageFramePadding, 4);
}

TEST_F(SceneParserHost, ExtendedRlaExport) {
    ASSERT_EQ(loadScene(fixture("rla.lws")), 1);
    EXPECT_EQ(text(lastJob().imageFileName), "/r/rla/shot");
    EXPECT_EQ(text(lastJob().imageExtension), ".rla");
    EXPECT_EQ(lastJob().common().imageFramePadding, 4);
}

TEST_F(SceneParserHost, ValuesThatAreNoNumbersOrOutOfRange) {
    ASSERT_EQ(loadScene(fixture("numbers.lws")), 1);
    const auto& job = lastJob();
    EXPECT_EQ(job.scene.seqStart, 0.0);
    EXPECT_EQ(job.scene.seqEnd, 0.0);
    EXPECT_EQ(job.scene.seqStep, 1) << "a step of 0 is held at 1";
    EXPECT_EQ(text(job.imageExtension), ".iff");
    // Format 99 is held at 15: odd gives ".iff", above 7 gives the underscore, and (15 % 8) / 2 +
    // 3 = 6 digits of padding.
    EXPECT_EQ(text(job.imageFileName), "/r/img_") << "format 99 is held at 15";
    EXPECT_EQ(job.common().imageFramePadding, 6);
}

// Writes a minimal scene for each format 0 to 15 and checks the three rules derived from the
// format number: odd means the extension is set, above 7 means an underscore is added, and the
// padding is (format % 8) / 2 + 3, so format 6 gives 6 digits and format 8 gives 3.
TEST_F(SceneParserHost, EveryOutputFormatNumber) {
    QTemporaryDir dir;
    for (int format = 0; format <= 15; ++format) {
        SCOPED_TRACE(format);
        const QString path = dir.filePath(QStringLiteral("f%1.lws").arg(format));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("SaveRGBImagesPrefix /r/img\nRGBImageSaver x(.exr)\nOutputFilenameFormat %1\n")
                       .arg(format).toLatin1());
        file.close();
        ASSERT_EQ(loadScene(path), 1);
        const auto& job = lastJob();
        EXPECT_EQ(text(job.imageExtension), format % 2 ? ".exr" : "");
        EXPECT_EQ(text(job.imageFileName), format > 7 ? "/r/img_" : "/r/img");
        EXPECT_EQ(job.common().imageFramePadding, (format % 8) / 2 + 3);
    }
    // Every pass appended exactly one job to the same array, so sixteen passes give sixteen
    // records.
    EXPECT_EQ(jobs.count, 16);
}

TEST_F(SceneParserHost, OnlyAHundredChannelsAreKept) {
    QTemporaryDir dir;
    QByteArray scene = "BufferList\n";
    for (int i = 0; i < 105; ++i)
        scene += QStringLiteral("{ List\n\"b%1\"\n0\n\"(.exr)\"\n0\n/r\n%buffername%\n}\n").arg(i).toLatin1();
    const QString path = dir.filePath(QStringLiteral("many.lws"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scene);
    file.close();
    ASSERT_EQ(loadScene(path), 1);
    const auto& job = lastJob();
    // Of the 105 entries, b0 becomes the image and b1 to b100 fill channels[0] to channels[99];
    // b101 to b104 are dropped.
    EXPECT_EQ(text(job.imageFileName), "/r/b0.exr");
    EXPECT_EQ(text(job.channels[0].fileName), "/r/b1.exr");
    EXPECT_EQ(text(job.channels[99].fileName), "/r/b100.exr");
    // The custom data set after the channels is unchanged, so the five surplus entries write
    // nothing beyond the channel array.
    EXPECT_EQ(job.scene.customData.customData_Str("kqSubmitterPluginVersion"), " 8.4.00")
        << "the settings after the last channel are untouched by the channels";
}

TEST_F(SceneParserHost, SceneWithoutOutputKeepsTheClearedJob) {
    // Result 25 still appends a job: it carries the scene's range but stays unchecked, so it is
    // not submitted as it is.
    EXPECT_EQ(loadScene(fixture("nooutput.lws")), 25);
    ASSERT_EQ(jobs.count, 1);
    EXPECT_EQ(lastJob().scene.seqEnd, 100.0);
    EXPECT_EQ(lastJob().common().uiIsChecked, 0);
}

TEST_F(SceneParserHost, MissingFileAndUnsupportedArraysLeaveTheArrayAlone) {
    EXPECT_EQ(loadScene(fixture("absent.lws")), 3);
    EXPECT_EQ(jobs.count, 0);

    // Each wrong header field is tried alone, with the field before restored, so every 5 comes
    // from that one field.
    jobs.version = 0;
    EXPECT_EQ(loadScene(fixture("frames.lws")), 5);
    jobs.version = 1;
    jobs.recordSize = 226968 + 8;
    EXPECT_EQ(loadScene(fixture("frames.lws")), 5);
    jobs.recordSize = 226968;
    jobs.structureID = 0x0408;
    EXPECT_EQ(loadScene(fixture("frames.lws")), 5);
    // A refused array is neither grown nor allocated, and the missing file added nothing either.
    EXPECT_EQ(jobs.count, 0);
    EXPECT_EQ(jobs.allocated, 0);
}

// Both cases must end with result 3 within the time limit, because the plug-in must refuse to open
// anything but a regular file.
TEST_F(SceneParserHost, OnlyARegularFileIsOpened) {
    // A FIFO without a writer would block a reading open; with a writer it never ends.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("scene.lws"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const bool withWriter : {false, true}) {
        SCOPED_TRACE(withWriter ? "a FIFO with a writer" : "a FIFO without a writer");
        // O_RDWR opens the FIFO without blocking on Linux and keeps a writer present, so a read on
        // it would wait forever.
        int writer = withWriter ? open(QFile::encodeName(fifo).constData(), O_RDWR) : -1;
        auto answer = std::async(std::launch::async, [&] { return loadScene(fifo); });
        // If the parser hangs, the steps below unblock it so that answer.get() returns and the
        // future's destructor does not hang the test run.
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the scene parser waits on the FIFO";
            // Let a waiting open go on, and a waiting read end.
            if (writer >= 0) close(std::exchange(writer, -1));
            // Opening and closing a reader-writer end releases an open that waits for a writer and
            // lets a waiting read see end of file.
            close(open(QFile::encodeName(fifo).constData(), O_RDWR));
        }
        EXPECT_EQ(answer.get(), 3);
        // std::exchange set writer to -1 on the rescue path, so the descriptor is never closed
        // twice.
        if (writer >= 0) close(writer);
    }
    // A folder is refused with the same result 3 as a FIFO, and none of the three attempts
    // appended a job.
    EXPECT_EQ(loadScene(dir.path()), 3) << "a folder";
    EXPECT_EQ(jobs.count, 0);
}

// A line longer than any real scene has (64 Ki characters) is skipped, and is an empty line
// where the reader expects a value; a line of exactly that length is still read.
TEST_F(SceneParserHost, LinesLongerThanAnySceneHasAreSkipped) {
    constexpr int longest = 64 * 1024;
    // The line "<start><blanks><end>" of the given length, without its line feed.
    const auto line = [](const char* start, int length, const char* end) {
        QByteArray text(start);
        // The blanks fill the gap so the whole line has exactly the given length: for "LastFrame",
        // 64 Ki and "77" that is 65536 - 9 - 2 = 65525 blanks.
        text += QByteArray(length - int(text.size() + qstrlen(end)), ' ');
        return text + end;
    };
    // Each case inserts one long line into a fixture and names the result code, image file name
    // and end frame expected after parsing.
    const struct {
        const char* what;
        const char* fixture;
        QByteArray after;     // the long line goes in after this text of the fixture
        QByteArray inserted;  // with a line feed after it, unless it ends the file
        int result;
        const char* imageFileName;
        double seqEnd;
    } cases[] = {
        {"a value line of the longest length", "frames.lws", "LastFrame 48\n",
         line("LastFrame", longest, "77") + '\n', 1, "/out/my render/img_", 77},
        {"a value line one longer", "frames.lws", "LastFrame 48\n", line("LastFrame", longest + 1, "77") + '\n', 1,
         "/out/my render/img_", 48},
        {"a much longer last line without a line feed", "frames.lws", "OutputFilenameFormat 9\n",
         line("LastFrame", 5 * longest, "77"), 1, "/out/my render/img_", 48},
        {"the file name after LW_ExtendedRLAExport", "rla.lws", "LW_ExtendedRLAExport\n  0\n",
         line("/r/rla/long", longest + 1, "name") + '\n', 25, "", 4},
        {"the prefix of a buffer", "buffers.lws", "\"OpenEXR (.exr)\"\n  0\n",
         line("\"/r/long", longest + 1, "\"") + '\n', 1, "/r/buffers/shot_#Diffuse.png", 10},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile source(fixture(c.fixture));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray scene = source.readAll();
        const qsizetype at = scene.indexOf(c.after);
        ASSERT_GE(at, 0);
        scene.insert(at + c.after.size(), c.inserted);
        // Every case writes the same file name with Truncate, and lastJob is the job this
        // iteration appended to the shared array.
        const QString path = dir.filePath(QStringLiteral("long.lws"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(scene);
        file.close();
        // In the RLA case the overlong file name reads as an empty value, so no output is found
        // and the result is 25; in the buffer case the entry whose prefix is lost adds nothing and
        // the next buffer becomes the image.
        EXPECT_EQ(loadScene(path), c.result);
        EXPECT_EQ(text(lastJob().imageFileName), c.imageFileName);
        EXPECT_EQ(lastJob().scene.seqEnd, c.seqEnd);
    }
}

TEST_F(SceneParserHost, DatabaseFolderRule) {
    QTemporaryDir dir;
    const QString scenes = dir.filePath(QStringLiteral("prj/SCENES"));
    ASSERT_TRUE(QDir().mkpath(scenes));
    QFile::copy(fixture("frames.lws"), scenes + "/a.lws");
    ASSERT_EQ(loadScene(scenes + "/a.lws"), 1);
    // A scene inside a folder named SCENES gets the folder above it as its database folder.
    EXPECT_EQ(text(lastJob().sceneDatabaseDir), dir.filePath(QStringLiteral("prj/")));
}

TEST_F(SceneParserHost, ASecondSceneReusesNothingOfTheFirst) {
    ASSERT_EQ(loadScene(fixture("buffers.lws")), 1);
    ASSERT_EQ(loadScene(fixture("rla.lws")), 1);
    ASSERT_EQ(jobs.count, 2);
    EXPECT_EQ(lastJob().channels[0].fileName.length, 0);
    // The first job keeps its channel "/r/buffers/shot_#Diffuse.png", 28 characters, while the RLA
    // job that follows starts with empty channels.
    EXPECT_EQ(jobs.records[0].channels[0].fileName.length, 28);
}

}  // namespace
