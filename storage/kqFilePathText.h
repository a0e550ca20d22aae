#pragma once
// Small texts of farm paths.

#include <QString>

// Every "/" becomes "\".
QString toBackslashes(QString path);

// The extension with its dot (".ini"): the text from the last "." of the file name,
// when that dot stands at index 2 or later of the path. Otherwise (no dot in the file
// name, only in a folder name) the whole path. Both "\" and "/" end a folder name.
QString fileExtension(const QString& path);

// The text after the last "\" when that stands at index 2 or later; else the whole path.
QString fileNameOfPath(const QString& path);
