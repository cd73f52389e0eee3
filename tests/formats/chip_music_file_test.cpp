// Telling the chip-music files apart, and what is said of a file of another kind.
#include "formats/chip_music_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "formats/chip_music_files.h"
#include "formats/dro_file.h"
#include "formats/vgm_file.h"
#include "formats/wav_file.h"

namespace {

using chip_music_files::bytes_of;
using chip_music_files::finished;

std::string gzip(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, uLong(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    const char* name;
    std::optional<uint32_t> imf_rate;
    const char* format;   // null: refused
    const char* message;  // in the error, when refused
};

std::vector<Case> cases() {
    formats::VgmWriter vgm_writer(formats::FmChip::ym3812, {});
    vgm_writer.write(0, 0, 0xB0, 0x31);
    const std::string vgm = finished(vgm_writer, 1000);
    formats::DroWriter dro_writer(formats::FmChip::ym3812);
    dro_writer.write(0, 0, 0xB0, 0x31);
    const std::string dro = finished(dro_writer, 1000);
    const std::vector<uint8_t> wav = formats::wav_bytes({0, 0}, 44'100);
    const std::string imf("\0\0\0\0\xB0\x31\x10\x00", 8);
    return {
        {"VGM", vgm, "a.vgm", {}, "VGM", ""},
        {"VGZ", gzip(vgm), "a.vgz", {}, "VGM", ""},
        {"VGZ cut short",
         gzip(vgm).substr(0, 30),
         "a.vgz",
         {},
         nullptr,
         "a gzip file, but the gzip data is cut short"},
        {"DRO", dro, "a.dro", {}, "DRO", ""},
        {"RAW", std::string("RAWADATA\xA9\x04\xFF\xFF", 12), "a.raw", {}, "RAW", ""},
        {"IMF by its name", imf, "A.WLF", {}, "IMF", ""},
        {"IMF by the option", imf, "a.bin", 280, "IMF", ""},
        {"IMF without either",
         imf,
         "a.bin",
         {},
         nullptr,
         "it looks like data that starts with the bytes 00 00 00 00 B0 31 10 00"},
        {"register log", "# samples 10\n0 0 B0 31\n", "a.log", {}, "register log", ""},
        {"WAV",
         std::string(wav.begin(), wav.end()),
         "a.wav",
         {},
         nullptr,
         "not VGM, VGZ, DRO, IMF, RAW or a register log: it looks like a WAV file"},
        {"MIDI", std::string("MThd\0\0\0\6", 8), "a.mid", {}, nullptr, "it looks like a MIDI file"},
        {"other text", "Hello\n", "a.txt", {}, nullptr, "as a register log: line 1"},
        {"empty", "", "a.vgm", {}, nullptr, "it looks like an empty file"},
    };
}

TEST(ChipMusicFile, EachKindIsToldByItsBytesAndAnyOtherIsNamed) {
    for (const Case& c : cases()) {
        std::string error;
        formats::ChipMusicOptions options;
        options.imf_ticks_per_second = c.imf_rate;
        const std::optional<formats::ChipMusicFile> file =
            formats::read_chip_music(bytes_of(c.bytes), c.name, options, error);
        if (c.format) {
            ASSERT_TRUE(file) << c.what << ": " << error;
            EXPECT_STREQ(file->format, c.format) << c.what;
        } else {
            EXPECT_FALSE(file) << c.what;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(ChipMusicFile, IMFTakesTheRateItIsGiven) {
    const std::string imf("\0\0\x1C\x02\xB0\x31\x00\x00", 8);  // 540 ticks
    for (const uint32_t rate : {280u, 560u, 700u}) {
        formats::ChipMusicOptions options;
        options.imf_ticks_per_second = rate;
        std::string error;
        const auto file = formats::read_chip_music(bytes_of(imf), "a.imf", options, error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->music.writes[1].time, 540u);
        EXPECT_EQ(file->music.unit->per_second, rate);
    }
}

// Each reader holds at most as many writes as any chip music: a file of one more is refused with
// the one message, whatever its kind.
TEST(ChipMusicFile, EveryReaderRefusesMoreWritesThanAnyMusicHolds) {
    const size_t too_many = formats::MAX_CHIP_WRITES + 1;
    auto repeated = [&](std::string_view write) {
        std::string bytes;
        bytes.reserve(too_many * write.size());
        for (size_t i = 0; i < too_many; ++i) bytes += write;
        return bytes;
    };
    std::string dro = std::string("DBRAWOPL\2\0\0\0", 12) + std::string(14, '\0') + "\xB0";
    formats::put_u32(dro, 12, uint32_t(too_many));  // the pairs
    dro[23] = 1;                                    // the delays' codes
    dro[24] = 2;
    dro[25] = 1;  // a codemap of one register
    std::string old_dro = std::string("DBRAWOPL\0\0\1\0", 12) + std::string(9, '\0');
    formats::put_u32(old_dro, 16, uint32_t(2 * too_many));  // the data's bytes
    const struct {
        const char* what;
        std::string bytes;
        const char* name;
    } cases[] = {
        {"DRO 2.0", dro + repeated(std::string("\0\x31", 2)), "a.dro"},
        {"DRO 0.1", old_dro + repeated("\xB0\x31"), "a.dro"},
        {"RAW", std::string("RAWADATA\xA9\x04", 10) + repeated("\x31\xB0"), "a.raw"},
        {"IMF", std::string(4, '\0') + repeated(std::string("\xB0\x31\0\0", 4)), "a.imf"},
        {"register log", "# samples 1\n" + repeated("0 0 B0 31\n"), "a.log"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(formats::read_chip_music(bytes_of(c.bytes), c.name, {}, error)) << c.what;
        EXPECT_NE(error.find(formats::TOO_MANY_WRITES), std::string::npos)
            << c.what << ": " << error;
    }
}

TEST(ChipMusicFile, AGzipBombStopsAtTheLimit) {
    const std::string vgm = "Vgm " + std::string(size_t(4) << 20, '\0');
    formats::ChipMusicOptions options;
    options.max_inflated_bytes = size_t(1) << 20;
    std::string error;
    EXPECT_FALSE(formats::read_chip_music(bytes_of(gzip(vgm)), "a.vgz", options, error));
    EXPECT_NE(error.find("more than 1 MB"), std::string::npos) << error;
}

}  // namespace
