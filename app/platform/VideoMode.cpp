/*
 * Carries out the three-step mode choice in the table of VideoMode.h. It returns a mode's size and
 * index when one is taken, and otherwise the configured size with zero fallbacks applied.
 */
#include "app/platform/VideoMode.h"

#include <cstddef>

SVideoModeChoice ChooseVideoMode(const std::vector<SVideoMode>& modes, uint32_t width, uint32_t height,
                                 bool fullscreen, uint32_t desktopWidth, uint32_t desktopHeight)
{
    SVideoModeChoice choice;
    auto take = [&](size_t index)
    {
        choice.index = static_cast<int32_t>(index);
        choice.found = true;
        choice.width = modes[index].width;
        choice.height = modes[index].height;
        // The requested fullscreen flag is copied only when a mode is taken; every fallback path
        // below leaves it false, so the window opens windowed.
        choice.fullscreen = fullscreen;
    };
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width == width && modes[i].height == height)
        {
            take(i);
            return choice;
        }
    const bool sized = width != 0 || height != 0;
    // Walks from the last mode to the first. When any size was configured, the last mode qualifies
    // at once: a 1000 x 700 request missing from the list takes the final entry.
    for (size_t i = modes.size(); i-- > 0;)
        if (sized || (modes[i].width <= desktopWidth && modes[i].height <= desktopHeight))
        {
            take(i);
            return choice;
        }
    // Reached only with an empty list, or with 0 x 0 and no mode that fits the desktop; index
    // stays 0 and found stays false.
    choice.width = width;
    choice.height = height;
    if (!sized)
    {
        bool desktopKnown = desktopWidth != 0 && desktopHeight != 0;
        choice.width = desktopKnown ? desktopWidth : 800;
        choice.height = desktopKnown ? desktopHeight : 600;
    }
    // Either dimension zero still cannot open: use the other one's fallback.
    if (choice.width == 0) choice.width = 800;
    if (choice.height == 0) choice.height = 600;
    return choice;
}
