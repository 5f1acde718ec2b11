#pragma once

class QApplication;

namespace platform {

// Starts Qt for this process: a new QApplication, or nothing where one
// exists already. Throws Exception where there is no display at all, which
// Qt itself would answer by aborting the process, and where Qt cannot
// paint on the display's screen (requirePaintableScreen).
QApplication* startQt();

// Throws Exception, naming the cause, where Qt's windows on the screen
// would never be painted: no screen, or one of fewer than 15 bits a pixel.
void requirePaintableScreen();

} // namespace platform
