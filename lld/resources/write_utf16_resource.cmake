# Build step: writes a UTF-8 text file as UTF-16LE with a byte-order mark, the
# form the driver's resource loader requires. Run as: cmake -DIN=... -DOUT=... -P <this>
cmake_minimum_required(VERSION 3.25)
file(READ "${IN}" text)
string(REGEX REPLACE "[\r\n]+$" "" text "${text}")
include("${CMAKE_CURRENT_LIST_DIR}/utf16_resource_text.cmake")
pw_write_utf16_resource("${text}" "${OUT}")
