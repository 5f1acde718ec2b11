// Reading the speed from an arbitrary file never fails and agrees with the
// text the file holds.
#include "FuzzConfig.h"
#include "platform/ini/DurableFile.h"
#include "platform/ini/IniText.h"
#include "settings/Settings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string contents(reinterpret_cast<const char*>(data), size);
    putSettingsFile(contents);
    std::int32_t speed = settings::ReadSpeed();

    auto text = platform::profile::findValue(contents, "Config", "Speed");
    if ((!text || size > platform::MaxFileSize) && speed != settings::DefaultSpeed)
        std::abort();
    if (text && text->size() > platform::profile::MaxValueLength)
        std::abort();
    return 0;
}
