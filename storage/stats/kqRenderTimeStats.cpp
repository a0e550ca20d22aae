/*
 * Saves and loads the render-time statistics: up to projectSlots projects, each with a name, a
 * last-used time and 1 to maxLayers layer records. saveFile applies the limits loadFile enforces
 * and deletes the file when there are no projects. Otherwise it writes the project count, then
 * each project's head and layers, into one _KQ_DataBuffer of type typeID. loadFile reads that
 * sequence back through a reader capped at maxContentBytes, filling projects in place and raising
 * count only when a project is complete.
 */
#include "kqRenderTimeStats.h"

#include "kqContainer.h"
#include "kqDataBuffer.h"
#include "kqDataError.h"
#include "kqFileHelpers.h"
#include "kqRecord.h"
#include "kqStringQt.h"

namespace {

constexpr int projectHeadBytes = sizeof(_kqString<50>) + sizeof(_kqTime) + sizeof(qint16);
static_assert(projectHeadBytes == 116);

// The content of the largest file: the count, then every project with every layer.
constexpr qint64 maxContentBytes =
    qint64(sizeof(qint16)) +
    qint64(_StatsRenderTime::projectSlots) *
        (projectHeadBytes + qint64(_StatsRenderTime::maxLayers) * qint64(sizeof(_StatsRenderTimeLayer)));
static_assert(maxContentBytes <= _KQ_DataBuffer::capacityLimit);

}  // namespace

_StatsRenderTimeLayer::_StatsRenderTimeLayer() { kqZeroRecord(*this); }

// The count of stored frame times is jobsAdded, but never more than timeSlots.
int _StatsRenderTimeLayer::timesCount() const { return qMin<int>(jobsAdded, timeSlots); }

int _StatsRenderTimeLayer::getFrameTime(const int& index) const { return frameTimes[qBound(0, index, timeSlots - 1)]; }

int _StatsRenderTimeProject::layerCount() const { return int(layers.size()); }

_StatsRenderTimeLayer _StatsRenderTimeProject::getLayer(const int& index) const {
    // With no layers the clamp range would be 0 to -1 and at() would have no element to return, so
    // a zeroed layer from the constructor is returned instead.
    if (layers.isEmpty()) return _StatsRenderTimeLayer();
    return layers.at(qBound(0, index, layerCount() - 1));
}

_StatsRenderTimeProject _StatsRenderTime::getProject(const int& index) const {
    return projects[qBound(0, index, projectSlots - 1)];
}

// Returns true to refuse, with errorText set; a list within these limits is one that loadFile
// accepts back.
bool _StatsRenderTime::refusedForSaving(const QString& path) {
    if (count < 0 || count > projectSlots) {
        errorText = QStringLiteral("Unable to write file '%1': Invalid number of projects %2").arg(path, QString::number(count));
        return true;
    }
    for (int i = 0; i < count; ++i) {
        const int layers = projects[i].layerCount();
        if (layers < 1 || layers > maxLayers) {
            errorText = QStringLiteral("Unable to write file '%1': Invalid number of layers %2 in project %3")
                            .arg(path, QString::number(layers), QString::number(i));
            return true;
        }
    }
    return false;
}

