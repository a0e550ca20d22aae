/*
 * Registers each job script class once, in a fixed order with RenderAppBasic first and JobSend
 * last.
 */
#include "jobClasses.h"

#include "jobBasics.h"
#include "jobList.h"
#include "jobMinInfo.h"
#include "jobSend.h"
#include "renderAppBasic.h"
#include "settingsOnly.h"

namespace kqjs {

void initJobClasses(Napi::Env env) {
    RenderAppBasic::Init(env);
    JobMinInfo::Init(env);
    JobBasics::Init(env);
    SettingsOnly::Init(env);
    JobList::Init(env);
    JobSend::Init(env);
}

}  // namespace kqjs
