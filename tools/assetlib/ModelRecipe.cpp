// Reading model recipes: every key is checked against what its block may
// hold, so a typo is an error with a place, never a silent default.

#include "tools/assetlib/ModelRecipe.h"

#include "core/defblock/DefBlock.h"
#include "tools/assetlib/RecipeReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <sstream>

namespace ModelKit
{
namespace
{
constexpr double kMaxCoordinate = 10000.0;

// Reads the keys of one block; the first problem is kept with its place.
class CBlockReader : public CRecipeReader
{
  public:
    using CRecipeReader::CRecipeReader;

    // A name: non-empty, at most kMaxNameLength bytes.
    bool Name(const char* key, std::string* value, bool required)
    {
        return CRecipeReader::Name(key, value, required, kMaxNameLength);
    }

    // Works on a copy seeded from *value, so any component that Components does not write keeps
    // the caller's value; *value changes only after all three components pass the range check.
    bool Vector(const char* key, double low, double high, SVector3* value)
    {
        float v[3] = {value->x, value->y, value->z};
        if (!Components(key, {"X", "Y", "Z"}, low, high, v)) return false;
        *value = V3(v[0], v[1], v[2]);
        return true;
    }

    // Same pattern as Vector, but every component is bounded to 0..1. *value is written only when
    // all four components pass.
    bool Color(const char* key, SColor4* value)
    {
        float v[4] = {value->r, value->g, value->b, value->a};
        if (!Components(key, {"R", "G", "B", "A"}, 0.0, 1.0, v)) return false;
        value->r = v[0], value->g = v[1], value->b = v[2], value->a = v[3];
        return true;
    }

    // ROT { W X Y Z } or ANGLES { X Y Z } in degrees; identity when neither.
    bool Rotation(SQuat* value)
    {
        // Looks up the ROT and ANGLES child blocks directly on the block. When neither is present,
        // *value is returned unchanged, so it stays at identity only if the caller's default is
        // identity.
        const bool rot = m_block.GetChild("ROT").IsValid(), angles = m_block.GetChild("ANGLES").IsValid();
        if (rot && angles) return Fail("give ROT or ANGLES, not both");
        if (rot)
        {
            // Starts from the identity quaternion, so a ROT block that gives only some components
            // keeps the others at W 1 or 0.
            float q[4] = {1, 0, 0, 0};
            if (!Components("ROT", {"W", "X", "Y", "Z"}, -1.0, 1.0, q)) return false;
            const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            // Each component lies in -1..1, so the length lies between 0 and 2. A quaternion
            // shorter than 0.5 cannot give a stable direction when normalised. For example, W 0.1
            // X 0.1 has length about 0.14 and is refused, while W 0.5 X 0.5 has length about 0.71
            // and is normalised.
            if (length < 0.5f) return Fail("ROT is not a rotation (its length is near 0)");
            SQuat r;
            r.w = q[0], r.x = q[1], r.y = q[2], r.z = q[3];
            *value = Normalize(r);
        }
        if (angles)
        {
            SVector3 degrees;
            // Angles are allowed up to ten full turns either way. The vector starts at its default
            // before the conversion.
            if (!Vector("ANGLES", -3600.0, 3600.0, &degrees)) return false;
            *value = QuatFromEulerDegrees(degrees);
        }
        return true;
    }

    // One word of the list, or a failure naming the choices.
    bool Choice(const char* key, std::initializer_list<const char*> choices, uint32_t* index)
    {
        // An absent key leaves *index as the caller set it, so the caller's initial value is the
        // default choice.
        std::string text;
        if (!Text(key, &text, false)) return false;
        if (!Has(key)) return true;
        uint32_t i = 0;
        std::string all;
        for (const char* c : choices)
        {
            if (text == c)
            {
                *index = i;
                return true;
            }
            // Builds the list of choices only as far as the scan has reached, which is all of them
            // when nothing matches. i++ is zero only for the first word, so no comma comes before
            // it. For example, BLEND "mix" fails with: BLEND "mix" is not one of none, alpha, add,
            // add_alpha, multiply.
            all += (i++ ? ", " : "") + std::string(c);
        }
        return Fail(std::string(key) + " \"" + text + "\" is not one of " + all);
    }

