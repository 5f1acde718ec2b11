#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Writes a file that holds the text and then a hole up to the size: as
// large as it says, yet made at once and taking no room on the disk.
inline bool makeSparseFile(const std::filesystem::path& file, const std::string& text, off_t size)
{
    std::ofstream(file, std::ios::binary) << text;
    return ::truncate(file.c_str(), size) == 0;
}

// A private configuration directory for one test: XDG_CONFIG_HOME points at
// a fresh temporary directory for the test's lifetime.
class TempConfig {
public:
    TempConfig()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantaline-test-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        ::setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
    }
    ~TempConfig()
    {
        if (m_old)
            ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // A test may have left the directory read-only.
        ::chmod(m_root.c_str(), 0700);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path file() const { return m_root / "GALVENTRIS.INI"; }

    void write(const std::string& contents) const
    {
        std::ofstream(file(), std::ios::binary) << contents;
    }
    std::string read() const
    {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

private:
    std::filesystem::path m_root;
    std::optional<std::string> m_old;
};
