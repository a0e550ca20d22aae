// Step 0: the run's settings.

#include "kqFtpNames.h"
#include "kqFtpStepContext.h"
#include "kqFtpSteps.h"
#include "kqLogLevels.h"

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

    // The mirror deletes everything below fPath that the job data folder lacks: a
    // folder that is no plain path could be the account's parent, or another's.
    if (const char* reason = targetFolderRefusal(requested.fPath)) {
        context.refuse(QStringLiteral("fPath refused"), shownName(requested.fPath), QLatin1StringView(reason));
        return std::nullopt;
    }
    requested.fPath = targetFolder(requested.fPath);
    return requested;
}