    // Space-separated flag words, each mapped to bits; ORed into flags.
    bool FlagWords(const char* key, std::initializer_list<std::pair<const char*, uint32_t>> words,
                   uint32_t* flags)
    {
        // text starts empty, so an absent key or an empty string adds no bits. Bits are ORed onto
        // the caller's flags, never cleared, and a repeated word is harmless.
        std::string text;
        if (!Text(key, &text, false)) return false;
        std::istringstream tokens(text);
        std::string token;
        while (tokens >> token)
        {
            auto found =
                std::find_if(words.begin(), words.end(), [&](const auto& w) { return token == w.first; });
            if (found == words.end())
            {
                std::string all;
                for (const auto& w : words)
                    all += (all.empty() ? "" : ", ") + std::string(w.first);
                return Fail(std::string(key) + ": \"" + token + "\" is not one of " + all);
            }
            *flags |= found->second;
        }
        return true;
    }
};

// Linear search by name that returns the first matching index, or -1 when there is none. Callers
// check for -1 to detect both dangling references and duplicates.
template <typename T> int32_t FindByName(const std::vector<T>& items, const std::string& name)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return int32_t(i);
    return -1;
}

// Bone names separated by spaces, each resolved.
bool ReadBoneList(CBlockReader& r, const char* key, const std::vector<SRecipeBone>& bones,
                  std::vector<int32_t>* out)
{
    // Tokens are split on whitespace and resolved against the bones read so far. Indices are
    // appended to *out without clearing it.
    std::string text;
    if (!r.Text(key, &text, false)) return false;
    std::istringstream tokens(text);
    std::string token;
    while (tokens >> token)
    {
        int32_t bone = FindByName(bones, token);
        if (bone < 0) return r.Fail(std::string(key) + ": no bone is named \"" + token + "\"");
        // A name given twice is kept once, in the order it first appeared. For example, "A B A"
        // gives the indices of A and B.
        if (std::find(out->begin(), out->end(), bone) == out->end()) out->push_back(bone);
    }
    // Giving the key with no names at all, such as "", is refused, so an empty list always means
    // the key was absent.
    if (r.Has(key) && out->empty()) return r.Fail(std::string(key) + " names no bone");
    return true;
}

// The unnamed blocks of a named list, with the list itself checked.
bool ListBlocks(const CDefBlock& root, const char* key, bool required, uint32_t maxCount, std::string* error,
                CDefBlock* list)
{
    *list = root.GetChild(key);
    // The reader's prefix is the list's key, so failures read like "MATERIALS: holds no block".
    CBlockReader r(*list, std::string(key) + ": ", error);
    if (!list->IsValid())
    {
        // When an optional list is missing, the function returns true with *list left as the
        // invalid child.
        if (!required) return true;
        if (error) *error = "*" + std::string(key) + " { ... } is missing";
        return false;
    }
    // No named keys are accepted inside the list block itself, only its entries.
    if (!r.Keys({}, {}, true)) return false;
    if (required && list->GetChildCount() == 0) return r.Fail("holds no block");
    if (list->GetChildCount() > maxCount)
        return r.Fail("holds more than " + std::to_string(maxCount) + " blocks");
    return true;
}

// Uses a 1-based position so messages match what a person counts. For example, Label("bone", 0,
// "Hip") gives "bone 1 (Hip): ".
std::string Label(const char* kind, uint32_t index, const std::string& name)
{
    return std::string(kind) + " " + std::to_string(index + 1) + (name.empty() ? "" : " (" + name + ")") +
           ": ";
}

bool ReadBones(const CDefBlock& root, SModelRecipe& model, std::string* error)
{
    CDefBlock list;
    if (!ListBlocks(root, "BONES", false, kMaxBones, error, &list)) return false;
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        CDefBlock block = list.GetChildAt(i);
        SRecipeBone bone;
        // The label takes NAME straight from the block, before it is checked, so even a failure
        // about NAME itself names the bone.
        CBlockReader r(block, Label("bone", i, block.GetString("NAME", "")), error);
        std::string parent;
        if (!r.Keys({"NAME", "PARENT"}, {"POS", "ROT", "ANGLES"}) || !r.Name("NAME", &bone.name, true) ||
            !r.Text("PARENT", &parent, false) ||
            !r.Vector("POS", -kMaxCoordinate, kMaxCoordinate, &bone.local.position) ||
            !r.Rotation(&bone.local.rotation))
            return false;
        // The duplicate and parent searches see only the bones already pushed. A parent must
        // therefore come earlier in the list, and each parent index is lower than its child's.
        if (FindByName(model.bones, bone.name) >= 0)
            return r.Fail("another bone is named \"" + bone.name + "\"");
        if (r.Has("PARENT"))
        {
            bone.parent = FindByName(model.bones, parent);
            if (bone.parent < 0)
                return r.Fail("PARENT \"" + parent + "\" is not a bone defined before this one");
        }
        model.bones.push_back(bone);
    }
    return true;
}

