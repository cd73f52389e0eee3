#pragma once
// The chip music of a whole run, written as the run goes: its register writes leave the
// machine's log each frame for a register log, a VGM and a DRO whose bodies wait in little
// memory (spill_buffer.h), so a run of any length takes little memory. The files open before
// the run, so that one that cannot be written fails at once, and appear at the end, whole.

#include <memory>
#include <optional>
#include <string>

#include "formats/dro_file.h"
#include "formats/output_file.h"
#include "formats/register_log.h"
#include "formats/vgm_file.h"
#include "platform/machine.h"

namespace render {

class ChipMusicRecording {
  public:
    // Opens the files whose names are not empty; false with `error` set for the first that
    // cannot be.
    bool open(const std::string& regs, const std::string& vgm, const std::string& dro,
              std::string& error);
    // At a frame boundary: the writes before it leave the machine's log. They wait there until
    // the machine's card is known, which decides what the files say.
    void take(platform::Machine& machine);
    // Whether the files still hold a run `samples` long: false with the format's message in
    // `error` once one would be past its limits (a known length is checked before the run).
    bool holds(uint64_t samples, std::string& error) const;
    // After the run, `samples` long: the writes left, the files finished (the VGM's tag naming
    // `track`) and put in place; false with `error` set for the first that failed (none is left
    // then).
    bool finish(platform::Machine& machine, const std::u16string& track, uint64_t samples,
                std::string& error);

  private:
    void start_writers(std::optional<platform::Card> card);
    void take_writes(platform::Machine& machine, uint64_t before);
    bool write_out(
        formats::OutputFile& file,
        const std::function<bool(const std::function<void(std::string_view)>&, std::string&)>& body,
        std::string& error);

    std::unique_ptr<formats::OutputFile> regs_file_, vgm_file_, dro_file_;
    std::optional<formats::RegisterLogWriter> regs_;
    std::optional<formats::VgmWriter> vgm_;
    std::optional<formats::DroWriter> dro_;
    bool started_ = false;
};

}  // namespace render
