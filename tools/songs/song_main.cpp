// nightglow-song: compiles song texts to modules and back, checks a module against the shipped
// rules, and measures a rendered tune.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_identity.h"
#include "formats/input_file.h"
#include "formats/output_file.h"
#include "formats/song_module.h"
#include "formats/standard_output.h"
#include "formats/tool_start.h"
#include "formats/wav_file.h"
#include "platform/emu_time.h"
#include "songs/audio_measure.h"
#include "songs/song_text.h"
#include "version/version.h"

namespace {

constexpr int EXIT_USAGE = 2;

// The bytes of a module or a text, for writing.
std::string_view bytes_of(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Far more than any song: the shipped modules together fit in a data block of 180,598 bytes.
constexpr formats::InputLimit SONG_TEXT_LIMIT = {1 << 24, "a song text"};
constexpr formats::InputLimit MODULE_LIMIT = {1 << 20, "a song module"};

int fail(const std::string& message) {
    std::cerr << "nightglow-song: " << message << "\n";
    return 1;
}

int compile_command(const std::string& in_path, const std::string& out_path) {
    std::string error;
    auto text = formats::read_input_file(in_path, error, SONG_TEXT_LIMIT);
    if (!text) return fail(error);
    auto module = compile_song(
        std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), error);
    if (!module) return fail(in_path + ": " + error);
    if (!formats::write_output_file(out_path, bytes_of(*module), error)) return fail(error);
    return 0;
}

int decompile_command(const std::string& in_path, const std::string& out_path) {
    std::string error;
    auto module = formats::read_input_file(in_path, error, MODULE_LIMIT);
    if (!module) return fail(error);
    std::string text = decompile_song(module->data(), module->size());
    if (!formats::write_output_file(out_path, text, error)) return fail(error);
    return 0;
}

int check_command(const std::string& in_path, const std::string& tune_text) {
    std::string error;
    auto module = formats::read_input_file(in_path, error, MODULE_LIMIT);
    if (!module) return fail(error);
    int tune = std::atoi(tune_text.c_str());
    if (tune < 1 || tune > SHIPPED_TUNES) return fail("the tune is a number 1..5");
    auto violations = shipped_module_violations(module->data(), module->size(), tune);
    for (const auto& violation : violations) std::cout << violation << "\n";
    if (!violations.empty()) return 1;
    std::cout << "module " << tune << ": keeps every shipped rule\n";
    return 0;
}

int info_command(const std::string& in_path) {
    std::string error;
    auto module = formats::read_input_file(in_path, error, MODULE_LIMIT);
    if (!module) return fail(error);
    auto frames = song_loop_frames(module->data(), module->size());
    if (!frames) return fail(in_path + ": not a module, or a song that never ends");
    std::printf("%zu bytes, %u positions, %u patterns; one pass: %zu frames, %.2f s\n",
                module->size(), (*module)[SONG_LENGTH_OFFSET], (*module)[PATTERN_COUNT_OFFSET],
                *frames, double(*frames) / platform::FRAMES_PER_SECOND);
    return 0;
}

int measure_command(const std::vector<std::string>& args) {
    MeasureOptions options;
    std::string path;
    for (size_t i = 0; i < args.size(); ++i) {
        auto number_after = [&](double& value) {
            if (i + 1 >= args.size()) return false;
            value = std::atof(args[++i].c_str());
            return true;
        };
        if (args[i] == "--from") {
            if (!number_after(options.from_seconds)) return fail("--from needs seconds");
        } else if (args[i] == "--to") {
            if (!number_after(options.to_seconds)) return fail("--to needs seconds");
        } else if (path.empty()) {
            path = args[i];
        } else {
            return fail("unexpected argument " + args[i]);
        }
    }
    std::string error;
    auto wav = formats::read_wav_bytes(path, error);
    if (!wav) return fail(error);
    auto figures = measure_wav(wav->data(), wav->size(), options, error);
    if (!figures) return fail(path + ": " + error);
    std::cout << measure_report(*figures);
    return figures->clipped_samples == 0 ? 0 : 1;
}

void usage() {
    std::cerr << "usage: nightglow-song compile IN.song OUT.bin\n"
                 "       nightglow-song decompile IN.bin OUT.song\n"
                 "       nightglow-song check IN.bin TUNE(1..5)\n"
                 "       nightglow-song info IN.bin\n"
                 "       nightglow-song measure IN.wav [--from SECONDS] [--to SECONDS]\n";
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && (args[0] == "compile" || args[0] == "decompile")) {
        const formats::NamedFile input[] = {{"IN", args[1]}};
        const formats::NamedFile output[] = {{"OUT", args[2]}};
        if (const std::optional<std::string> clash = formats::output_clash(input, output))
            return fail(*clash);
    }
    if (args.size() == 3 && args[0] == "compile") return compile_command(args[1], args[2]);
    if (args.size() == 3 && args[0] == "decompile") return decompile_command(args[1], args[2]);
    if (args.size() == 3 && args[0] == "check") return check_command(args[1], args[2]);
    if (args.size() == 2 && args[0] == "info") return info_command(args[1]);
    if (args.size() >= 2 && args[0] == "measure") {
        return measure_command(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    usage();
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_version(argc, argv)) return print_version("nightglow-song");
    formats::start_tool("nightglow-song");
    return formats::finish_standard_output("nightglow-song", run(argc, argv));
}
