#pragma once
// Small text helpers shared by the records, the data files and the script classes.

#include <QString>
#include <QStringView>

// "true"/"false" as words, else "1"/"0".
QString bool2str(bool value, bool asWord);

// Every blank-, tab- or line-separated word holding a character above 255 becomes
// "<UTF8" + the word's UTF-8 bytes taken as Latin-1 characters + ">", so that the text
// survives a Latin-1 conversion. A text already holding "<UTF8" comes back as it is.
// The flag is accepted for the farm's callers and not used.
QString tagUtf8Words(QString text, bool unused = false);

// A character no name, path or host name may hold, and that a message never shows as it
// is: the C0 and C1 controls and DEL (a line break ends a command, a NUL ends a C string
// early), the line and paragraph separators U+2028 and U+2029, and the invisible
// characters that change the direction text is shown in (U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), which make a name or a log line read as something else.
bool kqIsControlCharacter(QChar c);

// True when the text holds a control character (kqIsControlCharacter).
bool kqHasControlCharacter(QStringView text);

// How a message shows one control character: "\x" and two hex digits up to U+00FF,
// "\u" and four above ("\x1b", "\u202e").
QString kqShownControl(QChar c);
// The text for a message: each control character shown as kqShownControl gives it.
QString kqShownControls(QStringView text);
