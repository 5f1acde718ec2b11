#pragma once

#include <filesystem>
#include <string>

namespace idle {

// The lock that one daemon a session holds, a file in the runtime
// directory. The lock goes with the process, however it ends.
class InstanceLock {
public:
    enum class Outcome {
        Held,
        // Another daemon holds it; otherPid() says which, where it could
        // be read.
        HeldElsewhere,
        // There is no runtime directory, or the file cannot be made.
        NoPlace,
    };

    explicit InstanceLock(const std::filesystem::path& runtimeDirectory);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome outcome() const { return m_outcome; }
    const std::filesystem::path& path() const { return m_path; }
    const std::string& otherPid() const { return m_otherPid; }

private:
    std::filesystem::path m_path;
    int m_descriptor = -1;
    Outcome m_outcome = Outcome::NoPlace;
    std::string m_otherPid;
};

} // namespace idle
