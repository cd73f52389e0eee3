#pragma once
// What the window test needs around the live program: a private X server (Xvfb), child
// processes with their own environment, xdotool for keys and window sizes, screenshots of a
// window as RGB bytes.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace live_test {

using Clock = std::chrono::steady_clock;

// The first of `names` missing from PATH, if any.
std::optional<std::string> missing_program(const std::vector<std::string>& names);

// A child's standard input and output: on /dev/null and a file, or closed as a hostile
// caller may leave them.
enum class StandardStreams { open, input_and_output_closed };

class ChildProcess {
  public:
    // Starts `argv` in `directory` with `environment` added to ours; its standard output and
    // error go to the files named (else nowhere). It dies with the test.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& directory = ".", const std::string& output_path = "",
                 const std::string& error_path = "",
                 StandardStreams streams = StandardStreams::open);
    ~ChildProcess();  // ends it if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status (128 + signal when killed), or nullopt when still running at the limit.
    std::optional<int> wait(Clock::duration limit);
    void signal(int number);

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a command to its end; its standard output, or nullopt when it failed.
std::optional<std::string> run_command(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& environment = {});

class XServer {
  public:
    XServer(int width, int height);  // display() is empty when it could not start
    const std::string& display() const { return display_; }
    std::vector<std::string> environment() const { return {"DISPLAY=" + display_}; }
    // Shuts the server down under its clients, as when an X session ends.
    void end() { server_.reset(); }

  private:
    std::optional<ChildProcess> server_;
    std::string display_;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

struct WindowGeometry {
    int width = 0;
    int height = 0;
};

// xdotool and ImageMagick on one window of a server.
class WindowDriver {
  public:
    WindowDriver(const XServer& server, std::string window) : server_(server), window_(window) {}
    // Waits for a window with this title.
    static std::optional<std::string> find(const XServer& server, const std::string& title,
                                           Clock::duration limit);

    bool type(const std::string& key_name);  // xdotool key names: "1", "Escape", "F1"
    bool resize(int width, int height);
    // What a window manager does when its close button is clicked: WM_DELETE_WINDOW.
    bool close();
    std::optional<WindowGeometry> geometry();
    std::optional<Screenshot> screenshot();

  private:
    const XServer& server_;
    std::string window_;
};

}  // namespace live_test
