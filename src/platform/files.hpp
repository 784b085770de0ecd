#pragma once

#include <cstdint>
#include <string>

namespace morvo::platform {

// Binary file access in the current directory of the emulated PC. File
// numbers 1 to 255; every error stops the program with the run-time error
// report.
void openBinaryFile(const std::string& name, int16_t fileNumber);
int16_t nextFreeFileNumber();
// Reads at the position: 2 bytes, 4 bytes, or as many bytes as the string's
// current length. Bytes past the end read as 0.
void readFromFile(int16_t fileNumber, int16_t& value);
void readFromFile(int16_t fileNumber, int32_t& value);
void readFromFile(int16_t fileNumber, std::string& destination);
// 1-based: 1 is the first byte.
void seekFile(int16_t fileNumber, int32_t position);
// Low 16 bits of the bytes before the current position.
int16_t filePosition(int16_t fileNumber);
void closeFile(int16_t fileNumber);
void closeAllFiles();
// Closes every open file without charging the machine: a program bound to
// a machine starts with no file open, whatever an earlier one left open.
void resetOpenFiles();

}  // namespace morvo::platform
