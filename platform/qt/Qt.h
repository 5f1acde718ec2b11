#pragma once

namespace platform::qt {

// Makes Qt the back-end of dialog windows.
void install();

} // namespace platform::qt
