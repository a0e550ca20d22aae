#pragma once
// Where the running program lives.

#include <QString>

// The folder of the running program, absolute, with a trailing '/'. The program's own
// path (argv0) names the folder when it leads to this very program, so that a program
// started through a link keeps the folder it was started from; otherwise (no argv0, a
// bare name, another file) the folder of the executable the system runs.
QString kqApplicationPath(const char* argv0);
