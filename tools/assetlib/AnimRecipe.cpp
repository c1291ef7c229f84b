// Reading animation recipes and sampling them into clips: every key is
// checked against what its block may hold, so a typo is an error with a
// place, never a silent default.

#include "tools/assetlib/AnimRecipe.h"

#include "core/defblock/DefBlock.h"
#include "tools/assetlib/RecipeReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace AnimKit
{
namespace
{
using Math::SQuat;
using Math::SVector3;

// Used for degree-to-radian conversion and for the sine period.
constexpr float kPi = 3.14159265358979f;
constexpr double kMaxOffset = 1000.0; // positions, in units (halves keep about 3 digits)
constexpr double kMaxAngle = 3600.0;  // degrees
// Upper bound on scale factors and bob amplitudes in the SCALE channel.
constexpr double kMaxScale = 1000.0;

// Reads the keys of one block; the first problem is kept with its place.
class CReader : public CRecipeReader
{
  public:
    using CRecipeReader::CRecipeReader;

    // Every text of an animation recipe is a name.
    bool Text(const char* key, std::string* value, bool required)
    {
        // Names are limited to kMaxNameLength (63) characters.
        return CRecipeReader::Name(key, value, required, kMaxNameLength);
    }

    // A child block { X Y Z }, each component optional.
    bool Vector(const char* key, double low, double high, SVector3* value)
    {
        // Starts from the value already in place, so components the recipe omits keep the caller's
        // preset; with a scale preset of (1, 1, 1), { *Y 2 } gives (1, 2, 1).
        float v[3] = {value->x, value->y, value->z};
        if (!Components(key, {"X", "Y", "Z"}, low, high, v)) return false;
        *value = Math::V3(v[0], v[1], v[2]);
        return true;
    }
};

// Indexed by channel number; the readers loop c from 0 to 2, and this order matches the ANIM_KEYS_
// constants compared elsewhere in this file.
const char* const kChannelNames[3] = {"POSITION", "ROTATION", "SCALE"};

// The range of a channel's values and its neutral value.
double ChannelLimit(int channel)
{
    // Bound for values, amplitudes and offsets in a channel: 1000 units for position, 3600 degrees
    // for rotation, otherwise 1000 for scale.
    return channel == ANIM_KEYS_POSITION ? kMaxOffset : channel == ANIM_KEYS_ROTATION ? kMaxAngle : kMaxScale;
}

SVector3 Neutral(int channel)
{
    // Scales multiply, so their neutral is 1 per axis; positions and Euler angles add from zero.
    return channel == ANIM_KEYS_SCALE ? Math::V3(1, 1, 1) : SVector3();
}

bool ReadKeyList(const CDefBlock& list, const std::string& where, int channel, uint32_t frameCount,
                 std::string* error, SAnimRecipeEntry& out)
{
    CReader lr(list, where + "KEYS: ", error);
    if (!lr.Keys({}, {}, true)) return false;
    // An empty KEYS list is refused, since KeysAt needs at least one key.
    if (list.GetChildCount() == 0) return lr.Fail("holds no key");
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        // Places carry 1-based numbers, such as "bone 2 (Bone06): ROTATION: entry 1: KEYS: key 3:
        // ".
        CReader r(list.GetChildAt(i), where + "KEYS: key " + std::to_string(i + 1) + ": ", error);
        SAnimRecipeKey key;
        // Preset so that omitted VALUE components stay neutral: a rotation VALUE { *X 40 } is (40,
        // 0, 0).
        key.value = Neutral(channel);
        const double limit = ChannelLimit(channel);
        // FRAME is required and must lie inside the clip: with FRAMES 31 it is 0 to 30. frameCount
        // is at least 2, because ReadAnimRecipe checks FRAMES before any bone, so frameCount - 1
        // does not wrap.
        if (!r.Keys({"FRAME"}, {"VALUE"}) || !r.Whole("FRAME", 0, double(frameCount - 1), &key.frame, true) ||
            !r.Vector("VALUE", -limit, limit, &key.value))
            return false;
        // Frames must rise strictly; a repeated frame such as 10 after 10 is refused as well.
        if (!out.keys.empty() && key.frame <= out.keys.back().frame)
            return r.Fail("FRAME " + std::to_string(key.frame) + " does not come after the previous key's " +
                          std::to_string(out.keys.back().frame));
        out.keys.push_back(key);
    }
    return true;
}

// One entry of a channel list: exactly one of HOLD, SWING, BOB, KEYS.
bool ReadEntry(const CDefBlock& block, const std::string& where, int channel, uint32_t frameCount,
               std::string* error, SAnimRecipeEntry& out)
{
    CReader r(block, where, error);
    if (!r.Keys({"AMPLITUDE", "PERIOD", "PHASE", "OFFSET"}, {"HOLD", "SWING", "BOB", "KEYS"})) return false;
    const char* const kinds[] = {"HOLD", "SWING", "BOB", "KEYS"};
    int found = -1;
    // Every kind is checked, so when two are given the message names both.
    for (int k = 0; k < 4; ++k)
        if (block.GetChild(kinds[k]).IsValid())
        {
            if (found >= 0)
                return r.Fail("give one of HOLD, SWING, BOB, KEYS, not both " + std::string(kinds[found]) +
                              " and " + kinds[k]);
            found = k;
        }
    if (found < 0) return r.Fail("give one of HOLD { ... }, SWING { ... }, BOB { ... }, KEYS { ... }");
    // The kinds array follows the enum order HOLD, SWING, BOB, KEYS, so the found index is the
    // kind.
    out.kind = EAnimEntryKind(found);
    if (out.kind == ANIM_ENTRY_SWING && channel != ANIM_KEYS_ROTATION)
        return r.Fail("SWING turns a bone: it belongs in ROTATION");
    if (out.kind == ANIM_ENTRY_BOB && channel == ANIM_KEYS_ROTATION)
        return r.Fail("BOB moves or scales along an axis: use SWING in ROTATION");
    const bool wave = out.kind == ANIM_ENTRY_SWING || out.kind == ANIM_ENTRY_BOB;
    // Wave parameters given to HOLD or KEYS are refused rather than ignored.
    if (!wave && (r.Has("AMPLITUDE") || r.Has("PERIOD") || r.Has("PHASE") || r.Has("OFFSET")))
        return r.Fail("AMPLITUDE, PERIOD, PHASE and OFFSET belong to SWING and BOB");
    const double limit = ChannelLimit(channel);
    if (out.kind == ANIM_ENTRY_HOLD)
    {
        // Neutral first, so a scale HOLD { *Z 2 } gives (1, 1, 2).
        out.vector = Neutral(channel);
        return r.Vector("HOLD", -limit, limit, &out.vector);
    }
    if (out.kind == ANIM_ENTRY_KEYS)
        return ReadKeyList(block.GetChild("KEYS"), where, channel, frameCount, error, out);
    const char* axisKey = kinds[found];
    SVector3 axis;
    // Axis components are bounded at ±1000 for every channel; only the direction is kept.
    if (!r.Vector(axisKey, -1000.0, 1000.0, &axis)) return false;
    // A zero axis cannot be normalised, so it is refused.
    if (Length(axis) < 1e-6f) return r.Fail(std::string(axisKey) + " needs an axis: give X, Y or Z");
    out.vector = Normalize(axis);
    // Default period, set before PERIOD is read so that it stays when PERIOD is absent: FRAMES 31
    // gives 30, one cycle per loop.
    out.period = float(frameCount - 1);
    const double maxFrames = double(kMaxFrames);
    // AMPLITUDE is required; the others keep their defaults when absent. PERIOD's lower bound of
    // 1e-3 keeps Wave's division away from zero.
    return r.Number("AMPLITUDE", -limit, limit, &out.amplitude, true) &&
           r.Number("PERIOD", 1e-3, maxFrames, &out.period) &&
           r.Number("PHASE", -maxFrames, maxFrames, &out.phase) &&
           r.Number("OFFSET", -limit, limit, &out.offset);
}

bool ReadChannel(const CDefBlock& bone, const std::string& where, int channel, uint32_t frameCount,
                 std::string* error, std::vector<SAnimRecipeEntry>& out)
{
    // A channel the bone leaves out has no entries, and BuildChannel then gives it no keys.
    CDefBlock list = bone.GetChild(kChannelNames[channel]);
    if (!list.IsValid()) return true;
    const std::string place = where + kChannelNames[channel] + ": ";
    CReader r(list, place, error);
    if (!r.Keys({}, {}, true)) return false;
    if (list.GetChildCount() == 0) return r.Fail("holds no entry { ... }");
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        SAnimRecipeEntry entry;
        // Entries are kept in recipe order, which fixes the order in which rotations compose.
        if (!ReadEntry(list.GetChildAt(i), place + "entry " + std::to_string(i + 1) + ": ", channel,
                       frameCount, error, entry))
            return false;
        out.push_back(std::move(entry));
    }
    return true;
}

