#include "render/video_recorder.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "frontends/picture/picture_layout.h"
#include "platform/emu_time.h"

namespace render {

namespace {

using Clock = std::chrono::steady_clock;

// The emulated frame rate as a fraction: dots a second over dots a frame.
constexpr uint64_t FRAME_RATE_NUMERATOR = platform::DOT_CLOCK_HZ;
constexpr uint64_t FRAME_RATE_DENOMINATOR = platform::DOTS_PER_FRAME;
constexpr int STEREO = sound::STEREO;
// How far the sound runs ahead of the pictures in the pipes, in frames (a quarter second): more
// than any encoder of sound holds back, since ffmpeg takes no picture from later than the sound.
constexpr size_t SOUND_LEAD_FRAMES = 18;

// How ffmpeg names the scaler's pixels as they lie in memory.
constexpr const char* XRGB_PIXEL_FORMAT =
    std::endian::native == std::endian::little ? "bgr0" : "0rgb";

// Quality over size for a picture of sharp pixels; the colours tagged as HD players assume.
constexpr const char* HD_COLOURS =
    "-vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p "
    "-colorspace bt709 -color_primaries bt709 -color_trc bt709 ";
constexpr const char* H264_AAC = "-c:v libx264 -preset medium -crf 16 -c:a aac -b:a 192k ";
constexpr const char* MP4_MUXER = "-movflags +faststart -f mp4";
constexpr const char* MATROSKA_MUXER = "-f matroska";
constexpr const char* VP9_OPUS =
    "-c:v libvpx-vp9 -crf 18 -b:v 0 -deadline good -cpu-used 2 -row-mt 1 "
    "-c:a libopus -b:a 192k -f webm";
constexpr const char* LOSSLESS_ENCODING = "-c:v ffv1 -level 3 -slices 16 -c:a flac -f matroska";

std::string encoding(const VideoOptions& options) {
    if (options.lossless) return LOSSLESS_ENCODING;
    switch (video_container_of(options.path).value_or(VideoContainer::mp4)) {
        case VideoContainer::matroska:
            return std::string(H264_AAC) + HD_COLOURS + MATROSKA_MUXER;
        case VideoContainer::webm:
            return std::string(HD_COLOURS) + VP9_OPUS;
        case VideoContainer::mp4:
            break;
    }
    return std::string(H264_AAC) + HD_COLOURS + MP4_MUXER;
}
// The inputs are raw and fully described, so ffmpeg needs no look ahead: probing the pictures
// while the sound waits (or the other way round) would hold both pipes up.
constexpr const char* NO_PROBING = "-probesize 32 -analyzeduration 0";

// Appends the words of `text` (fixed options of ours, no file names) as arguments.
void append_words(std::vector<std::string>& arguments, const std::string& text) {
    std::istringstream words(text);
    for (std::string word; words >> word;) arguments.push_back(word);
}

std::vector<std::string> ffmpeg_arguments(const VideoOptions& options, const std::string& output) {
    const std::string rate = options.fps ? std::to_string(*options.fps)
                                         : std::to_string(FRAME_RATE_NUMERATOR) + "/" +
                                               std::to_string(FRAME_RATE_DENOMINATOR);
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    std::vector<std::string> arguments;
    append_words(arguments, "-hide_banner -loglevel error -nostdin -y");
    append_words(arguments, std::string("-f rawvideo -pix_fmt ") + XRGB_PIXEL_FORMAT + " -s " +
                                size + " -framerate " + rate + " " + NO_PROBING + " -i pipe:0");
    append_words(arguments, "-f s16le -ar " + std::to_string(VIDEO_SOUND_RATE) + " -ac " +
                                std::to_string(STEREO) + " " + NO_PROBING + " -i pipe:3");
    append_words(arguments, "-map 0:v -map 1:a");
    append_words(arguments, encoding(options));
    // A file, whatever its name holds: not an option ("-x.mp4") and not a protocol ("pipe:1").
    arguments.push_back("file:" + output);
    return arguments;
}

// The first output frame at or after the start of emulated frame `frame`, at `fps`.
uint64_t first_output_frame(uint64_t frame, uint64_t fps) {
    const uint64_t dots = frame * FRAME_RATE_DENOMINATOR * fps;
    return (dots + FRAME_RATE_NUMERATOR - 1) / FRAME_RATE_NUMERATOR;
}

}  // namespace

std::optional<VideoContainer> video_container_of(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".mp4") return VideoContainer::mp4;
    if (extension == ".mkv") return VideoContainer::matroska;
    if (extension == ".webm") return VideoContainer::webm;
    return std::nullopt;
}

uint64_t hold_frames(const VideoOptions& options) {
    const uint64_t dots = uint64_t(options.hold_seconds) * FRAME_RATE_NUMERATOR;
    return (dots + FRAME_RATE_DENOMINATOR - 1) / FRAME_RATE_DENOMINATOR;
}

