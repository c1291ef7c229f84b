#pragma once
// Every GL call the engine makes goes through HGL so that the calls issued at
// the device's boundary can be counted: the state cache promises that an
// unchanged value issues none, and tests and benchmarks hold it to that.
//
//   HGL(glEnable(GL_BLEND));
//   GLint value = HGL(glGetError());
//
// Counting is a plain increment (main thread only).

#include <GL/glew.h>

#include <cstdint>

namespace Engine
{
extern uint64_t g_glCallCount;

inline uint64_t GetGLCallCount()
{
    return g_glCallCount;
}
} // namespace Engine

#define HGL(call) (++::Engine::g_glCallCount, (call))
