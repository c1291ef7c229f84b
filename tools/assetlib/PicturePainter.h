#pragma once
// Painted pictures from a small vector recipe (definition-block text): layers
// of skies, glows, filled shapes, hill ridges, stars, grain and a vignette,
// composited in order with anti-aliased edges. The cinematics' stills are
// made this way, so a modder can repaint them from text.
//
// Recipe keys: WIDTH, HEIGHT (pixels, 1..2048), UNITS_X, UNITS_Y (the design
// space every coordinate is given in, y down; default the pixel size) and a
// LAYERS block of unnamed layers, each with a SHAPE:
//   "sky"      TOP, BOTTOM colours, optional Y0, Y1: a vertical gradient
//   "glow"     X, Y, RADIUS, COLOR: a soft light fading out to RADIUS
//   "disc"     X, Y, RX, RY (or RADIUS), COLOR
//   "rect"     X0, Y0, X1, Y1, COLOR
//   "poly"     POINTS "x,y x,y ...", COLOR
//   "cloud"    X, Y (its flat base), WIDTH, PUFFS, SEED, COLOR
//   "ridge"    Y, AMPLITUDE, WAVES, SEED, COLOR: hills from Y down to the
//              bottom edge, their outline a sum of a few seeded waves
//   "stars"    COUNT, SEED, COLOR, optional Y1 (lowest star)
//   "grain"    AMOUNT, SEED: fine noise darkening and lightening the picture
//   "vignette" AMOUNT: darkens towards the corners
// Filled shapes take COLOR and optionally COLOR_B (a vertical gradient from
// the shape's top to its bottom). Colours are "#RRGGBB" or "#RRGGBBAA".
// The same recipe always gives the same bytes.

#include "tools/assetlib/ImageFiles.h"

#include <string>

class CDefBlock;

constexpr uint32_t kMaxPictureSize = 2048;

// An RGB picture (rows top first); false with the reason in error.
bool PaintPicture(const CDefBlock& recipe, SImage* out, std::string* error);
