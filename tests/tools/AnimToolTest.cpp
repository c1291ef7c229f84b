// halcyra-tool anim: clip recipes become clips the game loads for one
// model's skeleton (frames, rate, tracks and key counts come back through
// `anim info`), builds are byte-identical, generators give the expected keys,
// bad recipes, bad clip files and bad graphs are refused with a message, and
// the demo's graphs load with every clip they name fitting their model.

#include "core/defblock/DefBlock.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/AnimRecipe.h"
#include "tools/assetlib/AnimWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace AnimKit;

namespace
{
// Expected quaternions use half angles. A turn of d degrees has x, y, z equal to the axis times
// sin(d/2), and w equal to cos(d/2), so 30 degrees shows up as sin 15 and cos 15.
constexpr float kPi = 3.14159265358979f;

// Three bones; the clip tests animate "Arm" and "Hand" and leave "Root".
const char kRigRecipe[] = R"(
*LINK_ID 4711
*BONES
{
  { *NAME "Root" *POS { *Y 1 } }
  { *NAME "Arm" *PARENT "Root" *POS { *Y 1 } }
  { *NAME "Hand" *PARENT "Arm" *POS { *X 1 } }
}
*MATERIALS { { *NAME "m" *TYPE 0 } }
*MESHES { { *NAME "box" *BONE "Arm" *MATERIAL "m" *PRIMITIVES { { *SHAPE "box" *SUBDIVISIONS 1 } } } }
)";

// With 21 frames and a STEP of 5, the generators are sampled at 0, 5, 10, 15 and 20, which gives
// five keys, while the hold gives one. Hand is listed before Arm, the reverse of the rig's order,
// which the track-order checks rely on.
const char kWaveRecipe[] = R"(
*MODEL "Rig"
*FRAMES 21
*RATE 25
*STEP 5
*MOTION { *POS { *Z -2 } }
*BONES
{
  { *NAME "Hand" *POSITION { { *BOB { *Y 1 } *AMPLITUDE 0.5 *PERIOD 20 } } }
  { *NAME "Arm" *ROTATION { { *SWING { *X 1 } *AMPLITUDE 30 *PERIOD 20 } }
                *SCALE { { *HOLD { *X 2 } } } }
}
)";

// A model built by the tool, written as DIR/NAME.mdl.
void BuildRig(const CTempDir& dir, const std::string& path)
{
    // Both the recipe and the built model go into dir. A failed ASSERT_EQ returns only from this
    // helper, so the calling test goes on to its own checks.
    WriteTestFile(dir / "rig.txt", std::string(kRigRecipe));
    SToolResult r = RunTool({"model", "build", dir / "rig.txt", path});
    ASSERT_EQ(r.status, 0) << r.err;
}

bool Contains(const std::string& text, const std::string& part)
{
    // The tool's JSON is checked by exact fragments, so the spacing, key order and number
    // formatting of its output are all pinned by these tests.
    return text.find(part) != std::string::npos;
}

bool ReadRecipe(const std::string& text, SAnimDesc* out, std::string* error)
{
    // Runs the recipe library in process, without the tool, against a made-up skeleton with link
    // id 77 and two bones, A at index 0 and B at index 1. The && chain stops at the first failing
    // stage. LoadFromMemory takes no error string, so a parse failure leaves error empty.
    CDefBlock block;
    SAnimRecipe recipe;
    SAnimSkeleton skeleton;
    skeleton.linkId = 77;
    skeleton.boneNames = {"A", "B"};
    return block.LoadFromMemory("recipe", text.data(), text.size()) &&
           ReadAnimRecipe(block, &recipe, error) && BuildAnimFromRecipe(recipe, skeleton, out, error);
}

const SAnimKeyDesc* KeyAt(const std::vector<SAnimKeyDesc>& keys, uint16_t frame)
{
    // Linear search. It returns null when no key was sampled at that frame, for example any frame
    // other than 0 for a hold.
    for (const SAnimKeyDesc& key : keys)
        if (key.frame == frame) return &key;
    return nullptr;
}
} // namespace

