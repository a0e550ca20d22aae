#pragma once
// Texts of the mirror: URL paths, the masking of secrets in log lines, durations and
// the clock offset.

#include <QByteArray>
#include <QString>
#include <cstdint>

// A server path ("/site/job 1/a#b.htm") for a URL: every segment percent-encoded as
// UTF-8 (all but letters, digits and "-._~"), the "/" between segments kept.
QByteArray ftpUrlPath(const QString& path);

// True when the text holds a carriage return or a line feed: such a name would end an
// FTP command early and start another.
bool hasLineBreak(const QString& text);

// The text with every secret replaced by "********": the argument of a PASS command,
// the value of an Authorization or Proxy-Authorization header and the password of a
// "scheme://user:password@host" URL.
QString maskSecrets(const QString& text);

// A duration in seconds as minutes and two-digit seconds: "0.07", "2.05", "61.40".
QString durationText(int64_t seconds);

// The clock offset as "hours:minutes,seconds": hours signed and not padded, minutes and
// seconds without sign and two digits ("0:03,05" for -185).
QString clockOffsetText(int64_t offsetSeconds);
