// Step 0: the run's settings.

#include "kqFtpNames.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqFtpText.h"
#include "kqLogLevels.h"
#include "kqText.h"

std::optional<_kqFtpSettings> settingsForRun(_kqFtpSettings requested, _kqFtpStepContext& context) {
    QString& local = requested.localFolder;
    local.replace(u'\\', u'/');
    if (!local.endsWith(u'/')) local += u'/';

    // Changed in a copy and given back whole: the URL may carry a login (_kqSecretText).
    QString server = requested.fServer;
    if (server.isEmpty()) {
        context.log(kqLogWarning, kqlfNone, QStringLiteral("No FTP Server set with kqConfig!"));
        return std::nullopt;
    }
    if (!server.contains(QLatin1StringView("://"))) server.prepend(QLatin1StringView("ftp://"));
    if (server.endsWith(u'/')) server.chop(1);
    requested.fServer = std::move(server);

    // No host name holds a control character, and a NUL would end it early in libcurl.
    const auto refuseHost = [&context](const char* kind, const QString& name) {
        context.log(kqLogWarning, kqlfNone,
                    QStringLiteral("Unable to resolve FTP %1 name '%2'!").arg(QLatin1String(kind), kqShownControls(name)));
        return std::nullopt;
    };
    if (kqHasControlCharacter(requested.fServer.text())) return refuseHost("server", shownUrl(requested.fServer));
    // Transfers would go to the URL's folder, commands to fPath below the login folder.
    if (serverNamesFolder(requested.fServer)) {
        context.refuse(QStringLiteral("fServer refused"), shownUrl(requested.fServer),
                       QStringLiteral("it names a folder, which belongs in fPath"));
        return std::nullopt;
    }
    if (requested.fProxyType != 0 && kqHasControlCharacter(requested.fProxyServer.text()))
        return refuseHost("proxy", shownUrl(requested.fProxyServer));

    // The mirror deletes everything below fPath that the job data folder lacks: a
    // folder that is no plain path could be the account's parent, or another's.
    if (const char* reason = targetFolderRefusal(requested.fPath)) {
        context.refuse(QStringLiteral("fPath refused"), shownName(requested.fPath), QLatin1StringView(reason));
        return std::nullopt;
    }
    requested.fPath = targetFolder(requested.fPath);
    return requested;
}