bool ReadBones(const CDefBlock& root, SAnimRecipe& recipe, std::string* error)
{
    CDefBlock list = root.GetChild("BONES");
    if (!list.IsValid()) return true;
    CReader r(list, "BONES: ", error);
    if (!r.Keys({}, {}, true)) return false;
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        CDefBlock block = list.GetChildAt(i);
        // Read early only for the place label; a bone without a name is labelled "bone N: " and
        // then fails on the required NAME.
        const char* shown = block.GetString("NAME", "");
        CReader br(block,
                   "bone " + std::to_string(i + 1) + (*shown ? std::string(" (") + shown + ")" : "") + ": ",
                   error);
        SAnimRecipeBone bone;
        if (!br.Keys({"NAME"}, {"POSITION", "ROTATION", "SCALE"}) || !br.Text("NAME", &bone.name, true))
            return false;
        // Names are compared with every bone read so far, so a repeated name is refused at its
        // second block.
        for (const SAnimRecipeBone& other : recipe.bones)
            if (other.name == bone.name) return br.Fail("another bone block is named \"" + bone.name + "\"");
        // Channels take the bone's own place label as their prefix.
        for (int c = 0; c < 3; ++c)
            if (!ReadChannel(block, br.Where(), c, recipe.frameCount, error, bone.channels[c])) return false;
        recipe.bones.push_back(std::move(bone));
    }
    return true;
}

