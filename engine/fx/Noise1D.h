#pragma once
// CNoise1D: the fractal value noise that makes electric rays crackle. The
// exact integer hash and octave sum are part of the look, so they must not
// change.

namespace Engine
{
class CNoise1D
{
  public:
    float Sample(float x) const;

    float persistence = 0.25f;
    int octaves = 4;
    float amplitude = 1.0f;
    float frequency = 0.001f;

  private:
    static float Hash(int k);
    static float Smooth(int k);
    static float Interpolated(float v);
};
} // namespace Engine
