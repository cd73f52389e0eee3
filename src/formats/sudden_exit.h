#pragma once
// Ending the process at once with nothing left behind: on a signal that ends a tool (Ctrl+C,
// kill, a closed terminal, an alarm) and when the host has no memory left. Ending in the handler
// ends every blocking wait too (the open of a FIFO, a read, a write, a wait on a child): the
// handler ends and reaps the child processes, removes the temporary files being written, says
// why and exits.

#include <sys/types.h>

namespace formats {

// The status after a signal, as the shell gives it: 128 + the signal (130 for Ctrl+C).
inline constexpr int EXIT_SIGNALLED = 128;

// Every signal whose default would end the process ends it here instead, with
// "PROGRAM: interrupted (SIGNAL); nothing more written" and 128 + the signal. `program` must
// live as long as the process.
void end_cleanly_on_signals(const char* program);

// A failed allocation, anywhere and on any thread (a thread that cannot be started for want of
// memory too), ends the process with `message` on standard error and `status`. `message` must
// live as long as the process.
void end_on_out_of_memory(const char* message, int status);
// That end now, also for a library that reports its own failed allocation as an error.
[[noreturn]] void end_for_lack_of_memory();

// What the handlers undo; safe from any thread. A path must stay valid until it is forgotten.
// A slot is -1 when the table is full, which forgetting ignores.
int remember_partial_file(const char* path);
void forget_partial_file(int slot);
int remember_child(pid_t child);
void forget_child(int slot);

}  // namespace formats
