// halcyra-tool lightmap: bakes the lightmap atlases of a level. The layout
// comes from the game's own packer and item order, so the files line up
// with the rectangles the loader hands the instances.

#include "core/defblock/DefBlock.h"
#include "core/filesystem/FileSystem.h"
#include "engine/models/ModelTriangles.h"
#include "engine/postprocess/AtlasPacker.h"
#include "tools/assetlib/LightmapBaker.h"
#include "tools/assetlib/TexWriter.h"
#include "tools/halcyra-tool/Command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
const char kUsage[] =
    "usage: halcyra-tool lightmap bake LEVEL.txt --data ROOT [--out DIR] [--quality draft|final]\n"
    "                                 [--threads N]\n"
    "\n"
    "Bakes the lightmaps of the level file LEVEL.txt: every static mesh with RCV_SHADOWS gets its\n"
    "place in the level's 512 x 512 atlases (the game's packing and order), lit by the level's\n"
    "lights with shadows from the meshes with CAST_SHADOWS and sky light from AMBIENT_COLOR and\n"
    "SHADOW_COLOR. Models are read from ROOT as the game finds them. The atlases are written as\n"
    "DIR/Textures/Lightmaps/Lightmap_<level>_<n>.tex (DIR defaults to ROOT/DataPC); <level> is\n"
    "the file's base name. A level without a directional light with SHADOWS gets no lightmaps in\n"
    "the game, so nothing is written for it. The same level and quality always give the same\n"
    "bytes, whatever the thread count.\n";

// One entry of the level's MESHES block. scale defaults to 1 on each axis, so a mesh without a
// SCALE block stays unscaled.
struct SLevelMesh
{
    std::string file;
    Math::SVector3 position, scale = {1, 1, 1};
    Math::SQuat rotation;
    bool receives = false, casts = false;
};

// What the bake takes from the level file. Meshes keep the file's order, and the receiver indices
// in Bake are built by walking them in that order.
struct SLevelLighting
{
    std::vector<ModelKit::SBakeLight> lights;
    bool hasShadowSun = false; // what the game's lightmap step needs
    Math::SVector3 sky;
    std::vector<SLevelMesh> meshes;
};

// Each of the three components is read under its own key and falls back to the matching component
// of d when that key is absent.
Math::SVector3 ReadVector(const CDefBlock& block, const char* x, const char* y, const char* z, Math::SVector3 d)
{
    return {block.GetFloat(x, d.x), block.GetFloat(y, d.y), block.GetFloat(z, d.z)};
}

// The one place that reads the level file's lights and static meshes for the
// bake, with the game's keys and defaults. When the game's level loader can
// be linked by the tool, read through it here instead.
void ReadLevelForBaking(const CDefBlock& root, SLevelLighting& out)
{
    const CDefBlock environment = root.GetChild("ENVIRONMENT");
    const Math::SVector3 ambient = ReadVector(environment.GetChild("AMBIENT_COLOR"), "R", "G", "B", {0, 0, 0});
    // With neither colour block present, sky = (0, 0, 0) + (0.24, 0.15, 0.05) = (0.24, 0.15,
    // 0.05).
    const Math::SVector3 shadow = ReadVector(environment.GetChild("SHADOW_COLOR"), "R", "G", "B", {0.24f, 0.15f, 0.05f});
    // Shade takes the colour the level gives projected shadows, so baked and
    // moving shadows match; the ambient light brightens both.
    out.sky = ambient + shadow;
    const CDefBlock lights = root.GetChild("LIGHTS");
    for (uint32_t i = 0; i < lights.GetChildCount(); ++i)
    {
        const CDefBlock l = lights.GetChildAt(i);
        ModelKit::SBakeLight light;
        // The colour is scaled by MULT; for example, COLOR (1, 0.5, 0.5) with MULT 2 gives (2, 1,
        // 1).
        light.color = ReadVector(l.GetChild("COLOR"), "R", "G", "B", {1, 1, 1}) * l.GetFloat("MULT", 1.0f);
        // A light with a DIR child is directional; every other light is a point light.
        if (l.GetChild("DIR").IsValid())
        {
            if (l.GetInt("DIFFUSE", 1) == 0) continue; // specular-only: lights no diffuse surface
            light.directional = true;
            light.direction = ReadVector(l.GetChild("DIR"), "X", "Y", "Z", {0, 0, 0});
            light.shadows = l.GetBool("SHADOWS", false);
            // The flag is set before the zero-length check. A shadowing sun without a usable
            // direction still makes the level get lightmaps, but that light itself is left out of
            // the bake.
            if (light.shadows) out.hasShadowSun = true;
            if (Math::Length(light.direction) <= 0) continue;
        }
        else
        {
            light.directional = false;
            light.position = ReadVector(l.GetChild("POS"), "X", "Y", "Z", {0, 0, 0});
            light.radius = l.GetFloat("RADIUS", 10.0f);
            // Point lights always cast shadows in the bake.
            light.shadows = true;
        }
        out.lights.push_back(light);
    }
    const CDefBlock meshes = root.GetChild("MESHES");
    for (uint32_t i = 0; i < meshes.GetChildCount(); ++i)
    {
        const CDefBlock m = meshes.GetChildAt(i);
        // Entries without FILE are skipped, so they get no instance and no atlas place.
        if (!m.HasKey("FILE")) continue;
        SLevelMesh mesh;
        mesh.file = m.GetString("FILE", "");
        mesh.position = ReadVector(m.GetChild("POS"), "X", "Y", "Z", {0, 0, 0});
        const CDefBlock rot = m.GetChild("ROT");
        // The quaternion is normalized, so an unnormalized ROT still gives a pure rotation; a
        // missing ROT gives (0, 0, 0, 1), the identity.
        mesh.rotation = Math::Normalize(Math::SQuat{rot.GetFloat("X", 0), rot.GetFloat("Y", 0), rot.GetFloat("Z", 0),
                                                    rot.GetFloat("W", 1)});
        mesh.scale = ReadVector(m.GetChild("SCALE"), "X", "Y", "Z", {1, 1, 1});
        mesh.receives = m.GetBool("RCV_SHADOWS", false);
        mesh.casts = m.GetBool("CAST_SHADOWS", false);
        out.meshes.push_back(mesh);
    }
}

