#pragma once
// Texts of the mirror: URL paths, the masking of secrets in log lines, durations and
// the clock offset.

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <cstdint>

// A server path ("/site/job 1/a#b.htm") for a URL: every segment percent-encoded as
// UTF-8 (all but letters, digits and "-._~"), the "/" between segments kept.
QByteArray ftpUrlPath(const QString& path);

// True when the text holds a carriage return or a line feed: such a name would end an
// FTP command early and start another.
bool hasLineBreak(const QString& text);

// The text with every secret replaced by "********": the argument of a PASS command,
// the value of an Authorization or Proxy-Authorization header, the password of a
// "scheme://user:password@host" URL (everything from the first ":" of the user-info to
// its end, the last "@" before the host, whatever it holds) and every occurrence of
// the given values of 4 characters or more (shorter ones would hide ordinary words).
// The masked text is built from the parts around the secrets: nothing on the way holds
// a copy of one, so that the caller's wipe of the text is the last.
QString maskSecrets(const QString& text, const QStringList& values = {});

// Bytes sent or received (a trace line, a listing block) as a log line shows them, after
// `prefix`: "\r\n" becomes "\n", one trailing "\n" goes, and the secret of a PASS
// command or an authorization header is hidden before any text holds it.
QString shownTrace(QLatin1StringView prefix, QByteArrayView data);

// The password of a server URL ("scheme://user:password@host", the scheme may be
// missing), empty when it carries none.
QString urlPassword(const QString& url);
// The URL as log lines show it: its password, if any, hidden ("********") without a
// copy of it.
QString shownUrl(const QString& url);

// The FTP port: fServerPort's default.
constexpr int kqFtpDefaultPort = 21;

// The scheme of a server URL in lower case ("ftps" for "FTPS://host"), empty when it names
// none.
QString serverScheme(const QString& server);
// The port written in a server URL ("ftp://user:pw@host:2121", "host:2121"), -1 when it
// names none.
int serverPort(const QString& server);
// The port a server URL is reached on: the one it names; else `configured` (fServerPort),
// unless that is the FTP default and the scheme has a port of its own (990 for ftps://, 22
// for sftp://).
int serverPortFor(const QString& server, int configured);
// The server as the connect lines show it: with the port it is reached on (serverPortFor)
// unless it names its own.
QString serverWithPort(const QString& server, int configured);
// Whether a server URL names a folder after its host ("ftp://host/www"; a "/" alone
// names none).
bool serverNamesFolder(const QString& server);

// Overwrites the text's memory with zeros where no other copy shares it (the whole block,
// room around the characters included), then empties it: for passwords, which must not
// stay in freed memory.
void wipe(QString& text);
void wipe(QByteArray& bytes);

// A duration in seconds as minutes and two-digit seconds: "0.07", "2.05", "61.40".
QString durationText(int64_t seconds);
// The time from `start` (seconds since 1970) to now, as durationText gives it; less than
// a second counts one.
QString elapsedText(int64_t start);

// The clock offset as "hours:minutes,seconds": hours signed and not padded, minutes and
// seconds without sign and two digits ("0:03,05" for -185).
QString clockOffsetText(int64_t offsetSeconds);
