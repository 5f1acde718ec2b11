#pragma once

#include "platform/x11/ConfigText.h"

#include <xcb/xcb.h>

#include <string>
#include <sys/types.h>
#include <vector>

// The desktop's configuration as a saver recorded it before changing a
// mode, in a file under $XDG_RUNTIME_DIR/vantaline/ named for the display
// and the saver's process. The saver holds a lock on its file for as long
// as it lives, so a record whose lock is free was left by a saver that is
// gone: then whoever starts next puts the desktop back from it, if it was
// made on the very server that runs now. Only a folder and files of the
// user's own are trusted (see RuntimeFolder.h); without one nothing is
// recorded.
namespace platform::x11 {

class DesktopRecord {
public:
    // The record this process keeps for a display (as $DISPLAY names it).
    explicit DesktopRecord(const std::string& display);
    // Unlocks the record but leaves it: only remove() says that the
    // desktop was given back.
    ~DesktopRecord();
    DesktopRecord(const DesktopRecord&) = delete;
    DesktopRecord& operator=(const DesktopRecord&) = delete;

    // Records (again) the configuration to put back and the one the saver
    // sets or is about to. False if it could not be written; the old
    // record, if any, then stays. Where there is no folder to trust, says
    // so once in the run.
    bool write(const randr::DesktopRecordData& data);
    // The desktop was given back: the record goes.
    void remove();

    // The file of a saver's record; empty where there is no folder to trust.
    static std::string path(const std::string& display, pid_t saver);

private:
    std::string m_path;
    int m_file = -1;
};

// A record left by a saver that is gone, locked by the caller until it
// is dropped.
struct LeftRecord {
    std::string path;
    randr::DesktopRecordData data;
    bool readable = false; // false: junk, to be removed all the same
    int lock = -1;
};

// The records of savers that are gone, for a display, oldest first.
// Records whose saver lives are left alone.
std::vector<LeftRecord> leftRecords(const std::string& display);
// Removes a record dealt with and lets go of its lock.
void drop(LeftRecord& record);

// Puts the desktop back from each of the records that savers left, as
// their guardians would have, where it was made on this server (on no
// server where screen is null); drops them all.
void putBackLeftRecords(xcb_connection_t* connection, const xcb_screen_t* screen, std::vector<LeftRecord> records);

// The display (as $DISPLAY names it) as one file-name part: ":0" and
// ":0.0" are the same display. Empty for a name that is no display's.
std::string displayKey(const std::string& display);

} // namespace platform::x11