// Reads through the game's file system, so the path is relative to the root given to
// StartToolFileSystem. An empty file succeeds without calling Read.
bool ReadDataFile(const std::string& path, std::vector<uint8_t>& out)
{
    IFile* file = CFileSystem::Get()->OpenFile(path);
    if (!file) return false;
    out.resize(file->GetSize());
    const bool ok = out.empty() || file->Read(out.data(), uint32_t(out.size())) == out.size();
    CFileSystem::Get()->CloseFile(file);
    return ok;
}

// The model the game would draw: the named one, else Models/Error.mdl, else nothing.
struct SLoadedModel
{
    std::vector<ModelKit::SBakeMesh> meshes;
    float surfaceArea = 0;
};

// Each model file is loaded once per bake. The returned pointer stays valid because std::map never
// moves its elements on later inserts, and instances keep &model->meshes. If neither file loads,
// the cached model is empty with area 0: the instance still exists, but it has no triangles.
const SLoadedModel* LoadModel(const std::string& file, std::map<std::string, SLoadedModel>& cache)
{
    auto found = cache.find(file);
    if (found != cache.end()) return &found->second;
    // The entry is made before loading, so a file that fails is cached as well and is not retried
    // by later meshes.
    SLoadedModel& model = cache[file];
    for (const std::string& path : {"Models/" + file + ".mdl", std::string("Models/Error.mdl")})
    {
        std::vector<uint8_t> bytes;
        Engine::SModelTriangles triangles;
        if (!ReadDataFile(path, bytes) || !Engine::ReadModelTriangles(bytes.data(), bytes.size(), triangles)) continue;
        // The warning is printed only when the fallback model was the one that loaded.
        if (path != "Models/" + file + ".mdl")
            std::fprintf(stderr, "halcyra-tool: lightmap: 'Models/%s.mdl' cannot be loaded; baking Models/Error.mdl "
                                 "in its place, as the game draws it\n", file.c_str());
        for (Engine::SModelTriangles::SMesh& m : triangles.meshes)
            model.meshes.push_back({std::move(m.positions), std::move(m.normals), std::move(m.lightmapUvs),
                                    std::move(m.indices)});
        model.surfaceArea = triangles.surfaceArea;
        break;
    }
    return &model;
}

