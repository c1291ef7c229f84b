#pragma once
// Writes 8-bit RGBA pixels (rows top first) as a PNG file: one IDAT chunk
// compressed with zlib, filter type 0 on every row.

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes; empty when the size is zero or the pixel count does not
// match width * height * 4.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
