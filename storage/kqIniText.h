#pragma once
// The text format of INI store files: escapes of keys and values, the reader and the
// writer. Lines end with CR LF; keys are percent-escaped, values use C-style escapes
// and are quoted where the reader would otherwise change them.

#include "kqIniTree.h"

#include <QByteArray>
#include <QString>

// A name in a section header: letters, digits, "-", "." and "_" as they are, "/" as
// "\", every other unit as "%XX" or, from 256 on, "%UXXXX".
QByteArray escapeKey(const QString& key);

// "\" gives "/", "%UXXXX" and "%XX" (hex digits of either case) give their character,
// a "%" without such digits stays; every other byte is a Latin-1 character.
QString unescapeKey(const QByteArray& text);

// C-style escapes ("\n", "\x" + hex, ...); the whole text in double quotes when it holds
// "," ";" or "=", begins or ends with a blank, or begins and ends with a double quote.
QByteArray escapeValue(const QString& value);

// The escapes undone; then a text that begins and ends with a double quote loses both.
QString unescapeValue(const QByteArray& text);

// Builds the tree below root (cleared by the caller) from a file's content.
void parseIniText(kqIniGroup& root, const QByteArray& content);

// The file's content for the tree below root.
QByteArray writeIniText(const kqIniGroup& root);
