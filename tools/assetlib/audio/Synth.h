#pragma once
// Procedural sounds from recipes in the definition-block text format: the
// demo's sound effects and music are made this way, so no recording of
// unknown origin ever enters the data.
//
// Sound-effect recipe (mono; layers are summed, then the peak is scaled to
// VOLUME):
//
//   *RATE 22050  *BITS 16  *VOLUME 0.8  *SEED 7  *LENGTH 0.3 (default: the last layer's end)
//   *LAYERS
//   {
//     { *WAVE "noise" *GAIN 0.6 *START 0 *LENGTH 0.05
//       *ATTACK 0.002 *DECAY 0.04 *SUSTAIN 0.2 *RELEASE 0.08 *LOWPASS 1800 }
//     { *WAVE "sine" *FREQ 220 *FREQ_END 90 *LENGTH 0.1 *RELEASE 0.05 }
//   }
//
// Music recipe (a looping pattern; every voice's pattern repeats until the
// longest one has played REPEAT times; note tails wrap to the start so the
// piece loops without a seam):
//
//   *RATE 22050  *CHANNELS 2  *TEMPO 110  *STEPS_PER_BEAT 4  *REPEAT 2
//   *QUALITY 0.0  *VOLUME 0.8  *SEED 3  *SERIAL 8
//   *VOICES
//   {
//     { *WAVE "triangle" *PATTERN "C4 . E4 . G4 . - -" *GAIN 0.5 *PAN -0.3
//       *ATTACK 0.01 *DECAY 0.1 *SUSTAIN 0.6 *RELEASE 0.2 }
//     { *WAVE "sine" *PATTERN "x - - - x - - -" *FREQ 110 *SWEEP -24 *SWEEP_TIME 0.08 }
//   }
//
// Pattern steps: a note name (C4, F#3, Bb2), "x" (a hit at FREQ), "." (the
// previous note goes on) or "-" (rest). Waves: sine, square (DUTY), saw,
// triangle, noise (FREQ, when given, is the rate at which it changes), voice.
// Optional per layer or voice: LOWPASS (Hz) gliding to LOWPASS_END (Hz) over
// the note, SWEEP (semitones over SWEEP_TIME seconds), DUTY, VIBRATO
// (semitones) at VIBRATO_RATE (Hz), TREMOLO (depth 0..1) at TREMOLO_RATE (Hz).
//
// The voice wave is a throat: glottal pulses at FREQ (with BREATH, 0..1, of
// breath noise) shaped by the three formants of VOWEL ("a", "e", "i", "o",
// "u"), which glide to those of VOWEL_END over the note. It gives wordless
// cries, gasps and sighs rather than tones.
//
// An effect recipe with *LOOP 1 (and a LENGTH) is a loop: whatever sounds past
// LENGTH is laid over its beginning, so that it repeats without a seam (give
// long layers equal ATTACK and RELEASE: they cross-fade over the joint).
//
// Every value is range-checked: a bad recipe is refused with a message.

#include <cstdint>
#include <string>
#include <vector>

class CDefBlock;

enum ESynthWave : int
{
    SYNTH_SINE,
    SYNTH_SQUARE,
    SYNTH_SAW,
    SYNTH_TRIANGLE,
    SYNTH_NOISE,
    SYNTH_VOICE
};

// Vowels of the voice wave; VOWEL_NONE keeps the one before.
enum ESynthVowel : int
{
    VOWEL_NONE = -1,
    VOWEL_A,
    VOWEL_E,
    VOWEL_I,
    VOWEL_O,
    VOWEL_U
};

struct SSynthTone
{
    ESynthWave wave = SYNTH_SINE;
    float freq = 440.0f;
    float gain = 1.0f;
    float attack = 0.005f, decay = 0.0f, sustain = 1.0f, release = 0.05f;
    float lowpass = 0.0f; // Hz, 0: off
    float duty = 0.5f;
    float sweep = 0.0f;        // semitones
    float sweepTime = 0.0f;    // seconds, 0: the note's length
    bool pitchedNoise = false; // noise with a FREQ of its own
    float lowpassEnd = 0.0f;   // Hz, 0: the cut-off stays at LOWPASS
    float vibrato = 0.0f;      // semitones
    float vibratoRate = 5.5f;  // Hz
    float tremolo = 0.0f;      // depth 0..1
    float tremoloRate = 4.0f;  // Hz
    int vowel = VOWEL_A;
    int vowelEnd = VOWEL_NONE;
    float breath = 0.0f; // 0..1
};

struct SSfxLayer
{
    SSynthTone tone;
    float freqEnd = 0.0f; // Hz, 0: no sweep by end frequency
    float start = 0.0f;
    float length = 0.1f; // note-on time; the release follows
};

struct SSfxRecipe
{
    uint32_t rate = 22050;
    int bits = 16;
    float length = 0.0f; // 0: up to the end of the last layer
    float volume = 0.8f;
    uint32_t seed = 1;
    bool loop = false; // the rendering is folded into LENGTH seconds
    std::vector<SSfxLayer> layers;
};

struct SMusicNote
{
    int step;
    int steps;
    float freq;
};

struct SMusicVoice
{
    SSynthTone tone;
    float pan = 0.0f;
    int patternSteps = 0;
    std::vector<SMusicNote> notes;
};

struct SMusicRecipe
{
    uint32_t rate = 22050;
    int channels = 1;
    float tempo = 120.0f;
    int stepsPerBeat = 4;
    int repeat = 1;
    float quality = 0.0f;
    float volume = 0.8f;
    uint32_t seed = 1;
    int serial = 1;
    std::vector<SMusicVoice> voices;
};

bool ReadSfxRecipe(const CDefBlock& recipe, SSfxRecipe* out, std::string* error);
bool ReadMusicRecipe(const CDefBlock& recipe, SMusicRecipe* out, std::string* error);

// Mono samples in -1..1.
std::vector<float> RenderSfx(const SSfxRecipe& recipe);
// Interleaved samples in -1..1.
std::vector<float> RenderMusic(const SMusicRecipe& recipe);
// Frames of the piece (pattern steps x step length).
size_t GetMusicFrames(const SMusicRecipe& recipe);

// Quantises mono samples to a wave file of the recipe's rate and bits.
std::vector<uint8_t> BuildSfxWave(const SSfxRecipe& recipe, const std::vector<float>& samples);
