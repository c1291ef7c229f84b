// halcyra-tool particles: reports on particle-system files, and renders
// previews through halcyra-preview (the tool itself links no GL).
#include "tools/assetlib/Json.h"
#include "tools/assetlib/ParticleImage.h"
#include "tools/assetlib/TexWriter.h"
#include "tools/halcyra-tool/ChildProgram.h"
#include "tools/halcyra-tool/Command.h"

#include "particles/ParticleEmitter.h"
#include "particles/ParticleSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Engine;

// Dispatches the particles subcommands and prints their usage. Info loads a particle-system file
// with the engine's own loader and walks the emitter tree recursively into indented JSON. Sprite
// validates its sizes and writes a drawn sprite sheet as a texture, while preview forwards its
// arguments to a separate program. Usage returns 1 when writing to stderr and 0 for stdout, so
// callers can return it directly as the exit status.
int Usage(FILE* out)
{
    std::fputs("usage: halcyra-tool particles info FILE.ps\n"
               "       halcyra-tool particles sprite KIND OUT.tex [--size N] [--grid COLUMNS ROWS]\n"
               "       halcyra-tool particles preview FILE.ps OUT.png [--time T] [--frames N --dir DIR] "
               "--data ROOT\n"
               "info     prints the emitter tree (kinds, keys, initializers, modifiers, pool capacities)\n"
               "         as JSON; a file the game would refuse gives a message and exit status 1\n"
               "sprite   draws a white sprite with its shape in alpha (dot, spark, smoke, flame,\n"
               "         feather, streak, ring; default 64 pixels, one cell) as an RGBA texture\n"
               "preview  renders the system after T seconds (default 1) into OUT.png, or N frames\n"
               "         at 1/30 s into DIR, with halcyra-preview from the tool's own folder\n",
               out);
    return out == stderr ? 1 : 0;
}

// Kinds outside 0..3 fall back to the first name, so any stored kind still prints.
const char* KindName(int32_t kind)
{
    static const char* names[] = {"UNKNOW", "PARTICLES", "EMITTERS", "GROUP"};
    return kind >= 0 && kind < 4 ? names[kind] : "UNKNOW";
}

std::string Vec(SVector3 v)
{
    return "[" + JsonFloat(v.x) + ", " + JsonFloat(v.y) + ", " + JsonFloat(v.z) + "]";
}

// Initializers and modifiers share one list type but are named from separate tables, chosen by the
// flag.
std::string Names(const std::vector<std::unique_ptr<IParticleModifier>>& list, bool initializers)
{
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? ", " : "") + JsonQuote(initializers ? GetInitializerName(list[i]->GetKind())
                                                        : GetModifierName(list[i]->GetKind()));
    return out + "]";
}

// Builds one JSON object per emitter, indenting nested objects two spaces deeper at each level.
// Groups return early after their children. Every other emitter is treated as a single emitter,
// whose shared fields print before the kind-specific ones. Enum fields are masked or reduced
// modulo the table size, so any stored value indexes inside its table.
std::string Describe(const CBaseEmitter& e, const std::string& indent)
{
    static const char* modes[] = {"TIME", "SPACE"};
    static const char* sorts[] = {"NONE", "DEPTH", "AGE"};
    static const char* renderers[] = {"UNKNOW", "NULL", "BILLBOARD", "TRAIL"};
    const std::string in = indent + "  ";
    std::string out = "{\n" + in + "\"kind\": " + JsonQuote(KindName(e.GetKind())) + ",\n" + in +
                      "\"relative_pos\": " + Vec(e.relativePosition) + ",\n" + in +
                      "\"time_mode\": " + JsonQuote(modes[e.timeMode & 1]) + ",\n" + in +
                      "\"capacity\": " + std::to_string(e.GetTreeCapacity());
    if (e.GetKind() == EMITTER_GROUP)
    {
        // The static cast relies on the kind check: objects of kind EMITTER_GROUP are described as
        // CEmittersGroup.
        const auto& group = static_cast<const CEmittersGroup&>(e);
        out += ",\n" + in + "\"children\": [";
        for (size_t i = 0; i < group.children.size(); ++i)
            out += (i ? ", " : "") + Describe(*group.children[i], in);
        return out + "]\n" + indent + "}";
    }
    const auto& s = static_cast<const CSingleEmitter&>(e);
    out += ",\n" + in + "\"max_particles\": " + std::to_string(s.maxParticles) + ",\n" + in +
           "\"emit_rate\": " + JsonFloat(s.emitRate) + ",\n" + in + "\"emit_mode\": " +
           JsonQuote(modes[s.emitMode & 1]) + ",\n" + in + "\"life\": " + JsonFloat(s.life) + ",\n" + in +
           "\"delay\": " + JsonFloat(s.delay) + ",\n" + in + "\"attached\": " +
           (s.attachedParticles ? "true" : "false") + ",\n" + in + "\"initializers\": " +
           Names(s.initializers, true) + ",\n" + in + "\"modifiers\": " + Names(s.modifiers, false);
    if (e.GetKind() == EMITTER_PARTICLES)
    {
        const auto& p = static_cast<const CParticleEmitter&>(e);
        out += ",\n" + in + "\"renderer\": " + JsonQuote(renderers[p.rendererKind & 3]) + ",\n" + in +
               "\"sort\": " + JsonQuote(sorts[p.sort % 3]) + ",\n" + in + "\"blending\": " +
               (p.material.blending ? "true" : "false") + ",\n" + in + "\"atlas\": [" +
               std::to_string(p.mapping.columns) + ", " + std::to_string(p.mapping.rows) + "]";
    }
    else if (const auto* emitters = dynamic_cast<const CEmittersEmitter*>(&e); emitters && emitters->archetype)
        out += ",\n" + in + "\"archetype\": " + Describe(*emitters->archetype, in);
    // The on-death emitter is nested as one more object, at the same depth as an archetype.
    if (s.onDeath) out += ",\n" + in + "\"on_death\": " + Describe(*s.onDeath, in);
    return out + "\n" + indent + "}";
}

