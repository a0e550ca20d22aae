#pragma once
// Small text helpers shared by the records, the data files and the script classes.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// "true"/"false" as words, else "1"/"0".
QString bool2str(bool value, bool asWord);

// Every blank-, tab- or line-separated word holding a character above 255 becomes
// "<UTF8" + the word's UTF-8 bytes taken as Latin-1 characters + ">", so that the text
// survives a Latin-1 conversion. A text already holding "<UTF8" comes back as it is.
// The flag is accepted for the farm's callers and not used. The 8-bit copies of records
// take this form.
QString tagUtf8Words(QString text, bool unused = false);

// The form of the log files: every run of characters above 255, and nothing around it,
// becomes "<UTF8" + its UTF-8 bytes taken as Latin-1 characters + ">" ("/site/<UTF8...>.htm;
// why"), so that a line survives the 8-bit file with its separators where they were. The
// bytes inside are all above 0x7F: no ">" ends a tag early.
QString tagUtf8Runs(QStringView text);

// A character no name, path or host name may hold, and that a message never shows as it
// is: the C0 and C1 controls and DEL (a line break ends a command, a NUL ends a C string
// early), the line and paragraph separators U+2028 and U+2029, and the invisible
// characters that change the direction text is shown in (U+061C, U+200E, U+200F, U+202A
// to U+202E, U+2066 to U+2069), which make a name or a log line read as something else.
bool kqIsControlCharacter(QChar c);

// True when the text holds a control character (kqIsControlCharacter).
bool kqHasControlCharacter(QStringView text);

// How a message shows one control character: "\x" and two hex digits up to U+00FF,
// "\u" and four above ("\x1b", "\u202e").
QString kqShownControl(QChar c);
// The text for a message: each control character shown as kqShownControl gives it.
QString kqShownControls(QStringView text);

// A character no log line shows as it is, by the Unicode of the generated table
// kqShownEscapedTable.h (scripts/generateShownEscapedTable.py): the controls (category
// Cc), the line and paragraph separators (Zl, Zp), the format characters (Cf: the soft
// hyphen U+00AD, U+200B to U+200F, U+202A to U+202E, U+2060 to U+206F, U+FEFF, the
// Egyptian hieroglyph format controls U+13430 to U+1343F, the tag characters and the
// others), a surrogate that is no part of a pair, the default-ignorable code points
// (characters that show nothing: the Hangul fillers U+115F, U+1160, U+3164 and U+FFA0, the
// variation selectors, the combining grapheme joiner U+034F, and the unassigned code points
// kept for more of them, such as U+2065 and U+E0000 to U+E0FFF) and the unassigned code
// points of the blocks of format controls. They are invisible, break or turn a line, or
// make one name read as another (index.htm with a soft hyphen inside reads as index.htm).
// Blanks, and letters and marks that show, are none of them. Every kqIsControlCharacter is
// one of them.
bool kqIsShownEscaped(char32_t c);

// The text as a log line shows it: each character kqIsShownEscaped names written as "\0",
// "\t", "\n" or "\r", or as "\x" and two hex digits up to U+00FF, "\u" and four up to
// U+FFFF, "\U" and eight above ("\x1b", "\xad", "\u202e", "\U000e0041"); line feeds stay
// as they are when `keepLineFeeds` is set. An escape holds a backslash, letters and digits
// only: the blanks and separators of a line stay as they are, and where they are.
QString kqShownText(QStringView text, bool keepLineFeeds = false);

// Bytes as a log line shows them: what is valid UTF-8 decoded and shown as kqShownText
// shows it, every other byte as "\x" and two hex digits ("caf\xe9.htm").
QString kqShownBytes(QByteArrayView bytes);
