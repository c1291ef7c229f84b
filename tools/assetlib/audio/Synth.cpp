/*
 * Turns sound-effect and music recipes, read from definition blocks, into float sample buffers.
 * ReadSfxRecipe and ReadMusicRecipe check every key against its range and fill the recipe only
 * when all of it passes; RenderSfx and RenderMusic rely on such a recipe. RenderNote renders each
 * note: it drives a COscillator (a waveform or CVoiceSource, then a one-pole low-pass) with
 * glides, vibrato, envelope and tremolo, and hands each sample to a callback. Effects sum their
 * layers at start times and fold a loop's tail; music repeats each voice's pattern and wraps tails
 * around the piece.
 */
#include "tools/assetlib/audio/Synth.h"

#include "core/defblock/DefBlock.h"
#include "tools/assetlib/WaveWriter.h"
#include "tools/assetlib/audio/LoopSeam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
constexpr double kTwoPi = 6.283185307179586;
// Limits on how much a recipe can make the tool render.
constexpr float kMaxSfxSeconds = 30.0f;
constexpr float kMaxMusicSeconds = 120.0f;
constexpr uint32_t kMaxLayers = 32;
constexpr uint32_t kMaxVoices = 16;
constexpr int kMaxPatternSteps = 512;

class CRandom
{
  public:
    // A zero state would stay zero under the xor-shifts, so seed 0 is replaced by a fixed nonzero
    // value.
    explicit CRandom(uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    // Uniform in -1..1.
    float Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Divides the state by 2^31 and subtracts 1: a state of 2^31 gives 0.
        return float(m_state) / 2147483648.0f - 1.0f;
    }

  private:
    uint32_t m_state;
};

bool Fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    return false;
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Reads an optional number and checks it lies in [low, high].
bool ReadNumber(const CDefBlock& block, const char* key, double low, double high, float* value,
                const std::string& where, std::string* error)
{
    // The current value serves as the default, so an absent key keeps it, and that value is still
    // range-checked.
    float v = block.GetFloat(key, *value);
    // Written as a negated in-range test so that a NaN also fails.
    if (!(v >= float(low) && v <= float(high)))
        return Fail(error,
                    where + key + " " + Number(v) + " is outside " + Number(low) + " .. " + Number(high));
    *value = v;
    return true;
}

bool ReadWhole(const CDefBlock& block, const char* key, double low, double high, uint32_t* value,
               const std::string& where, std::string* error)
{
    float v = float(*value);
    if (!ReadNumber(block, key, low, high, &v, where, error)) return false;
    if (v != std::floor(v)) return Fail(error, where + key + " must be a whole number");
    *value = uint32_t(v);
    return true;
}

bool ReadVowel(const CDefBlock& block, const char* key, int* vowel, const std::string& where,
               std::string* error)
{
    // An absent key leaves *vowel as it was. A present key must name a vowel, whose index 0..4
    // picks the row of kVowelFormants.
    if (!block.HasKey(key)) return true;
    static const char* const kVowels[] = {"a", "e", "i", "o", "u"};
    const char* text = block.GetString(key, "");
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(kVowels[i], text) == 0)
        {
            *vowel = i;
            return true;
        }
    return Fail(error, where + key + " \"" + text + "\" is not one of a, e, i, o, u");
}

