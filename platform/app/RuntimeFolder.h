#pragma once

#include <string>
#include <sys/types.h>

// The program's folder under the user's runtime directory,
// $XDG_RUNTIME_DIR/vantaline: where a saver keeps its record of the
// desktop and its claim on a display. Whatever lies there decides what a
// later start does to the user's screen, so it is trusted only as far as
// the user alone can have put it there.
namespace platform {

// The folder, made (mode 0700) where it is missing; empty where there is
// none to trust, with the reason in why: $XDG_RUNTIME_DIR unset, relative,
// not a directory, not the user's own with mode 0700, or read-only; or the
// folder itself not a directory of the user's own that only they may
// enter.
std::string runtimeFolder(std::string* why = nullptr);

// Says once in the run, on standard error, why the saver keeps no record
// of the desktop and holds no claim on its display.
void sayWhyNoRecord(const std::string& why);

// Opens a file in the folder only as a regular file of the user's own,
// without following a link and without waiting on whatever else may stand
// there (a FIFO, a device). flags are open()'s, O_CREAT with O_EXCL
// included; the file closes on exec. -1 where the name holds anything
// else, with errno set (EINVAL for a file that is not a regular file of
// the user's).
int openOwnFile(const std::string& path, int flags, mode_t mode = 0600);

// A claim on a display, one saver a display: a lock on a file in the
// folder, named for the display. A child given a duplicate of its
// descriptor (the saver's guardian) holds the claim on for as long as it
// lives.
class DisplayClaim {
public:
    enum class Outcome {
        Taken, // this process holds it now
        HeldByAnother, // another saver (or its guardian) holds it
        Unavailable, // there is no folder to hold it in
    };

    DisplayClaim() = default;
    // Lets go of the claim; the file goes while it is still held, so that
    // no later claim can be had on a file that is no longer under the name.
    ~DisplayClaim();
    DisplayClaim(const DisplayClaim&) = delete;
    DisplayClaim& operator=(const DisplayClaim&) = delete;

    // Claims the display named by key (a file-name part, say "x11._0").
    Outcome take(const std::string& key, std::string* why = nullptr);

    // The descriptor that holds the claim, or -1.
    int descriptor() const { return m_file; }

private:
    std::string m_path;
    int m_file = -1;
};

} // namespace platform
