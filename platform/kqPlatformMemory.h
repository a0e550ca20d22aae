#pragma once
// Freed heap memory back to the system.

namespace kqPlatform {

// The C library keeps what a program frees for its next allocations: blocks below its
// mapping threshold (a job record of 77 KB is one) stay in the process even when nothing
// will use them again, so a process that once held many would keep that size for its whole
// life. Gives every whole free page back; called after freeing much at once.
void returnFreedMemory();

}  // namespace kqPlatform
