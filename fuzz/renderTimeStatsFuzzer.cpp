// The render-time statistics reader over a file of arbitrary bytes (a container or not).
// Whatever it accepts stays within the model's limits, and a model that was read whole
// is written and read back unchanged.

#include "fuzzFile.h"
#include "kqRenderTimeStats.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// The file the model is saved to, removed when the fuzzer exits.
struct SavedFile {
    const QString path = QDir::tempPath() + QStringLiteral("/fuzz_rendertime_%1.kqz").arg(getpid());
    ~SavedFile() { QFile::remove(path); }
};

bool sameLayers(const _StatsRenderTimeProject& a, const _StatsRenderTimeProject& b) {
    return a.layerCount() == b.layerCount() &&
           std::memcmp(a.layers.constData(), b.layers.constData(), sizeof(_StatsRenderTimeLayer) * size_t(a.layerCount())) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile file("rendertime");
    if (!file.write(data, size)) return 0;
    static const SavedFile saved;

    const auto stats = std::make_unique<_StatsRenderTime>();
    const bool loaded = stats->loadFile(file.qPath());
    if (loaded != stats->errorText.isEmpty() || stats->count < 0 || stats->count > _StatsRenderTime::projectSlots)
        std::abort();
    for (int i = 0; i < stats->count; ++i) {
        const _StatsRenderTimeProject& project = stats->projects[i];
        if (project.layerCount() < 1 || project.layerCount() > _StatsRenderTime::maxLayers || project.name.length > 50)
            std::abort();
        for (const _StatsRenderTimeLayer& layer : project.layers)
            if (layer.name.length > 100 || layer.timesCount() > 100) std::abort();
    }
    if (!loaded || stats->count == 0) return 0;

    if (!stats->saveFile(saved.path)) std::abort();
    const auto reread = std::make_unique<_StatsRenderTime>();
    if (!reread->loadFile(saved.path) || reread->count != stats->count) std::abort();
    for (int i = 0; i < stats->count; ++i)
        if (!reread->projects[i].name.isEqualSameCase(stats->projects[i].name) ||
            reread->projects[i].lastUsed != stats->projects[i].lastUsed || !sameLayers(reread->projects[i], stats->projects[i]))
            std::abort();
    return 0;
}
