#pragma once
// The levels and flags of a farm program's log call, log(level, flags, text). The numbers
// are those of the log-level tables in globalconfig.ini ("Interaction/LogLevel<n>") and
// of the farm's other programs: they never change.

// Levels 0 to 25; the enable tables have kqLogLevelCount entries.
enum kqLogLevel {
    kqLogCritical = 0,     // a critical failure: tag "CRF (CRITICAL FAILURE) - "
    kqLogError = 1,        // tag "ERR "; also to the shared error log
    kqLogWarning = 2,      // tag "WRN "
    kqLogInfo = 3,         // main steps and results
    kqLogDetail = 4,       // details: the command-line echo, the time zone, a thread told to end
    kqLogStartup = 10,     // start-up steps and timings (-debugMain)
    kqLogLevel11 = 11,     // no program here logs at it; -debug leaves it off, as 12 and 24
    kqLogNetwork = 12,     // network debugging (-debugNetwork)
    kqLogJobs = 13,        // job debugging (-debugJobs, with 22)
    kqLogThreads = 15,     // thread debugging (-debugThreads)
    kqLogQtDebug = 19,     // Qt's debug messages
    kqLogJobDetails = 22,  // job debugging (-debugJobs, with 13)
    kqLogFtpStep = 23,     // the FTP mirror's step lines (switched on by the FTP tester's window)
    kqLogFtpDetail = 24,   // the FTP mirror's details and protocol trace (its verbose pane)
    kqLogScript = 25,      // script debugging (-debugPython)
};
inline constexpr int kqLogLevelCount = 26;

// Bits of a log call's flags. A flags value of 0 or below has none of them.
enum kqLogFlag {
    kqlfNone = 0,
    kqlfNoLineBreak = 0x4,    // levels 0 and 1: no line break appended
    kqlfNoMessageBox = 0x8,   // never opens a message box
    kqlfRaw = 0x10,           // no time, separator, prefix or indentation
    kqlfFilesOnly = 0x20,     // not shown in the user interface
    kqlfBoxFixedFont = 0x80,  // a message box shows the text in a fixed font
    kqlfBlankTime = 0x200,    // 17 blanks in place of time and separator
};

inline bool hasLogFlag(int flags, int flag) { return flags > 0 && (flags & flag) != 0; }
