#pragma once
// The farm's log line: "hh:mm.ss|", an optional source prefix ("F|"), one blank, the
// level tag and the message; lines inside the message continue after 22 blanks.

#include "kqLogLevels.h"

#include <QString>

// Tags of the levels 0, 1 and 2; other levels get four blanks.
inline constexpr const char* kqCriticalTag = "CRF (CRITICAL FAILURE) - ";

// The line of one log message; timeOfDay is "hh:mm.ss". Control, format and invisible
// characters are shown escaped as kqShownText shows them ("\t", "\xad", "\u202e"), line
// feeds aside; each run of other characters above U+00FF is then tagged alone
// ("/site/<UTF8...>.htm;", tagUtf8Runs) so that the line survives an 8-bit file.
QString kqFormatLogLine(int level, int flags, const QString& text, QChar separator, const QString& timeOfDay);

// A line as a message box shows it: "; " and the like end a line, "()" goes.
QString kqTidyForMessageBox(QString line);

// Whether a message reports a crash: level 0, or one of the system's crash texts.
bool kqIsCrashMessage(int level, const QString& text);
