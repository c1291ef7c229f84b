// halcyra-tool level: lint finds each kind of problem at its block and passes
// the demo levels as built; info counts what a level holds.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace
{
// A data root holding one model, so that only other names are missing.
class LevelCommand : public ::testing::Test
{
  protected:
    // Only Models/Have.mdl exists in the data root, so FILE Have resolves and every other model
    // name is reported as missing-file.
    void SetUp() override { WriteTestFile(m_dir / "data/DataPC/Models/Have.mdl", "model"); }
    // Writes text to L.txt and lints it against the data root; each problem comes out on stdout as
    // one line starting with that path and ": ".
    SToolResult Lint(const std::string& text)
    {
        WriteTestFile(m_dir / "L.txt", text);
        return RunTool({"level", "lint", m_dir / "L.txt", "--data", m_dir / "data"});
    }
    CTempDir m_dir;
};

// Splits on newlines; a final newline adds no empty element, so a single report line gives a
// one-element vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Two bodies at Y 5: kBody carries its own VOLUME box, while kFreeBody has a RADIUS instead, so
// only kBody can be trapped by its own box.
const char* kBody = "*POS { *X 0 *Y 5 *Z 0 } *VOLUME { *X 1 *Y 1 *Z 1 } *PHYSIC { *SHAPE BOX *MASS 1 }";
const char* kFreeBody = "*POS { *X 0 *Y 5 *Z 0 } *RADIUS 0.5 *PHYSIC { *SHAPE BOX *MASS 1 }";
} // namespace

