#pragma once
// A farm installation for kqtestFtp, written by ftpInstallation.py: version.info, a
// globalconfig.ini whose FTP section names the local test server on `port`, and with
// `website` a sample website in the job data folder (root/kqJobdata). The password is
// the server's default unless one is given.

#include <QString>

bool writeFarmInstallation(const QString& root, int port, bool website, const QString& password = {});
