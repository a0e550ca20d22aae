// kqSceneHost: loads the scene-parser plug-in and reads one scene through it, the way a
// submission program of the farm does, then prints the jobs it made.
//
//   kqSceneHost <plugin.so> <scene.lws>
//
// Exit code: 0 when both calls answered rSuccessful, else the failing call's answer
// (3 the scene cannot be read, 25 a scene without an image output); 2 for a usage or host
// error.

#include "jobRecord0409.h"
#include "kqStringQt.h"
#include "pluginInfoRecord.h"
#include "pluginReturn.h"
#include "sceneCall.h"

#include <QFile>
#include <QString>

#include <dlfcn.h>

#include <cstdio>

namespace {

constexpr int hostError = 2;
// The version of the information record this host speaks.
constexpr uint16_t infoVersion = 0xB005;

using InfoFn = uint8_t (*)(_PluginInfo*);
using LoadFn = uint8_t (*)(_SceneCall*);

void printField(const char* name, const QString& value) {
    std::printf("  %s: %s\n", name, value.toUtf8().constData());
}

void printJob(int index, const kqJ::_JobBasics_largePath& job) {
    const kqJ::_JobBasics_noSettings_noPaths& common = job.common();
    std::printf("job %d\n", index + 1);
    printField("scene", job.sceneName.toQString());
    printField("scene folder", job.sceneDatabaseDir.toQString());
    printField("render application", common.renderApp.name.toQString());
    printField("camera", common.camera.toQString());
    std::printf("  frames: %g to %g, step %u\n", job.scene.seqStart, job.scene.seqEnd, unsigned(job.scene.seqStep));
    printField("image folder", job.imageDir.toQString());
    printField("image name", job.imageFileName.toQString());
    printField("image extension", job.imageExtension.toQString());
    std::printf("  frame-number padding: %u\n", unsigned(common.imageFramePadding));
    for (int k = 0; k < kqJ::_JobBasics_largePath::channelCapacity; ++k) {
        if (job.channels[k].fileName.length == 0) continue;
        std::printf("  channel %d: %s%s\n", k + 1, job.channels[k].fileName.toQString().toUtf8().constData(),
                    job.channels[k].extension.toQString().toUtf8().constData());
    }
}

int run(const char* pluginPath, const char* scenePath) {
    void* plugin = dlopen(pluginPath, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "kqSceneHost: cannot load %s: %s\n", pluginPath, dlerror());
        return hostError;
    }
    const auto info = reinterpret_cast<InfoFn>(dlsym(plugin, "pInfo"));
    const auto load = reinterpret_cast<LoadFn>(dlsym(plugin, "pLoadSceneFile"));
    if (!info || !load) {
        std::fprintf(stderr, "kqSceneHost: %s lacks pInfo or pLoadSceneFile\n", pluginPath);
        dlclose(plugin);
        return hostError;
    }

    _PluginInfo record{};
    record.structId = infoVersion;
    const int identified = info(&record);
    std::printf("pInfo: %d\nplug-in: %s %s, files %s\n", identified, record.name.toQString().toUtf8().constData(),
                record.pluginVersion.toQString().toUtf8().constData(),
                record.fileFilter.toQString().toUtf8().constData());
    int answer = identified;
    if (identified == rSuccessful) {
        // The array is the host's: the plug-in grows it on the C heap, its destructor frees it.
        kqJ::_JobBasicsArray jobs;
        const _kqString<1000> scene(QFile::decodeName(scenePath));
        _SceneCall call{reinterpret_cast<const uint16_t*>(&scene), &jobs};
        answer = load(&call);
        std::printf("pLoadSceneFile: %d\njobs: %d\n", answer, jobs.count);
        for (int i = 0; i < jobs.count; ++i) printJob(i, jobs.records[i]);
    }
    dlclose(plugin);
    return answer == rSuccessful ? 0 : answer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kqSceneHost <plugin.so> <scene.lws>\n");
        return hostError;
    }
    return run(argv[1], argv[2]);
}