// Texture names are data paths the game looks up as written (the last three
// letters swapped for the image extensions it tries first).
bool CheckTextureName(CBlockReader& r, const std::string& n)
{
    // The size check requires at least one character before ".tex".
    if (n.size() < 5 || n.compare(n.size() - 4, 4, ".tex") != 0) return r.Fail("NAME must end in \".tex\"");
    // Wrapping the name in slashes lets "." and ".." segments match at the start and end too. For
    // example, "../a.tex" becomes "/../a.tex/", which contains "/../" and is refused.
    if (n[0] == '/' || n.find('\\') != std::string::npos || n.find(':') != std::string::npos ||
        ("/" + n + "/").find("/../") != std::string::npos || ("/" + n + "/").find("/./") != std::string::npos)
        return r.Fail("NAME must be a relative path inside the data folder");
    return true;
}

// v & (v - 1) clears the lowest set bit, leaving zero only for a power of two; the v test excludes
// zero. For example, 96 & 95 = 64, so 96 is refused.
bool IsPowerOfTwo(uint32_t v)
{
    return v && !(v & (v - 1));
}

bool ReadImages(const CDefBlock& root, SModelRecipe& model, std::string* error)
{
    CDefBlock list;
    // An optional list of at most 64 images.
    if (!ListBlocks(root, "IMAGES", false, 64, error, &list)) return false;
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        CDefBlock block = list.GetChildAt(i);
        SRecipeImage image;
        SImageDesc& d = image.desc;
        CBlockReader r(block, Label("image", i, block.GetString("NAME", "")), error);
        // Both default to the first choice. FORMAT therefore defaults to "rgba", which gives an
        // image with alpha.
        uint32_t pattern = 0, format = 0;
        if (!r.Keys({"NAME", "PATTERN", "WIDTH", "HEIGHT", "FORMAT", "CELLS", "SCALE", "OCTAVES", "SEED",
                     "GRAIN", "MIPMAPS", "CLAMP"},
                    {"COLOR_A", "COLOR_B"}) ||
            !r.Name("NAME", &image.name, true) ||
            !r.Choice("PATTERN", {"solid", "checker", "gradient", "stripes", "noise"}, &pattern) ||
            !r.Whole("WIDTH", 1, kMaxImageSize, &d.width) ||
            !r.Whole("HEIGHT", 1, kMaxImageSize, &d.height) ||
            !r.Choice("FORMAT", {"rgba", "rgb"}, &format) || !r.Whole("CELLS", 1, 512, &d.cells) ||
            !r.Whole("SCALE", 1, 256, &d.scale) || !r.Whole("OCTAVES", 1, 8, &d.octaves) ||
            !r.Whole("SEED", 0, 16777216.0, &d.seed) || !r.Number("GRAIN", 0.0, 1.0, &d.grain) ||
            !r.Flag("MIPMAPS", &image.mipmaps) || !r.Flag("CLAMP", &image.clamp) ||
            !r.Color("COLOR_A", &d.colorA) || !r.Color("COLOR_B", &d.colorB))
            return false;
        // Choice treats PATTERN as optional, so its presence is enforced here instead.
        if (!r.Has("PATTERN")) return r.Fail("*PATTERN is missing");
        d.pattern = EImagePattern(pattern);
        d.alpha = format == 0;
        if (!IsPowerOfTwo(d.width) || !IsPowerOfTwo(d.height))
            return r.Fail("WIDTH and HEIGHT must be powers of two");
        const std::string& n = image.name;
        if (!CheckTextureName(r, n)) return false;
        // Checked only after the name passes the path rules, and only against the images read
        // earlier.
        if (FindByName(model.images, n) >= 0) return r.Fail("another image is named \"" + n + "\"");
        model.images.push_back(image);
    }
    return true;
}