bool ReadMotion(const CDefBlock& root, SAnimRecipe& recipe, std::string* error)
{
    CDefBlock motion = root.GetChild("MOTION");
    // Without MOTION the recipe keeps its defaults: zero displacement and unit scale.
    if (!motion.IsValid()) return true;
    CReader r(motion, "MOTION: ", error);
    SVector3 angles;
    if (!r.Keys({}, {"POS", "ANGLES", "SCALE"}) ||
        !r.Vector("POS", -kMaxOffset, kMaxOffset, &recipe.motionPosition) ||
        !r.Vector("ANGLES", -kMaxAngle, kMaxAngle, &angles) ||
        !r.Vector("SCALE", -kMaxScale, kMaxScale, &recipe.motionScale))
        return false;
    // ANGLES are kept only as the converted quaternion.
    recipe.motionRotation = ModelKit::QuatFromEulerDegrees(angles);
    return true;
}

SQuat AxisAngle(SVector3 axis, float degrees)
{
    // Half the angle in radians, since degrees * pi / 180 / 2 = degrees * pi / 360; 90 degrees
    // gives pi / 4.
    const float half = degrees * kPi / 360.0f;
    SQuat q;
    const float s = std::sin(half);
    // The axis is taken as unit length; SWING axes are normalised when read.
    q.x = axis.x * s, q.y = axis.y * s, q.z = axis.z * s, q.w = std::cos(half);
    return q;
}

SQuat RecipeSlerp(SQuat a, SQuat b, float u)
{
    // q and -q are the same rotation, so a negative dot product flips b to interpolate along the
    // shorter arc.
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (c < 0)
    {
        b.x = -b.x, b.y = -b.y, b.z = -b.z, b.w = -b.w;
        c = -c;
    }
    float wa = 1 - u, wb = u;
    // When the quaternions nearly coincide, sin(theta) is close to zero, so plain linear weights
    // are used and the result is renormalised.
    if (1 - c >= 1e-6f)
    {
        // The clamp keeps a dot product rounded above 1 inside acos's domain.
        const float theta = std::acos(std::min(c, 1.0f)), s = std::sin(theta);
        wa = std::sin((1 - u) * theta) / s;
        wb = std::sin(u * theta) / s;
    }
    SQuat q;
    q.x = a.x * wa + b.x * wb, q.y = a.y * wa + b.y * wb, q.z = a.z * wa + b.z * wb,
    q.w = a.w * wa + b.w * wb;
    return Normalize(q);
}

float Wave(const SAnimRecipeEntry& e, float f)
{
    // With AMPLITUDE 25, PERIOD 30, PHASE 0 and OFFSET 0, frame 7.5 gives 25 * sin(pi / 2) = 25.
    return e.offset + e.amplitude * std::sin(2.0f * kPi * (f + e.phase) / e.period);
}

