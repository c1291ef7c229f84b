// The main menu's scene as shipped: the heroine's menu clips carry her
// between the level's two rocks, so the clips, her scale in the level and the
// rocks' places must agree; the flights last as long as the menu's moves.

#include "core/defblock/DefBlock.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/AnimRecipe.h"
#include "tools/assetlib/AnimWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const std::string kSource = std::string(HALCYRA_SOURCE_DIR) + "/data-src";

bool LoadBlock(const std::string& path, CDefBlock& block)
{
    const std::string text = ReadTestFile(path);
    return !text.empty() && block.LoadFromMemory(path, text.data(), text.size());
}

struct SPoint
{
    float x = 0, y = 0;
};

SPoint ReadPos(const CDefBlock& block)
{
    const CDefBlock pos = block.GetChild("POS");
    return {pos.GetFloat("X", 0), pos.GetFloat("Y", 0)};
}

class MenuSceneData : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CDefBlock level;
        ASSERT_TRUE(LoadBlock(kSource + "/levels/MainMenu.txt", level));
        const CDefBlock entities = level.GetChild("ENTITIES");
        for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        {
            const CDefBlock entity = entities.GetChildAt(i);
            if (std::strcmp(entity.GetString("NAME", ""), "MenuCorvane") != 0) continue;
            heroine = ReadPos(entity);
            scale = entity.GetChild("MODELS").GetChildAt(0).GetChild("SCALE").GetFloat("X", 1);
            found = true;
        }
        const CDefBlock meshes = level.GetChild("MESHES");
        for (uint32_t i = 0; i < meshes.GetChildCount(); ++i)
            if (std::strcmp(meshes.GetChildAt(i).GetString("FILE", ""), "RocaPlataforma") == 0)
                rocks.push_back(ReadPos(meshes.GetChildAt(i)));
    }

    // The clip's recipe and where its pelvis is, off its rest place, at a frame.
    static bool Clip(const char* name, AnimKit::SAnimRecipe& recipe)
    {
        CDefBlock block;
        std::string error;
        return LoadBlock(kSource + "/anims/Vael/" + name + ".txt", block) &&
               AnimKit::ReadAnimRecipe(block, &recipe, &error);
    }
    static SPoint Pelvis(const AnimKit::SAnimRecipe& recipe, float frame)
    {
        for (const AnimKit::SAnimRecipeBone& bone : recipe.bones)
            if (bone.name == "Bone01")
            {
                float v[4];
                AnimKit::EvaluateAnimChannel(bone.channels[ANIM_KEYS_POSITION], ANIM_KEYS_POSITION, frame, v);
                return {v[0], v[1]};
            }
        return {};
    }
    // Where a pelvis offset puts her feet in the level.
    SPoint Feet(SPoint offset) const { return {heroine.x + offset.x * scale, heroine.y + offset.y * scale}; }

    bool found = false;
    SPoint heroine;
    float scale = 1;
    std::vector<SPoint> rocks;
};
} // namespace

TEST_F(MenuSceneData, TheClipsCarryHerBetweenTheTwoRocks)
{
    ASSERT_TRUE(found);
    ASSERT_EQ(rocks.size(), 2u);
    const SPoint home = rocks[0], away = rocks[1];
    const struct
    {
        const char* clip;
        bool last; // the last frame, else the first
        SPoint on;
    } ends[] = {
        {"MenuParado", false, home},  {"MenuParado", true, home},      {"MenuVuelo", false, home},
        {"MenuVuelo", true, away},    {"MenuParadoLoad", false, away}, {"MenuParadoLoad", true, away},
        {"MenuRegreso", false, away}, {"MenuRegreso", true, home},
    };
    for (const auto& end : ends)
    {
        SCOPED_TRACE(std::string(end.clip) + (end.last ? " at its end" : " at its start"));
        AnimKit::SAnimRecipe recipe;
        ASSERT_TRUE(Clip(end.clip, recipe));
        const SPoint feet = Feet(Pelvis(recipe, end.last ? float(recipe.frameCount - 1) : 0.0f));
        // Breathing lifts her by a hair.
        EXPECT_NEAR(feet.x, end.on.x, 0.05f);
        EXPECT_NEAR(feet.y, end.on.y, 0.05f);
    }
}

TEST_F(MenuSceneData, FlightsLastAsLongAsTheMenusMovesAndStayInTheAir)
{
    // The menu holds the camera 1.75 s and glides it 3 s on the way out,
    // 1.2 s and 3 s on the way back.
    const struct
    {
        const char* clip;
        float seconds;
    } flights[] = {{"MenuVuelo", 4.75f}, {"MenuRegreso", 4.2f}};
    for (const auto& flight : flights)
    {
        SCOPED_TRACE(flight.clip);
        AnimKit::SAnimRecipe recipe;
        ASSERT_TRUE(Clip(flight.clip, recipe));
        EXPECT_NEAR(float(recipe.frameCount - 1) / recipe.frameRate, flight.seconds, 0.15f);
        // Between take-off and landing she is well above both rocks.
        const float middle = float(recipe.frameCount - 1) * 0.5f;
        EXPECT_GT(Feet(Pelvis(recipe, middle)).y, std::max(rocks[0].y, rocks[1].y) + 2.0f);
    }
}

TEST_F(MenuSceneData, HerGraphPlaysEachMenuClip)
{
    const std::string graph = ReadTestFile(kSource + "/animgraphs/Vael.ang");
    for (const char* node : {"MenuParado", "MenuVuelo", "MenuParadoLoad", "MenuRegreso"})
        EXPECT_NE(graph.find(std::string("*NAME \"") + node + "\" *ANIM \"Anims/Vael/" + node + ".anm\""),
                  std::string::npos)
            << node;
}
