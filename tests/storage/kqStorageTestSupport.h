#pragma once
// Files, processes and limits the storage tests share.

#include "kqFileSizeLimit.h"
#include "kqString.h"

#include <QByteArray>
#include <QString>

QByteArray readWholeFile(const QString& path);
void writeWholeFile(const QString& path, const QByteArray& bytes);

// Deterministic bytes that compress a little, not much.
QByteArray patternBytes(int count, int seed);

_kqString8_allSize<500> path8(const QString& path);

// The exit code of a program run to its end.
int exitCodeOf(const QString& program, const QStringList& arguments);