// A KEYS entry at frame f: held outside the keys, interpolated between.
void KeysAt(const SAnimRecipeEntry& e, int channel, float f, float out[4])
{
    const std::vector<SAnimRecipeKey>& k = e.keys;
    // hi ends at the first key whose frame is not below f.
    size_t hi = 0;
    while (hi < k.size() && float(k[hi].frame) < f)
        ++hi;
    // With keys at frames 0 and 10 and f = 4, lo = 0, hi = 1 and u = 0.4. Past the last key, lo
    // and hi are both the last key, so span is 0 and its value is held; before the first key, both
    // are key 0.
    const size_t lo = hi == 0 ? 0 : hi - 1;
    if (hi == k.size()) hi = k.size() - 1;
    const float span = float(k[hi].frame) - float(k[lo].frame);
    const float u = span > 0 ? std::clamp((f - float(k[lo].frame)) / span, 0.0f, 1.0f) : 0.0f;
    // Rotation keys hold Euler degrees; each is turned into a quaternion and the pair is slerped,
    // rather than lerping the angles.
    if (channel == ANIM_KEYS_ROTATION)
    {
        SQuat q = RecipeSlerp(ModelKit::QuatFromEulerDegrees(k[lo].value),
                              ModelKit::QuatFromEulerDegrees(k[hi].value), u);
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return;
    }
    const SVector3 v = k[lo].value + (k[hi].value - k[lo].value) * u;
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = 0;
}

void EntryAt(const SAnimRecipeEntry& e, int channel, float f, float out[4])
{
    if (e.kind == ANIM_ENTRY_KEYS) return KeysAt(e, channel, f, out);
    if (channel == ANIM_KEYS_ROTATION)
    {
        // SWING turns by the wave's angle about its axis; any other rotation entry reaching here
        // is a HOLD of Euler degrees, since BOB is refused in ROTATION when read.
        const SQuat q = e.kind == ANIM_ENTRY_SWING ? AxisAngle(e.vector, Wave(e, f))
                                                   : ModelKit::QuatFromEulerDegrees(e.vector);
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return;
    }
    SVector3 v = e.vector;
    // BOB adds the wave along the axis to the neutral value: a Y axis with a wave of 0.1 gives (0,
    // 0.1, 0) for position and (1, 1.1, 1) for scale.
    if (e.kind == ANIM_ENTRY_BOB) v = Neutral(channel) + e.vector * Wave(e, f);
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = 0;
}

bool SameValue(const float a[4], const float b[4])
{
    // Samples differing by no more than 1e-6 in every component count as equal.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-6f) return false;
    return true;
}

SAnimKeyDesc MakeKey(int channel, uint32_t frame, const float v[4])
{
    // The frame narrows to 16 bits; kMaxFrames of 65536 makes the last frame at most 65535, which
    // fits.
    if (channel == ANIM_KEYS_ROTATION) return MakeRotationKey(uint16_t(frame), v[0], v[1], v[2], v[3]);
    SAnimKeyDesc key;
    key.frame = uint16_t(frame);
    key.v[0] = v[0], key.v[1] = v[1], key.v[2] = v[2];
    return key;
}

std::vector<SAnimKeyDesc> BuildChannel(const std::vector<SAnimRecipeEntry>& entries, int channel,
                                       const SAnimRecipe& recipe)
{
    std::vector<SAnimKeyDesc> keys;
    if (entries.empty()) return keys;
    float v[4];
    // A lone KEYS entry keeps exactly its own frames; values still go through EvaluateAnimChannel
    // so that rotations become quaternions.
    if (entries.size() == 1 && entries[0].kind == ANIM_ENTRY_KEYS)
    {
        for (const SAnimRecipeKey& key : entries[0].keys)
        {
            EvaluateAnimChannel(entries, channel, float(key.frame), v);
            keys.push_back(MakeKey(channel, key.frame, v));
        }
        return keys;
    }
    std::vector<uint32_t> frames;
    const uint32_t last = recipe.frameCount - 1;
    // The loop stops before the last frame, which is then added once: FRAMES 31 with STEP 4
    // samples 0, 4, ..., 28 and then 30.
    for (uint32_t f = 0; f < last; f += recipe.step)
        frames.push_back(f);
    frames.push_back(last);
    float first[4];
    // Every sample is compared with frame 0's value.
    EvaluateAnimChannel(entries, channel, 0.0f, first);
    bool constant = true;
    for (uint32_t f : frames)
    {
        EvaluateAnimChannel(entries, channel, float(f), v);
        constant = constant && SameValue(v, first);
        keys.push_back(MakeKey(channel, f, v));
    }
    // A channel that never changes keeps only its frame-0 key.
    if (constant) keys.resize(1);
    return keys;
}
} // namespace

