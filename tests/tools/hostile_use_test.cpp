// The tools as a hostile user drives them: outputs named as inputs, standard descriptors closed,
// signals in the middle of a run or of a blocked wait, inputs without end, lengths that would
// overflow. Each class is a table; each case must fail (or stop) with its message and status and
// leave every file as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/wav_file.h"
#include "tools/tool_run.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using tool_run::Conditions;
using tool_run::read_text;
using tool_run::run_tool;
using tool_run::ToolRun;

using Command = std::vector<std::string>;

// A case that would hang fails in a moment instead.
Conditions soon() {
    Conditions conditions;
    conditions.deadline = std::chrono::seconds(30);
    return conditions;
}

// What a folder holds: each file's name, bytes and permissions.
struct FileState {
    std::string name;
    std::string bytes;
    fs::perms permissions;
    bool operator==(const FileState&) const = default;
};

std::vector<FileState> state_of(const fs::path& folder) {
    std::vector<FileState> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        files.push_back({entry.path().filename().string(),
                         fs::is_regular_file(status) ? read_text(entry.path()) : "",
                         status.permissions()});
    }
    std::sort(files.begin(), files.end(),
              [](const FileState& a, const FileState& b) { return a.name < b.name; });
    return files;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const FileState& file : state_of(folder)) names.push_back(file.name);
    return names;
}

void put_u32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
}

// A VGM 1.51 for one YMF262 whose data is `data` (then the end command), looping from
// `loop_at` within it.
std::string vgm_with(const std::string& data, size_t loop_at) {
    std::string bytes(0x80, '\0');
    bytes.replace(0, 4, "Vgm ");
    bytes += data + "\x66";
    put_u32(bytes, 0x04, uint32_t(bytes.size() - 0x04));
    put_u32(bytes, 0x08, 0x151);
    put_u32(bytes, 0x1C, uint32_t(0x80 + loop_at - 0x1C));
    put_u32(bytes, 0x34, 0x80 - 0x34);
    put_u32(bytes, 0x5C, 14'318'180);
    return bytes;
}

constexpr char KEY_ON[] = "\x5E\xB0\x31";  // a register write on the first array

class HostileUse : public testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/nightglow-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        fs::copy_file(NIGHTGLOW_EXE, exe());
        fs::create_symlink("nightgl.exe", dir_ / "link.exe");
        std::ofstream(dir_ / "log.txt") << "# samples 2000\n0 0 B0 31\n";
        std::ofstream(dir_ / "old.wav") << "an older file";
        // A loop of 2^33 VGM samples, which taken 2^31 times is past 64 bits of chip samples.
        std::string waits;
        for (int i = 0; i < 131'073; ++i) waits += "\x61\xFF\xFF";
        std::ofstream(dir_ / "long-loop.vgm", std::ios::binary)
            << vgm_with(std::string(KEY_ON) + waits, 0);
        // A loop of no length at all, with a write in it.
        const std::string short_wait = "\x61\x10\x00";
        std::ofstream(dir_ / "empty-loop.vgm", std::ios::binary)
            << vgm_with(KEY_ON + short_wait + KEY_ON, 6);
        ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string exe() const { return (dir_ / "nightgl.exe").string(); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    Command render(std::vector<std::string> arguments) const {
        Command command = {NIGHTGLOW_RENDER, "--exe", exe()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
    ToolRun run(const Command& command, const Conditions& setup = {}) const {
        return run_tool(command, dir_ / "stderr", setup);
    }

    fs::path dir_;
};

// Each refused before any work, in one line, and every file stays as it was: spelt another
// way, through a link, or as two outputs of one run.
TEST_F(HostileUse, AnOutputNeverReplacesAnInputNorAnotherOutput) {
    const std::string wav = path("new.wav");
    const struct {
        Command command;
        const char* says;
    } cases[] = {
        {render({"--frames", "3", "--wav", exe()}), "it is the input --exe"},
        {render({"--frames", "3", "--vgm", (dir_ / "." / "nightgl.exe").string()}),
         "it is the input --exe"},
        {render({"--frames", "3", "--text-at", "end:" + path("link.exe")}), "it is the input"},
        {render({"--frames", "3", "--png-at", "1:" + exe()}), "it is the input"},
        {render({"--frames", "3", "--wav", wav, "--vgm", (dir_ / "." / "new.wav").string()}),
         "it is the same file as --wav"},
        {render({"--frames", "3", "--dro", path("old.wav"), "--regs", path("old.wav")}),
         "it is the same file as --dro"},
        {render({"--frames", "3", "--text-at", "1:" + wav, "--text-at", "2:" + wav}),
         "it is the same file as --text-at"},
        {{NIGHTGLOW_OPLPLAY, path("log.txt"), path("log.txt")}, "it is the input the music"},
        {{NIGHTGLOW_OPLPLAY, path("log.txt"), path("old.wav"), "--compare", path("old.wav")},
         "it is the input --compare"},
        {{NIGHTGLOW_SONG, "compile", path("log.txt"), path("log.txt")}, "it is the input"},
        {{NIGHTGLOW_PACK, "append", exe(), path("old.wav"), path("link.exe")}, "it is the input"},
    };
    const std::vector<FileState> before = state_of(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0] + " ... " + c.command.back());
        const ToolRun result = run(c.command);
        fs::remove(dir_ / "stderr");
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.error, HasSubstr("cannot write "));
        EXPECT_THAT(result.error, HasSubstr(c.says));
        EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
        EXPECT_TRUE(state_of(dir_) == before) << "a file changed";
    }
}