// Builds the rig and the wave clip through the tool and reads the clip back with `anim info`. It
// then checks the header fields, the key counts, the per-bone tracks, the model lookup beside the
// recipe and the fit against another model.
TEST(AnimCommand, RecipeRoundTripsThroughAnimInfo)
{
    CTempDir dir;
    BuildRig(dir, dir / "Rig.mdl");
    WriteTestFile(dir / "wave.txt", std::string(kWaveRecipe));
    SToolResult build =
        RunTool({"anim", "build", dir / "wave.txt", dir / "out/Wave.anm", "--model", dir / "Rig.mdl"});
    ASSERT_EQ(build.status, 0) << build.err;

    SToolResult info = RunTool({"anim", "info", dir / "out/Wave.anm", "--model", dir / "Rig.mdl"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string& j = info.out;
    // 4711 comes from the rig's *LINK_ID. The clip recipe gives no link id of its own.
    EXPECT_TRUE(Contains(j, "\"link_id\": 4711")) << j;
    EXPECT_TRUE(Contains(j, "\"frames\": 21")) << j;
    EXPECT_TRUE(Contains(j, "\"rate\": 25")) << j;
    // Position -2 comes from *MOTION *POS *Z -2. Rotation and scale are left at the identity
    // quaternion (x, y, z, w) and unit scale.
    EXPECT_TRUE(Contains(
        j, "\"motion\": {\"position\": [0, 0, -2], \"rotation\": [0, 0, 0, 1], \"scale\": [1, 1, 1]}"))
        << j;
    // Sampled at 0, 5, 10, 15 and 20; the hold is a single key.
    EXPECT_TRUE(Contains(j, "\"keys\": {\"position\": 5, \"rotation\": 5, \"scale\": 1}")) << j;
    EXPECT_TRUE(Contains(j, "\"fits_model\": true")) << j;
    // One track per model bone, in the model's order, whatever the recipe's.
    EXPECT_TRUE(
        Contains(j, "{\"index\": 0, \"bone\": \"Root\", \"position\": 0, \"rotation\": 0, \"scale\": 0}"))
        << j;
    // Arm's rotation has five keys from the swing sampled every 5 frames, and its scale has one
    // key from the hold. Root, which the recipe leaves out, still gets a track with no keys.
    EXPECT_TRUE(
        Contains(j, "{\"index\": 1, \"bone\": \"Arm\", \"position\": 0, \"rotation\": 5, \"scale\": 1}"))
        << j;
    EXPECT_TRUE(
        Contains(j, "{\"index\": 2, \"bone\": \"Hand\", \"position\": 5, \"rotation\": 0, \"scale\": 0}"))
        << j;

    // Without --model the recipe's MODEL is found beside the recipe.
    SToolResult beside = RunTool({"anim", "build", dir / "wave.txt", dir / "beside.anm"});
    ASSERT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(ReadTestFile(dir / "beside.anm"), ReadTestFile(dir / "out/Wave.anm"));
    // Another model's skeleton does not fit.
    std::string other = std::string(kRigRecipe);
    // The copy differs from the rig only in its link id, so the false fits_model below comes from
    // the link id alone.
    other.replace(other.find("4711"), 4, "4712");
    WriteTestFile(dir / "other/rig.txt", other);
    ASSERT_EQ(RunTool({"model", "build", dir / "other/rig.txt", dir / "other/Rig.mdl"}).status, 0);
    SToolResult misfit = RunTool({"anim", "info", dir / "out/Wave.anm", "--model", dir / "other/Rig.mdl"});
    // A clip that does not fit is still reported with status 0. The misfit shows only in the JSON.
    ASSERT_EQ(misfit.status, 0) << misfit.err;
    EXPECT_TRUE(Contains(misfit.out, "\"fits_model\": false")) << misfit.out;
}

TEST(AnimCommand, BuildsAreByteIdentical)
{
    CTempDir dir;
    BuildRig(dir, dir / "Rig.mdl");
    WriteTestFile(dir / "wave.txt", std::string(kWaveRecipe));
    // Two separate runs on the same inputs must give whole files that compare equal, with no
    // run-dependent bytes.
    for (const char* name : {"a.anm", "b.anm"})
        ASSERT_EQ(RunTool({"anim", "build", dir / "wave.txt", dir / name, "--model", dir / "Rig.mdl"}).status,
                  0);
    const std::string a = ReadTestFile(dir / "a.anm");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, ReadTestFile(dir / "b.anm"));
}

TEST(AnimRecipe, GeneratorsGiveTheExpectedKeys)
{
    // Half angles for 30 and 90 degrees, as used by the swing, hold and composed cases below.
    const float s15 = std::sin(15 * kPi / 180), c15 = std::cos(15 * kPi / 180);
    const float s45 = std::sin(kPi / 4), c45 = std::cos(kPi / 4);
    // Without *STEP every frame is keyed, so a generated channel over 21 frames has 21 keys. The
    // default period is the 20 frame intervals between 0 and 20.
    const std::string head = "*MODEL \"Rig\" *FRAMES 21 *RATE 30 *BONES { ";
    // Each row: a bone block with one channel, the frame to look at, the
    // value there (position and scale x y z, rotation as quaternion x y z)
    // and the channel's key count.
    const struct
    {
        // The text of a single bone block, which is appended to head. A block naming "A" is
        // checked in clip.bones[0] and any other in clip.bones[1].
        std::string bone;
        int channel;
        // Worked values for the cases: BOB X with period 8 at frame 6 is sin(2π·6/8) = -1, giving
        // -0.5. The scale bob at frame 2 is 1 + 0.5·sin(π/2) = 1.5. The KEYS ramp at frame 4 is
        // 10·4/10 = 4, plus the hold's Y of 1.
        uint16_t frame;
        // For the composed case, (0, 0, sin45, cos45) times (sin45, 0, 0, cos45) gives (0.5, 0.5,
        // 0.5, 0.5), with the first entry on the left. The swing's axis { *X 2 } is expected to
        // act like a unit X axis.
        float expected[4];
        // 21 when the channel is sampled at every frame, 1 for a hold alone, and the number of
        // keys given for KEYS alone.
        size_t keyCount;
    } cases[] = {
        // 30 degrees at a quarter period: sin(2 pi 5/20) = 1.
        {"{ *NAME \"A\" *ROTATION { { *SWING { *X 2 } *AMPLITUDE 30 *PERIOD 20 } } }",
         ANIM_KEYS_ROTATION,
         5,
         {s15, 0, 0, c15},
         21},
        // A phase of 5 frames moves the peak to frame 0.
        {"{ *NAME \"A\" *ROTATION { { *SWING { *Y 1 } *AMPLITUDE 30 *PERIOD 20 *PHASE 5 } } }",
         ANIM_KEYS_ROTATION,
         0,
         {0, s15, 0, c15},
         21},
        // The offset stays where the sine crosses zero; a negative swing turns
        // the other way.
        {"{ *NAME \"A\" *ROTATION { { *SWING { *Z 1 } *AMPLITUDE 20 *OFFSET -30 *PERIOD 20 } } }",
         ANIM_KEYS_ROTATION,
         10,
         {0, 0, -s15, c15},
         21},
        // Period defaults to one cycle per clip (20 frames).
        {"{ *NAME \"B\" *POSITION { { *BOB { *Y 1 } *AMPLITUDE 0.5 } } }",
         ANIM_KEYS_POSITION,
         5,
         {0, 0.5f, 0, 0},
         21},
        {"{ *NAME \"B\" *POSITION { { *BOB { *X 1 } *AMPLITUDE 0.5 *PERIOD 8 } } }",
         ANIM_KEYS_POSITION,
         6,
         {-0.5f, 0, 0, 0},
         21},
        // Scale bobs around 1.
        {"{ *NAME \"B\" *SCALE { { *BOB { *X 1 } *AMPLITUDE 0.5 *PERIOD 8 } } }",
         ANIM_KEYS_SCALE,
         2,
         {1.5f, 1, 1, 0},
         21},
        // A hold is one key; scale components left out stay 1.
        {"{ *NAME \"B\" *POSITION { { *HOLD { *X 1 *Y 2 *Z 3 } } } }",
         ANIM_KEYS_POSITION,
         0,
         {1, 2, 3, 0},
         1},
        {"{ *NAME \"B\" *SCALE { { *HOLD { *Y 3 } } } }", ANIM_KEYS_SCALE, 0, {1, 3, 1, 0}, 1},
        {"{ *NAME \"B\" *ROTATION { { *HOLD { *Z 90 } } } }", ANIM_KEYS_ROTATION, 0, {0, 0, s45, c45}, 1},
        // Explicit keys alone are written as given.
        {"{ *NAME \"A\" *POSITION { { *KEYS { { *FRAME 0 } { *FRAME 10 *VALUE { *X 10 } } } } } }",
         ANIM_KEYS_POSITION,
         10,
         {10, 0, 0, 0},
         2},
        // Mixed with another entry they are interpolated at every frame and
        // held past the last key.
        {"{ *NAME \"A\" *POSITION { { *KEYS { { *FRAME 0 } { *FRAME 10 *VALUE { *X 10 } } } } { *HOLD { *Y 1 "
         "} } } }",
         ANIM_KEYS_POSITION,
         4,
         {4, 1, 0, 0},
         21},
        {"{ *NAME \"A\" *POSITION { { *KEYS { { *FRAME 0 } { *FRAME 10 *VALUE { *X 10 } } } } { *HOLD { *Y 1 "
         "} } } }",
         ANIM_KEYS_POSITION,
         15,
         {10, 1, 0, 0},
         21},
        // Rotation keys slerp: half way from 0 to 90 degrees is 45.
        {"{ *NAME \"A\" *ROTATION { { *KEYS { { *FRAME 0 } { *FRAME 20 *VALUE { *Z 90 } } } } { *HOLD { } } "
         "} }",
         ANIM_KEYS_ROTATION,
         10,
         {0, 0, std::sin(kPi / 8), std::cos(kPi / 8)},
         21},
        // Positions add; rotations compose with the first entry outermost:
        // 90 about Z, then 90 about X at the swing's peak.
        {"{ *NAME \"A\" *POSITION { { *HOLD { *X 1 } } { *HOLD { *X 2 } } } }",
         ANIM_KEYS_POSITION,
         0,
         {3, 0, 0, 0},
         1},
        {"{ *NAME \"A\" *ROTATION { { *HOLD { *Z 90 } } { *SWING { *X 1 } *AMPLITUDE 90 *PERIOD 20 } } }",
         ANIM_KEYS_ROTATION,
         5,
         {0.5f, 0.5f, 0.5f, 0.5f},
         21},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bone + " at frame " + std::to_string(c.frame));
        SAnimDesc clip;
        std::string error;
        // The trailing " }" closes the *BONES block that head opens.
        ASSERT_TRUE(ReadRecipe(head + c.bone + " }", &clip, &error)) << error;
        // 77 and the two tracks come from ReadRecipe's skeleton. There is one track per skeleton
        // bone even though each recipe names only one bone.
        ASSERT_EQ(clip.linkId, 77u);
        ASSERT_EQ(clip.bones.size(), 2u);
        const SAnimBoneDesc& bone = clip.bones[Contains(c.bone, "\"A\"") ? 0 : 1];
        const std::vector<SAnimKeyDesc>& keys = bone.keys[c.channel];
        EXPECT_EQ(keys.size(), c.keyCount);
        // A failing ASSERT_NE returns from the whole test, so later cases are skipped when a frame
        // was not sampled.
        const SAnimKeyDesc* key = KeyAt(keys, c.frame);
        ASSERT_NE(key, nullptr);
        // Only x, y and z are compared, to within 1e-5. The fourth expected value is not checked.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(key->v[i], c.expected[i], 1e-5f) << i;
        // Only the named channel has keys.
        for (int other = 0; other < 3; ++other)
        {
            // Walks channel indices 0 to 2 and requires every channel except c.channel to be
            // empty.
            if (other != c.channel)
            {
                EXPECT_TRUE(bone.keys[other].empty()) << other;
            }
        }
    }
}

