#pragma once
// Which entries of the job data folder the mirror uploads. The top level holds the
// global tables (files and "__global"), the page layout ("_layout"), user tables
// ("_u_…"), project tables ("_p_…") and one folder per job site with its pictures,
// pages and movies.

#include "kqFtpSettings.h"

#include <QString>
#include <cstdint>

// Files above this size are never uploaded: the scan refuses those it takes otherwise,
// and their server copies stay.
constexpr int64_t kqFtpMaxFileSize = 0xA00000;  // 10,485,760 bytes

// Whether an entry named `name` in `folder` (relative to the job data folder, "/"-joined,
// empty at the top) is uploaded, whatever its size. Names compare case-sensitively.
bool isTakenLocally(const _kqFtpSettings& settings, const QString& folder, const QString& name, bool isDir);
