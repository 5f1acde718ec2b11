# Writes the bytes of INPUT as the C++ array saver::PictureBmp into OUTPUT.
# Run by the build with cmake -P whenever the picture changes.
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -P embed_picture.cmake")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()

string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes to a line keeps the generated file readable in a debugger.
# (CMake's regular expressions have no counted repeats, hence the REPEAT.)
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
"// Generated from ${name} by embed_picture.cmake; do not edit.\n"
"#include \"saver/Picture.h\"\n"
"\n"
"namespace saver {\n"
"\n"
"const unsigned char PictureBmp[] = {\n"
"    ${bytes}\n"
"};\n"
"const std::size_t PictureBmpSize = sizeof(PictureBmp);\n"
"\n"
"static_assert(sizeof(PictureBmp) == ${size});\n"
"\n"
"} // namespace saver\n")