// A run that fails leaves every older file as it was, the outputs it did make included; an
// output that cannot be written, or a run whose known length is more than a file's format holds
// (--frames, or what a file plays), fails before the run, however long the run would be.
TEST_F(HostileUse, AFailedRunLeavesEveryOlderFileAsItWas) {
    const struct {
        Command command;
        const char* says;
    } cases[] = {
        {render({"--frames", "30", "--wav", path("old.wav"), "--png-at", "999:" + path("p.png")}),
         "was never reached"},
        {render({"--frames", "30", "--text-at", "1:" + path("old.wav"), "--png-at",
                 "end:/proc/no.png"}),
         "cannot write /proc/no.png"},
        {render({"--frames", "1000000", "--wav", path("old.wav"), "--vgm", "/proc/no.vgm"}),
         "cannot write /proc/no.vgm"},
        {render({"--keys", "0:5", "--frames", "1600000", "--wav", path("old.wav")}),
         "more than a WAV file holds"},
        {render({"--keys", "0:5", "--frames", "7000000", "--wav", path("new.wav"), "--rate", "8000",
                 "--vgm", path("old.wav")}),
         "the recording is too long for a VGM file: the run would last 7000000 frames"},
        {render({"--keys", "0:5", "--frames", "310000000", "--dro", path("old.wav")}),
         "the recording is too long for a DRO file"},
        {{NIGHTGLOW_OPLPLAY, path("log.txt"), path("old.wav"), "--samples", "1100000000"},
         "more than a WAV file holds"},
    };
    const std::vector<FileState> before = state_of(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.back());
        const ToolRun result = run(c.command, soon());
        fs::remove(dir_ / "stderr");
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.error, HasSubstr(c.says));
        EXPECT_LT(result.seconds, 10) << "the long run was not refused before it started";
        EXPECT_TRUE(state_of(dir_) == before) << "a file changed";
    }
}

