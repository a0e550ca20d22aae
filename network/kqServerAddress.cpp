// Which farm server the local installation uses: its name or address from the
// installation's globalconfig.ini, read through the INI store. Reports through the
// connection's last error only; the paths in its texts are those of this machine, with "/".

#include "kqTcpClient.h"

#include "kqGlobalConfigKeyTable.h"
#include "kqInstallLayout.h"
#include "kqIniSettings.h"
#include "kqPath.h"
#include "kqText.h"

#include <QVariant>

namespace {

// The value of the key in its section, both spelled exactly so. The store finds names
// without regard to case; this look-up has always told "[Network]" from "[NetWork]".
const QString* exactValue(const kqIniGroup& root, const kqGlobalConfigKey& key) {
    const auto group = root.children().find(QString::fromLatin1(key.section));
    if (group == root.children().end()) return nullptr;
    const auto value = group->second->keys().find(QByteArray(key.name));
    return value == group->second->keys().end() ? nullptr : &value->second;
}

}  // namespace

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
    // Read directly, without waiting for a writer's lock. A name typed into the file with
    // a text editor of this system is UTF-8.
    _iniSettings store(kqNativePath(config), QString(), QString(), QString());
    store.setRawBytes(kqIniRawBytes::utf8);
    if (!store.openForRead(0, false)) {
        lastError = QStringLiteral("Unable to read globalconfig.ini! ");
        return QString();
    }
    if (store.skippedLines().unclosedHeaders > 0) {
        lastError = QStringLiteral("globalconfig.ini has wrong file format, file broken!");
        return QString();
    }

    const QString* values[3] = {};
    const kqGlobalConfigKey keys[] = {kqConfigKey::nServerIP1, kqConfigKey::nServerName, kqConfigKey::nUseServerIP};
    for (int i = 0; i < 3; ++i) {
        values[i] = exactValue(store.root(), keys[i]);
        if (values[i]) continue;
        lastError = QStringLiteral("Error readin config file:'") + kqNativePath(config) + QStringLiteral("'.");
        return QString();
    }
    const bool useIP = QVariant(*values[2]).toBool();
    const QString& server = useIP ? *values[0] : *values[1];
    // Refused as setServer would refuse it.
    if (kqHasControlCharacter(server)) {
        lastError = unresolvedNameText(server);
        return QString();
    }
    return server;
}