int Bake(int argc, char** argv)
{
    std::string levelPath, dataRoot, outDir;
    ModelKit::SBakeSettings settings;
    // argv[1] is "bake", so option parsing starts at index 2.
    for (int i = 2; i < argc; ++i)
    {
        // An option given last, with no value after it, falls through to the bad-argument error.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--data") == 0 && hasValue) dataRoot = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && hasValue) outDir = argv[++i];
        else if (std::strcmp(argv[i], "--quality") == 0 && hasValue)
        {
            const std::string q = argv[++i];
            if (q != "draft" && q != "final") return ToolError("lightmap: --quality is draft or final");
            settings.quality = q == "draft" ? ModelKit::EBakeQuality::Draft : ModelKit::EBakeQuality::Final;
        }
        else if (std::strcmp(argv[i], "--threads") == 0 && hasValue)
        {
            // atoi gives 0 for text that is not a number, and the range check then rejects it.
            const int n = std::atoi(argv[++i]);
            if (n < 1 || n > 64) return ToolError("lightmap: --threads is 1 .. 64");
            settings.threads = uint32_t(n);
        }
        else if (argv[i][0] != '-' && levelPath.empty()) levelPath = argv[i];
        else return ToolError(std::string("lightmap: bad argument '") + argv[i] + "'\n" + kUsage);
    }
    if (levelPath.empty() || dataRoot.empty()) return ToolError(std::string("lightmap: LEVEL.txt and --data ROOT are needed\n") + kUsage);
    if (outDir.empty()) outDir = dataRoot + "/DataPC";

    CDefBlock root;
    if (!ReadRecipeFile(levelPath, root)) return 1;
    // The game's level name: the base name between the last separator and the last dot.
    std::string level = levelPath.substr(levelPath.find_last_of("/\\") + 1);
    if (level.find('.') != std::string::npos) level.resize(level.find_last_of('.'));

    SLevelLighting lighting;
    ReadLevelForBaking(root, lighting);
    // This check comes before the file system starts, so a level that gets no lightmaps loads no
    // models.
    if (!lighting.hasShadowSun)
    {
        std::printf("%s: no directional light with SHADOWS: the game loads this level without lightmaps; "
                    "nothing written\n", level.c_str());
        return 0;
    }
    // LoadModel needs the file system running. It is stopped once all meshes are loaded, because
    // the bake reads only the cached triangles.
    if (!StartToolFileSystem(dataRoot, "")) return 1;
    std::map<std::string, SLoadedModel> models;
    ModelKit::SBakeScene scene;
    scene.lights = lighting.lights;
    scene.sky = lighting.sky;
    std::vector<float> sizes;
    std::vector<size_t> receivers;
    for (const SLevelMesh& mesh : lighting.meshes)
    {
        const SLoadedModel* model = LoadModel(mesh.file, models);
        ModelKit::SBakeInstance instance;
        instance.meshes = &model->meshes;
        instance.position = mesh.position;
        instance.rotation = mesh.rotation;
        instance.scale = mesh.scale;
        instance.castsShadows = mesh.casts;
        instance.receives = mesh.receives;
        if (mesh.receives)
        {
            // receivers[r] is the instance index of receiver r, and sizes[r] is its item size; the
            // two lists stay parallel.
            receivers.push_back(scene.instances.size());
            sizes.push_back(Engine::LightmapItemSize(model->surfaceArea, mesh.scale.x, mesh.position.z));
        }
        scene.instances.push_back(instance);
    }
    StopToolFileSystem();

    // The loader's steps: items sorted by size, then packed atlas after atlas.
    const std::vector<uint32_t> order = Engine::SortLightmapItems(sizes);
    std::vector<float> sorted;
    for (uint32_t i : order)
        sorted.push_back(sizes[i]);
    const std::vector<Engine::SLightmapPlacement> plan = Engine::PlanLightmapAtlases(sorted);
    for (size_t k = 0; k < order.size(); ++k)
    {
        ModelKit::SBakeInstance& instance = scene.instances[receivers[order[k]]];
        instance.atlas = plan[k].atlas;
        instance.x = plan[k].rect.x;
        instance.y = plan[k].rect.y;
        // Lightmap items are square, so the rectangle's width is used as the side.
        instance.side = plan[k].rect.width;
    }
    const std::vector<ModelKit::SBakedAtlas> atlases = ModelKit::BakeLightmaps(scene, settings);
    // Atlas n is written under file index n, which matches the atlas numbers the plan gave the
    // instances.
    for (uint32_t n = 0; n < atlases.size(); ++n)
    {
        STexLayout layout;
        layout.format = 5; // RGB
        layout.width = layout.height = uint32_t(ModelKit::kLightmapAtlasSize);
        layout.wrap = 0; // neighbouring islands must not wrap into each other
        const std::vector<uint8_t> tex = BuildTex(layout, atlases[n].rgb.data(), atlases[n].rgb.size());
        const std::string path = outDir + "/" + Engine::LightmapFileName(level.c_str(), n);
        if (!WriteHostFile(path, tex)) return ToolError("lightmap: cannot write '" + path + "'");
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

int RunLightmap(int argc, char** argv)
{
    // A help flag anywhere prints the usage to stdout and succeeds. Anything other than "bake"
    // followed by at least one more argument prints the usage to stderr and fails.
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (argc >= 3 && std::strcmp(argv[1], "bake") == 0) return Bake(argc, argv);
    std::fputs(kUsage, stderr);
    return 1;
}
} // namespace

HALCYRA_TOOL_COMMAND("lightmap", "bake the lightmap atlases of a level", RunLightmap);
