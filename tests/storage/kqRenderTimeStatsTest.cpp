/*
 * Tests loading and saving of render-time statistics files holding projects, each with named
 * layers, a jobsAdded count and two 100-entry tables per layer. Loaded data is turned into JSON by
 * projectsAsJson and compared with the expected JSON of the suite's data files. Saved files are
 * read back both by the loader and by readByPython, a separate Python reader that checks the byte
 * layout. Other tests cover refused files with their error texts, clamped indexes, count limits on
 * saving, failed saves that keep the old file, and long Unicode paths.
 */
#include "kqRenderTimeStats.h"
#include "kqStatsTestSupport.h"
#include "kqStorageTestSupport.h"
#include "kqStringQt.h"
#include "kqTestProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstring>

namespace {

class RenderTimeStats : public StatsSuite<RenderTimeStats> {
public:
    static constexpr const char* kind = "rendertime";

protected:
    std::unique_ptr<_StatsRenderTime> stats = std::make_unique<_StatsRenderTime>();
};

// The projects as the fixture's .json lists them.
QJsonArray projectsAsJson(const _StatsRenderTime& stats) {
    QJsonArray projects;
    // Only the first count projects are listed; each layer gives all timeSlots frame times, read
    // through getFrameTime, and the matching secondTable entries.
    for (int i = 0; i < stats.count; ++i) {
        const _StatsRenderTimeProject project = stats.getProject(i);
        QJsonArray layers;
        for (int l = 0; l < project.layerCount(); ++l) {
            const _StatsRenderTimeLayer layer = project.getLayer(l);
            QJsonArray times, second;
            for (int t = 0; t < _StatsRenderTimeLayer::timeSlots; ++t) {
                times.append(layer.getFrameTime(t));
                second.append(layer.secondTable[t]);
            }
            layers.append(QJsonObject{{"name", layer.name.toQString()},
                                      {"jobsAdded", layer.jobsAdded},
                                      {"frameTimes", times},
                                      {"secondTable", second}});
        }
        // lastUsed goes into the JSON as a double of its seconds.
        projects.append(QJsonObject{
            {"name", project.name.toQString()}, {"lastUsed", double(project.lastUsed.seconds)}, {"layers", layers}});
    }
    return projects;
}

// Another program's reading of a file we wrote, in the fixture's .json shape.
QJsonArray readByPython(const QString& path) {
    // The file is gzip data starting with the tag kqZP, the type id 0xDD02 and a size equal to the
    // length after a 36-byte header. After a 16-bit project count, each project record is 116
    // bytes with lastUsed and its layer count at offset 106. Each layer is 608 bytes: a name,
    // jobsAdded at 206, then two tables of 100 16-bit values at 208 and 408 (208 + 200 = 408, 408
    // + 200 = 608). A name is a 16-bit length followed, four bytes in, by that many UTF-16 units.
    const char* script = R"(
import gzip, json, struct, sys
content = gzip.open(sys.argv[1]).read()
assert content[:4] == b"kqZP"
type_id, size = struct.unpack_from("<Ii", content, 4)
assert type_id == 0xDD02 and size == len(content) - 36, (hex(type_id), size)
data = content[36:]
def name(at):
    length = struct.unpack_from("<H", data, at)[0]
    return data[at + 4: at + 4 + 2 * length].decode("utf-16-le")
(count,), at, projects = struct.unpack_from("<h", data, 0), 2, []
for p in range(count):
    last_used, layer_count = struct.unpack_from("<qh", data, at + 106)
    project = {"name": name(at), "lastUsed": last_used, "layers": []}
    at += 116
    for l in range(layer_count):
        project["layers"].append({"name": name(at), "jobsAdded": data[at + 206],
                                  "frameTimes": list(struct.unpack_from("<100H", data, at + 208)),
                                  "secondTable": list(struct.unpack_from("<100H", data, at + 408))})
        at += 608
    projects.append(project)
assert at == len(data)
print(json.dumps(projects))
)";
    // Output that is not a JSON array parses to an empty array, which no expected list of projects
    // equals.
    return QJsonDocument::fromJson(runPython(script, {path})).array();
}

}  // namespace

