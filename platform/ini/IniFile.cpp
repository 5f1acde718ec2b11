#include "platform/ini/IniFile.h"

#include "platform/app/Exception.h"
#include "platform/ini/ConfigPath.h"
#include "platform/ini/DurableFile.h"
#include "platform/ini/IniText.h"

namespace platform {

TIniFile::TIniFile(std::string fileName)
    : m_fileName(std::move(fileName))
    , m_path(configFilePath(m_fileName))
{
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const
{
    if (m_path.empty())
        return defaultValue;
    std::optional<std::string> text = readFile(m_path);
    if (!text)
        return defaultValue;
    return profile::findValue(*text, section, key).value_or(defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    auto edit = [&](std::string_view old) { return profile::withValue(old, section, key, value); };
    if (m_path.empty() || !rewriteFile(m_path, edit))
        throw Exception("Unable to write to " + m_fileName);
}

} // namespace platform
