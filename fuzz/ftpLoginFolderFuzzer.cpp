// The login folder the FTP server reports, as the mirror takes it: the input is the
// folder of the server's answer to PWD as libcurl took it out of the reply's quotes,
// which every path of a run lies below. Besides never crashing: a folder is taken only
// when it is written in UTF-8 and begins with "/"; a folder taken is a plain absolute
// folder (no empty part, no part a server reads as "." or "..", no control character:
// ftpPathRules.h), made of the parts the server reported in their order; and taken
// again it stays the same.

#include "ftpPathRules.h"
#include "kqFtpNames.h"

#include <QByteArray>
#include <QUtf8StringView>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray reported(reinterpret_cast<const char*>(data), qsizetype(size));
    if (loginFolderRefusal(reported)) return 0;
    check(QUtf8StringView(reported).isValidUtf8() && reported.startsWith('/'));
    const QString folder = targetFolder(QString::fromUtf8(reported));
    check(isPlainFolder(folder));
    check(folder.split(u'/', Qt::SkipEmptyParts) == QString::fromUtf8(reported).split(u'/', Qt::SkipEmptyParts));
    const QByteArray again = folder.toUtf8();
    check(!loginFolderRefusal(again) && targetFolder(QString::fromUtf8(again)) == folder);
    return 0;
}