// A message cannot land in a file the tool writes when the tool starts with 0, 1 and 2 closed,
// and a file written then is whole.
TEST_F(HostileUse, ClosedStandardDescriptorsAreNeverTakenByAFile) {
    Conditions closed;
    closed.output = tool_run::Output::closed;
    closed.input_closed = true;
    closed.error_closed = true;
    const ToolRun failed = run(
        render({"--frames", "30", "--wav", path("a.wav"), "--png-at", "end:/proc/no.png"}), closed);
    EXPECT_EQ(failed.status, 1);
    for (const FileState& file : state_of(dir_))
        EXPECT_THAT(file.bytes, testing::Not(HasSubstr("nightglow-render:"))) << file.name;

    closed.output = tool_run::Output::file;
    EXPECT_EQ(run(render({"--frames", "30", "--wav", path("b.wav")}), closed).status, 0);
    std::string error;
    const std::optional<std::vector<uint8_t>> bytes = formats::read_wav_bytes(path("b.wav"), error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_TRUE(formats::parse_wav(*bytes, error)) << error;
}

// Every signal that would end a tool ends it at once, also in a wait that would never end, with
// 128 + the signal, the encoder's child reaped, and nothing partial left.
TEST_F(HostileUse, SignalsEndEveryWaitAndLeaveNoPartialFile) {
    const Command long_run = render({"--keys", "0:5", "--frames", "1000000", "--wav",
                                     path("run.wav"), "--vgm", path("run.vgm")});
    const struct {
        const char* what;
        Command command;
        int signal;
    } cases[] = {
        {"a FIFO that no one reads", render({"--frames", "10", "--wav", path("fifo")}), SIGTERM},
        {"a long run, Ctrl+C", long_run, SIGINT},
        {"a long run, closed terminal", long_run, SIGHUP},
        {"a long run, SIGUSR1", long_run, SIGUSR1},
        {"a long run, alarm", long_run, SIGALRM},
        {"the tunes", {NIGHTGLOW_RENDER, "--exe", exe(), "--tunes", path("tunes")}, SIGINT},
        {"the player",
         {NIGHTGLOW_OPLPLAY, path("log.txt"), path("out.wav"), "--samples", "900000000"},
         SIGTERM},
    };
    const std::vector<std::string> before = names_in(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Conditions signalled;
        signalled.signal = c.signal;
        signalled.signal_after = std::chrono::milliseconds(700);
        const ToolRun result = run(c.command, signalled);
        EXPECT_EQ(result.status, 128 + c.signal) << result.error;
        EXPECT_THAT(result.error, HasSubstr("interrupted"));
        fs::remove(dir_ / "stderr");
        fs::remove_all(dir_ / "tunes");
        EXPECT_EQ(names_in(dir_), before) << "a file was left behind";
    }
}

// An encoder that stops reading leaves the recorder waiting on its pipe: each of the signals
// that end a tool ends that wait at once, with the encoder ended and reaped and nothing partial
// left. The encoder is a stand-in found on PATH that never reads a byte.
TEST_F(HostileUse, ASignalEndsTheWaitOnAStalledEncoder) {
    const fs::path bin = dir_ / "bin";
    fs::create_directory(bin);
    const fs::path pid_file = bin / "ffmpeg.pid";
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\necho $$ > " << pid_file.string()
                                  << "\nexec sleep 1000\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    const std::string search_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin.string() + ":" + search_path).c_str(), 1);
    const std::vector<std::string> before = names_in(dir_);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(pid_file);
        Conditions signalled;
        signalled.signal = signal;
        signalled.signal_after = std::chrono::milliseconds(700);
        const ToolRun result = run(render({"--keys", "0:5", "--frames", "100000", "--video-size",
                                           "320x240", "--video", path("run.mp4")}),
                                   signalled);
        EXPECT_EQ(result.status, 128 + signal) << result.error;
        EXPECT_THAT(result.error, HasSubstr("interrupted"));
        EXPECT_LT(result.seconds, 0.7 + 2) << "the wait outlasted the signal";
        fs::remove(dir_ / "stderr");
        EXPECT_EQ(names_in(dir_), before) << "a file was left behind";
        const pid_t encoder = std::stoi(read_text(pid_file));
        EXPECT_TRUE(kill(encoder, 0) != 0 && errno == ESRCH) << "the encoder is still there";
    }
    setenv("PATH", search_path.c_str(), 1);
}