int Info(const std::string& path)
{
    std::string text;
    if (!ReadHostFile(path, text)) return ToolError("cannot read " + path);
    CParticleSystem system(nullptr, nullptr, 0);
    if (!system.LoadFromText(path, text.data(), text.size()))
        return ToolError(path + ": not a particle system the game would load (a PARTICLE_SYSTEM block whose "
                                "EMITTERS list builds at least one emitter)");
    // The root's tree capacity prints at the top level and again inside the root object.
    std::printf("{\n  \"file\": %s,\n  \"capacity\": %llu,\n  \"root\": %s\n}\n", JsonQuote(path).c_str(),
                static_cast<unsigned long long>(system.GetRoot()->GetTreeCapacity()),
                Describe(*system.GetRoot(), "  ").c_str());
    return 0;
}

// Runs halcyra-preview beside this program with the arguments as given.
int Preview(int argc, char** argv)
{
    std::vector<std::string> args = {"particles"};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    return RunPreview(args);
}

int Sprite(int argc, char** argv)
{
    ModelKit::EParticleSprite sprite;
    if (!ModelKit::ParseParticleSprite(argv[2], &sprite)) return ToolError(std::string("unknown sprite ") + argv[2]);
    uint32_t size = 64, columns = 1, rows = 1;
    // Options start at argv[4], after the kind and the output path. An unknown option, or one
    // missing its values, prints usage to stderr.
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            size = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--grid") == 0 && i + 2 < argc)
        {
            columns = uint32_t(std::strtoul(argv[++i], nullptr, 10));
            rows = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        }
        else
            return Usage(stderr);
    }
    // x & (x - 1) is zero only for powers of two: 64 & 63 is 0, but 48 & 47 is 32, so 48 is
    // refused. A number that does not parse becomes 0 and fails the lower bounds.
    if (size < 8 || size > 256 || (size & (size - 1)) || columns < 1 || columns > 16 || rows < 1 || rows > 16 ||
        (columns & (columns - 1)) || (rows & (rows - 1)))
        return ToolError("sizes are powers of two: --size 8 .. 256, --grid 1 .. 16 each");
    std::vector<uint8_t> pixels = ModelKit::RenderParticleSprites(sprite, size, columns, rows);
    STexLayout layout;
    // The texture covers the whole grid: size 64 with a 4 by 2 grid gives 256 by 128 pixels.
    layout.width = size * columns;
    layout.height = size * rows;
    layout.flags = 1; // mipmaps: sprites shrink a lot on screen
    layout.wrap = 0;
    if (!WriteHostFile(argv[3], BuildTex(layout, pixels.data(), pixels.size())))
        return ToolError(std::string("cannot write ") + argv[3]);
    return 0;
}

int RunParticles(int argc, char** argv)
{
    // sprite is matched before the help check, so sprite takes its kind from argv[2] whatever it
    // holds. Info needs exactly one operand and preview at least two.
    if (argc >= 4 && std::strcmp(argv[1], "sprite") == 0) return Sprite(argc, argv);
    if (argc >= 2 && IsHelpFlag(argv[1])) return Usage(stdout);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "preview") == 0) return Preview(argc, argv);
    return Usage(stderr);
}
} // namespace

HALCYRA_TOOL_COMMAND("particles", "inspect particle systems and render previews", RunParticles);