TEST(AnimRecipe, StepSamplesAndEndsOnTheLastFrame)
{
    SAnimDesc clip;
    std::string error;
    ASSERT_TRUE(ReadRecipe(
        "*MODEL \"Rig\" *FRAMES 11 *RATE 30 *STEP 4 *BONES { { *NAME \"B\" *POSITION { { *BOB { *Y "
        "1 } *AMPLITUDE 1 } } } }",
        &clip, &error))
        << error;
    std::vector<uint16_t> frames;
    for (const SAnimKeyDesc& key : clip.bones[1].keys[ANIM_KEYS_POSITION])
        frames.push_back(key.frame);
    // With 11 frames and a STEP of 4, sampling gives 0, 4 and 8, and the last frame 10 is added
    // even though it is not a multiple of 4. The period defaults to the 10-frame clip, so frame 10
    // is sin(2π) = 0, the same as frame 0.
    EXPECT_EQ(frames, (std::vector<uint16_t>{0, 4, 8, 10}));
    // A loop's last frame meets its first.
    EXPECT_NEAR(clip.bones[1].keys[ANIM_KEYS_POSITION].back().v[1], 0.0f, 1e-5f);
    // Bone A (index 0) is not in the recipe, so all three of its channels stay empty.
    EXPECT_TRUE(clip.bones[0].keys[0].empty() && clip.bones[0].keys[1].empty() &&
                clip.bones[0].keys[2].empty());
}