// Inputs are read only as far as their format allows: an endless device, a sparse file of
// 40 GB and a FIFO as the program file are refused with the limit said, not read to the end.
TEST_F(HostileUse, InputsWithoutEndAreRefusedAtTheirFormatsLimit) {
    const fs::path sparse = dir_ / "sparse.exe";
    std::ofstream(sparse).put('x');
    fs::resize_file(sparse, uint64_t(40) << 30);
    const struct {
        Command command;
        int status;
        const char* says;
    } cases[] = {
        {{NIGHTGLOW_PACK, "check", "/dev/zero"}, 1, "holds more than a program file does"},
        {{NIGHTGLOW_PACK, "check", sparse.string()}, 1, "holds more than a program file does"},
        {{NIGHTGLOW_SONG, "info", "/dev/zero"}, 1, "holds more than a song module does"},
        {{NIGHTGLOW_SONG, "measure", "/dev/zero"}, 1, "not a RIFF WAVE file"},
        {{NIGHTGLOW_OPLPLAY, path("log.txt"), path("out.wav"), "--compare", "/dev/zero"},
         1,
         "not a RIFF WAVE file"},
        {{NIGHTGLOW_RENDER, "--exe", path("fifo"), "--frames", "10"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.command[1]);
        const ToolRun result = run(c.command, soon());
        EXPECT_EQ(result.status, c.status) << result.error;
        EXPECT_THAT(result.error, HasSubstr(c.says));
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
}

// A failure said in the user's terms, not in those of a call that failed on the way.
TEST_F(HostileUse, MessagesSayWhatIsWrongWithTheOutput) {
    const struct {
        Command command;
        std::string says;
    } cases[] = {
        {render({"--frames", "3", "--wav", "/proc/version"}),
         "cannot write /proc/version: the folder /proc takes no new files"},
        {render({"--frames", "20", "--video-size", "320x240", "--video", "/dev/full"}),
         "cannot write /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.back());
        const ToolRun result = run(c.command, soon());
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.error, HasSubstr(c.says));
    }
}

// The host's lack of memory, wherever it strikes (an allocation, a thread that cannot start), is
// the tool's own failure: said, status 1, nothing half written. The sanitizers' own reserve of
// address space leaves no room for such a limit.
TEST_F(HostileUse, TheHostsLackOfMemoryIsAFailureOfTheTool) {
#ifdef NIGHTGLOW_SANITIZED
    GTEST_SKIP() << "an address-space limit and the sanitizers do not go together";
#endif
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    for (const char* limit : {"--as=12000000", "--as=20000000"}) {
        SCOPED_TRACE(limit);
        Command command = render(
            {"--keys", "0:5", "--frames", "2000", "--wav", path("m.wav"), "--vgm", path("m.vgm")});
        command.insert(command.begin(), {"/usr/bin/prlimit", limit});
        const ToolRun result = run(command, soon());
        EXPECT_EQ(result.status, 1) << result.error;
        EXPECT_THAT(result.error, HasSubstr("nightglow-render: out of memory"));
        EXPECT_FALSE(fs::exists(dir_ / "m.wav"));
    }
}

// A length is computed without overflow: one past what a WAV holds is refused before the run,
// never wrapped round to a short file; a loop of no length taken four billion times is one pass.
TEST_F(HostileUse, LengthsThatWouldOverflowAreRefusedNotWrapped) {
    const ToolRun too_long =
        run({NIGHTGLOW_OPLPLAY, path("long-loop.vgm"), path("out.wav"), "--passes", "2147483648"});
    EXPECT_EQ(too_long.status, 1);
    EXPECT_THAT(too_long.error, HasSubstr("more than a WAV file holds"));
    EXPECT_FALSE(fs::exists(dir_ / "out.wav"));

    const ToolRun empty_loop =
        run({NIGHTGLOW_OPLPLAY, path("empty-loop.vgm"), path("out.wav"), "--passes", "4294967295"},
            soon());
    EXPECT_EQ(empty_loop.status, 0) << empty_loop.error;
}

}  // namespace
