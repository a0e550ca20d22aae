/*
 * Runs ftpInstallation.py under /usr/bin/python3, adding --website and --password only when asked.
 */
#include "ftpInstallation.h"

#include <QProcess>

bool writeFarmInstallation(const QString& root, int port, bool website, const QString& password) {
    QStringList arguments{QStringLiteral(KQ_SOURCE_DIR "/tests/testftp/ftpInstallation.py"), root,
                          QStringLiteral("--port"), QString::number(port)};
    if (website) arguments << QStringLiteral("--website");
    if (!password.isEmpty()) arguments << QStringLiteral("--password") << password;
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral("/usr/bin/python3"), arguments);
    // True only when the script ends by itself within 30 s with exit code 0; its standard error
    // goes to the test's own.
    return writer.waitForFinished(30000) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}
