#include "formats/sudden_exit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>
#include <system_error>

namespace formats {

namespace {

// More than a tool ever writes at once (a run's few outputs) or starts (one encoder).
constexpr size_t PARTIAL_FILE_SLOTS = 64;
constexpr size_t CHILD_SLOTS = 8;

struct EndingSignal {
    int number;
    const char* name;
};
// The signals whose default action ends the process (SIGPIPE is the tools' write error).
constexpr EndingSignal ENDING_SIGNALS[] = {
    {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
    {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
};

std::array<std::atomic<const char*>, PARTIAL_FILE_SLOTS> partial_files{};
std::array<std::atomic<pid_t>, CHILD_SLOTS> children{};
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

const char* program_name = "";
const char* out_of_memory_message = "";
int out_of_memory_status = 1;
std::atomic_flag ending = ATOMIC_FLAG_INIT;

template <typename T, size_t N>
int take_slot(std::array<std::atomic<T>, N>& slots, T value) {
    for (size_t i = 0; i < N; ++i) {
        T empty{};
        if (slots[i].compare_exchange_strong(empty, value)) return int(i);
    }
    return -1;
}

void say(const char* text) {
    const size_t length = std::strlen(text);
    for (size_t done = 0; done < length;) {
        const ssize_t written = ::write(STDERR_FILENO, text + done, length - done);
        if (written <= 0) return;
        done += size_t(written);
    }
}

// Async-signal-safe: kill, waitpid and unlink only. The children go first, since an encoder
// writes into one of the partial files.
void remove_partial_files_and_children() {
    for (std::atomic<pid_t>& child : children) {
        const pid_t pid = child.exchange(0);
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (std::atomic<const char*>& path : partial_files)
        if (const char* name = path.exchange(nullptr)) unlink(name);
}

// Only the first signal or failure ends the process; one that comes meanwhile waits for it.
// The message's parts are said one after the other, after what is undone: nothing waits on
// standard error before the files are gone.
[[noreturn]] void end_now(std::initializer_list<const char*> message, int status) {
    if (ending.test_and_set()) {
        for (;;) pause();
    }
    remove_partial_files_and_children();
    for (const char* part : message) say(part);
    _exit(status);
}

extern "C" void end_on_signal(int number) {
    const char* name = "a signal";
    for (const EndingSignal& ending_signal : ENDING_SIGNALS)
        if (ending_signal.number == number) name = ending_signal.name;
    end_now({program_name, ": interrupted (", name, "); nothing more written\n"},
            EXIT_SIGNALLED + number);
}

// An exception nobody caught: a thread the host could not start for want of memory is the same
// lack of memory; anything else still aborts, but leaves nothing half written.
[[noreturn]] void end_on_uncaught_exception() {
    bool lack_of_memory = false;
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            lack_of_memory = true;
        } catch (const std::system_error& error) {
            lack_of_memory = error.code() == std::errc::resource_unavailable_try_again ||
                             error.code() == std::errc::not_enough_memory;
        } catch (...) {
        }
    }
    if (lack_of_memory) end_for_lack_of_memory();
    if (!ending.test_and_set()) remove_partial_files_and_children();
    std::abort();
}

}  // namespace

void end_for_lack_of_memory() {
    end_now({out_of_memory_message, "\n"}, out_of_memory_status);
}

void end_cleanly_on_signals(const char* program) {
    program_name = program;
    struct sigaction action {};
    action.sa_handler = &end_on_signal;
    sigfillset(&action.sa_mask);
    for (const EndingSignal& ending_signal : ENDING_SIGNALS) {
        // A signal the caller ignores (nohup's SIGHUP) stays ignored.
        struct sigaction before {};
        if (sigaction(ending_signal.number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(ending_signal.number, &action, nullptr);
    }
}

void end_on_out_of_memory(const char* message, int status) {
    out_of_memory_message = message;
    out_of_memory_status = status;
    std::set_new_handler(&end_for_lack_of_memory);
    std::set_terminate(&end_on_uncaught_exception);
}

int remember_partial_file(const char* path) {
    return take_slot(partial_files, path);
}

void forget_partial_file(int slot) {
    if (slot >= 0) partial_files[size_t(slot)].store(nullptr);
}

int remember_child(pid_t child) {
    return take_slot(children, child);
}

void forget_child(int slot) {
    if (slot >= 0) children[size_t(slot)].store(0);
}

}  // namespace formats
