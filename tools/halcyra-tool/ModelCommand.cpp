// halcyra-tool model: builds `.mdl` models (and their procedural textures)
// from readable recipes and shows what the game reads from a model file. The
// reader is the game's own parse, so the tool refuses exactly what the game
// does.

#include "core/defblock/DefBlock.h"
#include "core/filesystem/ResourceHeader.h"
#include "core/filesystem/StreamIn.h"
#include "engine/models/ModelInfo.h"
#include "engine/models/ModelTriangles.h"
#include "engine/textures/TexBody.h"
#include "tools/assetlib/Json.h"
#include "tools/assetlib/LightmapUnwrap.h"
#include "tools/assetlib/ModelRecipe.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>

namespace
{
// Resource type that Info requires in the header. It is checked before InspectModel, so a file of
// another kind gets its own message.
constexpr int kModelType = 3;

const char kUsage[] = "usage: halcyra-tool model build RECIPE OUT.mdl [--textures DIR]\n"
                      "       halcyra-tool model info FILE.mdl\n"
                      "\n"
                      "build  builds the model recipe RECIPE (definition-block text: LINK_ID, and the\n"
                      "       blocks BONES, IMAGES, MATERIALS and MESHES; meshes are made of box,\n"
                      "       sphere, cylinder, capsule and plane primitives, rigid on a bone or\n"
                      "       skinned with weights from bone distances) into OUT. With --textures,\n"
                      "       the recipe's IMAGES are also written as .tex files under DIR (their\n"
                      "       names are paths inside the data folder, e.g. DIR = DATA/DataPC).\n"
                      "       The same recipe always gives the same bytes. A recipe holding\n"
                      "       LIKE \"BASE\" is a variant of the recipe BASE.txt beside it: the base's\n"
                      "       bones and meshes wearing the variant's MATERIALS (by name) and IMAGES.\n"
                      "info   prints the bones, meshes, parts, materials, textures, bounds and link\n"
                      "       id the game reads from FILE as JSON; a file the game refuses is an\n"
                      "       error. Each mesh tells whether it has lightmap coordinates (set 1),\n"
                      "       their chart count and whether they are overlap-free inside the unit\n"
                      "       square (what a lightmap bake needs).\n";

std::string JsonVector(const Engine::SVector3& v)
{
    return "[" + JsonFloat(v.x) + ", " + JsonFloat(v.y) + ", " + JsonFloat(v.z) + "]";
}

std::string JsonBox(const Engine::SAABox& box)
{
    return "{\"min\": " + JsonVector(box.min) + ", \"max\": " + JsonVector(box.max) + "}";
}

// A negative or out-of-range bone index becomes JSON null, for example a parent index of -1.
std::string BoneName(const Engine::SModelInfo& info, int32_t bone)
{
    return bone >= 0 && size_t(bone) < info.bones.size() ? JsonQuote(info.bones[size_t(bone)].name) : "null";
}

// Puts each item on its own line after indent, with the closing bracket two characters less
// indented; for example, "    " puts items at 4 spaces and the bracket at 2. indent therefore
// needs at least two characters.
template <typename T, typename F>
std::string JsonList(const std::vector<T>& items, const char* indent, F&& format)
{
    if (items.empty()) return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < items.size(); ++i)
        out += indent + format(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
    return out + std::string(indent).substr(2) + "]";
}

std::string FormatBone(const Engine::SModelInfo& info, const Engine::SModelInfo::SBone& b)
{
    return "{\"name\": " + JsonQuote(b.name) + ", \"parent\": " + BoneName(info, b.parent) +
           ", \"children\": " + std::to_string(b.childCount) +
           ", \"position\": " + JsonVector(b.bindModel.position) + "}";
}

std::string FormatLightmap(const Engine::SModelTriangles::SMesh* mesh)
{
    // mesh is null when the triangle reader produced no mesh at this index.
    if (!mesh || mesh->lightmapUvs.empty()) return "{\"present\": false}";
    const uint32_t charts = ModelKit::CountLightmapCharts(uint32_t(mesh->lightmapUvs.size()), mesh->indices);
    const bool valid = ModelKit::LightmapCoordinatesValid(mesh->lightmapUvs, mesh->indices);
    return "{\"present\": true, \"charts\": " + std::to_string(charts) +
           ", \"overlap_free\": " + (valid ? "true" : "false") + "}";
}

std::string FormatMesh(const Engine::SModelInfo& info, const Engine::SModelInfo::SMesh& m,
                       const Engine::SModelTriangles::SMesh* triangles)
{
    std::string parts = "[";
    for (size_t p = 0; p < m.parts.size(); ++p)
        parts += std::string(p ? ", " : "") + "{\"material\": " + std::to_string(m.parts[p].material) +
                 ", \"indices\": " + std::to_string(m.parts[p].indexCount) + ", \"triangles\": " +
                 std::to_string(m.parts[p].primitive == 0x90 ? m.parts[p].indexCount / 3 : 0) + "}";
    parts += "]";
    // Vertices with one, two, three and four bone influences.
    std::string influences = "null";
    // Without ranges, the influences field is JSON null.
    if (m.hasRanges)
        influences = "[" + std::to_string(m.ranges[1]) + ", " + std::to_string(m.ranges[3]) + ", " +
                     std::to_string(m.ranges[5]) + ", " + std::to_string(m.ranges[7]) + "]";
    return "{\"bone\": " + BoneName(info, m.bone) + ", \"skinned\": " + ((m.flags & 1) ? "true" : "false") +
           ", \"flags\": " + std::to_string(m.flags) + ", \"format\": " + std::to_string(m.format) +
           ", \"vertices\": " + std::to_string(m.vertexCount) + ", \"influences\": " + influences +
           ", \"bounds\": " + JsonBox(m.box) + ", \"parts\": " + parts +
           ", \"lightmap\": " + FormatLightmap(triangles) + "}";
}

std::string FormatMaterial(const Engine::SModelInfo& info, const Engine::SModelInfo::SMaterial& m)
{
    std::string textures = "[";
    for (uint32_t t = 0; t < m.textureCount; ++t)
    {
        // The index is computed in 64 bits, so a negative firstTexture or a sum past the uint32
        // range gives null instead of wrapping onto a real texture.
        const int64_t index = int64_t(m.firstTexture) + t;
        textures += std::string(t ? ", " : "") + (index >= 0 && size_t(index) < info.textures.size()
                                                      ? JsonQuote(info.textures[size_t(index)])
                                                      : "null");
    }
    textures += "]";
    return "{\"type\": " + std::to_string(m.type) + ", \"blend\": [" + std::to_string(m.blendSource) + ", " +
           std::to_string(m.blendDestination) + "], \"render_flags\": " + std::to_string(m.renderFlags) +
           ", \"draw_order\": " + std::to_string(m.drawOrder) + ", \"textures\": " + textures + "}";
}

std::string FormatInfo(const std::string& path, const Engine::SModelInfo& info,
                       const Engine::SModelTriangles& triangles)
{
    auto bone = [&](const Engine::SModelInfo::SBone& b) { return FormatBone(info, b); };
    auto mesh = [&](const Engine::SModelInfo::SMesh& m)
    {
        // JsonList passes only the element, so the mesh index is recovered from its address in
        // info.meshes. This works because JsonList receives that same vector by reference.
        const size_t index = size_t(&m - info.meshes.data());
        return FormatMesh(info, m, index < triangles.meshes.size() ? &triangles.meshes[index] : nullptr);
    };
    auto material = [&](const Engine::SModelInfo::SMaterial& m) { return FormatMaterial(info, m); };
    auto texture = [](const std::string& name) { return JsonQuote(name); };
    return "{\n  \"file\": " + JsonQuote(path) + ",\n  \"link_id\": " + std::to_string(info.linkId) +
           ",\n  \"bones\": " + JsonList(info.bones, "    ", bone) +
           ",\n  \"meshes\": " + JsonList(info.meshes, "    ", mesh) +
           ",\n  \"materials\": " + JsonList(info.materials, "    ", material) +
           ",\n  \"textures\": " + JsonList(info.textures, "    ", texture) +
           ",\n  \"bounds\": " + JsonBox(info.box) + ",\n  \"surface_area\": " + JsonFloat(info.surfaceArea) +
           "\n}\n";
}

// A written texture must be one the game loads.
bool CheckTex(const std::vector<uint8_t>& tex)
{
    SResourceHeader header;
    if (tex.size() < kResourceHeaderSize ||
        !CheckResourceHeader(tex.data(), kResourceHeaderSize, 1, &header) ||
        header.bodySize > tex.size() - kResourceHeaderSize)
        return false;
    CStreamInMem stream;
    Engine::STexBody body;
    return stream.Attach(tex.data() + kResourceHeaderSize, header.bodySize) &&
           Engine::ParseTexBody(stream, body) == Engine::TEX_BODY_OK;
}

int Build(int argc, char** argv)
{
    // RunModel calls Build only when argc >= 4, so argv[2] and argv[3] exist.
    const std::string recipePath = argv[2], outPath = argv[3];
    std::string textureDir;
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--textures") == 0 && i + 1 < argc)
            textureDir = argv[++i];
        else
            return ToolError(std::string("unknown option '") + argv[i] + "'");
    }
    CDefBlock block;
    if (!ReadRecipeFile(recipePath, block)) return 1;
    ModelKit::SModelRecipe recipe;
    ModelKit::SBuiltModel built;
    std::string error;
    if (block.HasKey("LIKE"))
    {
        // A variant: the base recipe sits beside it.
        const std::string base = block.GetString("LIKE", "");
        // Names with a separator, an empty name and ".." are rejected, so the base can only be a
        // file in the variant's own folder.
        if (base.empty() || base.find_first_of("/\\") != std::string::npos || base == "..")
            return ToolError("'" + recipePath + "': LIKE must name a recipe in the same folder");
        // The folder is everything up to the last '/'. For example, "recipes/Knight.txt" with LIKE
        // "Guard" reads "recipes/Guard.txt"; with no '/', the base is looked up from the working
        // directory.
        const size_t slash = recipePath.find_last_of('/');
        const std::string basePath =
            (slash == std::string::npos ? std::string() : recipePath.substr(0, slash + 1)) + base + ".txt";
        CDefBlock baseBlock;
        if (!ReadRecipeFile(basePath, baseBlock)) return 1;
        // Variants are one level deep: a base that is itself a variant is refused.
        if (baseBlock.HasKey("LIKE")) return ToolError("'" + basePath + "': a variant cannot be a base");
        if (!ModelKit::ReadModelRecipe(baseBlock, &recipe, &error))
            return ToolError("'" + basePath + "': " + error);
        // The base is read in full first, and the variant's MATERIALS and IMAGES are then applied
        // over it.
        if (!ModelKit::ApplyModelVariant(block, &recipe, &error))
            return ToolError("'" + recipePath + "': " + error);
    }
    else if (!ModelKit::ReadModelRecipe(block, &recipe, &error))
        return ToolError("'" + recipePath + "': " + error);
    if (!ModelKit::BuildModelFromRecipe(recipe, &built, &error))
        return ToolError("'" + recipePath + "': " + error);
    const std::vector<uint8_t> model = ModelKit::WriteBuiltModel(built);
    // What we write must be what the game loads.
    Engine::SModelInfo check;
    // The built bytes are checked with the game's reader before anything is written, so a refused
    // model leaves no files behind.
    if (!Engine::InspectModel(model.data(), model.size(), check))
        return ToolError("internal: the built model is refused by the game's reader");
    // Textures are written before the model, so a texture that fails to check or write stops the
    // command before OUT.mdl is written.
    if (!textureDir.empty())
        for (const ModelKit::SRecipeImage& image : recipe.images)
        {
            const std::vector<uint8_t> tex = ModelKit::BuildRecipeImage(image);
            if (!CheckTex(tex)) return ToolError("internal: the texture '" + image.name + "' is refused");
            const std::string path = textureDir + "/" + image.name;
            if (!WriteHostFile(path, tex)) return ToolError("cannot write '" + path + "'");
        }
    if (!WriteHostFile(outPath, model)) return ToolError("cannot write '" + outPath + "'");
    return 0;
}