bool ReadTone(const CDefBlock& block, uint32_t rate, SSynthTone* tone, const std::string& where,
              std::string* error)
{
    static const char* const kWaves[] = {"sine", "square", "saw", "triangle", "noise", "voice"};
    const char* wave = block.GetString("WAVE", "sine");
    auto found = std::find_if(std::begin(kWaves), std::end(kWaves),
                              [&](const char* w) { return std::strcmp(w, wave) == 0; });
    if (found == std::end(kWaves))
        return Fail(error,
                    where + "WAVE \"" + wave + "\" is not one of sine, square, saw, triangle, noise, voice");
    // The position in kWaves becomes the ESynthWave value, so this list's order must match the
    // enum's.
    tone->wave = ESynthWave(found - std::begin(kWaves));
    // Noise is pitched only when FREQ is given explicitly, not when the default applies.
    tone->pitchedNoise = tone->wave == SYNTH_NOISE && block.HasKey("FREQ");
    float nyquist = float(rate) / 2.0f;
    // The && chain stops at the first bad key, so error names that key; fields read before it have
    // already changed in *tone.
    return ReadNumber(block, "FREQ", 1.0, nyquist, &tone->freq, where, error) &&
           ReadNumber(block, "GAIN", 0.0, 4.0, &tone->gain, where, error) &&
           ReadNumber(block, "ATTACK", 0.0, kMaxSfxSeconds, &tone->attack, where, error) &&
           ReadNumber(block, "DECAY", 0.0, kMaxSfxSeconds, &tone->decay, where, error) &&
           ReadNumber(block, "SUSTAIN", 0.0, 1.0, &tone->sustain, where, error) &&
           ReadNumber(block, "RELEASE", 0.0, kMaxSfxSeconds, &tone->release, where, error) &&
           ReadNumber(block, "LOWPASS", 0.0, nyquist, &tone->lowpass, where, error) &&
           ReadNumber(block, "DUTY", 0.01, 0.99, &tone->duty, where, error) &&
           ReadNumber(block, "SWEEP", -96.0, 96.0, &tone->sweep, where, error) &&
           ReadNumber(block, "SWEEP_TIME", 0.0, kMaxSfxSeconds, &tone->sweepTime, where, error) &&
           ReadNumber(block, "LOWPASS_END", 0.0, nyquist, &tone->lowpassEnd, where, error) &&
           ReadNumber(block, "VIBRATO", 0.0, 12.0, &tone->vibrato, where, error) &&
           ReadNumber(block, "VIBRATO_RATE", 0.0, 50.0, &tone->vibratoRate, where, error) &&
           ReadNumber(block, "TREMOLO", 0.0, 1.0, &tone->tremolo, where, error) &&
           ReadNumber(block, "TREMOLO_RATE", 0.0, 50.0, &tone->tremoloRate, where, error) &&
           ReadNumber(block, "BREATH", 0.0, 1.0, &tone->breath, where, error) &&
           ReadVowel(block, "VOWEL", &tone->vowel, where, error) &&
           ReadVowel(block, "VOWEL_END", &tone->vowelEnd, where, error);
}