bool ReadTexture(const CDefBlock& block, const std::string& where, std::string* error,
                 SRecipeTexture* texture)
{
    CBlockReader r(block, where, error);
    if (!r.Keys({"NAME"}, {"TEXGEN"}) || !r.Name("NAME", &texture->name, true) ||
        !CheckTextureName(r, texture->name))
        return false;
    // The TEXGEN block gets its own reader, so its messages carry the texture's place followed by
    // "TEXGEN: ".
    CDefBlock gen = block.GetChild("TEXGEN");
    CBlockReader g(gen, where + "TEXGEN: ", error);
    // The kinds in the device's numbering: 0 identity .. 8 none.
    return g.Keys({"SET", "KIND", "P0", "P1", "P2", "P3"}, {}) && g.Whole("SET", 0, 3, &texture->sourceSet) &&
           g.Choice("KIND",
                    {"identity", "scroll", "rotate", "pulse", "rotate_pulse", "fixed", "reflection",
                     "projective", "none"},
                    &texture->kind) &&
           g.Number("P0", -1e6, 1e6, &texture->params[0]) && g.Number("P1", -1e6, 1e6, &texture->params[1]) &&
           g.Number("P2", -1e6, 1e6, &texture->params[2]) && g.Number("P3", -1e6, 1e6, &texture->params[3]);
}

bool ReadMaterials(const CDefBlock& root, SModelRecipe& model, std::string* error)
{
    static const std::pair<uint32_t, uint32_t> kBlends[] = {{1, 0}, {4, 5}, {1, 1}, {4, 1}, {2, 0}};
    CDefBlock list;
    if (!ListBlocks(root, "MATERIALS", true, 256, error, &list)) return false;
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        CDefBlock block = list.GetChildAt(i);
        SRecipeMaterial m;
        CBlockReader r(block, Label("material", i, block.GetString("NAME", "")), error);
        uint32_t blend = 0, alphaRef = 0;
        if (!r.Keys({"NAME", "TYPE", "BLEND", "BLEND_SRC", "BLEND_DST", "FLAGS", "ALPHA_REF", "DRAW_ORDER"},
                    {"SPECULAR", "AMBIENT", "TEXTURES"}) ||
            !r.Name("NAME", &m.name, true) || !r.Whole("TYPE", 0, kMaxMaterialType, &m.type) ||
            !r.Choice("BLEND", {"none", "alpha", "add", "add_alpha", "multiply"}, &blend))
            return false;
        // BLEND and explicit codes are mutually exclusive, so exactly one of them decides the
        // pair.
        if (r.Has("BLEND") && (r.Has("BLEND_SRC") || r.Has("BLEND_DST")))
            return r.Fail("give BLEND or BLEND_SRC and BLEND_DST, not both");
        // The preset is written first. BLEND_SRC and BLEND_DST then overwrite only the codes they
        // give: a lone BLEND_SRC keeps the destination code 0 of "none".
        m.blendSrc = kBlends[blend].first;
        m.blendDst = kBlends[blend].second;
        if (!r.Whole("BLEND_SRC", 0, 7, &m.blendSrc) || !r.Whole("BLEND_DST", 0, 7, &m.blendDst) ||
            !r.FlagWords("FLAGS",
                         {{"no_cull", kMaterialNoCull},
                          {"alpha_test", kMaterialAlphaTest},
                          {"no_depth_write", kMaterialNoDepthWrite},
                          {"depth_always", kMaterialDepthAlways},
                          {"blend", kMaterialBlend},
                          {"specular", kMaterialSpecular},
                          {"ambient", kMaterialAmbient}},
                         &m.renderFlags) ||
            !r.Whole("ALPHA_REF", 0, 255, &alphaRef) || !r.Unsigned("DRAW_ORDER", &m.drawOrder) ||
            !r.Color("SPECULAR", &m.specular) || !r.Color("AMBIENT", &m.ambient))
            return false;
        // ALPHA_REF is read into a uint32_t and range-checked to 0..255, so narrowing it to a byte
        // loses nothing.
        m.alphaRef = uint8_t(alphaRef);
        // Flags implied by the values are ORed onto whatever FLAGS gave. For example, BLEND "add"
        // gives codes 1 and 1, which sets the blend flag.
        if (m.blendSrc != 1 || m.blendDst != 0) m.renderFlags |= kMaterialBlend;
        if (r.Has("ALPHA_REF")) m.renderFlags |= kMaterialAlphaTest;
        // SPECULAR and AMBIENT are colour blocks, so their presence is tested on the child blocks.
        if (block.GetChild("SPECULAR").IsValid()) m.renderFlags |= kMaterialSpecular;
        if (block.GetChild("AMBIENT").IsValid()) m.renderFlags |= kMaterialAmbient;
        // The duplicate check runs after all of the material's keys are read, so key errors are
        // reported first.
        if (FindByName(model.materials, m.name) >= 0)
            return r.Fail("another material is named \"" + m.name + "\"");
        CDefBlock textures = block.GetChild("TEXTURES");
        CBlockReader t(textures, r.Where() + "TEXTURES: ", error);
        if (!t.Keys({}, {}, true)) return false;
        // At most kMaxMaterialTextures (eight) texture blocks per material.
        if (textures.GetChildCount() > kMaxMaterialTextures)
            return t.Fail("holds more than " + std::to_string(kMaxMaterialTextures) + " textures");
        for (uint32_t k = 0; k < textures.GetChildCount(); ++k)
        {
            SRecipeTexture texture;
            if (!ReadTexture(textures.GetChildAt(k), t.Where() + "texture " + std::to_string(k + 1) + ": ",
                             error, &texture))
                return false;
            m.textures.push_back(texture);
        }
        model.materials.push_back(m);
    }
    return true;
}

