// Step 0: the run's settings.

#include "kqFtpNames.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqFtpText.h"
#include "kqLogLevels.h"
#include "kqText.h"

namespace {

// Why a server URL of this scheme is refused, or null for FTP (ftp://, encrypted where the
// server offers it, and ftps://). The mirror's replacement, mending and refusals are built
// on FTP's reply codes, which SFTP's commands do not give.
const char* schemeRefusal(const QString& scheme) {
    if (scheme == QLatin1StringView("ftp") || scheme == QLatin1StringView("ftps")) return nullptr;
    if (scheme == QLatin1StringView("sftp"))
        return "SFTP is not supported, nothing was sent: the mirror speaks FTP, use ftp:// (encrypted where the "
               "server offers TLS) or ftps://";
    return "the scheme is not FTP, nothing was sent: use ftp:// (encrypted where the server offers TLS) or ftps://";
}

}  // namespace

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
    // Only FTP reaches libcurl: a password must never go to a server of another protocol.
    if (const char* reason = schemeRefusal(serverScheme(requested.fServer))) {
        context.refuse(QStringLiteral("fServer refused"),
                       serverWithPort(shownUrl(requested.fServer), requested.fServerPort), QLatin1StringView(reason));
        return std::nullopt;
    }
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