int Info(const std::string& path)
{
    std::string bytes;
    if (!ReadHostFile(path, bytes)) return ToolError("cannot read '" + path + "'");
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The header is checked on its own first, so a wrong or damaged header gets a different
    // message than a damaged body.
    if (bytes.size() < kResourceHeaderSize || !CheckResourceHeader(data, kResourceHeaderSize, kModelType))
        return ToolError("'" + path +
                         "' is not a model the game can load: not a model resource file (bad header)");
    Engine::SModelInfo info;
    if (!Engine::InspectModel(data, bytes.size(), info))
        return ToolError("'" + path +
                         "' is not a model the game can load: its body or nested records are damaged or "
                         "inconsistent");
    Engine::SModelTriangles triangles;
    // The result is not checked. Meshes the triangle reader leaves out are reported with lightmap
    // present false, while the rest of the output comes from info.
    Engine::ReadModelTriangles(data, bytes.size(), triangles);
    const std::string out = FormatInfo(path, info, triangles);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunModel(int argc, char** argv)
{
    // A help flag anywhere prints the usage to stdout and succeeds.
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // build needs RECIPE and OUT, so argc is at least 4; info takes exactly one file, so argc is
    // exactly 3. Any other form prints the usage to stderr and fails.
    if (argc >= 4 && std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    std::fputs(kUsage, stderr);
    return 1;
}
} // namespace

HALCYRA_TOOL_COMMAND("model", "build models from recipes, inspect .mdl files", RunModel);
