#include "kqRenderTimeStats.h"

#include "kqDataBuffer.h"
#include "kqFileHelpers.h"
#include "kqRecord.h"
#include "kqStringQt.h"

namespace {

constexpr int projectHeadBytes = sizeof(_kqString<50>) + sizeof(_kqTime) + sizeof(qint16);
static_assert(projectHeadBytes == 116);

}  // namespace

_StatsRenderTimeLayer::_StatsRenderTimeLayer() { kqZeroRecord(*this); }

int _StatsRenderTimeLayer::timesCount() const { return qMin<int>(jobsAdded, timeSlots); }

int _StatsRenderTimeLayer::getFrameTime(const int& index) const { return frameTimes[qBound(0, index, timeSlots - 1)]; }

int _StatsRenderTimeProject::layerCount() const { return int(layers.size()); }

_StatsRenderTimeLayer _StatsRenderTimeProject::getLayer(const int& index) const {
    if (layers.isEmpty()) return _StatsRenderTimeLayer();
    return layers.at(qBound(0, index, layerCount() - 1));
}

_StatsRenderTimeProject _StatsRenderTime::getProject(const int& index) const {
    return projects[qBound(0, index, projectSlots - 1)];
}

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
    if (count == 0) {
        kqDeleteFile(path);
        return true;
    }
    qint64 bytes = sizeof count;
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
    count = 0;
    if (!kqFileExists(path, nullptr, nullptr)) return true;

    _KQ_DataBuffer buffer;
    if (!buffer.loadFromFile(path)) {
        errorText = QStringLiteral("Unable to read file '%1': %2").arg(path, buffer.errorText().toQString());
        return false;
    }
    if (buffer.typeID != typeID) {
        errorText = QStringLiteral("Wrong Magic ID in file '%1'").arg(path);
        return false;
    }
    buffer.readPos = 0;
    qint16 projectCount = 0;
    // A negative count read as unsigned is above the limit too.
    if (!buffer.read(&projectCount, sizeof projectCount) || quint16(projectCount) > projectSlots) {
        errorText = QStringLiteral("Invalid number of projects in file '%1'").arg(path);
        return false;
    }
    for (int i = 0; i < projectCount; ++i) {
        _StatsRenderTimeProject& project = projects[i];
        const auto broken = [&](int step) {
            errorText = QStringLiteral("File broken '%1' (%2,%3)").arg(path, QString::number(i), QString::number(step));
            return false;
        };
        if (!buffer.read(&project.name, sizeof project.name)) return broken(-1);
        project.name.clampLength();
        if (!buffer.read(&project.lastUsed, sizeof project.lastUsed)) return broken(-2);
        qint16 layerCount = 0;
        if (!buffer.read(&layerCount, sizeof layerCount)) return broken(-3);
        if (layerCount < 1 || layerCount > maxLayers) {
            errorText = QStringLiteral("Invalid number of layers in file '%1'").arg(path);
            return false;
        }
        project.layers.clear();
        project.layers.reserve(qMin<qsizetype>(layerCount, (buffer.dataSize - buffer.readPos) / qsizetype(sizeof(_StatsRenderTimeLayer))));
        for (int layer = 0; layer < layerCount; ++layer) {
            _StatsRenderTimeLayer record;
            if (!buffer.read(&record, sizeof record)) return broken(layer);
            record.name.clampLength();
            project.layers.append(record);
        }
        count = qint16(i + 1);
    }
    lastSaved = _kqTime(true);
    return true;
}