// Frequency of a note name such as C4, F#3 or Bb2 (A4 = 440 Hz); 0 when the
// text is not a note.
float NoteFrequency(const std::string& name)
{
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name.size() > 4) return 0.0f;
    // Clearing bit 5 upper-cases an ASCII letter, so c4 and C4 mean the same note.
    char letter = char(name[0] & ~0x20);
    if (letter < 'A' || letter > 'G') return 0.0f;
    int semitone = kSemitones[letter - 'A'];
    size_t i = 1;
    // An optional # raises and b lowers by a semitone, so Cb4 lands on B3.
    if (name[i] == '#' || name[i] == 'b') semitone += name[i++] == '#' ? 1 : -1;
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return 0.0f;
    // Exactly one octave digit must end the name. F#3: 5 + 1 = 6, MIDI note 12*4 + 6 = 54, and
    // 440*2^(-15/12) ≈ 185 Hz.
    int midi = 12 * (name[i] - '0' + 1) + semitone;
    return float(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

bool ParsePattern(const char* text, float hitFreq, float nyquist, SMusicVoice* voice,
                  const std::string& where, std::string* error)
{
    std::istringstream tokens(text);
    std::string token;
    int step = 0;
    int current = -1; // the note a "." extends
    // Each token is one step. '-' rests; '.' holds the preceding note one step longer and does
    // nothing after a rest; anything else starts a one-step note. "C4 . - x" gives a two-step note
    // at step 0, a note at step 3, and four pattern steps.
    while (tokens >> token)
    {
        if (step >= kMaxPatternSteps)
            return Fail(error,
                        where + "PATTERN has more than " + std::to_string(kMaxPatternSteps) + " steps");
        if (token == "-")
            current = -1;
        else if (token == ".")
        {
            if (current >= 0) ++voice->notes[size_t(current)].steps;
        }
        else
        {
            // x and X play the tone's own FREQ.
            float freq = token == "x" || token == "X" ? hitFreq : NoteFrequency(token);
            if (freq <= 0.0f)
                return Fail(error, where + "PATTERN step \"" + token + "\" is not a note, x, . or -");
            if (freq > nyquist)
                return Fail(error, where + "PATTERN note " + token + " is above half the sample rate");
            // Notes are appended in rising step order, and RenderMusic relies on that order.
            voice->notes.push_back({step, 1, freq});
            current = int(voice->notes.size()) - 1;
        }
        ++step;
    }
    if (step == 0) return Fail(error, where + "PATTERN is empty");
    voice->patternSteps = step;
    return true;
}

float Envelope(const SSynthTone& tone, double t, double noteOn)
{
    auto level = [&](double x)
    {
        // Linear attack up to 1, linear decay down to sustain, then sustain. A zero attack or
        // decay is skipped, because x < 0 is never true.
        if (x < tone.attack) return float(x / tone.attack);
        x -= tone.attack;
        if (x < tone.decay) return float(1.0 - (1.0 - tone.sustain) * x / tone.decay);
        return tone.sustain;
    };
    if (t < noteOn) return level(t);
    if (tone.release <= 0.0f) return 0.0f;
    double r = (t - noteOn) / tone.release;
    // The release fades linearly from the level reached at noteOn: with attack 0.2 and noteOn 0.1
    // it starts at 0.5. A zero release ends the note at noteOn.
    return r >= 1.0 ? 0.0f : float(level(noteOn) * (1.0 - r));
}

// Formant frequencies and relative levels of a light, high voice.
struct SVowelFormants
{
    float freq[3];
    float gain[3];
};
// Rows follow ReadVowel's order: a, e, i, o, u.
constexpr SVowelFormants kVowelFormants[] = {
    {{850.0f, 1610.0f, 2850.0f}, {1.0f, 0.55f, 0.25f}}, // a
    {{610.0f, 2330.0f, 2990.0f}, {1.0f, 0.45f, 0.25f}}, // e
    {{310.0f, 2790.0f, 3310.0f}, {1.0f, 0.30f, 0.20f}}, // i
    {{590.0f, 920.0f, 2710.0f}, {1.0f, 0.70f, 0.15f}},  // o
    {{370.0f, 950.0f, 2670.0f}, {1.0f, 0.40f, 0.10f}},  // u
};
constexpr float kFormantBandwidth[3] = {90.0f, 110.0f, 160.0f};

// A throat: glottal pulses (with breath noise) through three resonators
// tuned to the formants of a vowel that may glide to another.
class CVoiceSource
{
  public:
    float Next(const SSynthTone& tone, double freq, double progress, uint32_t rate, CRandom& random)
    {
        // Rosenberg's pulse: opening as a raised cosine, a quick close, then
        // shut; its slope is what the mouth hears, rich in harmonics without
        // a saw's buzz.
        m_phase += freq / rate;
        m_phase -= std::floor(m_phase);
        constexpr double kOpen = 0.42, kClose = 0.16;
        double flow = 0.0;
        if (m_phase < kOpen)
            flow = 0.5 * (1.0 - std::cos(kTwoPi * 0.5 * m_phase / kOpen));
        else if (m_phase < kOpen + kClose)
            flow = std::cos(kTwoPi * 0.25 * (m_phase - kOpen) / kClose);
        // The change in flow since the last sample, scaled by rate / (4 * freq), keeps the pulse's
        // slope at about the same size for every pitch and rate.
        float source = float((flow - m_lastFlow) * rate / (freq * 4.0));
        m_lastFlow = flow;
        // A breath of 0 gives pure pulse; a breath of 1 gives pure noise at 0.6 of its full size.
        source = source * (1.0f - tone.breath) + random.Next() * tone.breath * 0.6f;
        const SVowelFormants& a = kVowelFormants[std::clamp(tone.vowel, 0, 4)];
        // A vowelEnd of VOWEL_NONE means no glide: both ends use the start vowel.
        const SVowelFormants& b =
            tone.vowelEnd == VOWEL_NONE ? a : kVowelFormants[std::clamp(tone.vowelEnd, 0, 4)];
        // A glide that moves fastest in the middle, as a mouth does.
        const float t = float(progress * progress * (3.0 - 2.0 * progress));
        float out = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            // Formants glide linearly between the two vowels and are capped at 0.45 of the rate,
            // below half of it; at 8000 Hz the cap is 3600.
            const float f = std::min(a.freq[i] + (b.freq[i] - a.freq[i]) * t, rate * 0.45f);
            const float gain = a.gain[i] + (b.gain[i] - a.gain[i]) * t;
            out += m_formant[i].Next(source, f, kFormantBandwidth[i], rate) * gain;
        }
        return out;
    }

  private:
    struct SResonator
    {
        float Next(float x, float freq, float bandwidth, uint32_t rate)
        {
            // Two-pole resonator: the pole radius r comes from the bandwidth, and the angle theta
            // from the centre frequency.
            const double r = std::exp(-3.141592653589793 * bandwidth / rate);
            const double theta = kTwoPi * freq / rate;
            // Scaled so that the peak of every formant is 1: the vowel's
            // levels alone say how loud each one is.
            const double peak = (1.0 - r) * std::sqrt(1.0 - 2.0 * r * std::cos(2.0 * theta) + r * r);
            const double y = peak * x + 2.0 * r * std::cos(theta) * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            return float(y);
        }
        // The last two outputs, kept between calls, so each of the three formants needs its own
        // resonator.
        double y1 = 0.0, y2 = 0.0;
    };
    double m_phase = 0.0;
    double m_lastFlow = 0.0;
    SResonator m_formant[3];
};

