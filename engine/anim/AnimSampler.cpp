/*
 * Samples animation clips stored in a column layout and blends them into bone poses.
 * BuildAnimKeyColumns copies a clip's keys into per-channel arrays of frames and x, y, z values,
 * rebuilds each rotation's w, and flags per bone and channel whether key frames rise strictly.
 * Sampling finds the key pair around a time for each channel, by a short walk from a per-track
 * cursor hint when frames rise and by search otherwise. It then interpolates position and scale
 * linearly and rotation by slerp. BlendAnimMask gathers a mask's bones into batches of kAnimLanes,
 * and AnimSlerpLanes slerps their rotations four lanes at a time with vector types.
 */
#include "engine/anim/AnimSampler.h"

#include "engine/anim/AnimLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine
{
namespace
{
// Vector-extension types of four floats and four ints; comparisons on them give all-ones lanes for
// true and zero for false, which Select and the sign flips rely on.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// Walking further than this from the cursor is a jump: search instead.
constexpr uint32_t kCursorSteps = 4;
// The vector acosf is a few ulp from the scalar one, and sin(u * theta) scales
// that by u: factors this far out (only past a clip's keys, or damaged data)
// are slerped one by one, as the scalar path does.
constexpr float kLaneFactorLimit = 2.0f;

#if defined(HALCYRA_HAVE_MVEC) && defined(__x86_64__)
// The C library's four-lane SSE versions of sinf and acosf (a few ulp from the
// scalar ones).
extern "C" F4 HalcyraSin4(F4 x) __asm__("_ZGVbN4v_sinf");
extern "C" F4 HalcyraAcos4(F4 x) __asm__("_ZGVbN4v_acosf");
F4 Sin4(F4 x)
{
    return HalcyraSin4(x);
}
F4 Acos4(F4 x)
{
    return HalcyraAcos4(x);
}
#else
// Without the vector library, each lane goes through the scalar functions one by one.
F4 Sin4(F4 x)
{
    for (int i = 0; i < 4; ++i)
        x[i] = std::sin(x[i]);
    return x;
}
F4 Acos4(F4 x)
{
    for (int i = 0; i < 4; ++i)
        x[i] = std::acos(x[i]);
    return x;
}
#endif

F4 Sqrt4(F4 x)
{
#if defined(__SSE2__)
    // The SSE2 four-lane square root in one instruction.
    return __builtin_ia32_sqrtps(x);
#else
    for (int i = 0; i < 4; ++i)
        x[i] = std::sqrt(x[i]);
    return x;
#endif
}

F4 Load4(const float* p)
{
    F4 v;
    // memcpy loads from any float pointer with no alignment or aliasing requirement.
    std::memcpy(&v, p, sizeof v);
    return v;
}

F4 Select(I4 mask, F4 yes, F4 no)
{
    // Picks per lane bitwise: all-ones lanes take yes and zero lanes take no, so a NaN on the
    // discarded side never reaches the result.
    return reinterpret_cast<F4>((reinterpret_cast<I4>(yes) & mask) | (reinterpret_cast<I4>(no) & ~mask));
}

bool Rises(const uint16_t* frames, uint32_t n)
{
    // The rise must be strict: a repeated frame (10, 10) makes the track non-rising, so it always
    // takes the general search.
    for (uint32_t i = 1; i < n; ++i)
        if (frames[i] <= frames[i - 1]) return false;
    return true;
}

// One batch of bones: the samples' key rotations and factors, the poses'
// rotations and the blend weights, as columns.
struct SLanes
{
    // ka and kb hold each lane's two key rotations as x, y, z, w rows, and ku holds the factor
    // between them.
    float ka[4][kAnimLanes], kb[4][kAnimLanes], ku[kAnimLanes];
    // pose holds the current pose rotation, sample receives the interpolated key rotation, and
    // weight the final blend weight.
    float pose[4][kAnimLanes], sample[4][kAnimLanes], weight[kAnimLanes];
    // Where each lane writes back; BlendAnimMask flushes before two lanes could point at the same
    // record.
    STransform* target[kAnimLanes];
    SVector3 position[kAnimLanes], scale[kAnimLanes];
    uint32_t used = 0;
};

void SetLane(float (&columns)[4][kAnimLanes], uint32_t lane, float x, float y, float z, float w)
{
    columns[0][lane] = x, columns[1][lane] = y, columns[2][lane] = z, columns[3][lane] = w;
}

void Slerp(float (&a)[4][kAnimLanes], float (&b)[4][kAnimLanes], const float* u, float (&out)[4][kAnimLanes])
{
    const float* ap[4] = {a[0], a[1], a[2], a[3]};
    const float* bp[4] = {b[0], b[1], b[2], b[3]};
    float* op[4] = {out[0], out[1], out[2], out[3]};
    AnimSlerpLanes(ap, bp, u, op);
}

void Flush(SLanes& lanes)
{
    // Unused lanes interpolate the identity with itself: harmless, unwritten.
    for (uint32_t lane = lanes.used; lane < kAnimLanes; ++lane)
    {
        SetLane(lanes.ka, lane, 0, 0, 0, 1);
        SetLane(lanes.kb, lane, 0, 0, 0, 1);
        SetLane(lanes.pose, lane, 0, 0, 0, 1);
        lanes.ku[lane] = lanes.weight[lane] = 0.0f;
    }
    // The first slerp gives each bone's sampled rotation. The second moves the pose rotation
    // toward it by the lane weight: 0 keeps the pose and 1 takes the sample.
    Slerp(lanes.ka, lanes.kb, lanes.ku, lanes.sample);
    float blended[4][kAnimLanes];
    Slerp(lanes.pose, lanes.sample, lanes.weight, blended);
    for (uint32_t lane = 0; lane < lanes.used; ++lane)
    {
        STransform& pose = *lanes.target[lane];
        const float a = lanes.weight[lane];
        pose.rotation.x = blended[0][lane];
        pose.rotation.y = blended[1][lane];
        pose.rotation.z = blended[2][lane];
        pose.rotation.w = blended[3][lane];
        // Position and scale blend linearly with the same weight.
        pose.position = Lerp(pose.position, lanes.position[lane], a);
        pose.scale = Lerp(pose.scale, lanes.scale[lane], a);
    }
    lanes.used = 0;
}

// The pair of one track's channel for time t, g = AnimFrameOf(t).
__attribute__((always_inline)) inline SAnimKeyPair PairAt(const SAnimKeyColumns& keys, const SAnimTrack& track, size_t bone, int channel, float t,
                           uint16_t g, uint32_t& cursor)
{
    const uint32_t n = track.count[channel];
    if (n == 0) return SAnimKeyPair();
    const uint16_t* f = keys.frames[channel].data() + track.first[channel];
    auto frame = [f](uint32_t i) { return f[i]; };
    uint32_t lo;
    // Short tracks, times exactly on the first or last key frame, and tracks whose frames do not
    // rise go to SearchAnimKeyLo and leave the cursor hint untouched.
    if (n <= 2 || g == f[0] || g == f[n - 1] || !keys.rising[bone * 3 + size_t(channel)])
        lo = SearchAnimKeyLo(frame, n, g);
    else
    {
        // Rising frames: the search answers the last key at or before g among
        // all but the last key (the first when there is none).
        uint32_t c = cursor;
        bool found = false;
        // The hint is used only when it lies before the last key and its frame is not after g;
        // otherwise the search runs.
        if (c <= n - 2 && f[c] <= g)
        {
            // Walks at most kCursorSteps keys while the next key, never the last one, is still at
            // or before g. Example: frames 0, 10, 20, 30 with hint 0 and g 25 walk to 2, where the
            // next candidate would be the last key.
            for (uint32_t step = 0; step < kCursorSteps && c + 1 <= n - 2 && f[c + 1] <= g; ++step)
                ++c;
            found = c + 1 > n - 2 || f[c + 1] > g;
        }
        if (!found)
        {
            // upper_bound over all but the last key finds the first frame above g: g 25 over 0,
            // 10, 20 gives 3, so lo is 2. A g before the first key gives 0, which clamps to lo 0.
            const uint32_t above = static_cast<uint32_t>(std::upper_bound(f, f + (n - 1), g) - f);
            c = above ? above - 1 : 0;
        }
        lo = c;
        // Stored so that the next sample's walk starts here.
        cursor = c;
    }
    return MakeAnimKeyPair(frame, n, lo, keys.frameCount, t);
}

__attribute__((always_inline)) inline SVector3 LerpKeys(const SAnimKeyColumns& keys, int channel, uint32_t first, const SAnimKeyPair& p)
{
    // p.lo and p.hi count within the track; adding first makes them indices into the channel's
    // shared columns.
    const uint32_t a = first + p.lo, b = first + p.hi;
    return Lerp(V3(keys.x[channel][a], keys.y[channel][a], keys.z[channel][a]),
                V3(keys.x[channel][b], keys.y[channel][b], keys.z[channel][b]), p.u);
}

uint32_t* CursorOf(SAnimSampleCursors* cursors, const SAnimKeyColumns& keys, int32_t bone, int channel)
{
    const size_t index = static_cast<size_t>(bone) * 3 + static_cast<size_t>(channel);
    // The hint slot is returned only when the cursor array holds three entries per bone track of
    // this clip, so cursors sized for another clip are ignored.
    return cursors && keys.boneTrackCount != 0 && cursors->lo.size() == size_t(keys.boneTrackCount) * 3
               ? &cursors->lo[index]
               : nullptr;
}

SAnimKeyPair PairOf(const SAnimKeyColumns& keys, int32_t bone, int channel, float t, SAnimSampleCursors* cursors)
{
    // Without usable cursors, a local hint starting at key 0 is used and then discarded.
    uint32_t scratch = 0;
    uint32_t* cursor = CursorOf(cursors, keys, bone, channel);
    return PairAt(keys, keys.tracks[static_cast<size_t>(bone)], static_cast<size_t>(bone), channel, t,
                  AnimFrameOf(t), cursor ? *cursor : scratch);
}
} // namespace

void BuildAnimKeyColumns(const SAnimData& clip, SAnimKeyColumns& out)
{
    out = SAnimKeyColumns();
    out.frameCount = clip.frameCount;
    out.boneTrackCount = clip.boneTrackCount;
    for (int c = 0; c < 3; ++c)
    {
        const uint32_t n = clip.keyCount[c];
        out.frames[c].resize(n);
        out.x[c].resize(n);
        out.y[c].resize(n);
        out.z[c].resize(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const SAnimKey key = GetAnimKey(clip, c, i);
            out.frames[c][i] = key.frame;
            out.x[c][i] = key.v[0];
            out.y[c][i] = key.v[1];
            out.z[c][i] = key.v[2];
        }
    }
    const uint32_t rotations = clip.keyCount[ANIM_CHANNEL_ROTATION];
    out.w.resize(rotations);
    for (uint32_t i = 0; i < rotations; ++i)
    {
        const float x = out.x[ANIM_CHANNEL_ROTATION][i], y = out.y[ANIM_CHANNEL_ROTATION][i],
                    z = out.z[ANIM_CHANNEL_ROTATION][i];
        // Rotation keys store only x, y, z, and w is rebuilt non-negative: x 0.6, y 0, z 0 give 1
        // - 0.36 = 0.64 and w 0.8. A sum of squares past 1 gives w 0.
        const float ww = 1.0f - x * x - y * y - z * z;
        out.w[i] = ww > 0.0f ? std::sqrt(ww) : 0.0f;
    }
    out.tracks.resize(clip.boneTrackCount);
    // Three flags per bone track, indexed bone × 3 + channel, the same layout as the cursors.
    out.rising.resize(static_cast<size_t>(clip.boneTrackCount) * 3);
    for (uint32_t bone = 0; bone < clip.boneTrackCount; ++bone)
    {
        GetAnimTrack(clip, static_cast<int32_t>(bone), out.tracks[bone]);
        const SAnimTrack& track = out.tracks[bone];
        for (int c = 0; c < 3; ++c)
            out.rising[size_t(bone) * 3 + size_t(c)] =
                track.count[c] != 0 && Rises(out.frames[c].data() + track.first[c], track.count[c]);
    }
}

SAnimKeyPair FindAnimKeyPairCursor(const SAnimKeyColumns& keys, int32_t bone, int channel, float t,
                                   uint32_t& cursor)
{
    // The caller's cursor is used directly, with no size check on a cursor array.
    return PairAt(keys, keys.tracks[static_cast<size_t>(bone)], static_cast<size_t>(bone), channel, t,
                  AnimFrameOf(t), cursor);
}

bool SampleAnimBoneColumns(const SAnimKeyColumns& keys, int32_t bone, float t, STransform& out,
                           SAnimSampleCursors* cursors)
{
    // Bones outside the clip's tracks leave out unchanged and return false.
    if (bone < 0 || static_cast<uint32_t>(bone) >= keys.boneTrackCount) return false;
    const SAnimTrack& track = keys.tracks[static_cast<size_t>(bone)];
    // Channels without keys keep the default STransform value.
    STransform result;
    if (track.count[ANIM_CHANNEL_POSITION] != 0)
        result.position = LerpKeys(keys, ANIM_CHANNEL_POSITION, uint32_t(track.first[ANIM_CHANNEL_POSITION]),
                                   PairOf(keys, bone, ANIM_CHANNEL_POSITION, t, cursors));
    if (track.count[ANIM_CHANNEL_ROTATION] != 0)
    {
        const SAnimKeyPair p = PairOf(keys, bone, ANIM_CHANNEL_ROTATION, t, cursors);
        const int c = ANIM_CHANNEL_ROTATION;
        const uint32_t a = uint32_t(track.first[c]) + p.lo, b = uint32_t(track.first[c]) + p.hi;
        SQuat qa, qb;
        qa.x = keys.x[c][a], qa.y = keys.y[c][a], qa.z = keys.z[c][a], qa.w = keys.w[a];
        qb.x = keys.x[c][b], qb.y = keys.y[c][b], qb.z = keys.z[c][b], qb.w = keys.w[b];
        result.rotation = AnimSlerp(qa, qb, p.u);
    }
    if (track.count[ANIM_CHANNEL_SCALE] != 0)
        result.scale = LerpKeys(keys, ANIM_CHANNEL_SCALE, uint32_t(track.first[ANIM_CHANNEL_SCALE]),
                                PairOf(keys, bone, ANIM_CHANNEL_SCALE, t, cursors));
    out = result;
    return true;
}

void BlendAnimMask(const SAnimKeyColumns& keys, float t, const SAnimPoseSpan& poses, const BoneMaskEntry* mask,
                   size_t maskCount, float weight, float instanceWeight, SAnimSampleCursors* cursors)
{
    SLanes lanes;
    // The frame index is computed once for every bone of the mask.
    const uint16_t g = AnimFrameOf(t);
    uint32_t scratch[3] = {0, 0, 0};
    // One check for the whole mask: the cursors either fit this clip for every bone or are not
    // used at all.
    const bool remember = CursorOf(cursors, keys, 0, 0) != nullptr;
    for (size_t i = 0; i < maskCount; ++i)
    {
        const int32_t bone = mask[i].bone;
        if (bone < 0 || static_cast<uint32_t>(bone) >= poses.count ||
            static_cast<uint32_t>(bone) >= keys.boneTrackCount)
            continue;
        STransform& pose = poses[static_cast<uint32_t>(bone)];
        // A bone listed twice (or poses sharing a record) must see the blend
        // before it.
        for (uint32_t lane = 0; lane < lanes.used; ++lane)
            if (lanes.target[lane] == &pose)
            {
                Flush(lanes);
                break;
            }
        const SAnimTrack& track = keys.tracks[static_cast<size_t>(bone)];
        const uint32_t lane = lanes.used;
        // Without cursors, all bones share the three scratch hints; each hint is checked before
        // use, so a stale one only costs a search.
        uint32_t* cursor = remember ? &cursors->lo[static_cast<size_t>(bone) * 3] : scratch;
        auto pairOf = [&](int channel)
        { return PairAt(keys, track, static_cast<size_t>(bone), channel, t, g, cursor[channel]); };
        lanes.position[lane] =
            track.count[ANIM_CHANNEL_POSITION] != 0
                ? LerpKeys(keys, ANIM_CHANNEL_POSITION, uint32_t(track.first[ANIM_CHANNEL_POSITION]),
                           pairOf(ANIM_CHANNEL_POSITION))
                : SVector3();
        // A bone without scale keys blends toward the default scale.
        lanes.scale[lane] = track.count[ANIM_CHANNEL_SCALE] != 0
                                ? LerpKeys(keys, ANIM_CHANNEL_SCALE, uint32_t(track.first[ANIM_CHANNEL_SCALE]),
                                           pairOf(ANIM_CHANNEL_SCALE))
                                : STransform().scale;
        if (track.count[ANIM_CHANNEL_ROTATION] != 0)
        {
            const SAnimKeyPair p = pairOf(ANIM_CHANNEL_ROTATION);
            const int c = ANIM_CHANNEL_ROTATION;
            const uint32_t a = uint32_t(track.first[c]) + p.lo, b = uint32_t(track.first[c]) + p.hi;
            SetLane(lanes.ka, lane, keys.x[c][a], keys.y[c][a], keys.z[c][a], keys.w[a]);
            SetLane(lanes.kb, lane, keys.x[c][b], keys.y[c][b], keys.z[c][b], keys.w[b]);
            lanes.ku[lane] = p.u;
        }
        else
        {
            // The identity slerped with itself stays the identity exactly.
            SetLane(lanes.ka, lane, 0, 0, 0, 1);
            SetLane(lanes.kb, lane, 0, 0, 0, 1);
            lanes.ku[lane] = 0.0f;
        }
        SetLane(lanes.pose, lane, pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w);
        // Example: weight 0.5, mask weight 1 and instance weight 0.8 give 0.4.
        lanes.weight[lane] = weight * mask[i].weight * instanceWeight;
        lanes.target[lane] = &pose;
        // A full batch is flushed at once, and any remainder after the loop.
        if (++lanes.used == kAnimLanes) Flush(lanes);
    }
    if (lanes.used != 0) Flush(lanes);
}

void AnimSlerpLanes(const float* a[4], const float* b[4], const float* u, float* out[4])
{
    const F4 one = {1.0f, 1.0f, 1.0f, 1.0f}, zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const F4 epsilon = {1e-6f, 1e-6f, 1e-6f, 1e-6f};
    const I4 signBit = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    const F4 ax = Load4(a[0]), ay = Load4(a[1]), az = Load4(a[2]), aw = Load4(a[3]);
    F4 bx = Load4(b[0]), by = Load4(b[1]), bz = Load4(b[2]), bw = Load4(b[3]);
    const F4 uu = Load4(u);
    // The four-lane dot product of the key rotations, the cosine of the angle between them.
    F4 c = ax * bx + ay * by + az * bz + aw * bw;
    // The short arc: flip the second rotation where the two point apart.
    const I4 flip = (c < zero) & signBit;
    // XOR with the sign bit negates b and c only in flipped lanes: c = -0.5 becomes 0.5.
    bx = reinterpret_cast<F4>(reinterpret_cast<I4>(bx) ^ flip);
    by = reinterpret_cast<F4>(reinterpret_cast<I4>(by) ^ flip);
    bz = reinterpret_cast<F4>(reinterpret_cast<I4>(bz) ^ flip);
    bw = reinterpret_cast<F4>(reinterpret_cast<I4>(bw) ^ flip);
    c = reinterpret_cast<F4>(reinterpret_cast<I4>(c) ^ flip);
    // Lanes with c within 1e-6 of 1 keep the plain lerp weights 1 - u and u, where sin(theta)
    // would be near zero.
    const I4 linear = (one - c) < epsilon;
    F4 w0 = one - uu, w1 = uu;
    // The trig functions run only when some lane needs them.
    bool anyArc = false;
    for (int i = 0; i < 4; ++i)
        anyArc = anyArc || linear[i] == 0;
    if (anyArc)
    {
        // sin(acos(c)) without a third call: 1 - c is exact where c is near
        // 1, so the product keeps its precision.
        const F4 theta = Acos4(c), s = Sqrt4((one - c) * (one + c));
        // Example: identity to 90 degrees about z gives c 0.7071, theta π/4 and s 0.7071. At u 0.5
        // both weights are sin(π/8)/0.7071 = 0.5412, giving (0, 0, 0.3827, 0.9239), which is 45
        // degrees about z. Select drops any NaN from acos of a c just above 1 in linear lanes.
        w0 = Select(linear, w0, Sin4((one - uu) * theta) / s);
        w1 = Select(linear, w1, Sin4(uu * theta) / s);
    }
    const F4 qx = ax * w0 + bx * w1, qy = ay * w0 + by * w1, qz = az * w0 + bz * w1, qw = aw * w0 + bw * w1;
    // Normalised to unit length; a zero-length result keeps divisor 1 and stays zero instead of
    // dividing by zero.
    const F4 lengthSq = qx * qx + qy * qy + qz * qz + qw * qw;
    const F4 length = Sqrt4(lengthSq);
    const I4 positive = length > zero;
    const F4 divisor = Select(positive, length, one);
    const F4 nx = qx / divisor, ny = qy / divisor, nz = qz / divisor, nw = qw / divisor;
    std::memcpy(out[0], &nx, sizeof nx);
    std::memcpy(out[1], &ny, sizeof ny);
    std::memcpy(out[2], &nz, sizeof nz);
    std::memcpy(out[3], &nw, sizeof nw);
    for (int i = 0; i < 4; ++i)
    {
        // The negated test sends a NaN factor, along with factors beyond kLaneFactorLimit, to the
        // scalar AnimSlerp.
        if (!(std::fabs(u[i]) <= kLaneFactorLimit))
        {
            const SQuat q = AnimSlerp(SQuat{a[0][i], a[1][i], a[2][i], a[3][i]}, SQuat{b[0][i], b[1][i], b[2][i], b[3][i]}, u[i]);
            out[0][i] = q.x, out[1][i] = q.y, out[2][i] = q.z, out[3][i] = q.w;
        }
    }
}
} // namespace Engine
