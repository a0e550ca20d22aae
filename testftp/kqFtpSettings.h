#pragma once
// What a mirror run is told: the server, login, proxy, target folder, upload switches
// and the local folder. The window fills it from the global configuration for each run
// and hands it to the worker with the request; every field is named after the "FTP" key
// of globalconfig.ini that fills it. The passwords and the URLs (which may carry a login)
// are secret texts: every copy wipes them when it goes.

#include "kqFtpText.h"
#include "kqSecretText.h"

#include <QString>

struct _kqFtpSettings {
    bool fFtpUpload = false;  // whether requests that do not override it run (read by the worker)

    _kqSecretText fServer;    // URL or host name; a port may be written in it
    int fServerPort = kqFtpDefaultPort;  // used when fServer names no port (serverPortFor)
    QString fUser;
    _kqSecretText fPass;      // plain text (the window unscrambles the stored value)

    int fProxyType = 0;       // 0 none, 1 proxy without login; 2 basic, 3 digest, 4 NTLM login
    _kqSecretText fProxyServer;
    int fProxyPort = 0;
    bool fProxyHttp = false;  // tunnel through an HTTP proxy
    QString fProxyUser;
    _kqSecretText fProxyPass;  // plain text

    QString fPath;            // server folder to mirror into

    // What the local scan takes.
    bool fUploadGlobalTables = false;
    bool fUploadProjectTables = false;
    bool fUploadUserTables = false;
    bool fUploadJobSites = false;
    bool fUploadImgStats = false;
    bool fUploadImgRGBsmall = false;
    bool fUploadImgRGB = false;
    bool fUploadImgAlpha = false;
    bool fUploadQuicktimes = false;

    bool fNoHtDelete = false;  // remote names starting ".ht" are never deleted

    QString localFolder;       // the installation's job data folder
};
