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

// True when the text holds a control character (U+0000 to U+001F, U+007F to U+009F). No
// host name holds one, and a NUL would end the name early where it becomes a C string.
bool kqHasControlCharacter(QStringView text);

// The text for a message: each control character written as "\x" and two hex digits.
QString kqShownControls(QStringView text);