bool ResolveMaterial(CBlockReader& r, const SModelRecipe& model, int32_t* material)
{
    std::string name;
    if (!r.Text("MATERIAL", &name, false)) return false;
    if (!r.Has("MATERIAL")) return true;
    *material = FindByName(model.materials, name);
    if (*material < 0) return r.Fail("MATERIAL \"" + name + "\" is not a material of this model");
    return true;
}

bool ReadPrimitive(const CDefBlock& block, const std::string& where, const SModelRecipe& model, bool skinned,
                   std::string* error, SRecipePrimitive* p)
{
    CBlockReader r(block, where, error);
    std::string shape;
    if (!r.Keys({"SHAPE", "SUBDIVISIONS", "MATERIAL", "BONES"}, {"POS", "ROT", "ANGLES", "SIZE", "COLOR"}) ||
        !r.Text("SHAPE", &shape, true))
        return false;
    // SHAPE is required, and a word ParsePrimitiveShape rejects fails with the list of accepted
    // shapes.
    if (!ParsePrimitiveShape(shape, &p->shape.shape))
        return r.Fail("SHAPE \"" + shape + "\" is not one of box, sphere, cylinder, capsule, plane");
    if (!r.Vector("POS", -kMaxCoordinate, kMaxCoordinate, &p->shape.position) ||
        !r.Rotation(&p->shape.rotation) || !r.Vector("SIZE", 0.0001, kMaxCoordinate, &p->shape.size) ||
        !r.Whole("SUBDIVISIONS", 1, kMaxSubdivisions, &p->shape.subdivisions) ||
        !ResolveMaterial(r, model, &p->material) || !r.Color("COLOR", &p->color) ||
        !ReadBoneList(r, "BONES", model.bones, &p->bones))
        return false;
    // Records whether COLOR was given, since a default colour cannot be told apart from a given
    // one.
    p->hasColor = block.GetChild("COLOR").IsValid();
    // Checked after ReadBoneList, so a dangling bone name is reported first even on an unskinned
    // mesh.
    if (!skinned && r.Has("BONES")) return r.Fail("BONES is for primitives of skinned meshes");
    return true;
}

