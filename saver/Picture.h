#pragma once

#include <cstddef>

namespace saver {

// The saver's built-in picture: a complete Windows BMP file (180x180, 8 bits
// per pixel, 3-3-2 palette, index 0 black), compiled into the program from
// saver/Picture.bmp so that nothing has to be found on disk at run time.
extern const unsigned char PictureBmp[];
extern const std::size_t PictureBmpSize;

} // namespace saver
