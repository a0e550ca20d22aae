#pragma once
// Whether another copy of a program is running, so that a program that must run once
// per machine can step aside.

#include <QString>

// True when a process other than this one runs an executable whose file name is `name`
// (case-sensitive, as the file system has it). Processes of other users count too:
// when their executable link cannot be read, the first word of their command line is
// taken instead.
bool ourProcessAlreadyExists(const QString& name);