TEST_F(RenderTimeStats, readsEveryProjectAndLayer) {
    // Both files must load to the same projects, the ones listed in the expected JSON of
    // renderTime.kqz.
    for (const char* name : {"renderTime.kqz", "renderTimePlain.kqz"}) {
        SCOPED_TRACE(name);
        // Taken before the load, so loadFile must set lastSaved to at least this time.
        const _kqTime before(true);
        ASSERT_TRUE(stats->loadFile(files->path(name))) << stats->errorText.toStdString();
        EXPECT_TRUE(stats->errorText.isEmpty());
        EXPECT_EQ(stats->count, 3);
        EXPECT_GE(qint64(stats->lastSaved.seconds), qint64(before.seconds));
        EXPECT_EQ(projectsAsJson(*stats), files->expected("renderTime.kqz").toArray());
    }
}

TEST_F(RenderTimeStats, emptyAndMissingFiles) {
    // An empty file loads with no projects but still sets lastSaved.
    ASSERT_TRUE(stats->loadFile(files->path("renderTimeEmpty.kqz")));
    EXPECT_EQ(stats->count, 0);
    EXPECT_NE(qint64(stats->lastSaved.seconds), 0);

    auto fresh = std::make_unique<_StatsRenderTime>();
    // A missing file is no error: a count of 5 set beforehand is reset to 0, and lastSaved stays
    // 0.
    fresh->count = 5;
    EXPECT_TRUE(fresh->loadFile(files->path("none.kqz")));
    EXPECT_EQ(fresh->count, 0);
    EXPECT_EQ(qint64(fresh->lastSaved.seconds), 0);
    EXPECT_TRUE(fresh->errorText.isEmpty());
}

