#pragma once
// Scrambled configuration texts: the farm's configuration programs keep passwords
// (the FTP and proxy passwords, the credential of the "-user" switch) scrambled, as
// "kqCA" followed by groups of three characters. The scheme and its constants are
// written down in docs/configuration.md. This system only unscrambles.

#include "kqLogSink.h"
#include "kqString.h"

#include <QString>
#include <QtGlobal>

// Turns a scrambled text back into plain text in place. text holds the characters of a
// fixed 8-bit string of the given capacity, zero-terminated; length is its length field
// (on success set to the plain length) or null, then the length runs to the terminator.
// True when the text is not scrambled (it stays as it is) or was unscrambled; false when
// it carries the tag but cannot be unscrambled (text and length stay as they are).
// Logs nothing.
bool unscramblePassword(char* text, const int& capacity, quint16* length);

template <int N>
bool unscramblePassword(_kqString8_allSize<N>& text) {
    const int capacity = N;
    return unscramblePassword(text.chars, capacity, &text.length);
}

// The same for a value that is used whatever the result: a value that cannot be
// unscrambled is kept as it stands, and a warning naming `what` (the parameter or
// switch, never the value) goes to the sink.
template <int N>
bool unscramblePassword(_kqString8_allSize<N>& text, const QString& what, _kqLogSink* sink) {
    const bool done = unscramblePassword(text);
    if (!done && sink)
        sink->log(kqLogWarning, kqlfNoMessageBox,
                  what + QLatin1String(" holds a scrambled value that cannot be read; it is used as it stands"));
    return done;
}
