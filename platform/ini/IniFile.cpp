/*
 * Reads and writes single INI values in the user's configuration file. Each read loads the whole
 * file through readFile and looks the key up in its text; each write rewrites the file durably
 * with the value set. A missing home directory gives the default on a read and an exception on a
 * write.
 */
#include "platform/ini/IniFile.h"

#include "platform/app/Exception.h"
#include "platform/ini/ConfigPath.h"
#include "platform/ini/DurableFile.h"
#include "platform/ini/IniText.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

// Every window of a run reads the file at its creation; the user hears once
// why the settings they may have stored are not used.
void sayTooLarge(const std::string& fileName)
{
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    // test_and_set returns false only to its first caller, even across threads, so the message
    // prints once per process.
    if (!said.test_and_set())
        std::fprintf(stderr, "vantaline: %s is larger than %zu MiB: the default settings are used\n", fileName.c_str(), MaxFileSize >> 20);
}

} // namespace

TIniFile::TIniFile(std::string fileName)
    : m_fileName(std::move(fileName))
    , m_path(configFilePath(m_fileName))
{
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const
{
    if (m_path.empty())
        return defaultValue;
    FileText file = readFile(m_path);
    if (file.state == FileText::State::TooLarge)
        sayTooLarge(m_fileName);
    if (file.state != FileText::State::Read)
        return defaultValue;
    return profile::findValue(file.text, section, key).value_or(defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    auto edit = [&](std::string_view old) { return profile::withValue(old, section, key, value); };
    if (m_path.empty() || !rewriteFile(m_path, edit))
        throw Exception("Unable to write to " + m_fileName);
}

} // namespace platform
