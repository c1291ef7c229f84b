#pragma once
// Turns a rendering that runs past its loop into a loop that repeats without a
// seam: whatever sounds after the loop's end (note releases, reverb) would, in
// a repeating piece, sound over the next pass's beginning, so it is added there.

#include <cstddef>
#include <vector>

// interleaved: frames x channels. Frames from loopFrames on are added onto the
// frames at the same position modulo loopFrames (a tail longer than the loop
// wraps more than once); the result is exactly loopFrames long. Nothing
// happens when loopFrames is 0 or channels is not positive.
void FoldTailIntoLoop(std::vector<float>& interleaved, size_t loopFrames, int channels);

// Scales every sample so the root mean square becomes rms, or less where
// that would lift the largest magnitude above peak: pieces sit at one
// loudness unless their loudest hits forbid it (silence stays silent).
// Returns the factor used.
float NormaliseLevel(std::vector<float>& samples, float rms, float peak);