class COscillator
{
  public:
    COscillator(const SSynthTone& tone, uint32_t rate, CRandom& random)
        : m_tone(tone), m_rate(rate), m_random(random)
    {
        // One-pole low-pass coefficient. A LOWPASS of 0 gives 1, which passes the wave through
        // unchanged.
        m_alpha = tone.lowpass > 0.0f ? float(1.0 - std::exp(-kTwoPi * tone.lowpass / rate)) : 1.0f;
        // Draws once per oscillator, so every note advances the shared generator even when its
        // wave is not noise.
        m_held = m_random.Next();
    }

    // How far through the note (0..1): the cut-off and the vowel glide with it.
    void SetProgress(double progress)
    {
        if (m_tone.lowpass > 0.0f && m_tone.lowpassEnd > 0.0f)
        {
            // The cut-off moves geometrically: going from 2000 Hz towards 500 Hz, it is 1000 Hz
            // halfway through.
            double cutoff = m_tone.lowpass * std::pow(double(m_tone.lowpassEnd) / m_tone.lowpass, progress);
            m_alpha = float(1.0 - std::exp(-kTwoPi * cutoff / m_rate));
        }
        m_progress = progress;
    }

    float Next(double freq)
    {
        if (m_tone.wave == SYNTH_VOICE)
            return Filter(m_voice.Next(m_tone, freq, m_progress, m_rate, m_random));
        // The wave is read at the phase before the step, so each note starts at phase 0.
        double phase = m_phase;
        m_phase += freq / m_rate;
        bool wrapped = m_phase >= 1.0;
        m_phase -= std::floor(m_phase);
        float v;
        switch (m_tone.wave)
        {
        case SYNTH_SQUARE:
            v = phase < m_tone.duty ? 1.0f : -1.0f;
            break;
        case SYNTH_SAW:
            v = float(2.0 * phase - 1.0);
            break;
        case SYNTH_TRIANGLE:
            v = float(1.0 - 4.0 * std::fabs(phase - 0.5));
            break;
        case SYNTH_NOISE:
            // Without an explicit FREQ the noise is white; with one it holds
            // each value for a period, which gives it a pitch.
            if (!m_tone.pitchedNoise || wrapped) m_held = m_random.Next();
            v = m_held;
            break;
        default:
            v = float(std::sin(kTwoPi * phase));
            break;
        }
        return Filter(v);
    }

  private:
    float Filter(float v)
    {
        m_filtered += m_alpha * (v - m_filtered);
        return m_filtered;
    }

    // References to the tone and the generator, which must outlive the oscillator, as they do in
    // RenderNote.
    const SSynthTone& m_tone;
    uint32_t m_rate;
    CRandom& m_random;
    CVoiceSource m_voice;
    double m_progress = 0.0;
    double m_phase = 0.0;
    float m_held;
    float m_alpha;
    float m_filtered = 0.0f;
};

