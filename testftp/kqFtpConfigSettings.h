#pragma once
// The mirror's settings as the global configuration holds them: the "FTP" keys of
// globalconfig.ini, the passwords unscrambled, and the job data folder to mirror.

#include "kqFtpSettings.h"

#include <QString>

class _globalConfig;

_kqFtpSettings kqFtpSettingsFromConfig(const _globalConfig& config, const QString& jobDataFolder);
