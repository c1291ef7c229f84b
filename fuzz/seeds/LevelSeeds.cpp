// Seeds for the level fuzzer: the demo levels as authored, and small levels
// that reach each section and volume kind with a few bodies.

#include "fuzz/seeds/Seeds.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Formats one entity record with a unit volume. The physic text goes inside its *PHYSIC braces,
// and an empty string leaves that block empty.
static std::string Body(const char* type, const char* name, float x, float y, const char* physic)
{
    std::ostringstream s;
    s << "{ *TYPE " << type << " *NAME \"" << name << "\" *POS { *X " << x << " *Y " << y
      << " *Z 0 } *VOLUME { *X 1 *Y 1 *Z 1 } *PHYSIC { " << physic << " } }\n";
    return s.str();
}

static void WriteLevelSeeds(CSeedWriter& out)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(HALCYRA_LEVEL_SOURCES, error))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        out.Add("demo-" + entry.path().parent_path().filename().string() + "-" + entry.path().filename().string(),
                text.str());
    }
    // Four generated levels, each using one volume kind. With n the fog end runs 20 to 80, the
    // point-light radius runs -1 to 2, and *IGNORE_DYNAMICS alternates 0 and 1.
    const char* kinds[] = {"SOLID", "DAMAGE", "ARENAS", "MUERTE"};
    for (int n = 0; n < 4; ++n)
    {
        // Each level also carries a mesh with zero and negative scale, an empty mesh block, a
        // repeated entity name, an unknown entity type and a camera volume of zero depth.
        std::ostringstream level;
        level << "*ENVIRONMENT { *FOG_TYPE EXP2 *FOG_END " << 20 * (n + 1) << " }\n"
              << "*LIGHTS { { *DIR { *Y -1 } } { *POS { *X " << n << " } *RADIUS " << (n - 1) << " } }\n"
              << "*MESHES { { *FILE Missing *SCALE { *X 0 *Y -1 *Z 2 } } { } }\n*ENTITIES {\n"
              << Body("CORVANE", "Corvane", 0, 1.0f + float(n), "*SHAPE CAPSULE *MASS 1 *PLAYER 1")
              << Body("DEFAULT", "Caja", 1.5f, 3, "*SHAPE BOX *MASS 2")
              << Body("DEFAULT", "Caja", -1.5f, 2, "*SHAPE SPHERE *MASS 1")
              << Body("DEFAULT", "Plataforma", 4, 0, "*SHAPE BOX *KINEMATIC 1")
              << Body("UNKNOWN_TYPE", "X", 0, 0, "")
              << "}\n*VOLUMES {\n"
              << "{ *POS { *Y -1 } *SCALE { *X 20 *Y 2 *Z 4 } }\n"
              << "{ *POS { *X 2 *Y 0.5 } *ROT { *W 0.9 *Z 0.3 } *SCALE { *X 3 *Y 1 *Z 4 } *VOLUME_TYPE " << kinds[n]
              << " *IGNORE_DYNAMICS " << (n & 1) << " }\n}\n"
              << "*CAMVOLS { { *POS { *X 0 } *SCALE { *X 10 *Y 10 *Z 0 } *MINX -5 *MAXX 5 } }\n";
        out.Add("generated-" + std::to_string(n) + ".txt", level.str());
    }
}
HALCYRA_FUZZ_SEEDS("level_fuzz", WriteLevelSeeds);
