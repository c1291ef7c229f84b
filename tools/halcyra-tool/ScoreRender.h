#pragma once
// Scores in ABC notation become sound in two steps: abc2midi (Debian's
// abcmidi) turns the text into a MIDI file, and FluidSynth plays that file
// through a General MIDI soundfont.

#include <cstdint>
#include <string>
#include <vector>

struct SMidiSong;

// Runs abc2midi on a private copy of the score text inside a fresh temporary
// folder (removed afterwards, whatever happens), so nothing it writes can land
// anywhere else. False with the reason when abc2midi is missing, reports an
// error in the score, or writes no MIDI file.
bool ConvertScoreToMidi(const std::string& scoreText, std::vector<uint8_t>* midi, std::string* error);

struct SSongRenderOptions
{
    std::string soundfont;
    uint32_t rate = 32000;
    double tailSeconds = 6.0; // rendered after the song's end for releases and reverb
};

// Stereo interleaved samples of the song followed by its tail. False with the
// reason when the soundfont cannot be loaded.
bool RenderMidiSong(const SMidiSong& song, const SSongRenderOptions& options, std::vector<float>* stereo,
                    std::string* error);
