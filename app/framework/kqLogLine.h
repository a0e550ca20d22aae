#pragma once
// The farm's log line: "hh:mm.ss|", an optional source prefix ("F|"), one blank, the
// level tag and the message; lines inside the message continue after 22 blanks.

#include <QString>

// Bits of a log call's flags. A flags value of 0 or below has none of them.
enum kqLogFlag {
    kqlfNoLineBreak = 0x4,    // levels 0 and 1: no line break appended
    kqlfNoMessageBox = 0x8,   // never opens a message box
    kqlfRaw = 0x10,           // no time, separator, prefix or indentation
    kqlfFilesOnly = 0x20,     // not shown in the user interface
    kqlfBoxFixedFont = 0x80,  // a message box shows the text in a fixed font
    kqlfBlankTime = 0x200,    // 17 blanks in place of time and separator
};

inline bool hasLogFlag(int flags, int flag) { return flags > 0 && (flags & flag) != 0; }

// Tags of the levels 0, 1 and 2; other levels get four blanks.
inline constexpr const char* kqCriticalTag = "CRF (CRITICAL FAILURE) - ";

// The line of one log message; timeOfDay is "hh:mm.ss". Words with characters above
// U+00FF are tagged ("<UTF8...>") so that the line survives an 8-bit file.
QString kqFormatLogLine(int level, int flags, const QString& text, QChar separator, const QString& timeOfDay);

// A line as a message box shows it: "; " and the like end a line, "()" goes.
QString kqTidyForMessageBox(QString line);

// Whether a message reports a crash: level 0, or one of the system's crash texts.
bool kqIsCrashMessage(int level, const QString& text);
