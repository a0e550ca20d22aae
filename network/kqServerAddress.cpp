// Which farm server the local installation uses: its name or address from the
// installation's globalconfig.ini. Reports through the connection's last error only; the
// paths in its texts are those of this machine, with "/".

#include "kqTcpClient.h"

#include "kqInstallLayout.h"
#include "kqPath.h"

#include <QSettings>

QString _KQN_TcpClient::getKQServer() {
    clearError();
    const kqInstallRootLookup lookup = lookUpInstallRoot();
    switch (lookup.outcome) {
    case kqInstallRootLookup::found: break;
    case kqInstallRootLookup::noVariable:
        lastError = QStringLiteral("No environment variable KQ_ROOT found.");
        return QString();
    case kqInstallRootLookup::notAnInstallation:
        lastError = QStringLiteral("Environment KQ_ROOT is not a valid KQ installation:'") + kqNativePath(lookup.root) +
                    QStringLiteral("'.");
        return QString();
    case kqInstallRootLookup::relinkUnreadable: return QString();
    }

    const QString config = lookup.root + QLatin1String(kqInstall::cfgGlobal) + QLatin1String(kqInstall::globalConfigName);
    if (!kqFileExistsQString(config)) {
        lastError = QStringLiteral("Config not found:'") + kqNativePath(config) + QStringLiteral("'.");
        return QString();
    }
    QSettings settings(kqNativePath(config), QSettings::IniFormat);
    switch (settings.status()) {
    case QSettings::NoError: break;
    case QSettings::AccessError: lastError = QStringLiteral("Unable to read globalconfig.ini! "); return QString();
    case QSettings::FormatError:
        lastError = QStringLiteral("globalconfig.ini has wrong file format, file broken!");
        return QString();
    default: lastError = QStringLiteral("Unknown error while loading globalconfig.ini!"); return QString();
    }

    const QString keys[] = {QStringLiteral("NetWork/nServerIP1"), QStringLiteral("NetWork/nServerName"),
                            QStringLiteral("NetWork/nUseServerIP")};
    for (const QString& key : keys) {
        if (settings.contains(key)) continue;
        lastError = QStringLiteral("Error readin config file:'") + kqNativePath(config) + QStringLiteral("'.");
        return QString();
    }
    const bool useIP = settings.value(keys[2]).toBool();
    return settings.value(useIP ? keys[0] : keys[1]).toString();
}
