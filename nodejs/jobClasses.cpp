#include "jobClasses.h"

#include "jobBasics.h"
#include "jobMinInfo.h"
#include "renderAppBasic.h"
#include "settingsOnly.h"

namespace kqjs {

void initJobClasses(Napi::Env env) {
    RenderAppBasic::Init(env);
    JobMinInfo::Init(env);
    JobBasics::Init(env);
    SettingsOnly::Init(env);
}

}  // namespace kqjs
