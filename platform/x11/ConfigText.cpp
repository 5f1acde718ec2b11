/*
 * Turns a desktop record into line-based text and back. recordText writes a fixed heading, then a
 * server line with each output name escaped into one word, then each configuration as a screen
 * line followed by a line per CRTC. parseRecordText reads the same lines in the same order through
 * Lines, which hands out the space-separated words of one complete line at a time. A wrong word
 * count, a bad number, a missing newline or trailing text makes the whole parse give nothing.
 */
#include "platform/x11/ConfigText.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace randr {

namespace {

// The exact first line of every record; parseRecordText rejects text whose first line differs from
// it in any byte.
constexpr std::string_view Heading = "vantaline desktop record 2";

// An output's name as one word: an equals sign (so that an empty name is a
// word too), then the name with bytes that are not printable, blanks and
// the escape itself as %XX.
std::string escaped(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string word = "=";
    for (unsigned char c : name) {
        // Spaces are always escaped, so a name never splits when Lines breaks a line at spaces: "a
        // b" becomes "=a%20b".
        if (c > ' ' && c < 0x7F && c != '%') {
            word += static_cast<char>(c);
        } else {
            word += '%';
            word += hex[c >> 4];
            word += hex[c & 0xF];
        }
    }
    return word;
}

// Reverses escaped(). The word must start with '=', and each '%' needs two upper-case hex digits
// after it, else nothing is returned; other bytes are kept as they are.
std::optional<std::string> unescaped(std::string_view word)
{
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    if (!word.starts_with('='))
        return std::nullopt;
    word.remove_prefix(1);
    std::string name;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            name += word[i];
            continue;
        }
        // For "=%4", the word left is "%4", i is 0 and 0 + 2 >= 2, so the word is rejected.
        if (i + 2 >= word.size())
            return std::nullopt;
        const int high = digit(word[i + 1]);
        const int low = digit(word[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return name;
}

// Writes the lines parseConfig reads: a seven-word screen line headed by name and ending in the
// CRTC count, then one "crtc" line per CRTC whose ninth word counts the output ids after it.
void appendConfig(std::string& text, std::string_view name, const ScreenConfig& config)
{
    text += std::string(name) + " " + std::to_string(config.width) + " " + std::to_string(config.height) + " "
        + std::to_string(config.mmWidth) + " " + std::to_string(config.mmHeight) + " "
        + std::to_string(config.primary) + " " + std::to_string(config.crtcs.size()) + "\n";
    for (const CrtcConfig& crtc : config.crtcs) {
        text += "crtc " + std::to_string(crtc.crtc) + " " + std::to_string(crtc.mode) + " " + std::to_string(crtc.x)
            + " " + std::to_string(crtc.y) + " " + std::to_string(crtc.width) + " " + std::to_string(crtc.height)
            + " " + std::to_string(crtc.rotation) + " " + std::to_string(crtc.outputs.size());
        for (Id output : crtc.outputs)
            text += " " + std::to_string(output);
        text += "\n";
    }
}

// The words of one line at a time.
class Lines {
public:
    explicit Lines(std::string_view text)
        : m_text(text)
    {
    }

    // The next line's words; false at the end or on a line without its
    // newline (a record cut short).
    bool next(std::vector<std::string_view>& words)
    {
        words.clear();
        const std::size_t end = m_text.find('\n');
        if (end == std::string_view::npos)
            return false;
        std::string_view line = m_text.substr(0, end);
        m_text.remove_prefix(end + 1);
        // An empty line gives no words but still counts as a line; two spaces in a row give an
        // empty word, which number() rejects.
        while (!line.empty()) {
            const std::size_t space = line.find(' ');
            words.push_back(line.substr(0, space));
            line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
        }
        return true;
    }
    bool atEnd() const { return m_text.empty(); }

private:
    std::string_view m_text;
};

template <class T>
bool number(std::string_view word, T& value)
{
    const char* end = word.data() + word.size();
    auto [at, error] = std::from_chars(word.data(), end, value);
    // The word must be non-empty and read to its last byte, so "12x" or a leading '+' fails
    // instead of giving 12.
    return !word.empty() && error == std::errc() && at == end;
}

bool parseConfig(Lines& lines, std::string_view name, ScreenConfig& config)
{
    std::vector<std::string_view> words;
    std::size_t count = 0;
    // The first word must be the expected name. The count is capped at 64, and the screen needs a
    // positive size and millimetres that are not negative.
    if (!lines.next(words) || words.size() != 7 || words[0] != name || !number(words[1], config.width)
        || !number(words[2], config.height) || !number(words[3], config.mmWidth) || !number(words[4], config.mmHeight)
        || !number(words[5], config.primary) || !number(words[6], count) || count > 64 || config.width <= 0
        || config.height <= 0 || config.mmWidth < 0 || config.mmHeight < 0)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        CrtcConfig crtc;
        std::size_t outputs = 0;
        // words.size() < 9 is tested before any index is read, and the last test demands exactly
        // the announced number of ids: "crtc 1 2 0 0 800 600 1 2 5" has 10 words but announces 2
        // outputs, so it fails.
        if (!lines.next(words) || words.size() < 9 || words[0] != "crtc" || !number(words[1], crtc.crtc)
            || !number(words[2], crtc.mode) || !number(words[3], crtc.x) || !number(words[4], crtc.y)
            || !number(words[5], crtc.width) || !number(words[6], crtc.height) || !number(words[7], crtc.rotation)
            || !number(words[8], outputs) || words.size() != 9 + outputs)
            return false;
        for (std::size_t j = 0; j < outputs; ++j) {
            Id output = 0;
            if (!number(words[9 + j], output))
                return false;
            crtc.outputs.push_back(output);
        }
        std::sort(crtc.outputs.begin(), crtc.outputs.end());
        config.crtcs.push_back(std::move(crtc));
    }
    return true;
}

bool parseServer(Lines& lines, ServerIdentity& server)
{
    std::vector<std::string_view> words;
    std::size_t count = 0;
    // "server", root, timestamp and a name count of at most 64, followed by exactly that many
    // escaped names.
    if (!lines.next(words) || words.size() < 4 || words[0] != "server" || !number(words[1], server.root)
        || !number(words[2], server.configTime) || !number(words[3], count) || count > 64
        || words.size() != 4 + count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<std::string> name = unescaped(words[4 + i]);
        if (!name)
            return false;
        server.outputs.push_back(std::move(*name));
    }
    return true;
}

} // namespace

std::string recordText(const DesktopRecordData& record)
{
    std::string text(Heading);
    text += "\n";
    text += "server " + std::to_string(record.server.root) + " " + std::to_string(record.server.configTime) + " "
        + std::to_string(record.server.outputs.size());
    for (const std::string& output : record.server.outputs)
        text += " " + escaped(output);
    text += "\n";
    appendConfig(text, "original", record.original);
    appendConfig(text, "set", record.saverSet);
    return text;
}

std::optional<DesktopRecordData> parseRecordText(std::string_view text)
{
    Lines lines(text);
    std::vector<std::string_view> words;
    DesktopRecordData record;
    // lines.next consumes the heading line while the substr test checks its bytes; atEnd refuses
    // anything after the set configuration's last line.
    if (!lines.next(words) || text.substr(0, Heading.size() + 1) != std::string(Heading) + "\n"
        || !parseServer(lines, record.server) || !parseConfig(lines, "original", record.original) || !parseConfig(lines, "set", record.saverSet)
        || !lines.atEnd())
        return std::nullopt;
    return record;
}

} // namespace randr
