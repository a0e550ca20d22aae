#include "lightwaveReader.h"

#include "kqRegularFile.h"
#include "kqStringQt.h"
#include "pluginReturn.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>

namespace kqSceneParser {

namespace {

// Output-format numbers above 15 name no format; they would wrap the padding.
constexpr int largestOutputFormat = 15;

// No real scene has a longer line (its longest values are paths of a few thousand
// characters).
constexpr qint64 longestLine = 64 * 1024;

// The next line, trimmed. A line longer than longestLine is read away piece by piece,
// never held whole, and comes back empty.
QString nextLine(QTextStream& in) {
    const QString line = in.readLine(longestLine + 1);
    if (line.size() <= longestLine) return line.trimmed();
    while (in.readLine(longestLine).size() == longestLine) {
    }
    return {};
}

bool has(const QString& line, const char* keyword) { return line.contains(QLatin1String(keyword), Qt::CaseInsensitive); }

// The text after the first blank; the whole line when it has none.
QString valueOf(const QString& line) {
    const qsizetype blank = line.indexOf(u' ');
    return blank < 0 ? line : line.mid(blank + 1);
}

int integerOf(const QString& line) {
    bool ok = false;
    const int value = valueOf(line).trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// The text between the first "(" and the next ")" when the text holds "(." and ")".
QString extensionInBrackets(const QString& text) {
    if (!text.contains(u"(.") || !text.contains(u')')) return {};
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')', open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

QString withoutQuotes(QString text) { return text.remove(u'"'); }

// Opens the scene only when its path names a regular file. The open never waits: a FIFO
// without a writer would block it, and a FIFO with one, a device or a folder is no scene.
// The file takes over the descriptor.
bool openSceneFile(const QString& scenePath, QFile& file) {
    return kqOpenRegularFileForRead(QFile::encodeName(scenePath), file, QIODevice::Text);
}

struct SceneState {
    bool inBufferList = false;
    int outputFormat = 0;
    QStringList bufferFiles;
};

// The six lines after "{ List": name, -, extension, -, prefix, pattern.
void readBufferEntry(QTextStream& in, SceneState& state) {
    QString lines[6];
    for (QString& line : lines) line = nextLine(in);
    const QString name = withoutQuotes(lines[0]);
    const QString extension = extensionInBrackets(lines[2]);
    const QString prefix = withoutQuotes(lines[4]);
    const QString pattern = withoutQuotes(lines[5]);
    if (prefix.isEmpty() || extension.isEmpty() || pattern.isEmpty()) return;
    QString file = prefix + u'/' + pattern + extension;
    file.replace(QLatin1String("%buffername%"), name).replace(QLatin1String("%#"), QLatin1String("#"));
    file.replace(QLatin1String("#%"), QLatin1String("#"));
    state.bufferFiles.append(file);
}

void applyImageSaver(const QString& line, kqJ::_JobBasics_largePath& job) {
    const QString value = valueOf(line);
    if (has(value, "_Targa")) job.imageExtension = ".tga";
    else if (has(value, "_ilbm")) job.imageExtension = ".iff";
    else if (has(value, "_flexible")) job.imageExtension = ".flx";
    else if (const QString extension = extensionInBrackets(value); !extension.isEmpty())
        job.imageExtension = extension;
}

// One trimmed, non-empty, non-comment line; the first matching keyword handles it.
void readLine(const QString& line, QTextStream& in, SceneState& state, kqJ::_JobBasics_largePath& job) {
    const bool preview = has(line, "Preview");
    if (has(line, "BufferList")) {
        state.inBufferList = true;
    } else if (has(line, "EndAttribute")) {
        state.inBufferList = false;
    } else if (state.inBufferList && has(line, "{ List")) {
        readBufferEntry(in, state);
    } else if (has(line, "FirstFrame") && !preview) {
        job.scene.seqStart = integerOf(line);
    } else if (has(line, "LastFrame") && !preview) {
        job.scene.seqEnd = integerOf(line);
    } else if (has(line, "FrameStep") && !preview) {
        // A step of 0 or one that does not fit 16 bits would stall or wrap the sequence.
        job.scene.seqStep = quint16(std::clamp(integerOf(line), 1, 0xFFFF));
    } else if (has(line, "OutputFilenameFormat")) {
        state.outputFormat = integerOf(line);
    } else if (has(line, "SaveRGBImagesPrefix")) {
        job.imageFileName = valueOf(line);
    } else if (has(line, "RGBImageSaver")) {
        applyImageSaver(line, job);
    } else if (has(line, "LW_ExtendedRLAExport")) {
        nextLine(in);
        job.imageFileName = nextLine(in);
        job.imageExtension = ".rla";
        state.outputFormat = 3;
    }
}

void applyBufferList(const SceneState& state, kqJ::_JobBasics_largePath& job) {
    if (state.bufferFiles.isEmpty()) return;
    job.imageExtension.clear();
    job.imageDir.clear();
    job.imageFileName = state.bufferFiles.first();
    const int channels = std::min<int>(int(state.bufferFiles.size()) - 1, kqJ::_JobBasics_largePath::channelCapacity);
    for (int k = 0; k < channels; ++k) job.channels[k].fileName = state.bufferFiles[k + 1];
}

// Even numbers drop the extension, numbers above 7 add "_", and the padding follows.
void applyOutputFormat(int format, kqJ::_JobBasics_largePath& job) {
    format = std::clamp(format, 0, largestOutputFormat);
    if (format % 2 == 0) job.imageExtension.clear();
    if (format > 7) {
        if (job.imageFileName.length < 1000) job.imageFileName.append("_");
        format -= 8;
    }
    job.common().imageFramePadding = quint8(format / 2 + 3);
}

}  // namespace

QString sceneDatabaseDir(const QString& scenePath) {
    QString dir = scenePath;
    const qsizetype lastSlash = dir.lastIndexOf(u'/');
    if (lastSlash >= 0) dir.truncate(lastSlash + 1);
    const qsizetype scenes = dir.lastIndexOf(QLatin1String("Scenes/"), -1, Qt::CaseInsensitive);
    if (scenes > 0) dir.truncate(scenes);
    return dir;
}

int loadLightwaveScene(const QString& scenePath, kqJ::_JobBasicsArray& jobs) {
    if (!jobs.isVersionSupported(1)) return rKQDataVersionConflict;
    QFile file;
    if (!openSceneFile(scenePath, file)) return rFileFailedToOpen;
    kqJ::_JobBasics_largePath* job = nullptr;
    if (!jobs.getNewJob(job)) return rMemError;

    auto& common = job->common();
    common.renderApp.name = "Lightwave";
    common.renderApp.version = 0;
    common.renderApp.setVersionMinor(QStringLiteral("0"));
    job->sceneName = scenePath;
    job->sceneDatabaseDir = sceneDatabaseDir(scenePath);
    common.layer = " -default- ";
    common.camera = " -default- ";

    SceneState state;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = nextLine(in);
        if (line.isEmpty() || line.startsWith(QLatin1String("//"))) continue;
        readLine(line, in, state, *job);
    }
    file.close();

    applyBufferList(state, *job);
    if (job->imageFileName.length == 0) return rNoImageOutput;
    applyOutputFormat(state.outputFormat, *job);
    common.uiIsChecked = 1;
    job->scene.customData.customDataSet_Str(QStringLiteral("kqSubmitterPluginVersion"), QLatin1String(kqVersion));
    return rSuccessful;
}

}  // namespace kqSceneParser
