#pragma once
// What a mirror run is told: the server, login, proxy, target folder, upload switches
// and the local folder. The program fills it from the global configuration before each
// run; every field is named after the "FTP" key of globalconfig.ini that fills it.

#include <QString>

struct _kqFtpSettings {
    bool fFtpUpload = false;  // whether runs that do not override it go ahead (read by the worker)

    QString fServer;          // URL or host name; a port may be written in it
    int fServerPort = 21;     // shown in the connect messages
    QString fUser;
    QString fPass;            // plain text (the program unscrambles the stored value)

    int fProxyType = 0;       // 0 none, 1 proxy without login; 2 basic, 3 digest, 4 NTLM login
    QString fProxyServer;
    int fProxyPort = 0;
    bool fProxyHttp = false;  // tunnel through an HTTP proxy
    QString fProxyUser;
    QString fProxyPass;       // plain text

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