TEST_F(RenderTimeStats, refusedFilesKeepTheProjectsReadWhole) {
    const QString notContainer = files->path("notContainer.kqz");
    writeWholeFile(notContainer, "not a container at all, just text");
    // Project counts of 251 or below zero and layer counts of 10001 are among the refused values.
    struct Case {
        const char* name;
        const char* message;  // %1 the path
        int projectsRead;
    };
    // Each refusal sets errorText and keeps in count the projects read whole before the fault; for
    // the File broken texts, the first number of the pair equals that count.
    for (const Case& c : std::vector<Case>{
             {"notContainer.kqz", "Unable to read file '%1': Wrong File Header", 0},
             {"renderTimeWrongType.kqz", "Wrong Magic ID in file '%1'", 0},
             {"renderTime251.kqz", "Invalid number of projects in file '%1'", 0},
             {"renderTimeNegative.kqz", "Invalid number of projects in file '%1'", 0},
             {"renderTimeNoCount.kqz", "Invalid number of projects in file '%1'", 0},
             {"renderTimeNoLayers.kqz", "Invalid number of layers in file '%1'", 1},
             {"renderTime10001.kqz", "Invalid number of layers in file '%1'", 0},
             {"renderTimeCutName.kqz", "File broken '%1' (1,-1)", 1},
             {"renderTimeCutTime.kqz", "File broken '%1' (1,-2)", 1},
             {"renderTimeCutCount.kqz", "File broken '%1' (1,-3)", 1},
             {"renderTimeCutLayer.kqz", "File broken '%1' (2,1)", 2},
             {"renderTimeWrongCheckValue.kqz", "Unable to read file '%1': Compression Error, data CRC error", 0},
             {"renderTimeWrongLength.kqz", "Unable to read file '%1': Compression Error, data length error", 0},
             {"renderTimeReservedFlag.kqz", "Unable to read file '%1': Compression Error, reserved header flag set", 0},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(stats->loadFile(files->path(c.name)));
        EXPECT_EQ(stats->errorText, QString::fromLatin1(c.message).arg(files->path(c.name)));
        EXPECT_EQ(stats->count, c.projectsRead);
    }
}

TEST_F(RenderTimeStats, storedNameLengthsAreCut) {
    // Stored names longer than the limits come back cut: project names to 50 characters, layer
    // names to 100.
    ASSERT_TRUE(stats->loadFile(files->path("renderTimeLongNames.kqz")));
    const _StatsRenderTimeProject project = stats->getProject(0);
    EXPECT_EQ(project.name.toQString(), QString(50, u'P'));
    EXPECT_EQ(project.getLayer(0).name.toQString(), QString(100, u'N'));
}

TEST_F(RenderTimeStats, indexesAreClamped) {
    ASSERT_TRUE(stats->loadFile(files->path("renderTime.kqz")));
    // getProject clamps its index: -3 gives project 0 and 300 gives slot 249, which is empty even
    // with three projects loaded, so its layers are cleared.
    EXPECT_EQ(stats->getProject(-3).name.toQString(), stats->projects[0].name.toQString());
    EXPECT_TRUE(stats->getProject(300).name.isEmpty()) << "slot 249, whatever the count";
    EXPECT_EQ(stats->getProject(300).layerCount(), 0);
    EXPECT_EQ(stats->getProject(300).getLayer(0).jobsAdded, 0) << "a cleared layer";

    const _StatsRenderTimeProject project = stats->getProject(0);
    // getLayer clamps too: -1 gives the first layer and 99 the last one, here shadow; getFrameTime
    // clamps to 0..99 in the same way.
    EXPECT_EQ(project.getLayer(-1).name.toQString(), QStringLiteral("beauty"));
    EXPECT_EQ(project.getLayer(99).name.toQString(), QStringLiteral("shadow"));
    const _StatsRenderTimeLayer beauty = project.getLayer(0);
    EXPECT_EQ(beauty.jobsAdded, 180);
    // timesCount is per layer: 100 for beauty, 3 for layer 1.
    EXPECT_EQ(beauty.timesCount(), 100);
    EXPECT_EQ(project.getLayer(1).timesCount(), 3);
    EXPECT_EQ(beauty.getFrameTime(150), beauty.frameTimes[99]);
    EXPECT_EQ(beauty.getFrameTime(-1), beauty.frameTimes[0]);
}

TEST_F(RenderTimeStats, savedFilesReadBackHereAndElsewhere) {
    ASSERT_TRUE(stats->loadFile(files->path("renderTime.kqz")));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("renderTime.kqz"));
    const _kqTime before(true);
    // Clearing lastSaved first shows that saveFile sets it to the time of saving.
    stats->lastSaved = _kqTime();
    ASSERT_TRUE(stats->saveFile(path)) << stats->errorText.toStdString();
    EXPECT_GE(qint64(stats->lastSaved.seconds), qint64(before.seconds));
    // The Python reader checks the byte layout and must list exactly the expected projects.
    EXPECT_EQ(readByPython(path), files->expected("renderTime.kqz").toArray());

    auto reread = std::make_unique<_StatsRenderTime>();
    ASSERT_TRUE(reread->loadFile(path));
    EXPECT_EQ(projectsAsJson(*reread), files->expected("renderTime.kqz").toArray());

    // The first two projects only.
    stats->count = 2;
    // With count lowered to 2, only two projects are written, so the expected list loses its last
    // entry.
    ASSERT_TRUE(stats->saveFile(path));
    QJsonArray firstTwo = files->expected("renderTime.kqz").toArray();
    firstTwo.removeLast();
    EXPECT_EQ(readByPython(path), firstTwo);
}

