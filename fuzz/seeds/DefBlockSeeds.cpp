// Seeds for the definition-block fuzzer, written with CDefWriter.

#include "core/defblock/DefWriter.h"
#include "fuzz/seeds/Seeds.h"

#include <string>

static void WriteDefBlockSeeds(CSeedWriter& out)
{
    CDefWriter w;
    // Files are written straight into the seed folder rather than through Add, and only if Open
    // succeeds.
    if (w.Open((out.Folder() + "/settings.cfg").c_str()))
    {
        w.WriteUInt("WIDTH", 1280);
        w.WriteInt("VOLUME_OFFSET", -3);
        w.WriteFloat("GAMMA", 1.25f);
        w.BeginBlock("KEYS");
        w.WriteUInt("JUMP", 32, false);
        w.WriteUInt("RUN", 287);
        w.EndBlock();
        w.Close();
    }
    if (w.Open((out.Folder() + "/entities.txt").c_str()))
    {
        w.WriteString("LEVEL", "Levels/E1/L1.txt");
        for (int i = 0; i < 3; ++i)
        {
            // A null name opens an unnamed block. Each of the three entities nests a POS block
            // inside it.
            w.BeginBlock(nullptr);
            w.WriteString("CLASS", i == 1 ? "CEnemy" : "CProp");
            w.WriteUInt("ID", static_cast<unsigned>(i));
            w.BeginBlock("POS", false);
            w.WriteFloat("X", 1.5f * static_cast<float>(i), false, false);
            w.WriteFloat("Y", -2.0f, false, false);
            w.EndBlock(true, false);
            w.EndBlock();
        }
        w.Close();
    }
}
HALCYRA_FUZZ_SEEDS("defblock_fuzz", WriteDefBlockSeeds);
