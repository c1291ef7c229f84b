// halcyra-tool settings dump: the settings a pass of the game would start with.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Config.cfg from the data directory supplies the game mode and start level; DEFAULT_GAME_MODE
// GAME prints as 3. Every value that neither file sets comes out as shown, for example vsync true
// and sound 1.
TEST(SettingsCommand, DumpsTheRecordAndTheBindingsAsTheGameReadsThem)
{
    CTempDir temp;
    std::string data = temp / "data", user = temp / "user";
    WriteTestFile(data + "/DataPC/Config.cfg", "*DEFAULT_GAME_MODE GAME *START_LEVEL \"Levels/T/T1.txt\"");
    // These values exercise conversions: FSAA 4.5 prints as 4, QUALITY -1 prints as 2, and
    // FULLSCREEN 0 prints as false. USE 81 rebinds USE to code 81. RUN2 0 yields code 0 with kind
    // 0, whereas USE2, which the file leaves out, keeps code 0 with kind 1.
    WriteTestFile(user + "/System.cfg",
                  "*FSAA 4.5 *QUALITY -1 *MUSIC 0.5 *FULLSCREEN 0 *RUN2 0 *USE 81 *USE_INPUT 1");
    SToolResult r = RunTool({"settings", "dump", "--data", data, "--user-dir", user});
    ASSERT_EQ(r.status, 0) << r.err;
    // The output is pretty-printed with two-space indents, and each binding sits on its own line
    // in a fixed action order.
    EXPECT_EQ(r.out, "{\n"
                     "  \"width\": 0,\n"
                     "  \"height\": 0,\n"
                     "  \"fsaa\": 4,\n"
                     "  \"fullscreen\": false,\n"
                     "  \"vsync\": true,\n"
                     "  \"anamorphic\": false,\n"
                     "  \"compressLightmaps\": true,\n"
                     "  \"quality\": 2,\n"
                     "  \"language\": 9,\n"
                     "  \"music\": 0.5,\n"
                     "  \"sound\": 1,\n"
                     "  \"region\": 0,\n"
                     "  \"defaultGameMode\": 3,\n"
                     "  \"notifyConnectionEvents\": true,\n"
                     "  \"startLevel\": \"Levels/T/T1.txt\",\n"
                     "  \"bindings\": [\n"
                     "    {\"action\": \"JUMP\", \"code\": 87, \"kind\": 1},\n"
                     "    {\"action\": \"JUMP2\", \"code\": 283, \"kind\": 1},\n"
                     "    {\"action\": \"LEFT\", \"code\": 65, \"kind\": 1},\n"
                     "    {\"action\": \"LEFT2\", \"code\": 285, \"kind\": 1},\n"
                     "    {\"action\": \"RIGHT\", \"code\": 68, \"kind\": 1},\n"
                     "    {\"action\": \"RIGHT2\", \"code\": 286, \"kind\": 1},\n"
                     "    {\"action\": \"USE\", \"code\": 81, \"kind\": 1},\n"
                     "    {\"action\": \"USE2\", \"code\": 0, \"kind\": 1},\n"
                     "    {\"action\": \"RUN\", \"code\": 32, \"kind\": 1},\n"
                     "    {\"action\": \"RUN2\", \"code\": 0, \"kind\": 0}\n"
                     "  ]\n"
                     "}\n");
}

TEST(SettingsCommand, RefusesBadArgumentsAndMissingData)
{
    CTempDir temp;
    // A bare subcommand and an unknown option both fail with status 1.
    EXPECT_EQ(RunTool({"settings"}).status, 1);
    EXPECT_EQ(RunTool({"settings", "dump", "--bogus"}).status, 1);
    // A data directory that does not exist fails, and the error must name that path so the user
    // can see which one.
    SToolResult r = RunTool({"settings", "dump", "--data", temp / "none"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(temp / "none"), std::string::npos) << r.err;
    EXPECT_EQ(RunTool({"settings", "--help"}).status, 0);
}
} // namespace
