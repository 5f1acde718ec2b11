#include "platform/ini/IniText.h"

namespace platform::profile {

namespace {

// Where the first line begins: past a UTF-8 byte-order mark, if the text
// starts with one.
std::size_t firstLineOf(std::string_view text)
{
    return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

struct Line {
    std::size_t begin; // first byte of the line
    std::size_t end; // one past the last byte before the line break
    std::size_t next; // first byte of the following line
};

Line lineAt(std::string_view text, std::size_t begin)
{
    std::size_t newline = text.find('\n', begin);
    std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    if (end > begin && text[end - 1] == '\r')
        --end;
    return { begin, end, next };
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name; // section or key name, trimmed
    std::size_t valueBegin = 0; // offsets into the whole text, for keys
    std::size_t valueEnd = 0;
};

Parsed parse(std::string_view text, const Line& line)
{
    std::string_view whole = text.substr(line.begin, line.end - line.begin);
    std::string_view content = trim(whole);
    Parsed parsed;
    if (content.empty() || content.front() == ';' || content.front() == '#')
        return parsed;
    if (content.front() == '[') {
        std::size_t close = content.find(']');
        parsed.kind = Kind::Section;
        parsed.name = trim(content.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return parsed;
    }
    std::size_t equals = whole.find('=');
    if (equals == std::string_view::npos)
        return parsed;
    parsed.kind = Kind::Key;
    parsed.name = trim(whole.substr(0, equals));
    std::size_t begin = equals + 1;
    while (begin < whole.size() && isBlank(whole[begin]))
        ++begin;
    std::size_t end = whole.size();
    while (end > begin && isBlank(whole[end - 1]))
        --end;
    parsed.valueBegin = line.begin + begin;
    parsed.valueEnd = line.begin + end;
    return parsed;
}

std::string_view lineBreakOf(std::string_view text)
{
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

// Ends the text's last line, if it is not ended yet. A last line that ends
// in a bare CR only needs the LF, or it would read with a CR in its value.
// A byte-order mark alone is no line.
void endLine(std::string& text, std::string_view lineBreak)
{
    if (text.size() == firstLineOf(text) || text.back() == '\n')
        return;
    text += text.back() == '\r' ? "\n" : lineBreak;
}

} // namespace

std::optional<std::string> findValue(std::string_view text, std::string_view section, std::string_view key)
{
    bool inSection = false;
    for (std::size_t at = firstLineOf(text); at < text.size();) {
        Line line = lineAt(text, at);
        at = line.next;
        Parsed parsed = parse(text, line);
        if (parsed.kind == Kind::Section) {
            inSection = sameName(parsed.name, section);
        } else if (parsed.kind == Kind::Key && inSection && sameName(parsed.name, key)) {
            std::string_view value = text.substr(parsed.valueBegin, parsed.valueEnd - parsed.valueBegin);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return std::string(value.substr(0, MaxValueLength));
        }
    }
    return std::nullopt;
}

std::string withValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value)
{
    bool inSection = false;
    bool sectionFound = false;
    std::optional<Line> lastOfSection; // the section's last line that is not blank
    for (std::size_t at = firstLineOf(text); at < text.size();) {
        Line line = lineAt(text, at);
        at = line.next;
        Parsed parsed = parse(text, line);
        if (parsed.kind == Kind::Section) {
            if (inSection)
                break; // only the first matching section is edited
            inSection = sameName(parsed.name, section);
            if (inSection) {
                sectionFound = true;
                lastOfSection = line;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (parsed.kind == Kind::Key && sameName(parsed.name, key)) {
            std::string result(text.substr(0, parsed.valueBegin));
            result += value;
            result += text.substr(parsed.valueEnd);
            return result;
        }
        if (!trim(text.substr(line.begin, line.end - line.begin)).empty())
            lastOfSection = line;
    }

    std::string_view lineBreak = lineBreakOf(text);
    std::string entry = std::string(key) + "=" + std::string(value) + std::string(lineBreak);
    if (sectionFound) {
        std::string result(text.substr(0, lastOfSection->next));
        if (lastOfSection->next == text.size())
            endLine(result, lineBreak); // the section's last line ended the file
        result += entry;
        result += text.substr(lastOfSection->next);
        return result;
    }
    std::string result(text);
    endLine(result, lineBreak);
    result += "[" + std::string(section) + "]" + std::string(lineBreak) + entry;
    return result;
}

} // namespace platform::profile
