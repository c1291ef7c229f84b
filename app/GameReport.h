#pragma once
// The part of the run report that describes the screen and the level at the
// end of a pass: the top-level controls shown, and for the in-game mode its
// state, level, play times, steps, the heroine and a checksum of the world.

#include "app/Program.h"

// Fills report->visibleControls and report->game from what is running now
// (FormatRunReport writes them).
void CollectGameReport(SRunReport* report);
