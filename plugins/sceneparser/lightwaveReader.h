#pragma once
// Reads one LightWave scene (.lws, text) into a new job of the caller's array.

#include "jobRecord0409.h"

#include <QString>

namespace kqSceneParser {

// The product version the plug-in reports and records in the job's custom data.
inline constexpr const char* kqVersion = " 8.4.00";

// The database folder of a scene: the path up to its last "/", then cut before the
// last "Scenes/" (any case) when that is not at the start.
QString sceneDatabaseDir(const QString& scenePath);

// A pluginReturn code: 1 filled, 3 unreadable file, 5 unsupported array, 7 no new job,
// 25 no output image name (the job stays in the array).
int loadLightwaveScene(const QString& scenePath, kqJ::_JobBasicsArray& jobs);

}  // namespace kqSceneParser
