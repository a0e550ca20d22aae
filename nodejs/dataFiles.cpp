/*
 * Registers the statistics and client-group script classes, then defines DataFiles. Its methods
 * are factories for the loadable objects, folder lookups and the version text. The folder methods
 * are one template instantiated per kqInstall folder, and each reads the root from the environment
 * on every call. Classes such as SingleStat, FrameStat or the day classes get no factory here and
 * are made only by methods of other objects.
 */
#include "dataFiles.h"

#include "clientGroups.h"
#include "clientStats.h"
#include "dailyStats.h"
#include "frameStats.h"
#include "renderTimeStats.h"
#include "scriptValues.h"
#include "serverStats.h"

#include "kqInstallLayout.h"
#include "kqPath.h"
#include "kqVersion.h"

namespace kqjs {
namespace {

// A folder of the installation layout, as a path of this machine ending with its
// separator; empty when there is no installation root. A root given with a trailing "/"
// keeps one separator.
template <const char* Folder>
napi_value installFolder(const Napi::CallbackInfo& info) {
    receiver<DataFiles>(info);
    const QString root = installRootFromEnvironment();
    // With no root the result is the empty string, not null or undefined.
    if (root.isEmpty()) return Napi::String::New(info.Env(), "");
    // The loop below trims only doubled forward slashes: a path ending in "//" or "///" keeps a
    // single "/" before Folder is appended.
    QString folder = kqNativePath(root);
    while (folder.endsWith(QLatin1String("//"))) folder.chop(1);
    return scriptText(info.Env(), folder + QLatin1String(Folder));
}

napi_value getKQModuleVersion(const Napi::CallbackInfo& info) {
    receiver<DataFiles>(info);
    return Napi::String::New(info.Env(), kqVersionText);
}

}  // namespace

void DataFiles::Init(Napi::Env env) {
    // Every class is registered before DataFiles is defined, and ClientStatsDay is registered
    // after ClientStatsData, whose days() method makes its objects.
    ClientGroupList::Init(env);
    ClientGroup::Init(env);
    SingleStat::Init(env);
    SingleStatDay::Init(env);
    DailyStatsData::Init(env);
    StatsSaveData::Init(env);
    StatsSaveDataLS::Init(env);
    ClientStatsData::Init(env);
    ClientStatsDay::Init(env);  // and the sample, hour and job-thread classes
    FrameStat::Init(env);
    FrameStatJob::Init(env);
    FrameStatPart::Init(env);
    StatsType::Init(env);
    StatsRenderTime::Init(env);
    StatsRenderTimeProject::Init(env);
    StatsRenderTimeLayer::Init(env);

    defineClass(env, {classId, "DataFiles", callback<constructWrapper<DataFiles>>, &tag,
                      {{"_ClientGroupList", callback<newByFactory<ClientGroupList>>},
                       {"_ClientGroup", callback<newByFactory<ClientGroup>>},
                       {"getKQFolder_cfgUser", callback<installFolder<kqInstall::cfgUser>>},
                       {"getKQFolder_cfgStats", callback<installFolder<kqInstall::stats>>},
                       {"getKQFolder_bin", callback<installFolder<kqInstall::binWin64>>},
                       {"getKQFolder_cfgGlobal", callback<installFolder<kqInstall::cfgGlobal>>},
                       {"getKQModuleVersion", callback<getKQModuleVersion>},
                       {"_dailyStats_data", callback<newByFactory<DailyStatsData>>},
                       {"_kqsStatsSaveData", callback<newByFactory<StatsSaveData>>},
                       {"_kqsStatsSaveDataLS", callback<newByFactory<StatsSaveDataLS>>},
                       {"_kqClientStats_data", callback<newByFactory<ClientStatsData>>},
                       {"_frameStatJob", callback<newByFactory<FrameStatJob>>},
                       {"_StatsRenderTime", callback<newByFactory<StatsRenderTime>>}},
                      {}});
}

}  // namespace kqjs
