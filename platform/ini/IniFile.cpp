#include "platform/ini/IniFile.h"

#include "platform/app/Exception.h"
#include "platform/ini/ProfileFile.h"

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
    return profile::readValue(m_path, section, key).value_or(defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    if (m_path.empty() || !profile::writeValue(m_path, section, key, value))
        throw Exception("Unable to write to " + m_fileName);
}

} // namespace platform
