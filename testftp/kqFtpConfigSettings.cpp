#include "kqFtpConfigSettings.h"

#include "kqGlobalConfig.h"
#include "kqStringQt.h"

#include <string.h>

_kqFtpSettings kqFtpSettingsFromConfig(const _globalConfig& config, const QString& jobDataFolder) {
    const auto text = [&config](const char* key) { return config.getString(key).toQString(); };
    // The plain text's fixed-size copy is wiped: only the settings keep it.
    const auto password = [&config](const char* key) {
        _kqString8_allSize<200> plain = config.getPassword(key);
        const QString text = plain.toQString();
        explicit_bzero(&plain, sizeof plain);
        return text;
    };

    _kqFtpSettings settings;
    settings.fFtpUpload = config.getBool("fFtpUpload");
    settings.fServer = text("fServer");
    settings.fServerPort = config.getInt("fServerPort");
    settings.fUser = text("fUser");
    settings.fPass = password("fPass");
    settings.fProxyType = config.getInt("fProxyType");
    settings.fProxyServer = text("fProxyServer");
    settings.fProxyPort = config.getInt("fProxyPort");
    settings.fProxyHttp = config.getBool("fProxyHttp");
    settings.fProxyUser = text("fProxyUser");
    settings.fProxyPass = password("fProxyPass");
    settings.fPath = text("fPath");
    settings.fUploadGlobalTables = config.getBool("fUploadGlobalTables");
    settings.fUploadProjectTables = config.getBool("fUploadProjectTables");
    settings.fUploadUserTables = config.getBool("fUploadUserTables");
    settings.fUploadJobSites = config.getBool("fUploadJobSites");
    settings.fUploadImgStats = config.getBool("fUploadImgStats");
    settings.fUploadImgRGBsmall = config.getBool("fUploadImgRGBsmall");
    settings.fUploadImgRGB = config.getBool("fUploadImgRGB");
    settings.fUploadImgAlpha = config.getBool("fUploadImgAlpha");
    settings.fUploadQuicktimes = config.getBool("fUploadQuicktimes");
    settings.fNoHtDelete = config.getBool("fNoHtDelete");
    settings.localFolder = jobDataFolder;
    return settings;
}
