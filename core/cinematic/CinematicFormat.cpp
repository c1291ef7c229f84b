/*
 * Turns the definition blocks of a ".cin" film into plain key structs, falling back to defaults
 * for every key that is missing. ReadLists drives the film's three segment lists through a
 * caller-supplied IListReader and checks that start times in each list never decrease. ReadTracks
 * builds the four key-framed tracks of a visible segment, and EvaluateTrack samples them by binary
 * search and linear interpolation. LocalisedPath picks the Japanese file of a film from its path.
 */
#include "core/cinematic/CinematicFormat.h"

#include <algorithm>
#include <cstring>

namespace CinematicFormat
{
int32_t FadeFromWord(const char* word)
{
    // A null word gives FADE_REPLACE. ReadSegmentKeys passes "FADE" as the default, so a missing
    // key still fades and only an explicit other word turns the fade off.
    return word && std::strcmp(word, "FADE") == 0 ? FADE_FADE : FADE_REPLACE;
}

// Does a linear strcmp search over ten names, so the match is exact and case-sensitive. For
// example "INV_DST_COLOR" gives 3, while "src_alpha" or a null name gives fallback.
uint32_t BlendFromName(const char* name, uint32_t fallback)
{
    struct SBlendName
    {
        const char* name;
        uint32_t code;
    };
    // The device has one code for each colour pair: as a source it means the
    // destination colour, as a destination the source colour.
    static const SBlendName kNames[] = {
        {"ZERO", 0},      {"ONE", 1},           {"SRC_COLOR", 2},     {"INV_SRC_COLOR", 3},
        {"DST_COLOR", 2}, {"INV_DST_COLOR", 3}, {"SRC_ALPHA", 4},     {"INV_SRC_ALPHA", 5},
        {"DST_ALPHA", 6}, {"INV_DST_ALPHA", 7},
    };
    if (!name) return fallback;
    for (const SBlendName& entry : kNames)
        if (std::strcmp(entry.name, name) == 0) return entry.code;
    return fallback;
}

// defaultStart is the start the caller has worked out for an untimed segment. durationGiven is
// read separately because duration always gets a value, so a caller can tell an explicit 5 seconds
// from the default.
void ReadSegmentKeys(const CDefBlock& block, float defaultStart, SSegmentKeys* out)
{
    out->time = block.GetFloat("TIME", defaultStart);
    out->durationGiven = block.HasKey("DURATION");
    out->duration = block.GetFloat("DURATION", kDefaultDuration);
    out->startFade = FadeFromWord(block.GetString("START_FADE", "FADE"));
    out->endFade = FadeFromWord(block.GetString("END_FADE", "FADE"));
    out->startFadeDuration = block.GetFloat("START_FADE_DURATION", kDefaultFadeDuration);
    out->endFadeDuration = block.GetFloat("END_FADE_DURATION", kDefaultFadeDuration);
    out->drawPriority = block.GetInt("DRAW_PRIORITY", 0);
}

// The size keys are clamped to at least 1 and the colour keys are not. For example, PROJECT_SIZE_X
// 0 or -3 becomes 1.
void ReadProjectKeys(const CDefBlock& root, SProjectKeys* out)
{
    // "!(x >= 1)" also catches NaN, which would poison every layout figure.
    out->sizeX = root.GetFloat("PROJECT_SIZE_X", kDefaultProjectSizeX);
    if (!(out->sizeX >= 1.0f)) out->sizeX = 1.0f;
    out->sizeY = root.GetFloat("PROJECT_SIZE_Y", kDefaultProjectSizeY);
    if (!(out->sizeY >= 1.0f)) out->sizeY = 1.0f;
    out->background[0] = root.GetFloat("BACKGROUND_COLOR_R", 0.0f);
    out->background[1] = root.GetFloat("BACKGROUND_COLOR_G", 0.0f);
    out->background[2] = root.GetFloat("BACKGROUND_COLOR_B", 0.0f);
    out->background[3] = root.GetFloat("BACKGROUND_COLOR_A", 1.0f);
}

// Each list child is found through kListNames indexed by kind, so the walk follows kListOrder
// (IMAGES, TEXTS, MUSICS) and not the order of the names array. A missing list reads as an empty
// handle with no children and ends at 0.
bool ReadLists(const CDefBlock& root, IListReader* reader, float* largestEnd)
{
    float overall = 0.0f;
    bool valid = true;
    for (int32_t kind : kListOrder)
    {
        CDefBlock list = root.GetChild(kListNames[kind]);
        const uint32_t count = list.GetChildCount();
        float listEnd = 0.0f;
        float previousStart = 0.0f;
        for (uint32_t i = 0; i < count; ++i)
        {
            float start = 0.0f;
            float duration = 0.0f;
            // listEnd is the running end of this list, and it is passed as the default start so
            // that an untimed segment follows the latest end so far. For example, (TIME 0,
            // DURATION 5) followed by an untimed 2-second segment gives start 5 and listEnd 7.
            reader->ReadSegment(kind, list.GetChildAt(i), listEnd, &start, &duration);
            // The first segment may start anywhere, and equal starts pass because the test is
            // strict. A start of 3 after 5 stops both loops, and this list's partial end is never
            // merged into overall.
            if (i > 0 && start < previousStart)
            {
                valid = false;
                break;
            }
            previousStart = start;
            listEnd = std::max(listEnd, start + duration);
        }
        if (!valid) break;
        overall = std::max(overall, listEnd);
    }
    *largestEnd = overall;
    return valid;
}

namespace
{
// Unused components stay 0, so a one-value rotation key still fills all four slots.
void AddKey(STrack& track, float time, float a, float b = 0.0f, float c = 0.0f, float d = 0.0f)
{
    STrackKey key;
    key.value[0] = a;
    key.value[1] = b;
    key.value[2] = c;
    key.value[3] = d;
    key.time = time;
    track.keys.push_back(key);
}

// The list form: true when the block held at least one key. An existing but
// empty list falls back to the start/end form, which has defined values.
template <typename ReadKey> bool ReadListTrack(const CDefBlock& block, const char* name, STrack& track, ReadKey read)
{
    // Keys are kept in file order without sorting, and a key without TIME is placed at 0.
    CDefBlock list = block.GetChild(name);
    const uint32_t count = list.GetChildCount();
    if (count == 0) return false;
    track.keys.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        CDefBlock key = list.GetChildAt(i);
        STrackKey value;
        read(key, value);
        value.time = key.GetFloat("TIME", 0.0f);
        track.keys.push_back(value);
    }
    return true;
}
} // namespace

