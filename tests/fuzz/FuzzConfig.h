/*
 * Gives every fuzz target one settings file in a fresh temporary directory, which is made on first
 * use and exported as XDG_CONFIG_HOME, and replaces that file's whole contents before each input.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Points the settings file at a private directory for the whole run.
inline std::filesystem::path fuzzSettingsFile()
{
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantaline-fuzz-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, and failure aborts the run.
        const char* directory = ::mkdtemp(pattern.data());
        if (!directory)
            std::abort();
        ::setenv("XDG_CONFIG_HOME", directory, 1);
        return std::filesystem::path(directory) / "GALVENTRIS.INI";
    }();
    return file;
}

inline void putSettingsFile(const std::string& contents)
{
    std::ofstream(fuzzSettingsFile(), std::ios::binary | std::ios::trunc) << contents;
}