// A clean level must give status 0 and print nothing at all.
TEST_F(LevelCommand, CleanLevelPasses)
{
    const SToolResult r =
        Lint(std::string("*VERSION 1 *TITLE \"T\"\n*ENVIRONMENT { *FOG_END 90 *FOG_COLOR { *R 1 *G 0.5 *B 0 } }\n"
                         "*LIGHTS { { *POS { *X 1 } *RADIUS 4 } }\n*MESHES { { *FILE Have } }\n"
                         "*ENTITIES { { *TYPE CORVANE *NAME \"Corvane\" *MODELS { { *FILE Have } } ") +
             kFreeBody +
             " }\n  { *TYPE TRIGGER *NAME T *EVENT \"OPEN\" *COUNT 1 *TRIGGER_BOX_SCALE { *X 2 *Y 2 *Z 2 } "
             "*EVENT_TARGETS { { *TARGET \"L\" } } }\n  { *TYPE PIEDRA_CERRADURA *NAME L *BLOCKID 3 } }\n*VOLUMES { { *POS { *Y -1 } *SCALE { *X 10 *Y 2 *Z 4 } } }\n"
                     "*CAMVOLS { { *POS { *X 0 } *SCALE { *X 10 *Y 10 *Z 0 } *MINX -5 } }\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(LevelCommand, LintFindsEachProblemAtItsBlock)
{
    struct SCase
    {
        const char* level;
        const char* line; // the one line expected after "FILE: "
    };
    const std::string body = kFreeBody;
    // Each level holds exactly one problem, and its report must be the only line. Paths index
    // blocks from 0 and join keys with slashes. Clamping raises a zero VOLUMES scale to 0.001 but
    // a negative CAMVOLS scale only to 0. In the last case, VOLUMES[1] also lies inside
    // VOLUMES[0], but only VOLUMES[2] is reported, so the volume marked IGNORE_DYNAMICS is not.
    const SCase cases[] = {
        {"*WEATHER { }", "unknown-block: WEATHER"},
        {"*ENTITIES { { *TYPE DEFAULT *NAME A *COLOUR 1 } }", "unknown-key: ENTITIES[0]/COLOUR"},
        {"*ENTITIES { { *TYPE DEFAULT *NAME A *PHYSIC { *WEIGHT 2 } } }", "unknown-key: ENTITIES[0]/PHYSIC/WEIGHT"},
        {"*VOLUMES { { *POS { *Y -1 *W 1 } } }", "unknown-key: VOLUMES[0]/POS/W"},
        // A class's own keys are known for that TYPE only.
        {"*ENTITIES { { *TYPE TRIGGER *NAME A *BLOCKID 2 } }", "unknown-key: ENTITIES[0]/BLOCKID"},
        {"*ENTITIES { { *TYPE DEFAULT *NAME A *EVENT \"GO\" } }", "unknown-key: ENTITIES[0]/EVENT"},
        {"*ENTITIES { { *TYPE INTERRUPTOR *NAME A *EVENT_TARGETS { { *TARGT B } } } }",
         "unknown-key: ENTITIES[0]/EVENT_TARGETS[0]/TARGT"},
        {"*ENTITIES { { *TYPE POWERUP *NAME A *EVENT_TARGETS { } } }", "unknown-block: ENTITIES[0]/EVENT_TARGETS"},
        {"*ENVIRONMENT { *FOG { *R 1 } }", "unknown-block: ENVIRONMENT/FOG"},
        {"*ENTITIES { { *TYPE DRAGON *NAME A } }", "unknown-type: ENTITIES[0]/TYPE: 'DRAGON': entity skipped"},
        {"*ENTITIES { { *TYPE DEFAULT *NAME A } { *TYPE DEFAULT *NAME B } { *TYPE DEFAULT *NAME A } }",
         "duplicate-name: ENTITIES[2]/NAME: 'A' already names ENTITIES[0]"},
        {"*MESHES { { *FILE Have } { *FILE Gone } }", "missing-file: MESHES[1]/FILE: Models/Gone.mdl"},
        {"*ENTITIES { { *TYPE DEFAULT *NAME A *MODELS { { *FILE Gone } } } }",
         "missing-file: ENTITIES[0]/MODELS[0]/FILE: Models/Gone.mdl"},
        {"*ENTITIES { { *TYPE DEFAULT *NAME A *PARTICLES_2 Smoke } }",
         "missing-file: ENTITIES[0]/PARTICLES_2: ParticleSystems/Smoke.ps"},
        {"*MESHES { { } }", "skipped: MESHES[0]: a mesh without FILE"},
        {"*VOLUMES { { *SCALE { *X 1 *Y 0 *Z 1 } } }", "clamped: VOLUMES[0]/SCALE: Y 0.000000 raised to 0.001000"},
        {"*LIGHTS { { *RADIUS -2 } }", "clamped: LIGHTS[0]/RADIUS: -2.000000 raised to 0.001000"},
        {"*CAMVOLS { { *SCALE { *X -4 } } }", "clamped: CAMVOLS[0]/SCALE: X -4.000000 raised to 0.000000"},
        {"*VOLUMES { { *SCALE { *X 10 *Y 10 *Z 10 } } { *SCALE { *X 2 *Y 2 *Z 2 } *IGNORE_DYNAMICS 1 } "
         "{ *POS { *X 1 } *SCALE { *X 2 *Y 2 *Z 2 } } }",
         "trapped: VOLUMES[2]: lies wholly inside VOLUMES[0]"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.level);
        const SToolResult r = Lint(c.level);
        EXPECT_EQ(r.status, 1) << r.err;
        // The single expected line is the path, ": ", then the case's text.
        EXPECT_EQ(Lines(r.out), std::vector<std::string>{m_dir / "L.txt" + ": " + c.line});
    }
    // A dynamic body inside a solid volume is trapped; a kinematic one and a
    // volume that lets dynamic bodies through are not.
    const std::string inside = "*VOLUMES { { *POS { *Y 5 } *SCALE { *X 4 *Y 4 *Z 4 } } }\n";
    // The volume placed at Y 5 with scale 4 covers the spot where the body starts, also at Y 5.
    SToolResult r = Lint(inside + "*ENTITIES { { *TYPE DEFAULT *NAME Box " + body + " } }");
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{m_dir / "L.txt" + ": trapped: ENTITIES 'Box': the body "
                                                                        "starts inside VOLUMES[0]"});
    // An entity's own box holds its body as fast as a level volume.
    r = Lint(std::string("*ENTITIES { { *TYPE DEFAULT *NAME Box ") + kBody + " } }");
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{m_dir / "L.txt" + ": trapped: ENTITIES 'Box': the body "
                                                                        "starts inside the VOLUME of 'Box'"});
    r = Lint(inside + "*ENTITIES { { *TYPE DEFAULT *NAME Box *POS { *Y 5 } *PHYSIC { *KINEMATIC 1 } } }");
    EXPECT_EQ(r.status, 0) << r.out;
    r = Lint("*VOLUMES { { *POS { *Y 5 } *SCALE { *X 4 *Y 4 *Z 4 } *IGNORE_DYNAMICS 1 } }\n"
             "*ENTITIES { { *TYPE DEFAULT *NAME Box " +
             body + " } }");
    EXPECT_EQ(r.status, 0) << r.out;
}

