// Seeds for the particle-system fuzzer: the demo content's systems, which
// between them use every emitter kind, initializer and modifier, and two
// small files of the nested kinds the demo does not use.

#include "fuzz/seeds/Seeds.h"

#include <filesystem>
#include <fstream>
#include <sstream>

static void WriteParticleSeeds(CSeedWriter& out)
{
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(HALCYRA_SOURCE_DIR) + "/data-src/particles", error))
    {
        if (entry.path().extension() != ".ps") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        out.Add(entry.path().filename().string(), text.str());
    }
    out.Add("emitters.ps",
            "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"EMITTERS\" *EMIT_RATE 5 *MAX_PARTICLES 4 "
            "*WAIT_PARTICLES 1 *INITIALIZERS { { *NAME \"RANDOM\" *PARAMS { *START_VELOCITY_Y 2 *LIFE 0.5 } } } "
            "*MODIFIERS { { *NAME \"UPDATE_POS\" } } *EMITTER_ARQUETYPE { *EMITTERS { { *EMITTER_TYPE "
            "\"PARTICLES\" *RENDERER \"TRAIL\" *EMIT_RATE 30 *SORT \"DEPTH\" } } } } } }");
    out.Add("death.ps",
            "*PARTICLE_SYSTEM { *EMITTERS { *RELATIVE_POS_Y 1 { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" "
            "*TIME_MODE \"SPACE\" *EMIT_RATE -20 *DELAY 0.2 *LIFE 0.5 *ON_DEATH_EMITTER { *EMITTERS { "
            "{ *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" *EMIT_RATE 100 *ATTACHED_PARTICLES 1 } } } } "
            "{ *EMITTER_TYPE \"GROUP\" } } }");
}
HALCYRA_FUZZ_SEEDS("particles_fuzz", WriteParticleSeeds);