TEST_F(RenderTimeStats, savingNoProjectsDeletesTheFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("renderTime.kqz"));
    writeWholeFile(path, "old");
    stats->count = 0;
    // With no projects, saveFile deletes the old file instead of writing one.
    EXPECT_TRUE(stats->saveFile(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(stats->saveFile(path)) << "nothing to delete is no failure";
}

TEST_F(RenderTimeStats, countsTheLoaderWouldRefuseAreNotSaved) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("renderTime.kqz"));
    writeWholeFile(path, "old bytes");
    ASSERT_TRUE(stats->loadFile(files->path("renderTime.kqz")));
    struct Case {
        qint16 count;
        int layersOfProject1;
        const char* message;  // %1 the path
    };
    // The loader's limits are checked before any writing, so each refusal leaves the old bytes in
    // place. Project 1 in the text is projects[1]; the first two rounds keep it at one layer, so
    // only the count is wrong there.
    for (const Case& c : std::vector<Case>{
             {251, 1, "Unable to write file '%1': Invalid number of projects 251"},
             {-1, 1, "Unable to write file '%1': Invalid number of projects -1"},
             {3, 0, "Unable to write file '%1': Invalid number of layers 0 in project 1"},
             {3, 10001, "Unable to write file '%1': Invalid number of layers 10001 in project 1"},
         }) {
        SCOPED_TRACE(c.message);
        stats->count = c.count;
        stats->projects[1].layers.resize(c.layersOfProject1);
        EXPECT_FALSE(stats->saveFile(path));
        EXPECT_EQ(stats->errorText, QString::fromLatin1(c.message).arg(path));
        EXPECT_EQ(readWholeFile(path), "old bytes");
    }
}

TEST_F(RenderTimeStats, aFailedSaveKeepsTheOldFile) {
    ASSERT_TRUE(stats->loadFile(files->path("renderTime.kqz")));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("renderTime.kqz"));
    // Enough layers that the compressed file passes the limit.
    stats->projects[0].layers.resize(2000);
    // Each layer gets one frame time l * 7919 wrapped to 16 bits in slot l % 100; for l = 10 that
    // is 79190 - 65536 = 13654 in slot 10.
    for (int l = 0; l < 2000; ++l) stats->projects[0].layers[l].frameTimes[l % 100] = quint16(l * 7919);
    writeWholeFile(path, "the old file");
    // The save runs in a child process whose file size limit is 4096 bytes, so writing fails with
    // error 27; the child exits 0 only for that exact refusal and prints the actual text
    // otherwise.
    EXPECT_EQ(resultInChildWithFileSizeLimit(4096, [&] {
                  const bool refused = !stats->saveFile(path) &&
                                       stats->errorText == "Unable to write file '" + path +
                                                               "': Compression Error, system error;Error 27: File too large.";
                  if (!refused) std::fprintf(stderr, "%s\n", qPrintable(stats->errorText));
                  return refused ? 0 : 1;
              }),
              0);
    // The old file is unchanged, and the failed save leaves nothing else in the folder.
    EXPECT_EQ(readWholeFile(path), "the old file");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("renderTime.kqz")});

    // The folder becomes read-only to everyone while the file itself is made writable by others,
    // and an unprivileged child must still be refused with permission denied.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOther));
    EXPECT_EQ(resultInUnprivilegedChild([&] {
                  return !stats->saveFile(path) && stats->errorText == "Unable to write file '" + path +
                                                                           "': System error: Error 13: Permission denied."
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_EQ(readWholeFile(path), "the old file");
    // Gives the owner write access back so the temporary folder can be removed.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(RenderTimeStats, pathsStayWhole) {
    ASSERT_TRUE(stats->loadFile(files->path("renderTime.kqz")));
    QTemporaryDir folder;
    QString path = folder.path();
    // Path components mixing Cyrillic, CJK and a literal %1 are added until the path passes 520
    // characters, and the save and reload must keep the path whole.
    while (path.size() < 520) {
        path += QStringLiteral("/\u0441\u0442\u0430\u0442\u0438\u0441\u0442\u0438\u043a\u0430-\u7d71\u8a08-%1dir");
        ASSERT_TRUE(QDir().mkpath(path));
    }
    path += QStringLiteral("/render\u2013time.kqz");
    ASSERT_TRUE(stats->saveFile(path)) << stats->errorText.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    auto reread = std::make_unique<_StatsRenderTime>();
    ASSERT_TRUE(reread->loadFile(path)) << reread->errorText.toStdString();
    EXPECT_EQ(reread->count, 3);
}
