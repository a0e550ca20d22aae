#pragma once
// One mirror driven on the test's thread, with everything it reports, and the settings
// that mirror a local folder to "/site" of a test server.

#include "ftpTestServer.h"
#include "kqFtpSync.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

// A job data folder and a server folder holding "site", in a temporary folder: the
// folders of a test that mirrors to a test server.
struct MirrorFolders {
    QTemporaryDir temporary;
    QString local = temporary.filePath(QStringLiteral("jobData"));
    QString remote = temporary.filePath(QStringLiteral("server"));
    QString site = remote + QStringLiteral("/site");

    // Empty job data and server folders; false when they cannot be made.
    bool clearFolders() const {
        return QDir(local).removeRecursively() && QDir(remote).removeRecursively() && QDir().mkpath(local) &&
               QDir().mkpath(site);
    }

    // The permission bits of a file below "site", -1 when there is none.
    int modeOf(const QString& path) const {
        struct stat info {};
        return ::stat(QFile::encodeName(site + u'/' + path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }
};

// The test server's login, its folder "site", the local folder, most upload switches
// and fNoHtDelete.
inline _kqFtpSettings mirrorSettings(const FtpTestServer& server, const QString& local) {
    _kqFtpSettings settings;
    settings.fServer = QStringLiteral("127.0.0.1");
    settings.fServerPort = server.serverPort();
    settings.fUser = QString::fromLatin1(FtpTestServer::user);
    settings.fPass = QString::fromLatin1(FtpTestServer::password);
    settings.fPath = QStringLiteral("site");
    settings.localFolder = local;
    settings.fUploadGlobalTables = settings.fUploadUserTables = settings.fUploadJobSites = true;
    settings.fUploadImgStats = settings.fUploadImgRGBsmall = settings.fUploadImgAlpha = true;
    settings.fNoHtDelete = true;
    return settings;
}

struct LogLine {
    int level;
    int flags;
    QString text;
};

// One mirror driven on the test's thread, with everything it reports.
class MirrorRun {
public:
    MirrorRun() {
        QObject::connect(&mirror, &_kqFTPSync::signalLog,
                         [this](int level, int flags, const QString& text) { lines.append({level, flags, text}); });
        QObject::connect(&mirror, &_kqFTPSync::executionStepStarting, [this](int step) { steps.append(step); });
        QObject::connect(&mirror, &_kqFTPSync::executionDone, [this] { ++doneCount; });
        QObject::connect(&mirror, &_kqFTPSync::executionResult, [this](_kqFtpRunResult result) { results.append(result); });
    }

    // An emulation: nothing deleted, nothing copied.
    void run(const _kqFtpSettings& settings, bool emulate) { run(settings, emulate, emulate); }
    void run(const _kqFtpSettings& settings, bool dontDelete, bool dontCopy) {
        lines.clear();
        steps.clear();
        results.clear();
        doneCount = 0;
        mirror.dontDelete = dontDelete;
        mirror.dontCopy = dontCopy;
        mirror.runSyncSteps(settings);
    }

    // The first line that starts with the text (after leading blanks), empty when none.
    QString lineStarting(const QString& start) const {
        for (const LogLine& line : lines)
            if (line.text.trimmed().startsWith(start)) return line.text;
        return {};
    }
    // How many lines start with the text.
    int linesStartingWith(const QString& start) const {
        int count = 0;
        for (const LogLine& line : lines) count += line.text.startsWith(start);
        return count;
    }
    // How many lines of the level start and end with the texts.
    int linesAt(int level, const QString& start, const QString& end) const {
        int count = 0;
        for (const LogLine& line : lines)
            count += line.level == level && line.text.startsWith(start) && line.text.endsWith(end);
        return count;
    }
    bool logged(const QString& text) const {
        for (const LogLine& line : lines)
            if (line.text.contains(text)) return true;
        return false;
    }
    QString allText() const {
        QStringList texts;
        for (const LogLine& line : lines) texts << QString::number(line.level) + u' ' + line.text;
        return texts.join(u'\n');
    }

    QList<LogLine> lines;
    QList<int> steps;
    QList<_kqFtpRunResult> results;
    int doneCount = 0;
    _kqFTPSync mirror;  // last: its destructor still logs
};