// Renders one note: noteOn seconds held, then the release. write (i, v)
// receives every frame from the note's start.
template <class Write>
void RenderNote(const SSynthTone& tone, double freq, double freqEnd, double noteOn, uint32_t rate,
                CRandom& random, Write write)
{
    COscillator oscillator(tone, rate, random);
    // Hold plus release, rounded up: 0.25 s and 0.1 s at 22050 Hz give ceil(7717.5) = 7718 frames.
    size_t frames = size_t(std::ceil((noteOn + tone.release) * rate));
    // Without SWEEP_TIME the sweep spans the hold; with neither, the sweep below is skipped.
    double sweepTime = tone.sweepTime > 0.0f ? tone.sweepTime : noteOn;
    double nyquist = rate / 2.0;
    for (size_t i = 0; i < frames; ++i)
    {
        double t = double(i) / rate;
        double f = freq;
        // freqEnd glides geometrically from freq over the hold and stays there through the
        // release.
        if (freqEnd > 0.0 && noteOn > 0.0) f *= std::pow(freqEnd / freq, std::min(t / noteOn, 1.0));
        if (tone.sweep != 0.0f && sweepTime > 0.0)
            f *= std::pow(2.0, tone.sweep / 12.0 * std::min(t / sweepTime, 1.0));
        // Vibrato swings the pitch up and down by at most VIBRATO semitones.
        if (tone.vibrato > 0.0f)
            f *= std::pow(2.0, tone.vibrato / 12.0 * std::sin(kTwoPi * tone.vibratoRate * t));
        // Whatever the glides and vibrato produce is kept between 1 Hz and half the rate.
        f = std::clamp(f, 1.0, nyquist);
        // A note with no hold counts as finished, so the cut-off and the vowel start at their end
        // values.
        oscillator.SetProgress(noteOn > 0.0 ? std::min(t / noteOn, 1.0) : 1.0);
        float level = Envelope(tone, t, noteOn) * tone.gain;
        if (tone.tremolo > 0.0f)
            level *= float(1.0 - tone.tremolo * 0.5 * (1.0 - std::cos(kTwoPi * tone.tremoloRate * t)));
        write(i, oscillator.Next(f) * level);
    }
}

// Scales so that the largest magnitude equals volume; silence is left as it is.
void Normalise(std::vector<float>& samples, float volume)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0.0f)
        for (float& s : samples)
            s *= volume / peak;
}
} // namespace

bool ReadSfxRecipe(const CDefBlock& recipe, SSfxRecipe* out, std::string* error)
{
    // Filled locally and moved into *out only on success, so a failed read leaves *out untouched.
    SSfxRecipe r;
    uint32_t bits = 16;
    if (!ReadWhole(recipe, "RATE", 8000, 48000, &r.rate, "", error) ||
        !ReadWhole(recipe, "BITS", 8, 16, &bits, "", error) ||
        !ReadNumber(recipe, "LENGTH", 0.0, kMaxSfxSeconds, &r.length, "", error) ||
        !ReadNumber(recipe, "VOLUME", 0.01, 1.0, &r.volume, "", error) ||
        !ReadWhole(recipe, "SEED", 0, 16777216.0, &r.seed, "", error))
        return false;
    // The range check lets 9..15 through; this line keeps only 8 and 16.
    if (bits != 8 && bits != 16) return Fail(error, "BITS must be 8 or 16");
    r.loop = recipe.GetBool("LOOP", false);
    if (r.loop && r.length <= 0.0f) return Fail(error, "a LOOP needs its LENGTH");
    r.bits = int(bits);
    // Layers are the unnamed children of LAYERS, read in order; messages number them from 1.
    CDefBlock layers = recipe.GetChild("LAYERS");
    uint32_t count = layers.GetChildCount();
    if (count == 0 || count > kMaxLayers)
        return Fail(error, "LAYERS must hold 1 to " + std::to_string(kMaxLayers) + " unnamed blocks");
    for (uint32_t i = 0; i < count; ++i)
    {
        CDefBlock block = layers.GetChildAt(i);
        std::string where = "layer " + std::to_string(i + 1) + ": ";
        SSfxLayer layer;
        if (!ReadTone(block, r.rate, &layer.tone, where, error) ||
            !ReadNumber(block, "FREQ_END", 0.0, r.rate / 2.0, &layer.freqEnd, where, error) ||
            !ReadNumber(block, "START", 0.0, kMaxSfxSeconds, &layer.start, where, error) ||
            !ReadNumber(block, "LENGTH", 0.0, kMaxSfxSeconds, &layer.length, where, error))
            return false;
        r.layers.push_back(layer);
    }
    float end = 0.0f;
    for (const SSfxLayer& layer : r.layers)
        end = std::max(end, layer.start + layer.length + layer.tone.release);
    // Without a LENGTH, the sound lasts until the last layer's release ends, capped at the
    // maximum: start 0.1, length 0.3 and release 0.2 give 0.6 s.
    if (r.length <= 0.0f) r.length = std::min(end, kMaxSfxSeconds);
    if (r.length <= 0.0f) return Fail(error, "the sound has no length");
    *out = std::move(r);
    return true;
}

