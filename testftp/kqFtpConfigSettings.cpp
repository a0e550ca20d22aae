/*
 * Builds the mirror's settings from the global configuration. Each setting is read from the key of
 * the same name with the getter for its type: bool, int or string. Passwords are read into a
 * fixed-size buffer, copied into a QString and then wiped. The local folder comes from the caller,
 * not from the configuration.
 */
#include "kqFtpConfigSettings.h"

#include "kqGlobalConfig.h"
#include "kqStringQt.h"

#include <string.h>

_kqFtpSettings kqFtpSettingsFromConfig(const _globalConfig& config, const QString& jobDataFolder) {
    // Reads a string key and gives it back as a QString, for every plain text setting.
    const auto text = [&config](kqConfigName key) { return config.getString(key).toQString(); };
    // The plain text's fixed-size copy is wiped: only the settings keep it.
    const auto password = [&config](kqConfigName key) {
        _kqString8_allSize<200> plain = config.getPassword(key);
        const QString text = plain.toQString();
        // The buffer is wiped only after toQString has made its copy; sizeof covers the whole
        // object, not just the text's length.
        explicit_bzero(&plain, sizeof plain);
        return text;
    };

    _kqFtpSettings settings;
    settings.fFtpUpload = config.getBool(kqConfigKey::fFtpUpload);
    settings.fServer = text(kqConfigKey::fServer);
    // Port and proxy values are taken as stored, with no range check here.
    settings.fServerPort = config.getInt(kqConfigKey::fServerPort);
    settings.fUser = text(kqConfigKey::fUser);
    settings.fPass = password(kqConfigKey::fPass);
    settings.fProxyType = config.getInt(kqConfigKey::fProxyType);
    settings.fProxyServer = text(kqConfigKey::fProxyServer);
    settings.fProxyPort = config.getInt(kqConfigKey::fProxyPort);
    settings.fProxyHttp = config.getBool(kqConfigKey::fProxyHttp);
    settings.fProxyUser = text(kqConfigKey::fProxyUser);
    settings.fProxyPass = password(kqConfigKey::fProxyPass);
    settings.fPath = text(kqConfigKey::fPath);
    settings.fUploadGlobalTables = config.getBool(kqConfigKey::fUploadGlobalTables);
    settings.fUploadProjectTables = config.getBool(kqConfigKey::fUploadProjectTables);
    settings.fUploadUserTables = config.getBool(kqConfigKey::fUploadUserTables);
    settings.fUploadJobSites = config.getBool(kqConfigKey::fUploadJobSites);
    settings.fUploadImgStats = config.getBool(kqConfigKey::fUploadImgStats);
    settings.fUploadImgRGBsmall = config.getBool(kqConfigKey::fUploadImgRGBsmall);
    settings.fUploadImgRGB = config.getBool(kqConfigKey::fUploadImgRGB);
    settings.fUploadImgAlpha = config.getBool(kqConfigKey::fUploadImgAlpha);
    settings.fUploadQuicktimes = config.getBool(kqConfigKey::fUploadQuicktimes);
    settings.fNoHtDelete = config.getBool(kqConfigKey::fNoHtDelete);
    // The folder to mirror is the job data folder the caller passes in.
    settings.localFolder = jobDataFolder;
    return settings;
}
