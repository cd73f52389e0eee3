#pragma once
// The WAV writer of the show's and the player's sound: a piece at a time, as it is made, by the
// output stream's thread, so a long recording needs little memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "formats/wav_file.h"
#include "playback/output_stream.h"

namespace playback {

class WavWriter {
  public:
    // Starts the file for exactly `frames` stereo frames; false with `error` set on failure.
    bool open(const std::string& path, uint64_t frames, uint32_t sample_rate, std::string& error);
    // Starts a file whose length is known only when it closes (a recording that runs until it
    // is stopped): close() writes the header again with the frames written. Into a pipe, which
    // cannot be written again, the header says the length is unknown (wav_stream_header) and
    // the samples go as they come, so a recording of any length takes little memory.
    bool open_until_closed(const std::string& path, uint32_t sample_rate, std::string& error);
    void write(const int16_t* interleaved_stereo, size_t frames);
    // Whether `frames` more still fit the format's 32-bit sizes.
    bool holds(uint64_t frames) const {
        return frames_written_ + frames <= formats::MAX_WAV_FRAMES;
    }
    // A write has failed; close() will say why.
    bool failed() const { return !file_->ok(); }
    // Puts the file in place; false with `error` set when anything could not be written, and
    // then nothing is left under the file's name.
    bool close(std::string& error);

  private:
    bool start(const std::string& path, std::string& error);

    std::unique_ptr<OutputStream> file_;
    std::string bytes_;  // samples on their way to the file on a big-endian host
    bool length_at_close_ = false;
    bool streaming_ = false;  // into a pipe: the length stays unknown
    uint32_t sample_rate_ = 0;
    uint64_t frames_written_ = 0;
};

// The whole sound at once; false with a message in `error` on failure.
bool write_wav(const std::string& path, std::span<const int16_t> interleaved_stereo,
               uint32_t sample_rate, std::string& error);

}  // namespace playback