bool ReadAnimRecipe(const CDefBlock& root, SAnimRecipe* out, std::string* error)
{
    // Filled locally so that *out is left untouched when any check fails.
    SAnimRecipe recipe;
    CReader r(root, "", error);
    // FRAMES is read before MOTION and BONES because key frame ranges and the default wave period
    // depend on it; STEP is optional and keeps 1.
    if (!r.Keys({"MODEL", "FRAMES", "RATE", "STEP"}, {"MOTION", "BONES"}) ||
        !r.Text("MODEL", &recipe.model, true) ||
        !r.Whole("FRAMES", 2, kMaxFrames, &recipe.frameCount, true) ||
        !r.Number("RATE", 0.001, 1000.0, &recipe.frameRate, true) ||
        !r.Whole("STEP", 1, kMaxFrames, &recipe.step) || !ReadMotion(root, recipe, error) ||
        !ReadBones(root, recipe, error))
        return false;
    *out = std::move(recipe);
    return true;
}

void EvaluateAnimChannel(const std::vector<SAnimRecipeEntry>& entries, int channel, float f, float out[4])
{
    // Positions sum from zero and scales multiply from one, per component: (0, 1, 0) + (0, 0.5, 0)
    // gives (0, 1.5, 0), and (1, 2, 1) times (1, 1, 3) gives (1, 2, 3).
    SVector3 sum = Neutral(channel);
    SQuat rotation;
    for (const SAnimRecipeEntry& e : entries)
    {
        float v[4];
        EntryAt(e, channel, f, v);
        if (channel == ANIM_KEYS_POSITION)
            sum = sum + Math::V3(v[0], v[1], v[2]);
        else if (channel == ANIM_KEYS_SCALE)
            sum = Math::V3(sum.x * v[0], sum.y * v[1], sum.z * v[2]);
        else
        {
            SQuat q;
            q.x = v[0], q.y = v[1], q.z = v[2], q.w = v[3];
            // Each entry multiplies on the right, so the first entry is outermost; renormalising
            // each step keeps drift out of the product.
            rotation = Normalize(rotation * q);
        }
    }
    if (channel == ANIM_KEYS_ROTATION)
        out[0] = rotation.x, out[1] = rotation.y, out[2] = rotation.z, out[3] = rotation.w;
    else
        out[0] = sum.x, out[1] = sum.y, out[2] = sum.z, out[3] = 0;
}

bool BuildAnimFromRecipe(const SAnimRecipe& recipe, const SAnimSkeleton& skeleton, SAnimDesc* out,
                         std::string* error)
{
    SAnimDesc clip;
    clip.linkId = skeleton.linkId;
    clip.frameCount = recipe.frameCount;
    clip.frameRate = recipe.frameRate;
    // Ten floats in the order position x y z, rotation x y z w, scale x y z.
    const float motion[10] = {recipe.motionPosition.x, recipe.motionPosition.y, recipe.motionPosition.z,
                              recipe.motionRotation.x, recipe.motionRotation.y, recipe.motionRotation.z,
                              recipe.motionRotation.w, recipe.motionScale.x,    recipe.motionScale.y,
                              recipe.motionScale.z};
    std::copy(motion, motion + 10, clip.motion);
    // One track per skeleton bone; bones the recipe does not name keep empty key lists.
    clip.bones.resize(skeleton.boneNames.size());
    for (size_t i = 0; i < recipe.bones.size(); ++i)
    {
        const SAnimRecipeBone& bone = recipe.bones[i];
        // The bone's index in the skeleton, not in the recipe, picks its track.
        auto found = std::find(skeleton.boneNames.begin(), skeleton.boneNames.end(), bone.name);
        if (found == skeleton.boneNames.end())
        {
            if (error)
                *error = "bone " + std::to_string(i + 1) + " (" + bone.name + "): the model " + recipe.model +
                         " has no bone of that name";
            return false;
        }
        SAnimBoneDesc& track = clip.bones[size_t(found - skeleton.boneNames.begin())];
        for (int c = 0; c < 3; ++c)
            track.keys[c] = BuildChannel(bone.channels[c], c, recipe);
    }
    *out = std::move(clip);
    return true;
}

std::string ModelBaseName(const std::string& path)
{
    // Both slash kinds count as folder separators.
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // Only the last extension is cut ("a.b.c" gives "a.b"), and a name that starts with its only
    // dot, such as ".mdl", is kept whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
} // namespace AnimKit