std::vector<float> RenderSfx(const SSfxRecipe& recipe)
{
    const size_t frames = size_t(std::llround(double(recipe.length) * recipe.rate));
    // A loop keeps what sounds past its end, to lay it over its beginning.
    size_t rendered = frames;
    // Leaves room for the longest layer's start, hold and release plus one frame, so nothing is
    // cut off before the fold.
    if (recipe.loop)
        for (const SSfxLayer& layer : recipe.layers)
            rendered = std::max(
                rendered,
                size_t(std::ceil(double(layer.start + layer.length + layer.tone.release) * recipe.rate)) + 1);
    std::vector<float> out(rendered, 0.0f);
    // One generator serves all layers in recipe order, so a layer's noise depends on the layers
    // before it.
    CRandom random(recipe.seed);
    for (const SSfxLayer& layer : recipe.layers)
    {
        size_t start = size_t(double(layer.start) * recipe.rate);
        RenderNote(layer.tone, layer.tone.freq, layer.freqEnd, layer.length, recipe.rate, random,
                   [&](size_t i, float v)
                   {
                       // Frames past the buffer are dropped, which cuts a non-looping sound off at
                       // its LENGTH.
                       if (start + i < out.size()) out[start + i] += v;
                   });
    }
    // Folding happens before scaling, so the peak is measured on the seamless loop.
    if (recipe.loop) FoldTailIntoLoop(out, frames, 1);
    Normalise(out, recipe.volume);
    return out;
}

bool ReadMusicRecipe(const CDefBlock& recipe, SMusicRecipe* out, std::string* error)
{
    SMusicRecipe r;
    uint32_t channels = 1, stepsPerBeat = 4, repeat = 1, serial = 1;
    if (!ReadWhole(recipe, "RATE", 8000, 48000, &r.rate, "", error) ||
        !ReadWhole(recipe, "CHANNELS", 1, 2, &channels, "", error) ||
        !ReadNumber(recipe, "TEMPO", 20.0, 400.0, &r.tempo, "", error) ||
        !ReadWhole(recipe, "STEPS_PER_BEAT", 1, 16, &stepsPerBeat, "", error) ||
        !ReadWhole(recipe, "REPEAT", 1, 64, &repeat, "", error) ||
        !ReadNumber(recipe, "QUALITY", -0.1, 1.0, &r.quality, "", error) ||
        !ReadNumber(recipe, "VOLUME", 0.01, 1.0, &r.volume, "", error) ||
        !ReadWhole(recipe, "SEED", 0, 16777216.0, &r.seed, "", error) ||
        !ReadWhole(recipe, "SERIAL", 0, 2147483647.0, &serial, "", error))
        return false;
    r.channels = int(channels);
    r.stepsPerBeat = int(stepsPerBeat);
    r.repeat = int(repeat);
    r.serial = int(serial);
    // Voices are the unnamed children of VOICES. A voice without a PATTERN fails as empty.
    CDefBlock voices = recipe.GetChild("VOICES");
    uint32_t count = voices.GetChildCount();
    if (count == 0 || count > kMaxVoices)
        return Fail(error, "VOICES must hold 1 to " + std::to_string(kMaxVoices) + " unnamed blocks");
    for (uint32_t i = 0; i < count; ++i)
    {
        CDefBlock block = voices.GetChildAt(i);
        std::string where = "voice " + std::to_string(i + 1) + ": ";
        SMusicVoice voice;
        if (!ReadTone(block, r.rate, &voice.tone, where, error) ||
            !ReadNumber(block, "PAN", -1.0, 1.0, &voice.pan, where, error) ||
            !ParsePattern(block.GetString("PATTERN", ""), voice.tone.freq, r.rate / 2.0f, &voice, where,
                          error))
            return false;
        r.voices.push_back(std::move(voice));
    }
    // The length is checked on the parsed recipe, so the cap covers the patterns times REPEAT.
    if (double(GetMusicFrames(r)) / r.rate > kMaxMusicSeconds)
        return Fail(error, "the piece is longer than " + Number(kMaxMusicSeconds) + " seconds");
    *out = std::move(r);
    return true;
}