// All four tracks are cleared first so that a reused array never mixes in keys from an earlier
// block. Position defaults to the project centre, which is (320, 240) for the 640x480 default.
void ReadTracks(const CDefBlock& block, float projectSizeX, float projectSizeY, float duration,
                STrack tracks[kTrackCount])
{
    const float centreX = projectSizeX / 2.0f;
    const float centreY = projectSizeY / 2.0f;
    for (int32_t i = 0; i < kTrackCount; ++i) tracks[i].keys.clear();

    STrack& position = tracks[TRACK_POSITION];
    if (!ReadListTrack(block, "POSITIONS", position, [&](const CDefBlock& key, STrackKey& value) {
            value.value[0] = key.GetFloat("X", centreX);
            value.value[1] = key.GetFloat("Y", centreY);
        }))
    {
        const float x = block.GetFloat("START_POS_X", centreX);
        const float y = block.GetFloat("START_POS_Y", centreY);
        AddKey(position, 0.0f, x, y);
        // Each END value defaults to the matching START value, so a block with only START_POS_X
        // gives a still position track.
        AddKey(position, duration, block.GetFloat("END_POS_X", x), block.GetFloat("END_POS_Y", y));
    }

    STrack& rotation = tracks[TRACK_ROTATION];
    if (!ReadListTrack(block, "ROTATIONS", rotation,
                       [](const CDefBlock& key, STrackKey& value) { value.value[0] = key.GetFloat("ROT", 0.0f); }))
    {
        const float start = block.GetFloat("START_ROT", 0.0f);
        AddKey(rotation, 0.0f, start);
        AddKey(rotation, duration, block.GetFloat("END_ROT", start));
    }

    STrack& scale = tracks[TRACK_SCALE];
    if (!ReadListTrack(block, "SCALES", scale, [](const CDefBlock& key, STrackKey& value) {
            value.value[0] = key.GetFloat("X", 1.0f);
            value.value[1] = key.GetFloat("Y", 1.0f);
        }))
    {
        const float start = block.GetFloat("START_SCALE", 1.0f);
        const float end = block.GetFloat("END_SCALE", start);
        // One scale value fills both X and Y, so the start/end form scales uniformly.
        AddKey(scale, 0.0f, start, start);
        AddKey(scale, duration, end, end);
    }

    STrack& color = tracks[TRACK_COLOR];
    if (!ReadListTrack(block, "COLORS", color, [](const CDefBlock& key, STrackKey& value) {
            value.value[0] = key.GetFloat("R", 1.0f);
            value.value[1] = key.GetFloat("G", 1.0f);
            value.value[2] = key.GetFloat("B", 1.0f);
            value.value[3] = key.GetFloat("A", 1.0f);
        }))
    {
        const float r = block.GetFloat("R", 1.0f), g = block.GetFloat("G", 1.0f);
        const float b = block.GetFloat("B", 1.0f), a = block.GetFloat("A", 1.0f);
        // The start/end colour form has no end keys, so both keys are the same and the colour
        // stays constant over the segment.
        AddKey(color, 0.0f, r, g, b, a);
        AddKey(color, duration, r, g, b, a);
    }
}

