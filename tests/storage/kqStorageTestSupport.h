#pragma once
// Files, processes and limits the storage tests share.

#include "kqFileSizeLimit.h"
#include "kqString.h"

#include <QByteArray>
#include <QString>
#include <functional>

QByteArray readWholeFile(const QString& path);
void writeWholeFile(const QString& path, const QByteArray& bytes);

// Deterministic bytes that compress a little, not much.
QByteArray patternBytes(int count, int seed);

_kqString8_allSize<500> path8(const QString& path);

// The exit code of a program run to its end.
int exitCodeOf(const QString& program, const QStringList& arguments);

// Runs work in a forked child and gives its exit code: work's result, or -1000 when the
// child did not end normally. An exit code is 0..255, so negative codes are best
// returned negated. Limits and rights set inside work stay in the child.
int resultInChild(const std::function<int()>& work);

// Work in a child whose files cannot grow past fileSizeBytes (writes beyond fail with EFBIG).
int resultInChildWithFileSizeLimit(rlim_t fileSizeBytes, const std::function<int()>& work);

// Work in a child that has no root rights (it becomes "nobody" when it runs as root), so
// that file permissions apply to it.
int resultInUnprivilegedChild(const std::function<int()>& work);