static double StepFrames(const SMusicRecipe& recipe)
{
    // Frames per pattern step, which may be fractional: 22050 Hz at 120 beats per minute with 4
    // steps per beat gives 2756.25.
    return recipe.rate * 60.0 / recipe.tempo / recipe.stepsPerBeat;
}

static int TotalSteps(const SMusicRecipe& recipe)
{
    int longest = 0;
    for (const SMusicVoice& voice : recipe.voices)
        longest = std::max(longest, voice.patternSteps);
    // The longest pattern sets the piece's length; shorter patterns repeat within it.
    return longest * recipe.repeat;
}

size_t GetMusicFrames(const SMusicRecipe& recipe)
{
    // Rounded once for the whole piece: 16 steps of 2756.25 frames give 44100.
    return size_t(std::llround(TotalSteps(recipe) * StepFrames(recipe)));
}

std::vector<float> RenderMusic(const SMusicRecipe& recipe)
{
    size_t frames = GetMusicFrames(recipe);
    size_t channels = size_t(recipe.channels);
    std::vector<float> out(frames * channels, 0.0f);
    // Returning early on an empty piece keeps the modulo by frames below from dividing by zero.
    if (frames == 0) return out;
    double stepFrames = StepFrames(recipe);
    int totalSteps = TotalSteps(recipe);
    for (size_t v = 0; v < recipe.voices.size(); ++v)
    {
        const SMusicVoice& voice = recipe.voices[v];
        // Each voice seeds its own generator from the recipe seed and its index, so its noise does
        // not depend on the other voices.
        CRandom random(recipe.seed * 7919u + uint32_t(v) * 104729u + 1u);
        // Equal-power pan: -1 gives gains of 1 and 0, 0 gives about 0.707 each, and 1 gives 0 and
        // 1. In mono only the first gain, fixed at 1, is used.
        double angle = (voice.pan + 1.0) * kTwoPi / 8.0; // equal power: 0 .. pi/2
        float gains[2] = {channels == 2 ? float(std::cos(angle)) : 1.0f, float(std::sin(angle))};
        // After parsing, patternSteps is at least 1; a 6-step voice in a 16-step piece restarts at
        // steps 0, 6 and 12.
        for (int cycle = 0; cycle < totalSteps; cycle += voice.patternSteps)
            for (const SMusicNote& note : voice.notes)
            {
                int step = cycle + note.step;
                // Notes are in rising step order, so the first note past the end finishes this
                // cycle.
                if (step >= totalSteps) break;
                // Each start is rounded from its exact step position, so fractional step lengths
                // do not build up drift.
                size_t start = size_t(std::llround(step * stepFrames));
                // Hold time in seconds: 2 steps of 2756.25 frames at 22050 Hz is 0.25 s.
                double noteOn = note.steps * stepFrames / recipe.rate;
                RenderNote(voice.tone, note.freq, 0.0, noteOn, recipe.rate, random,
                           [&](size_t i, float s)
                           {
                               size_t at = (start + i) % frames; // tails wrap: the piece loops seamlessly
                               for (size_t c = 0; c < channels; ++c)
                                   out[at * channels + c] += s * gains[c];
                           });
            }
    }
    Normalise(out, recipe.volume);
    return out;
}

std::vector<uint8_t> BuildSfxWave(const SSfxRecipe& recipe, const std::vector<float>& samples)
{
    if (recipe.bits == 8)
    {
        std::vector<uint8_t> bytes(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            bytes[i] = uint8_t(128 + std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 127.0f));
        return BuildWave8(recipe.rate, bytes);
    }
    std::vector<int16_t> words(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        words[i] = int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return BuildWave16(recipe.rate, words);
}
