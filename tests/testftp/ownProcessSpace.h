#pragma once
// A process space of the test's own: a PID namespace with its own /proc, in which the
// test and what it starts see no other process of the machine. kqtestFtp runs once per
// machine and steps aside when it sees another copy of itself; in its own space the
// program under test sees only the copies the test starts, whatever else runs on the
// machine, and its one-instance rule stays as it ships.

#include <string>

// Called first in main, while the process has one thread. The rest of the program runs
// in a child that is the first process of a new space: the call returns there, with an
// empty text. The parent waits for that child and ends as it ends; when the space cannot
// be made (no namespaces here, no right to make one), the call returns in the process it
// was made in, with the reason.
std::string enterOwnProcessSpace();
