#pragma once
// What a run learns of the FTP server at its clock probe (step 2), and how it then names
// and dates files as that server does. Asked of the probe "ftptimer" just stored:
// - whether the server finds names whatever their case (Windows rules: IIS and other
//   Windows servers), that is, finds "FTPTIMER". Names are then compared as it compares
//   them, every Latin-1 letter folded: a name changed in case is the same file there, and
//   two local names it cannot tell apart would overwrite each other;
// - whether it drops the dots and blanks a name ends with ("ftptimer.", "ftptimer ").
//   Names that end so are refused on every server (nameRefusal). Such a server names
//   files through the Windows file API, which drops them: its names cannot hold the
//   characters that API refuses either (forbiddenCharacter);
// - which command tells a file's time to the second (MDTM, else MLST), and how far that
//   time lies from the listings' (whole quarter hours: MDTM speaks UTC, a listing often
//   the server's own zone). Without one, times are known to the minute a listing gives.
// SIZE tells whether a name is found, or else the command that tells times; a server that
// answers neither leaves the name rules unknown, and names are compared as they are. A
// server whose SIZE did not tell of the probe is not asked whether a file is there: its
// refusal would say nothing (_kqFtpSession::fileExists).

#include "kqFtpEntry.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

class _kqFtpSession;

struct _kqFtpServerRules {
    bool known = false;  // the server told whether it finds the probe by other names
    bool foldsCase = false;
    bool dropsTrailingDotsAndBlanks = false;
    const char* timeCommand = nullptr;  // "MDTM" or "MLST", null when no command tells a time
    int64_t timeShift = 0;              // a listing's time = the told time - timeShift
    bool sizeTells = false;             // SIZE told the probe's size
    bool listsModes = false;            // the listing showed the probe's mode (a Unix listing)
    bool refusesOverwrites = false;     // a store over the probe of the run before was refused (tried without TLS)
};

// Asks the server about the probe just stored at `probePath`, whose folder was listed
// into `probeFolder` (a name found there is a file of its own, not the probe under
// another name); `probeTime` is the probe's time as that listing gave it, to the minute,
// and is set to the second when the server tells it.
_kqFtpServerRules learnServerRules(const QString& probePath, const _kqFtpEntryList& probeFolder, int64_t& probeTime,
                                   _kqFtpSession& session);

// The rules as a run says them, once: "FTP server rules; names found whatever their
// case, trailing dots and blanks dropped, times to the second (MDTM)".
QString serverRulesText(const _kqFtpServerRules& rules);

// Whether the server takes the two names for one.
bool isSameName(const _kqFtpServerRules& rules, QStringView a, QStringView b);

// The characters the Windows file API refuses in names, besides "/", "\" and control
// characters, which nameRefusal refuses on every server.
inline constexpr char kqFtpWindowsForbidden[] = ":*?\"<>|";
// The first character of `name` that the server's names cannot hold (kqFtpWindowsForbidden,
// on a server that drops the dots and blanks names end with), or none.
std::optional<QChar> forbiddenCharacter(const _kqFtpServerRules& rules, QStringView name);

// The time of the file at `path` on the listings' clock, to the second, as the server
// tells it; nothing when it does not.
std::optional<int64_t> toldTime(const _kqFtpServerRules& rules, const QString& path, _kqFtpSession& session);
// The size of the file at `path` as the server tells it (SIZE); nothing when it does not
// (no such file, or no answer).
std::optional<uint64_t> toldSize(const QString& path, _kqFtpSession& session);

// A server file that no listing shows, as the server tells it: its size, and its time on
// the local clock.
struct _kqFtpServerFile {
    uint64_t size = 0;
    int64_t time = 0;
};
// The file at `path` as the server tells it (SIZE, then the command that tells times), its
// time moved to the local clock by the run's `clockOffset` (server - local, with its
// margin); nothing when it tells no size or no time.
std::optional<_kqFtpServerFile> toldFile(const _kqFtpServerRules& rules, int64_t clockOffset, const QString& path,
                                         _kqFtpSession& session);
// Whether the local file is up to date beside that server file: the same size, and older.
inline bool isUpToDateBeside(const _FtpFileEntry& local, const _kqFtpServerFile& server) {
    return server.size == local.size && local.time < server.time;
}

// The size in a reply to SIZE ("213 1234").
std::optional<uint64_t> readToldSize(QByteArrayView reply);
// The time in a reply to MDTM ("213 20240105120000", fractions of a second allowed) or
// in the "modify" fact of a reply to MLST, in seconds since 1970 read as UTC.
std::optional<int64_t> readToldTime(QByteArrayView reply);
// The permission bits, with kqFtpModeShown, in a reply to MLST (its "unix.mode" fact, in
// the forms servers write: octal of 3 to 6 digits, "644", "0644", "00644", "100644" with
// the file type, or a listing's "-rw-r--r--") or to STAT of a file (a Unix listing line,
// "-rw-r--r-- 1 ..."); nothing when it tells none.
std::optional<uint16_t> readToldMode(QByteArrayView reply);
// How far a told time lies from the minute a listing gave for the same file: whole
// quarter hours (the zones), the rest being the seconds within that minute. Nothing
// when the told time cannot be the listed one.
std::optional<int64_t> timeShiftOf(int64_t listedMinute, int64_t told);
