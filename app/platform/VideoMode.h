#pragma once
// The choice of the window size among the display's video modes.
//
//   exact match            the first mode whose size equals the configured one
//   else, from the last    the first mode walking back from the end; with a
//   mode to the first      configured size of 0 x 0 only a mode that fits the
//                          desktop qualifies
//   else (nothing listed   windowed at the configured size, mode index 0
//   or nothing fits)
//
// A window of zero size cannot be opened, so when nothing qualifies and the
// configured size is 0 x 0 the desktop's size is used (800 x 600 when the
// desktop is unknown too), and a single zero dimension becomes 800 or 600.

#include <cstdint>
#include <vector>

struct SVideoMode
{
    uint32_t width;
    uint32_t height;
};

struct SVideoModeChoice
{
    int32_t index = 0; // into the mode list; 0 when no mode was chosen
    bool found = false;
    uint32_t width = 0;
    uint32_t height = 0;
    bool fullscreen = false;
};

SVideoModeChoice ChooseVideoMode(const std::vector<SVideoMode>& modes, uint32_t width, uint32_t height,
                                 bool fullscreen, uint32_t desktopWidth, uint32_t desktopHeight);
