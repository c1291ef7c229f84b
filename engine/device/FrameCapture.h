#pragma once
// The two frame-buffer operations the shell needs before the render device
// exists: clearing the frame and reading the finished frame back (screenshots,
// golden-image tests). Once the engine exists its BeginFrame clears and
// CEngine::ReadBackBuffer reads back; ClearFrame bypasses the engine's state
// cache (clear colour, depth mask) and is for use before the engine exists.
//
// Both act on the GL context current on the calling thread (the main thread);
// without one they do nothing and ReadFrame reports failure.

#include <cstdint>
#include <vector>

namespace Engine
{
// Clears colour and depth of the whole frame buffer.
void ClearFrame(float red, float green, float blue, float alpha);

// Reads the back buffer as 8-bit RGBA rows, top row first, into pixels
// (resized to width * height * 4). False when the size is not positive or GL
// reports an error.
bool ReadFrame(int width, int height, std::vector<uint8_t>& pixels);
} // namespace Engine
