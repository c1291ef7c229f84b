// Films: any text loads (or is refused) and plays without crashing, and every
// opacity stays a finite fraction on the way.

#include "sequences/Cinematic.h"
#include "ui/GUIManager.h"

#include <cmath>
#include <cstdlib>

namespace
{
void CheckAlpha(const CCinematicSegment& segment)
{
    const float a = segment.GetEffectiveAlpha();
    if (!std::isfinite(a) || a < 0.0f || a > 1.0f) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Texts make their labels through the GUI, as in the game.
    static const bool s_gui = CGUIManager::Create(1) != nullptr;
    (void)s_gui;
    CCinematic film;
    // The last byte picks the language, so both line-length defaults run.
    film.SetLanguage(size > 0 && (data[size - 1] & 1) ? CCinematic::kLanguageJapanese : CCinematic::kLanguageEnglish);
    film.LoadFromMemory("Fuzz.cin", data, size);
    if (film.GetProjectSizeX() < 1.0f || film.GetProjectSizeY() < 1.0f) std::abort();
    static const float kSteps[] = {0.0f, 0.016f, 0.5f, 0.0f, 1.0f, 2.5f, 0.1f, 4.0f};
    for (float dt : kSteps)
    {
        film.Update(dt);
        CheckAlpha(film);
        for (int32_t kind = 0; kind < CinematicFormat::kKindCount; ++kind)
            for (const CCinematicSegment* segment : film.GetActive(kind))
                CheckAlpha(*segment);
        if (dt == 1.0f) film.Pause();
        if (dt == 0.1f) film.Resume();
    }
    film.Reset();
    return 0;
}