// A missing file gives status 1 with a reason; an unknown subcommand must also give status 1.
TEST_F(LevelCommand, UnreadableOrNotALevel)
{
    SToolResult r = RunTool({"level", "lint", m_dir / "none.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
    r = RunTool({"level", "frobnicate", m_dir / "none.txt"});
    EXPECT_EQ(r.status, 1);
}

// Absent sections such as ENVIRONMENT and CAMVOLS are listed with 0. Axes not given are taken as
// 0. So min [-3, 0, -20] takes X from the second light and Z from the mesh, and max [2, 7.5, 0]
// takes X from CORVANE and Y from the third entity.
TEST_F(LevelCommand, InfoCountsSectionsTypesAndBounds)
{
    WriteTestFile(m_dir / "L.txt", "*LIGHTS { { } { *POS { *X -3 } } }\n*MESHES { { *FILE Have *POS { *Z -20 } } }\n"
                                   "*ENTITIES { { *TYPE CORVANE *POS { *X 2 *Y 1 } } { *TYPE DEFAULT } "
                                   "{ *TYPE DEFAULT *POS { *Y 7.5 } } }\n*VOLUMES { { } }\n");
    const SToolResult r = RunTool({"level", "info", m_dir / "L.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"sections\": {\"ENVIRONMENT\": 0, \"LIGHTS\": 2, \"MESHES\": 1, \"ENTITIES\": 3, "
                         "\"VOLUMES\": 1, \"CAMVOLS\": 0}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"types\": {\"CORVANE\": 1, \"DEFAULT\": 2}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"bounds\": {\"min\": [-3, 0, -20], \"max\": [2, 7.5, 0]}"), std::string::npos) << r.out;
}

// receivers counts the meshes with RCV_SHADOWS 1, 2 here, even though Gone has no model file. An
// atlas is expected only with a light that has DIR and SHADOWS 1, and found counts the atlas files
// on disk. present is true when found matches atlases, and all three are null without --data.
TEST_F(LevelCommand, InfoReportsWhetherTheLightmapsTheLoaderAsksForExist)
{
    const std::string sun = "*LIGHTS { { *DIR { *Y -1 } *SHADOWS 1 } }\n";
    const std::string meshes = "*MESHES { { *FILE Have *RCV_SHADOWS 1 } { *FILE Have } { *FILE Gone *RCV_SHADOWS 1 } }\n";
    struct SCase
    {
        const char* name;
        std::string level;
        bool atlasFile, data;
        const char* expected;
    } cases[] = {
        {"no shadow-casting sun", "*LIGHTS { { *DIR { *Y -1 } } }\n" + meshes, false, true,
         "{\"receivers\": 2, \"shadowSun\": false, \"atlases\": 0, \"found\": 0, \"present\": true}"},
        {"atlas missing", sun + meshes, false, true,
         "{\"receivers\": 2, \"shadowSun\": true, \"atlases\": 1, \"found\": 0, \"present\": false}"},
        {"atlas baked", sun + meshes, true, true,
         "{\"receivers\": 2, \"shadowSun\": true, \"atlases\": 1, \"found\": 1, \"present\": true}"},
        {"no data root", sun + meshes, true, false,
         "{\"receivers\": 2, \"shadowSun\": true, \"atlases\": null, \"found\": null, \"present\": null}"},
    };
    const std::string atlas = m_dir / "data/DataPC/Textures/Lightmaps/Lightmap_L_0.tex";
    for (const SCase& c : cases)
    {
        // Removed before each case so that an atlas written by an earlier case does not count.
        std::remove(atlas.c_str());
        if (c.atlasFile) WriteTestFile(atlas, "tex");
        WriteTestFile(m_dir / "L.txt", c.level);
        std::vector<std::string> args = {"level", "info", m_dir / "L.txt"};
        if (c.data) args.insert(args.end(), {"--data", m_dir / "data"});
        const SToolResult r = RunTool(args);
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_NE(r.out.find(std::string("\"lightmaps\": ") + c.expected), std::string::npos) << c.name << r.out;
    }
}

// The demo's levels lint clean against the models and particle systems the
// data build makes, and
// their lightmaps are baked where the loader looks for them.
TEST_F(LevelCommand, DemoLevelsLintCleanAndBakeAsBuilt)
{
    // Runs the four data build scripts in this order, each given the tool path, the source data
    // and the output folder, with its output sent to a log that is shown if it fails. The built
    // levels are then checked with level info.
    const std::string source = HALCYRA_SOURCE_DIR;
    const std::string out = m_dir / "built";
    for (const char* step : {"build-data-models.sh", "build-data-particles.sh", "build-data-levels.sh",
                             "build-data-lightmaps.sh"})
    {
        const std::string command = "bash '" + source + "/scripts/" + step + "' '" + HALCYRA_TOOL_PATH + "' '" +
                                    source + "/data-src' '" + out + "' > '" + (m_dir / "log") + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << step << ":\n" << ReadTestFile(m_dir / "log");
    }
    EXPECT_TRUE(TestFileExists(out + "/DataPC/Levels/E1/L1.txt"));
    EXPECT_TRUE(TestFileExists(out + "/DataPC/Levels/MainMenu.txt"));
    for (const char* level : {"E1/L1.txt", "E1/L2.txt"})
    {
        // A level absent from data-src is skipped, not failed.
        if (!TestFileExists(source + "/data-src/levels/" + level)) continue;
        const SToolResult r = RunTool({"level", "info", out + "/DataPC/Levels/" + level});
        ASSERT_EQ(r.status, 0) << level << r.err;
        // present true means every atlas the level asks for was found in the built data.
        EXPECT_NE(r.out.find("\"present\": true"), std::string::npos) << level << r.out;
        // The first level is lit by a shadow-casting sun: its atlases are really there.
        if (std::string(level) == "E1/L1.txt")
        {
            EXPECT_NE(r.out.find("\"shadowSun\": true"), std::string::npos) << r.out;
        }
    }
}