bool ReadMeshes(const CDefBlock& root, SModelRecipe& model, std::string* error)
{
    CDefBlock list;
    if (!ListBlocks(root, "MESHES", true, 256, error, &list)) return false;
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        CDefBlock block = list.GetChildAt(i);
        SRecipeMesh mesh;
        CBlockReader r(block, Label("mesh", i, block.GetString("NAME", "")), error);
        std::string bone;
        uint32_t space = 0;
        if (!r.Keys({"NAME", "MATERIAL", "FLAGS", "SKINNED", "SKIN_BONES", "FALLOFF", "MIN_WEIGHT", "BONE",
                     "SPACE"},
                    {"PRIMITIVES"}) ||
            !r.Text("NAME", &mesh.name, false) || !r.Flag("SKINNED", &mesh.skinned) ||
            !r.Text("BONE", &bone, false) || !r.Choice("SPACE", {"bone", "model"}, &space) ||
            !r.FlagWords("FLAGS",
                         {{"unlit", kMeshUnlit}, {"no_fog", kMeshNoFog}, {"full_skin", kMeshFullSkin}},
                         &mesh.flags) ||
            !r.Number("FALLOFF", 0.5, 16.0, &mesh.falloff) ||
            !r.Number("MIN_WEIGHT", 0.0, 0.25, &mesh.minWeight) ||
            !ReadBoneList(r, "SKIN_BONES", model.bones, &mesh.skinBones))
            return false;
        if (!r.Has("MATERIAL")) return r.Fail("*MATERIAL is missing");
        if (!ResolveMaterial(r, model, &mesh.material)) return false;
        // SPACE "model" is index 1; its default 0 means bone space.
        mesh.modelSpace = space == 1;
        if (mesh.skinned)
        {
            // A skinned mesh needs at least one bone to weight its vertices to, and it may not
            // also name a BONE or SPACE.
            if (model.bones.empty()) return r.Fail("a skinned mesh needs bones");
            if (r.Has("BONE") || r.Has("SPACE")) return r.Fail("a skinned mesh follows no single BONE");
        }
        else
        {
            // Options meaningful only for skinning are refused on rigid and static meshes rather
            // than ignored.
            if (r.Has("SKIN_BONES") || r.Has("FALLOFF") || r.Has("MIN_WEIGHT"))
                return r.Fail("SKIN_BONES, FALLOFF and MIN_WEIGHT are for skinned meshes");
            if (mesh.flags & kMeshFullSkin) return r.Fail("full_skin is for skinned meshes");
            if (r.Has("BONE"))
            {
                // The bone list is complete by now, because ReadModelRecipe reads bones before
                // meshes.
                mesh.bone = FindByName(model.bones, bone);
                if (mesh.bone < 0) return r.Fail("BONE \"" + bone + "\" is not a bone of this model");
            }
            else if (r.Has("SPACE"))
                return r.Fail("SPACE is for meshes that follow a BONE");
        }
        CDefBlock primitives;
        if (!ListBlocks(block, "PRIMITIVES", true, 4096, error, &primitives))
        {
            // The mesh's label is added in front, because ListBlocks's own message knows only the
            // PRIMITIVES key or writes a missing-list message without any place.
            if (error) *error = r.Where() + *error;
            return false;
        }
        for (uint32_t k = 0; k < primitives.GetChildCount(); ++k)
        {
            SRecipePrimitive p;
            if (!ReadPrimitive(primitives.GetChildAt(k),
                               r.Where() + "primitive " + std::to_string(k + 1) + ": ", model, mesh.skinned,
                               error, &p))
                return false;
            mesh.primitives.push_back(p);
        }
        model.meshes.push_back(mesh);
    }
    return true;
}
} // namespace

bool ApplyModelVariant(const CDefBlock& variant, SModelRecipe* model, std::string* error)
{
    CBlockReader r(variant, "", error);
    // LIKE is accepted here but not read; its name is left to the caller.
    if (!r.Keys({"LIKE"}, {"IMAGES", "MATERIALS"})) return false;
    SModelRecipe own;
    // Reads into an empty recipe, so MATERIALS is required in the variant as it is in a full
    // recipe, and names are unique within the variant.
    if (!ReadImages(variant, own, error) || !ReadMaterials(variant, own, error)) return false;
    for (SRecipeMaterial& material : own.materials)
    {
        const int32_t index = FindByName(model->materials, material.name);
        if (index < 0) return r.Fail("material \"" + material.name + "\" is not one of the base model's");
        // Replaces the material in place, so the base's order and every index a mesh or primitive
        // holds still point to the material of the same name.
        model->materials[size_t(index)] = std::move(material);
    }
    // The base's own pictures are the base's to write.
    model->images = std::move(own.images);
    return true;
}

bool ReadModelRecipe(const CDefBlock& recipe, SModelRecipe* out, std::string* error)
{
    // Everything is built in a local recipe and moved into *out only at the end, so *out is left
    // untouched on any failure.
    SModelRecipe model;
    CBlockReader r(recipe, "", error);
    if (!r.Keys({"LINK_ID"}, {"BONES", "IMAGES", "MATERIALS", "MESHES"}) ||
        !r.Unsigned("LINK_ID", &model.linkId))
        return false;
    // Bones come before meshes (BONE, SKIN_BONES and BONES names) and materials before meshes
    // (MATERIAL names). Images do not depend on anything, and texture names are not checked
    // against them.
    if (!ReadBones(recipe, model, error) || !ReadImages(recipe, model, error) ||
        !ReadMaterials(recipe, model, error) || !ReadMeshes(recipe, model, error))
        return false;
    *out = std::move(model);
    return true;
}
} // namespace ModelKit
