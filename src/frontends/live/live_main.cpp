// nightgl: the show in a window, with its sound and the keyboard, on the emulated PC. The
// emulated PC runs on its own thread; this one, SDL's main thread, owns the window.

#include <SDL.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/program.h"
#include "formats/standard_output.h"
#include "formats/sudden_exit.h"
#include "frontends/live/command_line.h"
#include "frontends/live/display_loss.h"
#include "frontends/live/interrupt.h"
#include "frontends/live/live_front_end.h"
#include "frontends/live/live_trace.h"
#include "frontends/live/program_folder.h"
#include "frontends/live/quiet_output.h"
#include "frontends/live/sdl_audio.h"
#include "frontends/live/sdl_window.h"
#include "frontends/live/video_driver.h"
#include "frontends/live/window_loop.h"
#include "frontends/sound/tunes_heard.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "version/version.h"

namespace {

// The shell's status for a program ended by a signal: 130 for Ctrl+C.
constexpr int EXIT_SIGNALLED = 128;
// How the emulated PC's thread shows in top and /proc.
constexpr const char* EMULATION_THREAD_NAME = "nightgl-pc";
// Fits a card to the emulated PC whatever the sound menu is told (a short name or its digit).
constexpr const char* CARD_VARIABLE = "NIGHTGLOW_CARD";
constexpr int EXIT_USAGE = 64;  // sysexits' EX_USAGE
// What SDL says of an allocation of its own that failed (SDL_OutOfMemory).
constexpr std::string_view SDL_OUT_OF_MEMORY_TEXT = "Out of memory";

struct CardChoice {
    std::optional<platform::Card> card;  // none: the one the menu's answer names
    bool valid = true;
};

CardChoice card_from_environment() {
    const char* name = std::getenv(CARD_VARIABLE);
    if (name == nullptr || *name == '\0') return {};
    const std::optional<platform::Card> card = platform::card_named(name);
    if (!card) {
        std::fprintf(stderr,
                     "nightgl: %s must be %s, or the digit 1 to 5 that names it; not '%s'\n",
                     CARD_VARIABLE, std::string(platform::short_names()).c_str(), name);
    }
    return {card, card.has_value()};
}

int run_show(live::Window& window, std::optional<platform::Card> card, bool verbose) {
    std::string why;
    std::unique_ptr<live::AudioOut> audio;
    {
        const live::QuietStandardError quiet(!verbose);
        audio = live::AudioOut::open(why);
    }
    if (!audio) std::fprintf(stderr, "nightgl: no sound (%s); the show runs silent\n", why.c_str());
    std::unique_ptr<live::Trace> trace = live::Trace::from_environment();
    if (trace && audio) trace->audio_device(audio->device_rate(), audio->latency_bound());

    platform::MachineConfig config;
    config.exe_path = live::in_program_folder(PROGRAM_FILE_NAME);
    config.card = card;
    config.run_chip = audio != nullptr;
    // Ctrl+F7 records the chip music from the log, which holds only the writes not yet taken.
    config.log_registers = true;
    platform::Machine machine(config);
    live::LiveCaptures captures(live::LiveCaptures::folder_from_environment(),
                                audio ? audio->device_rate() : 0, trace.get(),
                                sound::song_titles_of_program(config.exe_path));
    live::LiveShow show(audio.get(), trace.get(), &captures);
    std::optional<int> status;
    std::thread emulation([&] {
        pthread_setname_np(pthread_self(), EMULATION_THREAD_NAME);
        status = show.run(machine);
    });
    live::run_window(window, show, trace.get());
    emulation.join();

    // Closed or interrupted before the program's end: no closing screen, just quiet.
    const int exit_status = status ? *status
                                   : (show.ending() == live::Ending::interrupted
                                          ? EXIT_SIGNALLED + live::interrupt_signal()
                                          : EXIT_OK);
    if (trace) trace->ended(exit_status, audio ? audio->underruns() : 0);
    return exit_status;
}

// The window on a display that someone can see; nullptr once the reason is said.
std::unique_ptr<live::Window> open_window(bool verbose) {
    std::string why;
    bool has_display = false;
    std::unique_ptr<live::Window> window;
    {
        const live::QuietStandardError quiet(!verbose);
        has_display = live::start_video(why);
        if (has_display) window = live::Window::open(why);
    }
    // A display that the host lacks the memory to open is the program's lack of memory.
    if (!window && why == SDL_OUT_OF_MEMORY_TEXT) formats::end_for_lack_of_memory();
    if (!has_display) {
        std::fprintf(stderr, "nightgl: no display to open the window on (%s)\n", why.c_str());
    } else if (!window) {
        std::fprintf(stderr, "nightgl: cannot open the window (%s)\n", why.c_str());
        SDL_Quit();
    }
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    // Before SDL or X open anything: a descriptor that came closed would be taken by the X
    // connection, and the closing screen's rows written into it.
    formats::open_standard_descriptors();
    // The host's lack of memory anywhere is the program's own.
    formats::end_on_out_of_memory(NO_MEMORY_TEXT, EXIT_NO_MEMORY);
    const live::CommandLine command_line = live::parse_command_line(argc, argv);
    if (command_line.request == live::Request::version) return print_version("nightglow");
    if (command_line.request == live::Request::help) {
        std::fwrite(live::HELP_TEXT.data(), 1, live::HELP_TEXT.size(), stdout);
        return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_FAILURE;
    }
    // Ctrl+C is ours to handle, so the show can end quietly at a frame boundary.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    live::watch_for_interrupt();
    const CardChoice card = card_from_environment();
    if (!card.valid) return EXIT_USAGE;
    if (!command_line.verbose) live::drop_sdl_log();
    std::unique_ptr<live::Window> window = open_window(command_line.verbose);
    if (!window) return live::EXIT_NO_DISPLAY;
    live::watch_for_display_loss();
    SDL_StartTextInput();
    const int status = run_show(*window, card.card, command_line.verbose);
    window.reset();
    SDL_Quit();
    return status;
}
