#pragma once
// The render-time statistics file: per project and render layer the last frame render
// times, from which the farm estimates new jobs of the same project and layer. A kqZP
// buffer container (type 0xDD02) of the project count, then each project with its
// layer records.

#include "kqString.h"
#include "kqTime.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>

#pragma pack(push, 4)

// One render layer, stored as it stands in the file.
struct _StatsRenderTimeLayer {
    static constexpr int timeSlots = 100;

    _kqString<100> name;
    quint8 jobsAdded;  // jobs added; the valid frame times, of which at most 100 are kept
    quint8 padding;
    quint16 frameTimes[timeSlots];
    quint16 secondTable[timeSlots];  // kept with the layer, not interpreted here

    _StatsRenderTimeLayer();

    // jobsAdded, at most 100.
    int timesCount() const;
    // The frame time, index clamped to 0..99.
    int getFrameTime(const int& index) const;
};

#pragma pack(pop)

static_assert(sizeof(_StatsRenderTimeLayer) == 608);
static_assert(offsetof(_StatsRenderTimeLayer, jobsAdded) == 206 && offsetof(_StatsRenderTimeLayer, frameTimes) == 208 &&
              offsetof(_StatsRenderTimeLayer, secondTable) == 408);

// One project; copies share the layer list until one of them changes it.
struct _StatsRenderTimeProject {
    _kqString<50> name;
    _kqTime lastUsed;
    QList<_StatsRenderTimeLayer> layers;

    int layerCount() const;
    // A copy of the layer: a negative index gives the first, an index at or past the
    // end the last; a cleared layer when there are none.
    _StatsRenderTimeLayer getLayer(const int& index) const;
};

// The model of one render-time statistics file. About 35 KB: keep it on the heap.
class _StatsRenderTime {
public:
    static constexpr int projectSlots = 250;
    static constexpr int maxLayers = 10000;
    static constexpr quint32 typeID = 0xDD02;

    // The project slot, index clamped to 0..249 (not to count).
    _StatsRenderTimeProject getProject(const int& index) const;

    // Reads the file into slots 0, 1, ...; count is the number of projects read whole,
    // also after a failure. A missing file is an empty model and no failure. Slots at
    // and past count keep what they held.
    bool loadFile(const QString& path);

    // Writes the first count projects; with count 0 the file is deleted. A count outside
    // 0..250 or a layer count outside 1..10000 is refused before anything is written.
    // A failed write leaves the old file as it was.
    bool saveFile(const QString& path);

    qint16 count = 0;
    std::array<_StatsRenderTimeProject, projectSlots> projects;
    _kqTime lastSaved;  // the last successful load, or the last save
    QString errorText;

private:
    bool refusedForSaving(const QString& path);
};
