// Writing the speed into an arbitrary file: the value written reads back,
// and every other key of every section reads as it did before.
#include "FuzzConfig.h"
#include "platform/app/Exception.h"
#include "platform/ini/DurableFile.h"
#include "platform/ini/IniText.h"
#include "settings/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The section and key names a file mentions, found line by line.
std::vector<std::pair<std::string, std::string>> namesIn(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    // A byte-order mark before the first line is not part of it.
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at <= text.size()) {
        std::size_t newline = text.find('\n', at);
        std::string_view line = text.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at);
        std::string_view content = trimmed(line);
        if (!content.empty() && content.front() == '[') {
            std::size_t close = content.find(']');
            section = std::string(trimmed(content.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        } else if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
            names.emplace_back(section, std::string(trimmed(line.substr(0, equals))));
        }
        if (newline == std::string_view::npos)
            break;
        at = newline + 1;
    }
    return names;
}

bool isSpeed(const std::pair<std::string, std::string>& name)
{
    return strcasecmp(name.first.c_str(), "Config") == 0 && strcasecmp(name.second.c_str(), "Speed") == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::int32_t value;
    std::memcpy(&value, data, 4);
    std::string before(reinterpret_cast<const char*>(data) + 4, size - 4);
    putSettingsFile(before);

    // A file too large to be settings is refused, and left as it was.
    if (before.size() > platform::MaxFileSize) {
        try {
            settings::WriteSpeed(value);
        } catch (const platform::Exception&) {
            std::ifstream in(fuzzSettingsFile(), std::ios::binary);
            if (std::string(std::istreambuf_iterator<char>(in), {}) != before)
                std::abort();
            return 0;
        }
        std::abort();
    }

    settings::WriteSpeed(value);
    if (settings::ReadSpeed() != value)
        std::abort();

    std::ifstream in(fuzzSettingsFile(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string after = buffer.str();
    for (const auto& name : namesIn(before)) {
        if (isSpeed(name))
            continue;
        if (platform::profile::findValue(before, name.first, name.second) != platform::profile::findValue(after, name.first, name.second))
            std::abort();
    }
    return 0;
}
