// The tool's recipe readers over arbitrary definition-block text: model,
// animation, sound-effect and music recipes. A refused recipe must say why.
// Short accepted sounds and pieces are also rendered: every sample must be
// finite and within the volume, and a sound effect's wave must read back in
// the game's wave reader with one frame per sample.

#include "audio/WaveFile.h"
#include "core/defblock/DefBlock.h"
#include "tools/assetlib/AnimRecipe.h"
#include "tools/assetlib/ModelRecipe.h"
#include "tools/assetlib/audio/Synth.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Rendering is linear in frames; larger recipes are read but not rendered.
constexpr double kMaxRenderFrames = 40000.0;

void CheckSamples(const std::vector<float>& samples, float volume)
{
    for (float s : samples)
        if (!std::isfinite(s) || std::fabs(s) > volume + 1e-4f) std::abort();
}

void CheckSfx(const SSfxRecipe& recipe)
{
    double work = double(recipe.length) * recipe.rate;
    for (const SSfxLayer& layer : recipe.layers)
        work += (double(layer.length) + layer.tone.release) * recipe.rate;
    if (work > kMaxRenderFrames) return;
    std::vector<float> samples = RenderSfx(recipe);
    CheckSamples(samples, recipe.volume);
    std::vector<uint8_t> wave = BuildSfxWave(recipe, samples);
    Audio::SWaveInfo info;
    if (Audio::ReadWave(wave.data(), static_cast<uint32_t>(wave.size()), &info) != Audio::WAVE_OK ||
        info.frames != samples.size() || info.rate != recipe.rate || info.bits != recipe.bits)
        std::abort();
}

void CheckMusic(const SMusicRecipe& recipe)
{
    size_t frames = GetMusicFrames(recipe);
    if (double(frames) * recipe.channels * (recipe.voices.size() + 1) > kMaxRenderFrames) return;
    std::vector<float> samples = RenderMusic(recipe);
    if (samples.size() != frames * size_t(recipe.channels)) std::abort();
    CheckSamples(samples, 1.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDefBlock block;
    if (!block.LoadFromMemory("recipe.txt", data, size, -1)) return 0;
    std::string error;
    ModelKit::SModelRecipe model;
    if (!ModelKit::ReadModelRecipe(block, &model, &error) && error.empty()) std::abort();
    error.clear();
    AnimKit::SAnimRecipe anim;
    if (!AnimKit::ReadAnimRecipe(block, &anim, &error) && error.empty()) std::abort();
    error.clear();
    SSfxRecipe sfx;
    if (ReadSfxRecipe(block, &sfx, &error))
        CheckSfx(sfx);
    else if (error.empty())
        std::abort();
    error.clear();
    SMusicRecipe music;
    if (ReadMusicRecipe(block, &music, &error))
        CheckMusic(music);
    else if (error.empty())
        std::abort();
    return 0;
}
