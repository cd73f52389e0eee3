#include "frontends/live/live_captures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>

#include "formats/output_file.h"
#include "formats/png_file.h"
#include "frontends/picture/picture_layout.h"
#include "frontends/picture/sharp_scaler.h"
#include "frontends/sound/show_recording.h"
#include "platform/display.h"
#include "platform/emu_time.h"
#include "platform/pc.h"

namespace live {

namespace {

namespace fs = std::filesystem;

constexpr const char* BASE_NAME = "nightglow-";
constexpr int NUMBER_DIGITS = 4;
constexpr int RGB_BYTES_PER_PIXEL = 3;
constexpr const char* EXTENSIONS[] = {".png", "-screen.png", ".wav", ".vgm", ".dro"};
// The chip samples of a frame, rounded up: how far a recording may go past a boundary.
constexpr uint64_t MOST_FRAME_SAMPLES = platform::TICKS_PER_FRAME / platform::TICKS_PER_SAMPLE + 1;

std::string with_number(unsigned number) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%0*u", BASE_NAME, NUMBER_DIGITS, number);
    return name;
}

std::string path_with(const fs::path& base, const char* extension) {
    return base.string() + extension;
}

// The screen as the program left it in the display memory: the framebuffer through the DAC in
// mode 0x13; in text mode, each pixel of the 720 x 400 picture as its text colour.
struct IndexedScreen {
    int width;
    int height;
    std::vector<uint8_t> indices;
    formats::PaletteRgb palette;
};

std::array<uint8_t, 3> dac_colour(const Palette& dac, size_t entry) {
    return {platform::dac_to_8_bits(dac[entry * 3]), platform::dac_to_8_bits(dac[entry * 3 + 1]),
            platform::dac_to_8_bits(dac[entry * 3 + 2])};
}

IndexedScreen indexed_screen(const platform::Machine& machine, const std::vector<uint8_t>& rgb) {
    IndexedScreen screen{machine.picture_width(), machine.picture_height(), {}, {}};
    const Palette& dac = machine.dac();
    if (machine.video_mode() == VIDEO_MODE_GRAPHICS) {
        for (size_t entry = 0; entry < PALETTE_ENTRIES; ++entry)
            screen.palette.push_back(dac_colour(dac, entry));
        screen.indices.assign(machine.framebuffer(),
                              machine.framebuffer() + size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
        return screen;
    }
    for (const uint8_t entry : platform::TEXT_COLOUR_DAC_ENTRY)
        screen.palette.push_back(dac_colour(dac, entry));
    screen.indices.resize(rgb.size() / RGB_BYTES_PER_PIXEL);
    for (size_t i = 0; i < screen.indices.size(); ++i) {
        const std::array<uint8_t, 3> colour = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
        const auto found = std::find(screen.palette.begin(), screen.palette.end(), colour);
        screen.indices[i] =
            uint8_t(found == screen.palette.end() ? 0 : found - screen.palette.begin());
    }
    return screen;
}

// The picture as the window shows it: its 4:3 area at the size it has on screen.
std::vector<uint8_t> as_shown(const std::vector<uint8_t>& rgb, int width, int height,
                              int shown_width, int shown_height) {
    const picture::PictureLayout layout =
        picture::layout_picture(width, height, shown_width, shown_height);
    const picture::Rect& area = layout.target;
    picture::SharpScaler scaler(width, height, area.w, area.h, layout.prescale_x,
                                layout.prescale_y);
    return scaler.scale_to_rgb(rgb.data());
}

}  // namespace

// Every digit after the name counts, so that past 9999 the numbers still grow.
unsigned capture_number(const std::string& name) {
    if (name.rfind(BASE_NAME, 0) != 0) return 0;
    const size_t start = std::char_traits<char>::length(BASE_NAME);
    unsigned number = 0;
    size_t end = start;
    for (; end < name.size() && name[end] >= '0' && name[end] <= '9'; ++end) {
        const unsigned digit = unsigned(name[end] - '0');
        if (number > (std::numeric_limits<unsigned>::max() - digit) / 10) return 0;
        number = number * 10 + digit;
    }
    return end - start >= NUMBER_DIGITS ? number : 0;
}

LiveCaptures::LiveCaptures(fs::path folder, int device_rate, Trace* trace, sound::SongTitles titles)
    : folder_(std::move(folder)),
      device_rate_(device_rate),
      trace_(trace),
      tunes_(std::move(titles)) {}

void LiveCaptures::key_given(uint8_t character, uint8_t scan) {
    tunes_.key(character);
    if (character == 0) tunes_.key(scan);
}

LiveCaptures::~LiveCaptures() {
    for (std::thread& writer : writers_) writer.join();
}

fs::path LiveCaptures::folder_from_environment() {
    const char* named = std::getenv(CAPTURE_DIR_VARIABLE);
    const fs::path folder =
        named != nullptr && *named != '\0' ? fs::path(named) : fs::path(DEFAULT_CAPTURE_DIR);
    // Absolute, so that what is said on the terminal names the file wherever the user is.
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    return error ? folder : absolute;
}

void LiveCaptures::at_frame(platform::Machine& machine, uint64_t frame,
                            std::span<const int16_t> device_sound,
                            std::span<const CaptureRequest> requests) {
    if (sound_ && !sound_->wav.holds(device_sound.size() / 2))
        stop_sound(frame, ", as long as a WAV file holds");
    if (sound_) sound_->wav.write(device_sound.data(), device_sound.size() / 2);
    take_writes(machine);
    if (chip_music_ && !chip_music_holds_next_frame(machine))
        stop_chip_music(machine, frame, ", as long as a VGM or DRO file holds");
    for (const CaptureRequest& request : requests) {
        switch (request.key) {
            case CaptureKey::screenshot:
                screenshot(machine, frame, request);
                break;
            case CaptureKey::sound:
                toggle_sound(frame);
                break;
            case CaptureKey::chip_music:
                toggle_chip_music(machine, frame);
                break;
        }
    }
}

void LiveCaptures::finish(platform::Machine& machine) {
    const uint64_t frame = machine.frame();
    if (sound_) stop_sound(frame);
    if (chip_music_) {
        take_writes(machine);
        stop_chip_music(machine, frame);
    }
}

std::vector<std::string> LiveCaptures::take_notices() {
    const std::lock_guard lock(mutex_);
    return std::exchange(notices_, {});
}

void LiveCaptures::say(const std::string& text) {
    std::fprintf(stderr, "nightgl: %s\n", text.c_str());
    const std::lock_guard lock(mutex_);
    notices_.push_back(text);
}

std::optional<fs::path> LiveCaptures::next_base(std::string& error) {
    std::error_code code;
    fs::create_directories(folder_, code);
    if (code) {
        error = "cannot make the folder " + folder_.string() + ": " + code.message();
        return std::nullopt;
    }
    // Past every capture there already, so that none is ever written over.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, code))
        last_number_ = std::max(last_number_, capture_number(entry.path().filename().string()));
    return folder_ / with_number(++last_number_);
}

// The register writes of the frame that ended go to the chip music being recorded: those of
// the samples from its start on. A write stamped with the boundary's own sample belongs to the
// next frame and waits for it. The writes taken leave the log, which so holds only those still
// to come however long the show runs.
void LiveCaptures::take_writes(platform::Machine& machine) {
    const std::vector<platform::TimedWrite>& log = machine.register_log();
    size_t taken = 0;
    for (; taken < log.size() && log[taken].time < machine.samples(); ++taken) {
        const platform::TimedWrite& write = log[taken];
        if (!chip_music_ || write.time < chip_music_->start_sample) continue;
        const uint64_t sample = write.time - chip_music_->start_sample;
        chip_music_->vgm.write(sample, write.bank, write.reg, write.value);
        chip_music_->dro.write(sample, write.bank, write.reg, write.value);
    }
    machine.forget_register_writes(taken);
}

void LiveCaptures::screenshot(const platform::Machine& machine, uint64_t frame,
                              const CaptureRequest& request) {
    std::string error;
    const std::optional<fs::path> base = next_base(error);
    if (!base) {
        say("no screenshot: " + error);
        return;
    }
    std::vector<uint8_t> rgb;
    machine.render_picture(rgb);
    IndexedScreen screen = indexed_screen(machine, rgb);
    if (trace_ != nullptr) trace_->capture("screenshot", frame, base->string());
    // Scaling and compressing take longer than a frame: the show goes on meanwhile.
    writers_.emplace_back([this, base = *base, rgb = std::move(rgb), screen = std::move(screen),
                           request] {
        const std::string shown_path = path_with(base, EXTENSIONS[0]);
        const std::string screen_path = path_with(base, EXTENSIONS[1]);
        const int width = std::max(request.shown_width, 1);
        const int height = std::max(request.shown_height, 1);
        const picture::PictureLayout layout =
            picture::layout_picture(screen.width, screen.height, width, height);
        std::string why;
        const bool saved =
            formats::write_png(shown_path, layout.target.w, layout.target.h,
                               as_shown(rgb, screen.width, screen.height, width, height), why) &&
            formats::write_indexed_png(screen_path, screen.width, screen.height, screen.indices,
                                       screen.palette, why);
        say(saved ? "screenshot " + shown_path + " and " + screen_path : "no screenshot: " + why);
    });
}

void LiveCaptures::toggle_sound(uint64_t frame) {
    if (sound_) {
        stop_sound(frame);
        return;
    }
    if (device_rate_ == 0) {
        say("no sound to record: there is no sound device");
        return;
    }
    std::string error;
    const std::optional<fs::path> base = next_base(error);
    SoundRecording recording{base ? path_with(*base, EXTENSIONS[2]) : "", {}};
    if (!base ||
        !recording.wav.open_until_closed(recording.path.string(), uint32_t(device_rate_), error)) {
        say("no sound recording: " + error);
        return;
    }
    sound_.emplace(std::move(recording));
    if (trace_ != nullptr) trace_->capture("sound-start", frame, sound_->path.string());
    say("recording the sound to " + sound_->path.string());
}

void LiveCaptures::stop_sound(uint64_t frame, std::string_view full) {
    std::string error;
    const std::string path = sound_->path.string();
    const bool saved = sound_->wav.close(error);
    sound_.reset();
    if (trace_ != nullptr) trace_->capture("sound-stop", frame, path);
    say(saved ? "sound saved in " + path + std::string(full) : "sound not saved: " + error);
}

void LiveCaptures::toggle_chip_music(const platform::Machine& machine, uint64_t frame) {
    if (chip_music_) {
        stop_chip_music(machine, frame);
        return;
    }
    std::string error;
    const std::optional<fs::path> base = next_base(error);
    if (!base) {
        say("no chip music recording: " + error);
        return;
    }
    chip_music_.emplace(ChipRecording{path_with(*base, EXTENSIONS[3]),
                                      path_with(*base, EXTENSIONS[4]), machine.samples(),
                                      formats::VgmWriter(formats::fm_chip_of(machine.card()), {}),
                                      formats::DroWriter(formats::fm_chip_of(machine.card()))});
    if (trace_ != nullptr)
        trace_->capture("chip-music-start", frame, chip_music_->vgm_path.string());
    say("recording the chip music to " + chip_music_->vgm_path.string() + " and " +
        chip_music_->dro_path.string());
}

// A recording stops whole while the frame to come still fits its files.
bool LiveCaptures::chip_music_holds_next_frame(const platform::Machine& machine) const {
    const uint64_t next_end = machine.samples() - chip_music_->start_sample + MOST_FRAME_SAMPLES;
    return chip_music_->vgm.holds(next_end) && chip_music_->dro.holds(next_end);
}

void LiveCaptures::stop_chip_music(const platform::Machine& machine, uint64_t frame,
                                   std::string_view full) {
    ChipRecording& recording = *chip_music_;
    const uint64_t length = machine.samples() - recording.start_sample;
    std::string error;
    // The tag names the tunes heard, known only now.
    recording.vgm.set_tag(sound::show_tag(tunes_.titles_played()));
    auto save = [&](const fs::path& path, const std::optional<std::string>& bytes) {
        return bytes && formats::write_output_file(path.string(), *bytes, error);
    };
    const bool saved = save(recording.vgm_path, recording.vgm.finish(length, error)) &&
                       save(recording.dro_path, recording.dro.finish(length, error));
    if (trace_ != nullptr) trace_->capture("chip-music-stop", frame, recording.vgm_path.string());
    say(saved ? "chip music saved in " + recording.vgm_path.string() + " and " +
                    recording.dro_path.string() + std::string(full)
              : "chip music not saved: " + error);
    chip_music_.reset();
}

}  // namespace live