// Each bad recipe is written to r.txt and built against Rig.mdl. The build must exit with 1, print
// the listed text on stderr and leave no r.anm behind.
TEST(AnimCommand, RefusesBadRecipesWithAMessage)
{
    CTempDir dir;
    BuildRig(dir, dir / "Rig.mdl");
    // With FRAMES 10 the valid key frames are 0 to 9, which the "outside 0 .. 9" case depends on.
    const std::string head = "*MODEL \"Rig\" *FRAMES 10 *RATE 30\n";
    // Wraps a body in a block for Arm, a bone the rig has, so any error comes from the body
    // itself.
    auto bone = [](const std::string& body) { return "*BONES { { *NAME \"Arm\" " + body + " } }"; };
    const struct
    {
        std::string recipe;
        // Matched as a substring, so a case may pin only part of the tool's message.
        const char* message;
    } cases[] = {
        {head + "*SPEED 2", "unknown key *SPEED"},
        {head + "*BONES { { *NAME \"Arm\" *MOVE { } } }", "bone 1 (Arm): unknown block *MOVE"},
        {"*FRAMES 10 *RATE 30", "*MODEL is missing"},
        {"*MODEL \"Rig\" *RATE 30", "*FRAMES is missing"},
        {"*MODEL \"Rig\" *FRAMES 10", "*RATE is missing"},
        {"*MODEL \"Rig\" *FRAMES 1 *RATE 30", "FRAMES 1 is outside 2 .. 65536"},
        {"*MODEL \"Rig\" *FRAMES 70000 *RATE 30", "FRAMES 70000 is outside"},
        {"*MODEL \"Rig\" *FRAMES 2.5 *RATE 30", "FRAMES must be a whole number"},
        {"*MODEL \"Rig\" *FRAMES 10 *RATE 0", "RATE 0 is outside"},
        {"*MODEL \"Rig\" *FRAMES \"ten\" *RATE 30", "FRAMES must be a number"},
        {"*MODEL 5 *FRAMES 10 *RATE 30", "MODEL must be a quoted text"},
        {head + "*STEP 0", "STEP 0 is outside"},
        {head + "*MOTION { *POS { *W 1 } }", "MOTION: POS: unknown key *W"},
        {head + "*BONES { { *NAME \"Nope\" } }", "bone 1 (Nope): the model Rig has no bone of that name"},
        {head + "*BONES { { *NAME \"Arm\" } { *NAME \"Arm\" } }",
         "bone 2 (Arm): another bone block is named \"Arm\""},
        {head + "*BONES { { *POSITION { { *HOLD { } } } } }", "bone 1: *NAME is missing"},
        {head + bone("*ROTATION 5"), "*ROTATION must be a block"},
        {head + bone("*ROTATION { }"), "ROTATION: holds no entry"},
        {head + bone("*POSITION { { *SWING { *X 1 } *AMPLITUDE 1 } }"),
         "bone 1 (Arm): POSITION: entry 1: SWING turns a bone"},
        {head + bone("*ROTATION { { *BOB { *X 1 } *AMPLITUDE 1 } }"), "BOB moves or scales along an axis"},
        {head + bone("*ROTATION { { *HOLD { } *SWING { *X 1 } *AMPLITUDE 1 } }"), "not both HOLD and SWING"},
        {head + bone("*ROTATION { { } }"), "ROTATION: entry 1: give one of HOLD"},
        {head + bone("*ROTATION { { *SWING { } *AMPLITUDE 10 } }"), "SWING needs an axis"},
        {head + bone("*ROTATION { { *SWING { *X 1 } } }"), "*AMPLITUDE is missing"},
        {head + bone("*ROTATION { { *SWING { *X 1 } *AMPLITUDE 10 *PERIOD 0 } }"), "PERIOD 0 is outside"},
        {head + bone("*ROTATION { { *SWING { *X 1 } *AMPLITUDE 5000 } }"), "AMPLITUDE 5000 is outside"},
        {head + bone("*POSITION { { *HOLD { *X 1 } *AMPLITUDE 1 } }"), "belong to SWING and BOB"},
        {head + bone("*POSITION { { *KEYS { } } }"), "KEYS: holds no key"},
        {head + bone("*POSITION { { *KEYS { { *FRAME 5 } { *FRAME 5 } } } }"),
         "KEYS: key 2: FRAME 5 does not come after the previous key's 5"},
        {head + bone("*POSITION { { *KEYS { { *FRAME 10 } } } }"), "KEYS: key 1: FRAME 10 is outside 0 .. 9"},
        {head + bone("*POSITION { { *KEYS { { *VALUE { *X 1 } } } } }"), "*FRAME is missing"},
        {head + bone("*POSITION { { *KEYS { { *FRAME 1 *VALUE 3 } } } }"), "*VALUE must be a block"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        WriteTestFile(dir / "r.txt", c.recipe);
        SToolResult r = RunTool({"anim", "build", dir / "r.txt", dir / "r.anm", "--model", dir / "Rig.mdl"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        // No case in the table builds successfully, so a leftover r.anm can only come from a
        // refused build that still wrote its output.
        EXPECT_FALSE(TestFileExists(dir / "r.anm"));
    }

    // The model: another one's name, none beside the recipe, not a model.
    WriteTestFile(dir / "r.txt", "*MODEL \"Other\" *FRAMES 10 *RATE 30");
    SToolResult wrong = RunTool({"anim", "build", dir / "r.txt", dir / "r.anm", "--model", dir / "Rig.mdl"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(Contains(wrong.err, "belongs to the model Other")) << wrong.err;
    SToolResult none = RunTool({"anim", "build", dir / "r.txt", dir / "r.anm"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Contains(none.err, "cannot read the model")) << none.err;
    WriteTestFile(dir / "Other.mdl", std::string("not a model"));
    SToolResult bad = RunTool({"anim", "build", dir / "r.txt", dir / "r.anm"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(Contains(bad.err, "is not a model the game can load")) << bad.err;
    EXPECT_FALSE(TestFileExists(dir / "r.anm"));

    // A missing recipe file, a missing output argument and an unknown option each exit with 1.
    // Their messages are not checked.
    EXPECT_EQ(RunTool({"anim", "build", dir / "none.txt", dir / "r.anm"}).status, 1);
    EXPECT_EQ(RunTool({"anim", "build", dir / "r.txt"}).status, 1);
    EXPECT_EQ(RunTool({"anim", "build", dir / "r.txt", dir / "r.anm", "--fast"}).status, 1);
}

TEST(AnimCommand, RefusesClipsTheGameRefuses)
{
    CTempDir dir;
    // Built directly with BuildAnim, bypassing recipes. The clip has 4 frames and two bones, and
    // bone 1 has position keys at frame 0 and at the last frame, 3.
    SAnimDesc good;
    good.linkId = 5;
    good.frameCount = 4;
    good.bones.resize(2);
    good.bones[1].keys[ANIM_KEYS_POSITION] = {{0, {0, 0, 0}}, {3, {1, 0, 0}}};
    WriteTestFile(dir / "good.anm", BuildAnim(good));
    // Establishes that the undamaged clip is accepted, so each refusal below comes from its own
    // damage.
    ASSERT_EQ(RunTool({"anim", "info", dir / "good.anm"}).status, 0) << "the fixture itself is sound";

    SAnimDesc truncated = good;
    truncated.truncate = true;
    truncated.truncatedSize = 60; // inside the motion transform
    SAnimDesc outside = good;
    outside.overrideTracks = true;
    outside.tracks.resize(2);
    outside.tracks[1].first[ANIM_KEYS_POSITION] = 1;
    outside.tracks[1].count[ANIM_KEYS_POSITION] = 2; // keys 1 and 2 of 2
    // Drops the last 32 bytes of a valid clip.
    std::vector<uint8_t> shortBody = BuildAnim(good);
    shortBody.resize(shortBody.size() - 32); // the header announces more than the file holds
    std::vector<uint8_t> headerOnly = BuildAnim(good);
    headerOnly.resize(32);
    std::vector<uint8_t> wrongType = BuildAnim(good);
    wrongType[4] = 'X'; // type tag
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", headerOnly},
        {"truncated payload", BuildAnim(truncated)},
        {"track outside its keys", BuildAnim(outside)},
        {"body beyond the file", shortBody},
        {"another resource type", wrongType},
    };
    // Every damaged file must be refused with the same message, with nothing printed on stdout.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteTestFile(dir / "bad.anm", c.bytes);
        SToolResult r = RunTool({"anim", "info", dir / "bad.anm"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "is not a clip the game can load")) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // An unreadable path gets a different message from a file that fails to load.
    SToolResult missing = RunTool({"anim", "info", dir / "none.anm"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "cannot read")) << missing.err;
}

TEST(AnimCommand, GraphCheckRefusesGraphsThatDoNotFitTheirModel)
{
    CTempDir dir;
    BuildRig(dir, dir / "DataPC/Models/Rig.mdl");
    // This clip matches the rig: link id 4711 and three tracks for its three bones. Its 11 frames
    // run 0 to 10, which the event cases depend on. Each variant below changes one property.
    SAnimDesc clip;
    clip.linkId = 4711;
    clip.frameCount = 11;
    clip.bones.resize(3);
    WriteTestFile(dir / "DataPC/Anims/Good.anm", BuildAnim(clip));
    SAnimDesc foreign = clip;
    foreign.linkId = 9;
    WriteTestFile(dir / "DataPC/Anims/Foreign.anm", BuildAnim(foreign));
    SAnimDesc few = clip;
    few.bones.resize(2);
    WriteTestFile(dir / "DataPC/Anims/Few.anm", BuildAnim(few));
    SAnimDesc one = clip;
    one.frameCount = 1;
    WriteTestFile(dir / "DataPC/Anims/One.anm", BuildAnim(one));

    // Builds one layer "L" whose first node is "Pose", followed by the given nodes. layerKeys goes
    // before *NODES.
    auto graph = [](const std::string& layerKeys, const std::string& nodes) {
        return "*ANIM_LAYERS { { *NAME \"L\" " + layerKeys + " *NODES { { *NAME \"Pose\" } " + nodes +
               " } } }";
    };
    const struct
    {
        std::string text;
        // Accepted cases must also print node A playing Good.anm with play_mode "LOOP", even
        // though the recipe gives no PLAY_MODE.
        const char* message; // null: accepted
    } cases[] = {
        {graph("*FIRST_BONE \"Arm\"",
               "{ *NAME \"A\" *ANIM \"Anims/Good.anm\" *EVENTS { { *TYPE \"STEP_LEFT\" *FRAME 10 } } "
               "*OUT_TRANSITIONS { { *NAME \"Pose\" } } }"),
         nullptr},
        {graph("", "{ *NAME \"A\" *ANIM \"Anims/Missing.anm\" }"), "is not a graph the game can load"},
        {graph("", "{ *NAME \"A\" } { *NAME \"A\" }"), "is not a graph the game can load"},
        {"*LAYERS { }", "is not a graph the game can load"},
        {graph("", "{ *NAME \"A\" *ANIM \"Anims/Foreign.anm\" }"),
         "node A: the clip Anims/Foreign.anm has link id 9, the model 4711"},
        {graph("", "{ *NAME \"A\" *ANIM \"Anims/Few.anm\" }"), "has 2 tracks for 3 bones"},
        {graph("", "{ *NAME \"A\" *ANIM \"Anims/One.anm\" }"), "has fewer than 2 frames"},
        {graph("*FIRST_BONE \"Wing\"", ""), "FIRST_BONE Wing is no bone of the model"},
        {graph("", "{ *NAME \"A\" *ANIM \"Anims/Good.anm\" *EVENTS { { *FRAME 11 } } }"),
         "an event at frame 11 lies past the clip's last frame"},
        {graph("",
               "{ *NAME \"A\" *ANIM \"Anims/Good.anm\" *PLAY_MODE \"ONE_TIME\" *EVENTS { { *FRAME 10 } } }"),
         "an event at frame 10 never fires"},
        {graph("", "{ *NAME \"A\" *ANIM \"Anims/Good.anm\" *PLAY_MODE \"ONE_TIME_REVERSE\" *EVENTS { { "
                   "*FRAME 0 } } }"),
         "an event at frame 0 never fires"},
        {graph("", "{ *NAME \"A\" *OUT_TRANSITIONS { { *NAME \"Andar\" } } }"),
         "a transition names Andar, which is no node of this layer"},
        // In-phase switches carry the phase: shared event kinds must sit at the same phases.
        {graph("", "{ *NAME \"A\" *ANIM \"Anims/Good.anm\" *EVENTS { { *TYPE \"STEP_LEFT\" *FRAME 5 } } "
                   "*OUT_TRANSITIONS { { *NAME \"B\" *TRANSITION_MODE \"FADE_SYNC\" } } } "
                   "{ *NAME \"B\" *ANIM \"Anims/Good.anm\" *EVENTS { { *TYPE \"STEP_LEFT\" *FRAME 5 } "
                   "{ *TYPE \"STEP_RIGHT\" *FRAME 9 } } }"),
         nullptr},
        {graph("", "{ *NAME \"A\" *ANIM \"Anims/Good.anm\" *EVENTS { { *TYPE \"STEP_LEFT\" *FRAME 5 } } "
                   "*OUT_TRANSITIONS { { *NAME \"B\" *TRANSITION_MODE \"FADE_SYNC\" } } } "
                   "{ *NAME \"B\" *ANIM \"Anims/Good.anm\" *EVENTS { { *TYPE \"STEP_LEFT\" *FRAME 6 } } }"),
         "node A: the in-phase switch to B meets event type"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        WriteTestFile(dir / "DataPC/AnimGraphs/Rig.ang", c.text);
        // The first argument is the data root and the second is the graph's path under DataPC. The
        // model defaults to Models/ plus the graph's file stem, here Models/Rig.mdl.
        SToolResult r = RunTool({"anim", "graph", dir.Path(), "AnimGraphs/Rig.ang"});
        if (!c.message)
        {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(
                Contains(r.out, "{\"name\": \"A\", \"anim\": \"Anims/Good.anm\", \"play_mode\": \"LOOP\""))
                << r.out;
            // Skips the refusal checks, which apply only to cases that have a message.
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }
    // The model is the graph's namesake unless given.
    WriteTestFile(dir / "DataPC/AnimGraphs/Nobody.ang", graph("", ""));
    SToolResult nobody = RunTool({"anim", "graph", dir.Path(), "AnimGraphs/Nobody.ang"});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_TRUE(Contains(nobody.err, "the model Models/Nobody.mdl cannot be loaded")) << nobody.err;
    // A --model given relative to DataPC replaces the namesake lookup.
    EXPECT_EQ(
        RunTool({"anim", "graph", dir.Path(), "AnimGraphs/Nobody.ang", "--model", "Models/Rig.mdl"}).status,
        0);
}

// Node names of the graph the tool printed, and the clips they play.
void ReadGraphNodes(const std::string& json, std::set<std::string>& nodes, std::set<std::string>& clips)
{
    const std::string nameKey = "{\"name\": \"", animKey = "\"anim\": \"";
    // For each "anim" key, the nearest earlier {"name": " gives the node's name. This assumes each
    // printed node object starts with its name and holds its anim key. Nodes printed without an
    // anim key are not collected.
    for (size_t at = json.find(animKey); at != std::string::npos; at = json.find(animKey, at + 1))
    {
        const size_t name = json.rfind(nameKey, at) + nameKey.size();
        nodes.insert(json.substr(name, json.find('"', name) - name));
        const size_t clip = at + animKey.size();
        // An empty anim value ("anim": "") records the node but no clip.
        if (json[clip] != '"') clips.insert(json.substr(clip, json.find('"', clip) - clip));
    }
}

TEST(AnimCommand, DemoGraphsLoadAndTheirClipsFitTheirModels)
{
    CTempDir dir;
    for (const char* fragment : {"build-data-models.sh", "build-data-anims.sh"})
    {
        // Runs the source tree's model and anim build scripts with the tool, the data-src folder
        // and dir as arguments. Their stdout is discarded.
        const std::string command = std::string("bash '") + HALCYRA_SOURCE_DIR + "/scripts/" + fragment +
                                    "' '" + HALCYRA_TOOL_PATH + "' '" + HALCYRA_SOURCE_DIR + "/data-src' '" +
                                    dir.Path() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << fragment;
    }
    std::map<std::string, std::set<std::string>> nodesOf;
    size_t graphs = 0;
    // Each graph's file stem names its model, so Vael.ang is checked against Models/Vael.mdl, the
    // same namesake rule the graph command uses.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "DataPC/AnimGraphs"))
    {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++graphs;
        SToolResult r =
            RunTool({"anim", "graph", dir.Path(), "AnimGraphs/" + entry.path().filename().string()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> clips;
        ReadGraphNodes(r.out, nodesOf[name], clips);
        EXPECT_FALSE(clips.empty());
        for (const std::string& clip : clips)
        {
            // Clip paths in the graph output are relative to DataPC. Each clip must load and fit
            // the graph's namesake model.
            SToolResult info = RunTool({"anim", "info", dir / ("DataPC/" + clip), "--model",
                                        dir / ("DataPC/Models/" + name + ".mdl")});
            ASSERT_EQ(info.status, 0) << clip << ": " << info.err;
            EXPECT_TRUE(Contains(info.out, "\"fits_model\": true")) << clip;
        }
    }
    // At least two graph files must have been built.
    EXPECT_GE(graphs, 2u);
    // The nodes the heroine and the stone block ask for.
    for (const char* node : {"Parado", "Andar", "Sprint", "Empujar", "Sacudir", "Saltar", "Volar", "Volar2",
                             "VolarCansado", "Caer", "PlanearSimple", "Planear", "AleteoPlanear", "Impacto",
                             "Damage", "Evasion", "Blessed", "AnimFinal", "Muerte"})
        EXPECT_EQ(nodesOf["Vael"].count(node), 1u) << node;
    for (const char* node : {"Pose", "Activar", "Explota"})
        EXPECT_EQ(nodesOf["PiedraBloque"].count(node), 1u) << node;
    // The nodes the props play on their models.
    const std::pair<const char*, std::vector<const char*>> kPropNodes[] = {
        {"Interruptor", {"Pulsar", "Soltar"}},
        {"Pincho", {"Entrar", "Salir"}},
        {"Estandarte", {"Moverse"}},
        {"CompuertaA_simbolo", {"Cerrado", "Abierto"}},
    };
    for (const auto& [model, nodes] : kPropNodes)
        for (const char* node : nodes)
            EXPECT_EQ(nodesOf[model].count(node), 1u) << model << ": " << node;
    // Her footsteps come from the walk and the run.
    SToolResult vael = RunTool({"anim", "graph", dir.Path(), "AnimGraphs/Vael.ang"});
    EXPECT_TRUE(Contains(
        vael.out, "{\"name\": \"Andar\", \"anim\": \"Anims/Vael/Andar.anm\", \"play_mode\": \"LOOP\", "
                  "\"in_transition\": \"FADE\", \"allow_loop\": false, \"transitions\": 1, \"events\": 2"))
        << vael.out;
}
