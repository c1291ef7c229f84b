#pragma once
// The ".cin" film format: its key names, defaults and timeline rules, in one
// place for the player (sequences/) and for the tool that reports on films
// without drawing them.
//
// Contract:
// - Every read takes a definition-block handle and falls back to the
//   documented default for a missing or mistyped key; nothing here fails on
//   a value, only the list order can make a film invalid.
// - ReadLists walks IMAGES, TEXTS and MUSICS in this order and hands every
//   unnamed child to the caller's reader with its default start time (the
//   largest end time of the list's earlier segments). A list whose start
//   times decrease stops the walk: false, and the largest end time covers
//   only the lists that were valid.
// - Tracks are key lists in file order; evaluation never divides by a zero
//   span (keys at equal times take the later key's value).

#include "core/defblock/DefBlock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CinematicFormat
{
enum ESegmentKind : int32_t
{
    KIND_TEXT = 0,
    KIND_IMAGE = 1,
    KIND_MUSIC = 2,
    KIND_CINEMATIC = 3
};
constexpr int32_t kListKindCount = 3; // the kinds a film lists
constexpr int32_t kKindCount = 4;

enum EFade : int32_t
{
    FADE_REPLACE = 0,
    FADE_FADE = 1
};

constexpr float kDefaultDuration = 5.0f;
constexpr float kDefaultFadeDuration = 0.5f;
constexpr float kDefaultProjectSizeX = 640.0f;
constexpr float kDefaultProjectSizeY = 480.0f;
constexpr int32_t kMaxLineChars = 66;
constexpr int32_t kMaxLineCharsJapanese = 22;
constexpr float kDefaultMusicVolume = 1.0f;
// Blend factor codes of the render device (source alpha, one minus it).
constexpr uint32_t kBlendSrcAlpha = 4;
constexpr uint32_t kBlendInvSrcAlpha = 5;

// Key names shared by the player and the tool.
inline constexpr const char* kListNames[kListKindCount] = {"TEXTS", "IMAGES", "MUSICS"};
// The order in which a film reads its lists.
inline constexpr int32_t kListOrder[kListKindCount] = {KIND_IMAGE, KIND_TEXT, KIND_MUSIC};
inline constexpr const char* kKindNames[kKindCount] = {"text", "image", "music", "cinematic"};

// "REPLACE" and every unknown word mean no fade; only "FADE" fades.
int32_t FadeFromWord(const char* word);
// Blend factor code of a name ("SRC_ALPHA", ...); fallback for an unknown one.
uint32_t BlendFromName(const char* name, uint32_t fallback);

struct SSegmentKeys
{
    float time = 0.0f;
    float duration = kDefaultDuration;
    bool durationGiven = false;
    int32_t startFade = FADE_FADE;
    int32_t endFade = FADE_FADE;
    float startFadeDuration = kDefaultFadeDuration;
    float endFadeDuration = kDefaultFadeDuration;
    int32_t drawPriority = 0;
};
void ReadSegmentKeys(const CDefBlock& block, float defaultStart, SSegmentKeys* out);

struct SProjectKeys
{
    float sizeX = kDefaultProjectSizeX;
    float sizeY = kDefaultProjectSizeY;
    float background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
void ReadProjectKeys(const CDefBlock& root, SProjectKeys* out);

// A list reader: reads one child block as a segment of the given kind that
// starts at defaultStart unless the block says otherwise, and reports the
// segment's start time and duration as read.
class IListReader
{
  public:
    virtual ~IListReader() = default;
    virtual void ReadSegment(int32_t kind, const CDefBlock& block, float defaultStart, float* start,
                             float* duration) = 0;
};
// Walks the lists of a film root (see the contract). largestEnd: the largest
// start + duration of the valid lists, 0 without segments.
bool ReadLists(const CDefBlock& root, IListReader* reader, float* largestEnd);

// Key-framed tracks of the visible segments.
enum ETrack : int32_t
{
    TRACK_POSITION = 0,
    TRACK_ROTATION = 1,
    TRACK_SCALE = 2,
    TRACK_COLOR = 3,
    kTrackCount = 4
};
struct STrackKey
{
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float time = 0.0f;
};
struct STrack
{
    std::vector<STrackKey> keys;
};
// Reads the four tracks of an image or text block: the list form when its
// block exists with at least one key, the start/end form otherwise (keys at
// 0 and at duration).
void ReadTracks(const CDefBlock& block, float projectSizeX, float projectSizeY, float duration,
                STrack tracks[kTrackCount]);
// The value of a track at time t (seconds since the segment's start); a track
// without keys leaves out untouched.
void EvaluateTrack(const STrack& track, float t, float out[4]);

struct STextKeys
{
    bool shadow = false;
    bool translate = true;
    int32_t maxLineChars = kMaxLineChars;
    std::string text;
    bool hasFont = false;
    std::string font;
};
void ReadTextKeys(const CDefBlock& block, bool japanese, STextKeys* out);

struct SImageKeys
{
    bool hasImage = false;
    std::string image;
    bool hasSizeX = false;
    bool hasSizeY = false;
    float sizeX = 0.0f;
    float sizeY = 0.0f;
    uint32_t sourceBlend = kBlendSrcAlpha;
    uint32_t destinationBlend = kBlendInvSrcAlpha;
};
void ReadImageKeys(const CDefBlock& block, SImageKeys* out);

struct SMusicKeys
{
    float volume = kDefaultMusicVolume;
    bool hasMusic = false;
    std::string music;
};
void ReadMusicKeys(const CDefBlock& block, SMusicKeys* out);

// The file a caller loads for a film in a language: the Japanese one (id 0)
// ends in "Japan.cin" ("Cinematics/Intro.cin" -> "Cinematics/IntroJapan.cin").
std::string LocalisedPath(const std::string& path, int32_t language);
} // namespace CinematicFormat
