/*
 * Folds a rendering's overrun back onto its loop, and rescales samples towards a loudness target;
 * both work in place.
 */
#include "tools/assetlib/audio/LoopSeam.h"

#include <cmath>

void FoldTailIntoLoop(std::vector<float>& interleaved, size_t loopFrames, int channels)
{
    if (loopFrames == 0 || channels <= 0) return;
    const size_t c = size_t(channels);
    const size_t frames = interleaved.size() / c;
    if (frames < loopFrames)
    {
        // Too short to fold: the buffer is padded with silence up to the loop length.
        interleaved.resize(loopFrames * c, 0.0f);
        return;
    }
    for (size_t f = loopFrames; f < frames; ++f)
        for (size_t k = 0; k < c; ++k) interleaved[(f % loopFrames) * c + k] += interleaved[f * c + k];
    interleaved.resize(loopFrames * c);
}

float NormaliseLevel(std::vector<float>& samples, float rms, float peak)
{
    float largest = 0.0f;
    double power = 0.0;
    for (float s : samples)
    {
        largest = std::fmax(largest, std::fabs(s));
        power += double(s) * s;
    }
    if (largest <= 0.0f) return 1.0f;
    const double level = std::sqrt(power / double(samples.size()));
    // The smaller factor wins: a target rms of 0.2 at level 0.1 asks for 2, but peak 0.9 over a
    // largest sample of 0.6 allows only 1.5, so 1.5 is used.
    const float factor = std::fmin(float(rms / level), peak / largest);
    for (float& s : samples) s *= factor;
    return factor;
}
