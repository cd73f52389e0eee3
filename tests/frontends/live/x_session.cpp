#include "frontends/live/x_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace live_test {

namespace {

using namespace std::chrono_literals;

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string name_of(const std::string& variable) {
    return variable.substr(0, variable.find('='));
}

// Ours with `added` on top; of two settings of one variable in `added`, the later one holds.
std::vector<std::string> our_environment_with(const std::vector<std::string>& added) {
    std::vector<std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) all.push_back(*entry);
    for (const std::string& variable : added) {
        std::erase_if(all, [&](const std::string& v) { return name_of(v) == name_of(variable); });
        all.push_back(variable);
    }
    return all;
}

// A program's file as the shell would find it on PATH.
std::string path_of(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return program;
}

int decode_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    return 128 + WTERMSIG(raw);
}

}  // namespace

std::optional<std::string> missing_program(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!run_command({"sh", "-c", "command -v " + name})) return name;
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment,
                           const std::string& directory, const std::string& output_path,
                           const std::string& error_path, StandardStreams streams) {
    // Everything the child needs is made before the fork: after it, only system calls.
    const std::string program = path_of(argv.at(0));
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = our_environment_with(environment);
    std::vector<char*> c_arguments = c_strings(arguments);
    std::vector<char*> c_variables = c_strings(variables);
    const std::string output = output_path.empty() ? "/dev/null" : output_path;
    const std::string error = error_path.empty() ? "/dev/null" : error_path;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ != 0) return;
    // A test that dies takes its children with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    constexpr int OUTPUT_FLAGS = O_WRONLY | O_CREAT | O_TRUNC;
    const int error_fd = open(error.c_str(), OUTPUT_FLAGS | O_CLOEXEC, 0644);
    if (chdir(directory.c_str()) != 0 || error_fd < 0 || dup2(error_fd, STDERR_FILENO) < 0)
        _exit(127);
    if (streams == StandardStreams::input_and_output_closed) {
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
    } else {
        const int input_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int output_fd = open(output.c_str(), OUTPUT_FLAGS | O_CLOEXEC, 0644);
        if (input_fd < 0 || output_fd < 0 || dup2(input_fd, STDIN_FILENO) < 0 ||
            dup2(output_fd, STDOUT_FILENO) < 0)
            _exit(127);
    }
    execve(program.c_str(), c_arguments.data(), c_variables.data());
    _exit(127);
}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    if (wait(2s)) return;
    kill(pid_, SIGKILL);
    wait(5s);
}

std::optional<int> ChildProcess::wait(Clock::duration limit) {
    if (status_ || pid_ <= 0) return status_;
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) return status_ = decode_status(raw);
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

void ChildProcess::signal(int number) {
    if (pid_ > 0 && !status_) kill(pid_, number);
}

std::optional<std::string> run_command(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& environment) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return std::nullopt;
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = our_environment_with(environment);
    std::vector<char*> c_arguments = c_strings(arguments);
    std::vector<char*> c_variables = c_strings(variables);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, c_arguments[0], &actions, nullptr, c_arguments.data(),
                                     c_variables.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    std::string output;
    char buffer[65536];
    for (ssize_t got; spawned == 0 && (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
    close(pipe_ends[0]);
    if (spawned != 0) return std::nullopt;
    int raw = 0;
    waitpid(pid, &raw, 0);
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return std::nullopt;
    return output;
}

XServer::XServer(int width, int height) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server picks a free display and writes its number to the pipe.
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_ends[1]),
                                             "-screen", "0", screen, "-nolisten", "tcp"},
                    std::vector<std::string>{});
    close(pipe_ends[1]);
    std::string number;
    char c;
    while (read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_ends[0]);
    if (!number.empty()) display_ = ":" + number;
}

std::optional<std::string> WindowDriver::find(const XServer& server, const std::string& title,
                                              Clock::duration limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (std::optional<std::string> found = run_command(
                {"xdotool", "search", "--name", "^" + title + "$"}, server.environment())) {
            std::istringstream ids(*found);
            std::string id;
            if (ids >> id) return id;
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

bool WindowDriver::type(const std::string& key_name) {
    // Through XTEST, as a real keyboard: the window must have the focus.
    return run_command({"xdotool", "windowfocus", "--sync", window_, "key", key_name},
                       server_.environment())
        .has_value();
}

bool WindowDriver::resize(int width, int height) {
    return run_command({"xdotool", "windowsize", "--sync", window_, std::to_string(width),
                        std::to_string(height)},
                       server_.environment())
        .has_value();
}

bool WindowDriver::close() {
    Display* display = XOpenDisplay(server_.display().c_str());
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(std::stoul(window_));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent;
}

std::optional<WindowGeometry> WindowDriver::geometry() {
    const std::optional<std::string> shell =
        run_command({"xdotool", "getwindowgeometry", "--shell", window_}, server_.environment());
    if (!shell) return std::nullopt;
    WindowGeometry geometry;
    std::istringstream lines(*shell);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) geometry.width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) geometry.height = std::atoi(line.c_str() + 7);
    }
    return geometry;
}

std::optional<Screenshot> WindowDriver::screenshot() {
    const std::optional<WindowGeometry> size = geometry();
    if (!size) return std::nullopt;
    const std::optional<std::string> bytes =
        run_command({"import", "-window", window_, "-depth", "8", "rgb:-"}, server_.environment());
    const size_t expected = size_t(size->width) * size_t(size->height) * 3;
    if (!bytes || bytes->size() != expected) return std::nullopt;
    return Screenshot{size->width, size->height,
                      std::vector<uint8_t>(bytes->begin(), bytes->end())};
}

}  // namespace live_test
