#pragma once
// The script classes over job records, registered together before every other class.

#include <napi.h>

namespace kqjs {

// RenderAppBasic, JobMinInfo, JobBasics, SettingsOnly, JobList, JobSend, in this order.
void initJobClasses(Napi::Env env);

}  // namespace kqjs
