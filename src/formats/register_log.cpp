#include "formats/register_log.h"

#include <charconv>
#include <limits>

#include "formats/chip_music.h"

namespace formats {

namespace {

// Fields are parted by blanks; a line may also end in a carriage return.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
constexpr bool is_space(char c) {
    return is_blank(c) || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Splits off the next blank-separated field.
std::string_view next_field(std::string_view& text) {
    text = trim(text);
    size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

template <typename T>
bool parse_number(std::string_view field, int base, T& out) {
    if (field.empty()) return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), out, base);
    return error == std::errc{} && end == field.data() + field.size();
}

constexpr unsigned BYTE_MAX = 0xFF;

// Two upper-case hex digits.
char* put_hex_byte(char* out, unsigned value) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    out[0] = DIGITS[value >> 4];
    out[1] = DIGITS[value & 0xF];
    return out + 2;
}

std::string line_error(size_t line_number, std::string_view what) {
    return "line " + std::to_string(line_number) + ": " + std::string(what);
}

}  // namespace

LogParseResult parse_register_log(std::string_view text) {
    LogParseResult result;
    size_t line_number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        if (line.empty()) continue;
        if (line.front() == '#') {
            std::string_view rest = line.substr(1);
            const std::string_view keyword = next_field(rest);
            if (keyword == "card") {
                const std::string_view name = next_field(rest);
                result.log.card = platform::card_of_short_name(name);
                if (!result.log.card || !trim(rest).empty()) {
                    result.error =
                        line_error(line_number, "bad '# card NAME' line (NAME " +
                                                    std::string(platform::short_names()) + ")");
                    return result;
                }
            } else if (keyword == "samples") {
                uint64_t samples = 0;
                if (!parse_number(next_field(rest), 10, samples) || !trim(rest).empty()) {
                    result.error = line_error(line_number, "bad '# samples N' line");
                    return result;
                }
                result.log.samples = samples;
            }
            continue;
        }
        uint64_t sample = 0;
        unsigned bank = 0;
        unsigned reg = 0;
        unsigned value = 0;
        const std::string_view sample_field = next_field(line);
        const std::string_view bank_field = next_field(line);
        const std::string_view reg_field = next_field(line);
        const std::string_view value_field = next_field(line);
        if (!parse_number(sample_field, 10, sample) || !parse_number(bank_field, 10, bank) ||
            !parse_number(reg_field, 16, reg) || !parse_number(value_field, 16, value) ||
            !trim(line).empty()) {
            result.error = line_error(line_number, "expected 'SAMPLE BANK REG VALUE'");
            return result;
        }
        if (bank > 1 || reg > BYTE_MAX || value > BYTE_MAX) {
            result.error = line_error(line_number, "BANK must be 0 or 1, REG and VALUE 00..FF");
            return result;
        }
        if (!result.log.writes.empty() && sample < result.log.writes.back().time) {
            result.error = line_error(line_number, "SAMPLE goes backwards");
            return result;
        }
        std::string too_many;
        if (!keep_chip_write(result.log.writes,
                             {sample, uint8_t(bank), uint8_t(reg), uint8_t(value)}, too_many)) {
            result.error = line_error(line_number, too_many);
            return result;
        }
    }
    return result;
}

namespace {

// SAMPLE, BANK, REG, VALUE and the separators.
constexpr size_t SAMPLE_DIGITS = std::numeric_limits<uint64_t>::digits10 + 1;
constexpr size_t LONGEST_LINE = SAMPLE_DIGITS + 1 + 1 + 1 + 2 + 1 + 2 + 1;

std::string card_line(platform::Card card) {
    return std::string("# card ") + platform::short_name_of(card) + "\n";
}

std::string samples_line(uint64_t samples) {
    return "# samples " + std::to_string(samples) + "\n";
}

// Writes the line of `write` at `at`, which has room for LONGEST_LINE; returns its end.
char* put_line(char* at, const platform::TimedWrite& write) {
    at = std::to_chars(at, at + SAMPLE_DIGITS, write.time).ptr;
    *at++ = ' ';
    *at++ = char('0' + write.bank);
    *at++ = ' ';
    at = put_hex_byte(at, write.reg);
    *at++ = ' ';
    at = put_hex_byte(at, write.value);
    *at++ = '\n';
    return at;
}

}  // namespace

std::string register_log_text(const RegisterLog& log) {
    std::string out;
    if (log.card) out = card_line(*log.card);
    if (log.samples) out += samples_line(*log.samples);
    const size_t header = out.size();
    out.resize(header + log.writes.size() * LONGEST_LINE);
    char* at = out.data() + header;
    for (const platform::TimedWrite& write : log.writes) at = put_line(at, write);
    out.resize(size_t(at - out.data()));
    return out;
}

void RegisterLogWriter::write(const platform::TimedWrite& write) {
    char line[LONGEST_LINE];
    lines_.append({line, size_t(put_line(line, write) - line)});
}

bool RegisterLogWriter::finish(uint64_t samples, const std::function<void(std::string_view)>& take,
                               std::string& error) const {
    if (card_) take(card_line(*card_));
    take(samples_line(samples));
    return lines_.replay(take, error);
}

}  // namespace formats
