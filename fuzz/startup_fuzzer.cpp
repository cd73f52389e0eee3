// The program's start-up and the first frames of the show on an arbitrary program file, as
// nightgl.exe reads itself: the loader takes the file's last DATA_BLOCK_SIZE bytes as the data
// block. Start-up reads every block, fails at the first that cannot be read whole, and loads
// the first tune; the menu takes its first choice and the title scene begins, its picture drawn
// and its palette fading in. What follows only shows again what start-up read, and the tunes'
// modules have a fuzzer of their own (song_load), so a run ends there.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontends/headless/headless.h"
#include "input_file.h"
#include "platform/machine.h"

namespace {

const std::vector<headless::ScriptedKey> MENU_KEY = {{0, '1'}};
constexpr uint64_t FIRST_FRAMES = 8;  // the menu, then the title's first fade steps

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::InputFile program_file("nightgl.exe");
    program_file.write(data, size);
    platform::MachineConfig config;
    config.exe_path = program_file.path();
    config.run_chip = false;  // the chip has a fuzzer of its own
    config.log_registers = false;
    platform::Machine machine(config);
    headless::run_show(machine, MENU_KEY, FIRST_FRAMES);
    return 0;
}
