// _kqFtpSession, for a server that takes no folders in the paths of its commands (see
// sendInFoldersFromNow): the lines of commands as the session sends paths now, whole or as
// names in their folder, and whether a refusal was one of the whole path.

#include "kqFtpSession.h"

#include <curl/curl.h>

bool _kqFtpSession::wholePathRefused(const std::vector<_kqFtpCommand>& list) const {
    // The first command of the sequence that names a path and may not fail tells (a RNTO
    // refused after its RNFR was taken was not refused for its path).
    const int at = last.stoppedAt();
    if (inFolders || at < 0 || list[size_t(at)].path.isEmpty()) return false;
    for (int i = 0; i < at; ++i)
        if (!list[size_t(i)].path.isEmpty() && !list[size_t(i)].mayFail) return false;
    // A verb the server does not know (500, 502, 504) is not sent again in another form.
    const int code = last.answer(at).code;
    return code >= 500 && code < 600 && !saysNotImplemented(code) &&
           !wholePathsSettled.contains(QByteArray(list[size_t(at)].verb));
}

curl_slist* _kqFtpSession::commandLines(const std::vector<_kqFtpCommand>& list, int from, int to,
                                        const QString& folder) const {
    // "*": libcurl goes on after a refused command and keeps the connection (without it,
    // a refusal fails the operation and libcurl drops the connection). The replies tell
    // which was refused, and the sequence stops there.
    curl_slist* lines = nullptr;
    for (int i = from; i < to; ++i) {
        const _kqFtpCommand& command = list[size_t(i)];
        QString argument = command.path;
        if (inFolders && argument.startsWith(folder) && !QStringView(argument).sliced(folder.size()).contains(u'/'))
            argument = argument.sliced(folder.size());
        QByteArray line = QByteArray("*") + command.verb;
        if (!command.path.isEmpty()) line += ' ' + argument.toUtf8();
        curl_slist* longer = curl_slist_append(lines, line.constData());
        if (!longer) {
            curl_slist_free_all(lines);
            return nullptr;
        }
        lines = longer;
    }
    return lines;
}

void _kqFtpSession::sendInFoldersFromNow(const QString& line, const QString& refusal) {
    inFolders = true;
    log(kqLogWarning, kqlfNone,
        QStringLiteral("The FTP server refuses whole paths; %1; %2: the rest of the run changes to each folder "
                       "and names the files alone!")
            .arg(line, refusal));
}
