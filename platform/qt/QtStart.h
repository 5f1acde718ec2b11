#pragma once

class QApplication;

namespace platform {

// Starts Qt for this process: a new QApplication, or nothing where one
// exists already. Throws Exception where there is no display at all, which
// Qt itself would answer by aborting the process.
QApplication* startQt();

} // namespace platform
