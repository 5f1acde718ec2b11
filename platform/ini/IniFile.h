#pragma once

#include <filesystem>
#include <string>

namespace platform {

// An INI file opened by its bare name, resolved in the user's configuration
// directory. Each object is meant for one access: create it, read or write
// once, let it go.
class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return m_fileName; }
    const std::filesystem::path& Path() const { return m_path; }

    // The value text as stored, at most 2047 characters, or defaultValue
    // where the file, section or key is missing. A file too large to be
    // settings (over 1 MiB) counts as missing, and standard error says so,
    // once in a process.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;

    // Raises "Unable to write to <file name>" if the file cannot be written,
    // or is too large to be read.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string m_fileName;
    std::filesystem::path m_path;
};

} // namespace platform