bool _StatsRenderTime::saveFile(const QString& path) {
    errorText.clear();
    if (refusedForSaving(path)) return false;
    // No projects means no file: a missing file loads as zero projects, so saving and loading
    // again gives the same result.
    if (count == 0) {
        kqDeleteFile(path);
        return true;
    }
    qint64 bytes = sizeof count;
    // For example, two projects of 3 and 1 layers need sizeof count + 2 * 116 + 4 layer records.
    for (int i = 0; i < count; ++i) bytes += projectHeadBytes + qint64(sizeof(_StatsRenderTimeLayer)) * projects[i].layerCount();

    _KQ_DataBuffer buffer;
    buffer.typeID = typeID;
    // The limits above keep the largest file (250 projects of 10,000 layers) inside a buffer.
    if (buffer.allocate(int(bytes))) {
        buffer.append(&count, sizeof count);
        for (int i = 0; i < count; ++i) {
            const _StatsRenderTimeProject& project = projects[i];
            const qint16 layers = qint16(project.layerCount());
            buffer.append(&project.name, sizeof project.name);
            buffer.append(&project.lastUsed, sizeof project.lastUsed);
            buffer.append(&layers, sizeof layers);
            buffer.append(project.layers.constData(), int(sizeof(_StatsRenderTimeLayer)) * layers);
        }
    }
    lastSaved = _kqTime(true);
    if (buffer.lastError() == 0 && buffer.saveToFile(path)) return true;
    errorText = QStringLiteral("Unable to write file '%1': %2").arg(path, buffer.errorText().toQString());
    return false;
}

bool _StatsRenderTime::loadFile(const QString& path) {
    errorText.clear();
    // count is reset first, so a missing file succeeds with no projects and an early failure
    // leaves none.
    count = 0;
    if (!kqFileExists(path, nullptr, nullptr)) return true;
    // The file is read as it is parsed: memory holds the model, never the content besides,
    // and a content longer than the largest model makes no model at all.
    kqContainerReader reader(maxContentBytes);
    const auto unreadable = [&](int code) {
        count = 0;
        errorText = QStringLiteral("Unable to read file '%1': %2").arg(path, dataErrorText(code, reader.fault()).toQString());
        return false;
    };
    _KQ_DataBufferHeader header;
    if (const int code = reader.open(path, header)) return unreadable(code);
    if (header.typeID != typeID) {
        errorText = QStringLiteral("Wrong Magic ID in file '%1'").arg(path);
        return false;
    }
    // A read that meets a damaged stream reports the stream; one at the end of the
    // content, the place where the content ended.
    const auto ended = [&](const QString& message) {
        if (reader.error()) return unreadable(reader.error());
        errorText = message;
        return false;
    };
    qint16 projectCount = 0;
    if (!reader.read(&projectCount, sizeof projectCount))
        return ended(QStringLiteral("Invalid number of projects in file '%1'").arg(path));
    // A negative count read as unsigned is above the limit too.
    if (quint16(projectCount) > projectSlots) {
        errorText = QStringLiteral("Invalid number of projects in file '%1'").arg(path);
        return false;
    }
    // A failure after some projects leaves count at the completed ones, unless the reader reports
    // a stream error, in which case unreadable sets count to 0.
    for (int i = 0; i < projectCount; ++i) {
        _StatsRenderTimeProject& project = projects[i];
        // The second number is -1 for the name, -2 for lastUsed, -3 for the layer count, or the
        // index of the layer that failed: (4,-2) is project 4's lastUsed.
        const auto broken = [&](int step) {
            return ended(QStringLiteral("File broken '%1' (%2,%3)").arg(path, QString::number(i), QString::number(step)));
        };
        if (!reader.read(&project.name, sizeof project.name)) return broken(-1);
        project.name.clampLength();
        if (!reader.read(&project.lastUsed, sizeof project.lastUsed)) return broken(-2);
        qint16 layerCount = 0;
        if (!reader.read(&layerCount, sizeof layerCount)) return broken(-3);
        if (layerCount < 1 || layerCount > maxLayers) {
            errorText = QStringLiteral("Invalid number of layers in file '%1'").arg(path);
            return false;
        }
        // The slot may still hold layers from an earlier load, which must not come before the new
        // ones.
        project.layers.clear();
        for (int layer = 0; layer < layerCount; ++layer) {
            _StatsRenderTimeLayer record;
            if (!reader.read(&record, sizeof record)) return broken(layer);
            record.name.clampLength();
            project.layers.append(record);
        }
        count = qint16(i + 1);
    }
    // A stream error found at the end goes through unreadable, which drops every project read.
    if (const int code = reader.finish()) return unreadable(code);
    lastSaved = _kqTime(true);
    return true;
}
