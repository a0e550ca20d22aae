#pragma once
// The text format of INI store files: escapes of keys and values, the reader and the
// writer. Lines end with CR LF; keys are percent-escaped, values use C-style escapes
// and are quoted where the reader would otherwise change them.

#include "kqIniTree.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A name in a section header: letters, digits, "-", "." and "_" as they are, "/" as
// "\", every other unit as "%XX" or, from 256 on, "%UXXXX".
QByteArray escapeKey(const QString& key);

// "\" gives "/", "%UXXXX" and "%XX" (hex digits of either case) give their character,
// a "%" without such digits stays; every other byte is a Latin-1 character.
QString unescapeKey(QByteArrayView text);

// C-style escapes ("\n", "\x" + hex, ...); the whole text in double quotes when it holds
// "," ";" or "=", begins or ends with a blank, or begins and ends with a double quote.
QByteArray escapeValue(const QString& value);

// How a value's bytes that are no escape become characters: one Latin-1 character each
// (the farm's programs, whose own files escape every other character), or as UTF-8 (a
// file a text editor of this system wrote).
enum class kqIniRawBytes { latin1, utf8 };

// The escapes undone; then a text that begins and ends with a double quote loses both.
QString unescapeValue(QByteArrayView text, kqIniRawBytes rawBytes = kqIniRawBytes::latin1);

// Lines the reader could not take as they stand.
struct kqIniSkippedLines {
    // Key lines skipped because their key path names more groups than
    // kqIniGroup::maxKeyPathGroups.
    int count = 0;
    int firstLine = 0;  // 1-based line number of the first one
    // Lines that open a section header ("[") and never close it: they name no section
    // (a file that holds one is damaged).
    int unclosedHeaders = 0;
};

// Builds the tree below root (cleared by the caller) from a file's content. The rest of
// the file is read around a skipped line.
kqIniSkippedLines parseIniText(kqIniGroup& root, const QByteArray& content,
                               kqIniRawBytes rawBytes = kqIniRawBytes::latin1);

// The warning about skipped lines of the file at path; empty when none were skipped.
QString skippedLinesWarning(const kqIniSkippedLines& skipped, const QString& path);

// The file's content for the tree below root.
QByteArray writeIniText(const kqIniGroup& root);
