#pragma once
// Colours as the renderer takes them: four floats, red green blue alpha,
// each in 0..1, and the tolerance the state cache compares floats with.

namespace Engine
{
// Tolerance of every "did this float value change" comparison.
constexpr float kValueEpsilon = 0.00001f;

struct SColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline SColor MakeColor(float r, float g, float b, float a)
{
    SColor c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

// Per component within kValueEpsilon.
bool ColorsEqual(const SColor& x, const SColor& y);
SColor MultiplyColors(const SColor& x, const SColor& y);
} // namespace Engine