VideoRecorder::VideoRecorder(const VideoOptions& options, const std::string& ffmpeg)
    : options_(options), output_(size_t(options.width) * size_t(options.height), 0) {
    if (!find_on_path(ffmpeg)) {
        fail(ffmpeg == FFMPEG_PROGRAM ? FFMPEG_MISSING : "cannot find " + ffmpeg);
        return;
    }
    // ffmpeg writes the file that OutputFile keeps under a temporary name until commit.
    file_ = std::make_unique<formats::OutputFile>(options.path);
    if (!file_->ok()) {
        fail(file_->error());
        return;
    }
    std::string why;
    resampler_ = sound::Resampler::make(VIDEO_SOUND_RATE, why);
    if (!resampler_) {
        fail("cannot resample the sound: " + why);
        return;
    }
    ffmpeg_ =
        std::make_unique<FfmpegProcess>(ffmpeg, ffmpeg_arguments(options, file_->writing_path()));
    if (!ffmpeg_->ok()) fail(ffmpeg_->error());
}

void VideoRecorder::fail(const std::string& message) {
    if (error_.empty()) error_ = message;
}

void VideoRecorder::at_frame(const platform::Machine& machine, uint64_t frame) {
    if (!ok()) return;
    write_sound(machine);
    Picture picture;
    picture.frame = frame;
    machine.render_picture(picture.rgb);
    picture.width = machine.picture_width();
    picture.height = machine.picture_height();
    pending_.push_back(std::move(picture));
    // The running frame stays, and those of the sound's lead.
    while (ok() && pending_.size() > SOUND_LEAD_FRAMES + 1) {
        write_frame(pending_.front());
        pending_.pop_front();
    }
}

void VideoRecorder::write_frame(const Picture& picture) {
    const uint64_t copies = options_.fps
                                ? first_output_frame(picture.frame + 1, uint64_t(*options_.fps)) -
                                      first_output_frame(picture.frame, uint64_t(*options_.fps))
                                : 1;
    if (copies == 0) return;
    if (picture.rgb != scaled_.rgb || picture.width != scaled_.width) scale(picture);
    for (uint64_t copy = 0; copy < copies && ok(); ++copy) {
        if (!ffmpeg_->write_picture(output_.data(), output_.size() * sizeof(picture::Xrgb))) {
            fail(ffmpeg_->error());
            return;
        }
        ++frames_written_;
    }
}

void VideoRecorder::scale(const Picture& picture) {
    const Clock::time_point start = Clock::now();
    const picture::PictureLayout layout =
        picture::layout_picture(picture.width, picture.height, options_.width, options_.height);
    const picture::Rect& area = layout.target;
    if (!scaler_ || !scaler_->fits(picture.width, picture.height, area.w, area.h, layout.prescale_x,
                                   layout.prescale_y))
        scaler_.emplace(picture.width, picture.height, area.w, area.h, layout.prescale_x,
                        layout.prescale_y);
    // The borders outside the 4:3 area stay black from the start.
    picture::Xrgb* corner =
        output_.data() + size_t(area.y) * size_t(options_.width) + size_t(area.x);
    scaler_->scale(picture.rgb.data(), corner, options_.width * int(sizeof(picture::Xrgb)));
    scaled_ = picture;
    times_.scaling += Clock::now() - start;
}

void VideoRecorder::write_sound(const platform::Machine& machine) {
    const Clock::time_point start = Clock::now();
    heard_.clear();
    heard_sound_.take_frame(machine.card(), machine.frame_audio(), heard_);
    sound_.clear();
    if (!heard_.empty()) resampler_->convert(heard_.data(), heard_.size() / STEREO, sound_);
    times_.sound += Clock::now() - start;
    if (sound_.empty()) return;
    if (!ffmpeg_->write_sound(sound_.data(), sound_.size() * sizeof(int16_t)))
        fail(ffmpeg_->error());
}

bool VideoRecorder::finish(const platform::Machine& machine) {
    if (ok()) {
        // The frame the run ended in is not one the run counts: only its sound goes in.
        write_sound(machine);
        sound_.clear();
        resampler_->drain(sound_);
        if (ok() && !sound_.empty() &&
            !ffmpeg_->write_sound(sound_.data(), sound_.size() * sizeof(int16_t)))
            fail(ffmpeg_->error());
        if (ok() && !ffmpeg_->end_sound()) fail(ffmpeg_->error());
        for (const Picture& picture : pending_)
            if (ok() && picture.frame < machine.frame()) write_frame(picture);
        pending_.clear();
    }
    if (ffmpeg_) {
        if (!ffmpeg_->finish()) {
            // The child's own account of the failure says more than a broken pipe, and the
            // file's own reason more than the child's last line.
            error_.clear();
            const std::optional<std::string> reason = ffmpeg_->output_failure();
            fail(reason ? "cannot write " + file_->path() + ": " + *reason : ffmpeg_->error());
        }
        times_.waiting_on_pipe = ffmpeg_->time_writing();
        times_.encoder_cpu = ffmpeg_->child_cpu_time();
    }
    if (ok() && !file_->commit()) fail(file_->error());
    return ok();
}

}  // namespace render