void EvaluateTrack(const STrack& track, float t, float out[4])
{
    const size_t n = track.keys.size();
    if (n == 0) return;
    const STrackKey* keys = track.keys.data();
    // The strict comparison holds the last value after the final key. A t equal to the last time
    // falls through to the search instead, which lands on the last key with i == j.
    if (t > keys[n - 1].time)
    {
        std::memcpy(out, keys[n - 1].value, sizeof(keys[n - 1].value));
        return;
    }
    // The last key whose time is at most t; the first key when t is earlier
    // than all of them.
    size_t low = 0, high = n; // answer in [low, high)
    while (high - low > 1)
    {
        // Trace with times 0, 2, 4 and t = 3. First mid = 1, whose time 2 is at most 3, so low =
        // 1. Then mid = 2, whose time 4 is greater, so high = 2. This gives i = 1 and j = 2.
        const size_t mid = low + (high - low) / 2;
        if (keys[mid].time <= t)
            low = mid;
        else
            high = mid;
    }
    const size_t i = low;
    // With a single key, j clamps to 0 and equals i, so that key's value is copied.
    const size_t j = std::min(i + 1, n - 1);
    const float span = keys[j].time - keys[i].time;
    // Keys at equal times (or out of order) have no line between them.
    if (i == j || !(span > 0.0f))
    {
        std::memcpy(out, keys[i].value, sizeof(keys[i].value));
        return;
    }
    // Not clamped: before the first key the line through the first two goes on.
    const float f = (t - keys[i].time) / span;
    for (int c = 0; c < 4; ++c) out[c] = keys[i].value[c] + (keys[j].value[c] - keys[i].value[c]) * f;
}

// The Japanese default line length is 22 characters against 66. The font string is copied out of
// the block, so these keys no longer depend on the node that GetString's pointer came from.
void ReadTextKeys(const CDefBlock& block, bool japanese, STextKeys* out)
{
    out->shadow = block.GetBool("SHADOW", false);
    out->translate = block.GetBool("TRANSLATE", true);
    out->maxLineChars = block.GetInt("MAX_LINE_CHARS", japanese ? kMaxLineCharsJapanese : kMaxLineChars);
    out->text = block.GetString("TEXT", "");
    const char* font = block.GetString("FONT", nullptr);
    // hasFont keeps a missing FONT distinct from an empty one, because both leave font as an empty
    // string.
    out->hasFont = font != nullptr;
    out->font = font ? font : "";
}

void ReadImageKeys(const CDefBlock& block, SImageKeys* out)
{
    const char* image = block.GetString("IMAGE", nullptr);
    out->hasImage = image != nullptr;
    out->image = image ? image : "";
    // The presence flags let an explicit SIZE_X 0 differ from an absent key, since both read as 0.
    out->hasSizeX = block.HasKey("SIZE_X");
    out->hasSizeY = block.HasKey("SIZE_Y");
    out->sizeX = block.GetFloat("SIZE_X", 0.0f);
    out->sizeY = block.GetFloat("SIZE_Y", 0.0f);
    // The default name "SRC_ALPHA" and the fallback both give code 4, so a missing key and an
    // unknown name end the same way.
    out->sourceBlend = BlendFromName(block.GetString("SRC_BLEND", "SRC_ALPHA"), kBlendSrcAlpha);
    out->destinationBlend = BlendFromName(block.GetString("DST_BLEND", "INV_SRC_ALPHA"), kBlendInvSrcAlpha);
}

void ReadMusicKeys(const CDefBlock& block, SMusicKeys* out)
{
    out->volume = block.GetFloat("VOLUME", kDefaultMusicVolume);
    const char* music = block.GetString("MUSIC", nullptr);
    // hasMusic separates a missing MUSIC key from an empty one.
    out->hasMusic = music != nullptr;
    out->music = music ? music : "";
}

std::string LocalisedPath(const std::string& path, int32_t language)
{
    static constexpr int32_t kJapanese = 0;
    static constexpr char kExtension[] = ".cin";
    constexpr size_t extensionLength = sizeof(kExtension) - 1;
    // Only language 0 changes the path. The extension test is case-sensitive, so "Intro.CIN"
    // becomes "Intro.CINJapan".
    if (language != kJapanese) return path;
    if (path.size() >= extensionLength && path.compare(path.size() - extensionLength, extensionLength, kExtension) == 0)
        return path.substr(0, path.size() - extensionLength) + "Japan.cin";
    // A path without ".cin" only gets "Japan" appended, so "Films/Intro" becomes
    // "Films/IntroJapan".
    return path + "Japan";
}
} // namespace CinematicFormat
