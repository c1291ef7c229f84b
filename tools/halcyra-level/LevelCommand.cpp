// halcyra-tool level (run by the tool as its own program halcyra-level, which
// links the game): checks and describes level files. "lint" runs the
// game's own loader over the level (all eight steps, physics included, no
// window) and adds the checks the loader has no reason to make: names that
// nothing reads, duplicate entity names, missing data files and bodies shut
// inside solid volumes.

#include "core/defblock/DefBlock.h"
#include "core/defblock/DefNode.h"
#include "core/filesystem/FileSystem.h"
#include "core/math/Quat.h"
#include "game/components/Component.h"
#include "game/components/ComponentPhysic.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityFactory.h"
#include "engine/models/ModelTriangles.h"
#include "engine/postprocess/AtlasPacker.h"
#include "game/world/World.h"
#include "tools/halcyra-tool/Command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Printed to stdout for a help flag, to stderr when no action is given, and appended to every
// argument error that RunLevel reports.
const char* kUsage = "usage: halcyra-tool level lint FILE [--data ROOT]\n"
                     "       halcyra-tool level info FILE [--data ROOT]\n"
                     "\n"
                     "lint: loads the level FILE through the game's loader and prints one line per\n"
                     "problem with its block path: unknown blocks, keys and entity types, duplicate\n"
                     "NAMEs, missing data files (looked up under ROOT), values the loader clamps and\n"
                     "bodies or volumes shut inside solid volumes. Exit status 1 on any error.\n"
                     "info: the counts per section, the entity types, the bounds and the lightmaps, as\n"
                     "JSON. Lightmaps: the receiving meshes, whether a shadow-casting sun asks for\n"
                     "atlases, how many the game's packer needs and how many are found under ROOT (by\n"
                     "default the data root holding FILE in DataPC/Levels/); present is false when the\n"
                     "loader would miss one.\n";

using Keys = std::set<std::string, std::less<>>;

// One problem, whether the game's loader or CLevelLint found it; the kind's name, the path and the
// optional detail become one printed line.
struct SProblem
{
    // Printed through GetLevelProblemName; any kind, LEVEL_PROBLEM_SKIPPED included, makes the
    // lint exit with 1.
    ELevelProblem kind;
    // path is a block path such as "ENTITIES[3]/POS/W"; detail may be empty, and then the printed
    // line ends after the path.
    std::string path, detail;
};

// Receives problems from two sources into one list: the world's loader, once it is handed over
// through SetLevelDiagnostics, and CLevelLint's own checks through Add. Lines are printed in the
// order they arrive.
class CProblemList final : public ILevelDiagnostics
{
  public:
    void OnLevelProblem(ELevelProblem kind, const std::string& path, const std::string& detail) override
    {
        problems.push_back({kind, path, detail});
    }
    // Appended in order of arrival and never sorted or deduplicated, so the same fault found twice
    // is printed twice.
    std::vector<SProblem> problems;
};

// The names each block may hold: its keys and its child blocks (whose own
// names are given by the child's entry).
struct SBlockShape
{
    // Attribute names allowed directly in the block; any other name is reported as
    // LEVEL_PROBLEM_UNKNOWN_KEY.
    Keys keys;
    // Named child blocks allowed, each with the shape its contents are checked against. CheckBlock
    // compares these pointers by address, so kModelList and kTargetList must be referenced here
    // and never copied.
    std::map<std::string, const SBlockShape*, std::less<>> children;
    // CheckBlock returns at once for such a shape, so nothing inside it is ever reported, nested
    // blocks included.
    bool open = false; // read by code this tool does not know the keys of
};

// Leaf shapes: the component keys only, and no child blocks.
const SBlockShape kVector{{"X", "Y", "Z"}, {}};
const SBlockShape kRotation{{"W", "X", "Y", "Z"}, {}};
const SBlockShape kColour{{"R", "G", "B"}, {}};
// Marks the component blocks whose keys the component classes read themselves.
const SBlockShape kOpen{{}, {}, true};

const SBlockShape kEnvironment{{"FOG_TYPE", "FOG_START", "FOG_END", "CAMERA_FOV", "CAMERA_NEAR_CLIP", "CAMERA_FAR_CLIP"},
                               {{"FOG_COLOR", &kColour},
                                {"AMBIENT_COLOR", &kColour},
                                {"SHADOW_COLOR", &kColour},
                                {"FRESNEL_COLOR", &kColour},
                                {"BLOOM_COLOR", &kColour}}};
const SBlockShape kLight{{"MULT", "DIFFUSE", "SPECULAR", "SHADOWS", "RADIUS"},
                         {{"COLOR", &kColour}, {"DIR", &kVector}, {"POS", &kVector}}};
const SBlockShape kMesh{{"FILE", "RCV_SHADOWS", "CAST_SHADOWS", "FRESNEL"},
                        {{"POS", &kVector}, {"ROT", &kRotation}, {"SCALE", &kVector}}};
const SBlockShape kVolume{{"VOLUME_TYPE", "IGNORE_DYNAMICS"},
                          {{"POS", &kVector}, {"ROT", &kRotation}, {"SCALE", &kVector}}};
const SBlockShape kCameraVolume{{"MINX", "MINY", "MAXX", "MAXY", "DIST_MULT"},
                                {{"POS", &kVector}, {"SCALE", &kVector}}};
const SBlockShape kModel{{"FILE", "FRESNEL"}, {{"POS", &kVector}, {"ROT", &kRotation}, {"SCALE", &kVector}}};
// Has no keys of its own and is only a marker: CheckBlock recognises it by address and checks each
// unnamed item of MODELS against kModel.
const SBlockShape kModelList{{}, {}};
const SBlockShape kPhysic{{"SHAPE", "MASS", "KINEMATIC", "PLAYER", "BLOCK_ROTATION", "BLOCK_Z", "FRICTION", "CHECK_GROUND",
                           "ALWAYS_ACTIVE", "CAPSULE_RADIUS", "CAPSULE_HEIGHT"},
                          {}};
// The keys and blocks every entity may hold, whatever its TYPE. It is also the shape used for a
// TYPE missing from kClassKeys, so that class's own keys show up as unknown.
const SBlockShape kEntity{{"TYPE", "NAME", "RADIUS", "WORLD_GROUP", "DAMAGE", "ADD_STREAM_RADIUS", "PARTICLES_1",
                           "PARTICLES_2", "ANIMATED", "INIT_ANIM", "INIT_DISABLED", "ALWAYS_ACTIVE", "SCALE_PARTICLES",
                           "ROT_PARTICLES", "CAN_PLAYER_INTERACT", "ANIM_FADE", "UNDER_CURSOR_DETECT", "HIDE_MODELS",
                           "DAMAGE_FUEGO", "CALC_VOLUME", "DEATH_VOLUME", "HAS_LIGHT", "LIGHT_COLOR_R",
                           "LIGHT_COLOR_G", "LIGHT_COLOR_B", "LIGHT_OFFSET_X", "LIGHT_OFFSET_Y", "LIGHT_OFFSET_Z",
                           "LIGHT_RADIUS", "LIGHT_MULT", "LIGHT_OSC", "INT_ON", "DISABLED"},
                          {{"POS", &kVector},
                           {"ROT", &kRotation},
                           {"SCALE", &kVector},
                           {"VOLUME", &kVector},
                           {"MODELS", &kModelList},
                           {"PHYSIC", &kPhysic},
                           // The keys of the other components belong to their own classes.
                           {"MOVIL", &kOpen},
                           {"ARRASTRABLE", &kOpen},
                           {"SHOOTER", &kOpen},
                           {"RIDE", &kOpen},
                           {"AIRE", &kOpen},
                           {"ROMPIBLE", &kOpen}}};

// The keys and blocks each entity class reads beyond the common ones, by
// TYPE: a key another class reads is still a typo here (a trigger with
// BLOCKID does nothing with it).
const SBlockShape kTarget{{"TARGET"}, {}};
// Marker like kModelList: each unnamed item of EVENT_TARGETS is checked against kTarget.
const SBlockShape kTargetList{{}, {}};
// One entity class: the TYPE value it answers to and the extra keys it reads.
struct SClassKeys
{
    // Matched exactly, case included, against the entity's TYPE string.
    const char* type;
    Keys keys;
    // Only when this is set does EntityShape allow an EVENT_TARGETS block.
    bool targets = false; // reads EVENT_TARGETS
};
// Each row adds its keys to a copy of kEntity, never to the others. That is why BLOCKID is
// accepted on PIEDRA_CERRADURA and BLOQUE but reported on a TRIGGER.
const SClassKeys kClassKeys[] = {
    {"TRIGGER", {"EVENT", "COUNT", "PARAMS", "EVENT_WAIT", "RESTORE_ON_DEATH"}, true},
    {"INTERRUPTOR", {"SWITCH_ON_EVENT", "PARAMS", "INTERRUPTOR_TYPE", "RESTORE_TIME", "INVERT_EVENT"}, true},
    {"SWITCHFUEGO", {"SWITCH_ON_EVENT", "PARAMS"}, true},
    {"PIEDRA_CERRADURA", {"BLOCKID"}, true},
    {"PUERTA", {"HORIZONTAL", "LOCKS"}},
    {"POWERUP", {"POWERUP_TYPE", "TESOROID"}},
    {"BRASERO", {"FUEGO_LIFE", "BRASERO_DISABLED"}},
    {"ESTANDARTE", {"ESTANDARTE_INFO", "DISABLE_ON_TOUCH"}},
    {"DISPARADOR", {"DISPARADOR_TYPE", "INIT_WAIT", "START_ON", "SHOOT_TIME", "SHOOT_LIFE"}},
    {"PORTAL", {"PORTALSTART"}},
    {"PINCHO", {"ON_TIME", "OFF_TIME", "INIT_WAIT"}},
    {"BLOQUE",
     {"MOVIBLE_JUGADOR", "CAN_SHOT", "WOODBOX", "WOODBOXSTRONG", "BLOCK_ROT", "RESTORE_ON_SHOOT", "CAN_BREAK",
      "RESTORE_ON_DEATH", "CHECK_COLLISIONS_ENEMY", "BLOCKID"}},
    {"BLOQUE_DISPARABLE", {"CHECK_COLLISIONS_ENEMY"}},
    {"FALLING_BLOCK", {"BLOCKED_Y", "VIBRAR", "RESTORE_ON_DEATH"}},
    {"COLUMNA", {"IN_SHADOW"}},
    {"ANFORA", {"ANFORA_CONTENT", "TESOROID"}},
    {"SATIRO", {"SATIRO_TYPE", "SATIRO_DIR", "START_WAITING"}},
    {"ARENA",
     {"ARENA_TYPE", "ACTIVE_TIME", "INIT_WAIT", "WAITING_START_TIME", "WARNING_TIME", "MAX_HEIGHT", "ALWAYS_ACTIVE",
      "BLOCKABLE", "IN_SHADOW"}},
};

// The shape of an entity block of that TYPE: the common keys and blocks plus
// its class's own. Built once per type on first use.
const SBlockShape& EntityShape(std::string_view type)
{
    // Built by a lambda on the first call, as a function-local static, and reused after that.
    // Every class shape starts as a full copy of kEntity, so its keys and children are a superset
    // of the common ones.
    static const std::map<std::string, SBlockShape, std::less<>> shapes = [] {
        std::map<std::string, SBlockShape, std::less<>> out;
        for (const SClassKeys& c : kClassKeys)
        {
            SBlockShape shape = kEntity;
            shape.keys.insert(c.keys.begin(), c.keys.end());
            if (c.targets) shape.children.emplace("EVENT_TARGETS", &kTargetList);
            // Only TRIGGER may hold a TRIGGER_BOX_SCALE block, which is checked as a vector.
            if (std::string_view(c.type) == "TRIGGER") shape.children.emplace("TRIGGER_BOX_SCALE", &kVector);
            out.emplace(c.type, std::move(shape));
        }
        return out;
    }();
    auto it = shapes.find(type);
    // An unknown or empty TYPE falls back to the common entity shape. The reference returned
    // points into the static map or to a global, so it stays valid.
    return it == shapes.end() ? kEntity : it->second;
}

// Gives "" both for a null block and for a block without TYPE; a null from GetString is also
// turned into "".
std::string_view TypeOf(const DefinitionBlock::CDefNode* block)
{
    const char* type = block ? block->GetString("TYPE", "") : "";
    return type ? type : "";
}

// A top-level block of a level and how CheckNames walks it.
struct SSection
{
    const char* name;
    const SBlockShape* shape; // of the section itself for ENVIRONMENT, of each block otherwise
    // True for sections whose unnamed children are the items, each checked against shape; false
    // for ENVIRONMENT, which is checked as one block.
    bool list;
};
// The only named blocks allowed at the root. RunInfo counts these same six sections in this order.
const SSection kSections[] = {{"ENVIRONMENT", &kEnvironment, false}, {"LIGHTS", &kLight, true},
                              {"MESHES", &kMesh, true},             {"ENTITIES", &kEntity, true},
                              {"VOLUMES", &kVolume, true},          {"CAMVOLS", &kCameraVolume, true}};

class CLevelLint
{
  public:
    explicit CLevelLint(CProblemList& out) : m_out(out) {}

    // At the root only VERSION and TITLE may be keys. Each named child must be a section; a list
    // section's items get paths such as "LIGHTS[2]", and the paths go deeper below them, as in
    // "LIGHTS[2]/COLOR/A".
    void CheckNames(const CDefBlock& root)
    {
        const DefinitionBlock::CDefNode* node = root.GetNode();
        for (uint32_t i = 0; i < node->GetAttributeCount(); ++i)
        {
            const std::string_view key = node->GetAttributeName(i);
            if (key != "VERSION" && key != "TITLE") Add(LEVEL_PROBLEM_UNKNOWN_KEY, std::string(key), "");
        }
        for (uint32_t i = 0; i < node->GetNamedChildCount(); ++i)
        {
            const std::string name(node->GetNamedChildName(i));
            const SSection* section = nullptr;
            for (const SSection& s : kSections)
                if (name == s.name) section = &s;
            const DefinitionBlock::CDefNode* child = node->GetNamedChildByIndex(i);
            if (!section)
                Add(LEVEL_PROBLEM_UNKNOWN_BLOCK, name, "");
            else if (!section->list)
                CheckBlock(child, *section->shape, name);
            else
            {
                // The list block itself is checked against an empty shape with childrenAreUnknown
                // false. Any key or named block written directly in it is reported, while its
                // unnamed items are left to the loop below.
                CheckBlock(child, SBlockShape{}, name, false);
                for (uint32_t b = 0; b < child->GetChildCount(); ++b)
                {
                    const DefinitionBlock::CDefNode* block = child->GetChildAt(b);
                    // Entities are checked against the shape of their own TYPE; the other sections
                    // use one shape for every item.
                    const SBlockShape& shape =
                        section->shape == &kEntity ? EntityShape(TypeOf(block)) : *section->shape;
                    CheckBlock(block, shape, name + "[" + std::to_string(b) + "]");
                }
            }
        }
        // Unnamed blocks directly under the root belong to no section; only the first is named, as
        // "[0]", however many there are.
        if (node->GetChildCount() > 0) Add(LEVEL_PROBLEM_UNKNOWN_BLOCK, "[0]", "a block outside every section");
    }

    // Keeps the first index of each NAME. Every later entity with that name is reported and points
    // back to the first. For example, "door" on entities 1, 4 and 7 gives two lines, both saying
    // "already names ENTITIES[1]". Entities without a NAME, or with an empty one, are skipped.
    void CheckDuplicateNames(const CDefBlock& root)
    {
        const CDefBlock entities = root.GetChild("ENTITIES");
        std::map<std::string, uint32_t> first;
        for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        {
            const std::string name = entities.GetChildAt(i).GetString("NAME", "");
            if (name.empty()) continue;
            // emplace leaves an existing entry alone, so it->second stays the first index for
            // every later duplicate.
            auto [it, fresh] = first.emplace(name, i);
            if (!fresh)
                Add(LEVEL_PROBLEM_DUPLICATE_NAME, "ENTITIES[" + std::to_string(i) + "]/NAME",
                    "'" + name + "' already names ENTITIES[" + std::to_string(it->second) + "]");
        }
    }

    // Builds the path the game would open for each model and particle system and reports the paths
    // the tool file system lacks. A mesh or model with no FILE key is skipped, while an empty FILE
    // is still looked up.
    void CheckFiles(const CDefBlock& root)
    {
        CFileSystem* files = CFileSystem::Get();
        // Without a started file system nothing can be looked up, so the check silently does
        // nothing.
        if (!files) return;
        auto need = [&](const std::string& where, const std::string& path) {
            if (!files->FileExists(path)) Add(LEVEL_PROBLEM_MISSING_FILE, where, path);
        };
        const CDefBlock meshes = root.GetChild("MESHES");
        for (uint32_t i = 0; i < meshes.GetChildCount(); ++i)
            if (const char* file = meshes.GetChildAt(i).GetString("FILE", nullptr))
                need("MESHES[" + std::to_string(i) + "]/FILE", std::string("Models/") + file + ".mdl");
        const CDefBlock entities = root.GetChild("ENTITIES");
        for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        {
            const CDefBlock entity = entities.GetChildAt(i);
            const std::string where = "ENTITIES[" + std::to_string(i) + "]";
            const CDefBlock models = entity.GetChild("MODELS");
            for (uint32_t m = 0; m < models.GetChildCount(); ++m)
                if (const char* file = models.GetChildAt(m).GetString("FILE", nullptr))
                    need(where + "/MODELS[" + std::to_string(m) + "]/FILE", std::string("Models/") + file + ".mdl");
            // Empty particle names are skipped, just like missing keys.
            for (const char* key : {"PARTICLES_1", "PARTICLES_2"})
                if (const char* name = entity.GetString(key, nullptr); name && *name)
                    need(where + "/" + key, std::string("ParticleSystems/") + name + ".ps");
        }
    }

    // A body whose centre lies in a solid volume that stops dynamic bodies
    // cannot leave it; a solid volume wholly inside another does nothing but
    // trap what reaches it.
    void CheckTraps(const CWorld& world)
    {
        // The first pass holds only level volumes (ownerId 0) that are solid and stop dynamic
        // bodies, so that nested pairs are reported between level volumes only.
        std::vector<const SVolumeRecord*> solids;
        for (const SVolumeRecord& v : world.GetVolumes())
            if (v.ownerId == 0 && v.kind == Physics::VOLUME_SOLID && !v.ignoreDynamics) solids.push_back(&v);
        // Every ordered pair is tested. When two boxes contain each other, as two identical
        // volumes do, only the pair with i < j is reported, so the trap appears once and not
        // twice.
        for (size_t i = 0; i < solids.size(); ++i)
            for (size_t j = 0; j < solids.size(); ++j)
                if (i != j && BoxInside(solids[i]->box, solids[j]->box) &&
                    (i < j || !BoxInside(solids[j]->box, solids[i]->box)))
                    Add(LEVEL_PROBLEM_TRAPPED, VolumePath(world, solids[i]),
                        "lies wholly inside " + VolumePath(world, solids[j]));
        // Entity boxes (VOLUME, CALC_VOLUME) stand still and solid too: one
        // around a falling body, its own included, holds it.
        for (const SVolumeRecord& v : world.GetVolumes())
            if (v.ownerId != 0 && v.kind == Physics::VOLUME_SOLID && !v.ignoreDynamics) solids.push_back(&v);
        // Only bodies with positive mass that are not kinematic are checked. The test uses the
        // entity's centre alone, and each solid box holding that centre gives its own line.
        const std::vector<CEntity*>& entities = world.GetEntities();
        for (const CEntity* entity : entities)
        {
            auto* physic = dynamic_cast<CComponentPhysic*>(entity->GetComponent(COMPONENT_PHYSIC));
            if (!physic || physic->GetDesc().mass <= 0 || physic->GetDesc().kinematic) continue;
            for (const SVolumeRecord* v : solids)
                if (PointInside(entity->GetPosition(), v->box, 0))
                    Add(LEVEL_PROBLEM_TRAPPED, "ENTITIES '" + entity->GetName() + "'",
                        "the body starts inside " + VolumePath(world, v));
        }
    }

    // Public so that RunLint can add LEVEL_PROBLEM_SKIPPED to the same list the loader and the
    // checks write to.
    void Add(ELevelProblem kind, const std::string& path, const std::string& detail)
    {
        m_out.OnLevelProblem(kind, path, detail);
    }

  private:
    // Checks one block against a shape and recurses into known named children, building paths by
    // appending "/NAME" or "[n]". childrenAreUnknown is false only for a section list, whose
    // unnamed items are checked by the caller.
    void CheckBlock(const DefinitionBlock::CDefNode* node, const SBlockShape& shape, const std::string& path,
                    bool childrenAreUnknown = true)
    {
        // A null node can come from a section that is absent; an open shape switches off every
        // check below it.
        if (!node || shape.open) return;
        for (uint32_t i = 0; i < node->GetAttributeCount(); ++i)
        {
            const std::string_view key = node->GetAttributeName(i);
            if (!shape.keys.count(key)) Add(LEVEL_PROBLEM_UNKNOWN_KEY, path + "/" + std::string(key), "");
        }
        for (uint32_t i = 0; i < node->GetNamedChildCount(); ++i)
        {
            const std::string name(node->GetNamedChildName(i));
            auto it = shape.children.find(name);
            if (it == shape.children.end())
                Add(LEVEL_PROBLEM_UNKNOWN_BLOCK, path + "/" + name, "");
            else if (it->second == &kModelList || it->second == &kTargetList)
            {
                const SBlockShape& item = it->second == &kModelList ? kModel : kTarget;
                const DefinitionBlock::CDefNode* list = node->GetNamedChildByIndex(i);
                // Item paths look like "ENTITIES[0]/MODELS[1]"; each item is checked against
                // kModel or kTarget.
                for (uint32_t m = 0; m < list->GetChildCount(); ++m)
                    CheckBlock(list->GetChildAt(m), item, path + "/" + name + "[" + std::to_string(m) + "]");
            }
            else
                CheckBlock(node->GetNamedChildByIndex(i), *it->second, path + "/" + name);
        }
        // As at the root, only the first unnamed block is named, as "[0]".
        if (childrenAreUnknown && node->GetChildCount() > 0)
            Add(LEVEL_PROBLEM_UNKNOWN_BLOCK, path + "[0]", "a block nobody reads");
    }

    // Moves p into the box's own frame by rotating the offset by the conjugate of the box's
    // rotation, then compares each axis strictly. A positive margin shrinks the box and a negative
    // one grows it. With half extents of 1 and margin 0, the point (1,0,0) on a face is outside.
    static bool PointInside(Math::SVector3 p, const Physics::SCollisionBox& box, float margin)
    {
        const Math::SVector3 local = Math::Rotate(Math::Conjugate(box.rotation), p - box.center);
        return std::fabs(local.x) < box.halfExtents.x - margin && std::fabs(local.y) < box.halfExtents.y - margin &&
               std::fabs(local.z) < box.halfExtents.z - margin;
    }

    // Since a box is convex, it lies inside another exactly when its 8 corners do. Bits 0, 1 and 2
    // of corner pick the sign on x, y and z: corner 5 (binary 101) is (+x, -y, +z). The margin of
    // -1e-4 lets faces that coincide count as inside.
    static bool BoxInside(const Physics::SCollisionBox& inner, const Physics::SCollisionBox& outer)
    {
        for (int corner = 0; corner < 8; ++corner)
        {
            const Math::SVector3 offset = Math::V3(corner & 1 ? inner.halfExtents.x : -inner.halfExtents.x,
                                                   corner & 2 ? inner.halfExtents.y : -inner.halfExtents.y,
                                                   corner & 4 ? inner.halfExtents.z : -inner.halfExtents.z);
            if (!PointInside(inner.center + Math::Rotate(inner.rotation, offset), outer, -1e-4f)) return false;
        }
        return true;
    }

    // An entity box is named by its owner, with an empty name when the owner cannot be found. A
    // level volume is named by how many level volumes come before it in the world's list.
    static std::string VolumePath(const CWorld& world, const SVolumeRecord* volume)
    {
        if (volume->ownerId != 0)
        {
            const CEntity* owner = world.FindEntityById(volume->ownerId);
            return "the VOLUME of '" + (owner ? owner->GetName() : std::string()) + "'";
        }
        // Level volumes are kept in file order, entity boxes aside.
        uint32_t index = 0;
        for (const SVolumeRecord& v : world.GetVolumes())
        {
            if (&v == volume) break;
            if (v.ownerId == 0) ++index;
        }
        return "VOLUMES[" + std::to_string(index) + "]";
    }

    CProblemList& m_out;
};

// LoadFromMemory only starts the load; LoadStep is then called until loading ends. The guard stops
// a load that never finishes, and the function then returns false, which RunLint reports as
// LEVEL_PROBLEM_SKIPPED.
bool LoadWholeLevel(CWorld& world, const std::string& name, const std::string& text)
{
    if (!world.LoadFromMemory(name.c_str(), text)) return false;
    // Eight steps; the two section steps take one call per 40 blocks.
    for (int guard = 0; world.IsLoading() && guard < 1000000; ++guard)
        world.LoadStep();
    return !world.IsLoading();
}

// Fills text and parses it into root, passing -1 as the last argument. On a read or parse failure
// it prints through ToolError and returns false, and both callers then exit with 1.
bool ReadLevel(const std::string& file, std::string& text, CDefBlock& root)
{
    if (!ReadHostFile(file, text))
    {
        ToolError("level: cannot read " + file);
        return false;
    }
    if (!root.LoadFromMemory(file, text.data(), text.size(), -1))
    {
        ToolError("level: " + file + " is not a definition block");
        return false;
    }
    return true;
}

// The name checks run before the load and work on the parsed text; the trap check runs after it,
// on the world, even when the loader stopped early. When --data names a root that cannot be
// started, the lint exits with 1; with no root, only the file checks are skipped.
int RunLint(const std::string& file, const std::string& dataRoot)
{
    std::string text;
    CDefBlock root;
    if (!ReadLevel(file, text, root)) return 1;
    const bool haveFiles = StartToolFileSystem(dataRoot, "");
    if (!haveFiles && !dataRoot.empty()) return 1;
    CProblemList problems;
    {
        CEntityFactory factory;
        CWorld world(&factory);
        world.Init(SWorldServices());
        // Attached before loading, so problems found by the loader land in the same list as the
        // lint's own.
        world.SetLevelDiagnostics(&problems);
        CLevelLint lint(problems);
        lint.CheckNames(root);
        lint.CheckDuplicateNames(root);
        if (haveFiles) lint.CheckFiles(root);
        if (!LoadWholeLevel(world, file, text)) lint.Add(LEVEL_PROBLEM_SKIPPED, "", "the loader did not finish");
        lint.CheckTraps(world);
        world.SetLevelDiagnostics(nullptr);
    }
    if (haveFiles) StopToolFileSystem();
    // Each line reads "FILE: KIND: PATH: DETAIL", and ": DETAIL" is dropped when the detail is
    // empty.
    for (const SProblem& p : problems.problems)
        std::printf("%s: %s: %s%s%s\n", file.c_str(), GetLevelProblemName(p.kind), p.path.c_str(),
                    p.detail.empty() ? "" : ": ", p.detail.c_str());
    // Any problem at all, of any kind, gives exit status 1.
    return problems.problems.empty() ? 0 : 1;
}

// JSON has no NaN or infinity, so such values are written as 0. Nine significant digits are enough
// to read a float back exactly.
std::string JsonNumber(float v)
{
    if (!std::isfinite(v)) return "0";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", double(v));
    return buffer;
}

std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s)
    {
        if (c == '"' || c == '\\')
            out += std::string("\\") + char(c);
        else if (c < 0x20)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

// What the loader's lightmap step will ask for: the receivers, whether the
// level has a shadow-casting sun (without one the step places nothing), and
// the atlas count the packer gives their sizes, with the models as the game
// finds them (Models/Error.mdl for a missing one).
struct SLightmapNeeds
{
    // Meshes with a FILE and RCV_SHADOWS true, counted whether or not files can be read.
    uint32_t receivers = 0;
    bool shadowSun = false;
    // One more than the highest atlas index the plan uses; 0 when there is no sun or no file
    // system.
    uint32_t atlases = 0;
};

// Caches the surface area by FILE, a result of 0 included. It tries the model and then
// Models/Error.mdl, and gives 0 when neither can be read. It calls CFileSystem::Get() without a
// check, so a file system must already be started.
float ModelSurfaceArea(const std::string& file, std::map<std::string, float>& cache)
{
    auto found = cache.find(file);
    if (found != cache.end()) return found->second;
    float area = 0;
    for (const std::string& path : {"Models/" + file + ".mdl", std::string("Models/Error.mdl")})
    {
        IFile* f = CFileSystem::Get()->OpenFile(path);
        if (!f) continue;
        std::vector<uint8_t> bytes(f->GetSize());
        // An empty file counts as read without calling Read; whether it holds triangles is left to
        // ReadModelTriangles.
        const bool read = bytes.empty() || f->Read(bytes.data(), uint32_t(bytes.size())) == bytes.size();
        CFileSystem::Get()->CloseFile(f);
        Engine::SModelTriangles triangles;
        if (!read || !Engine::ReadModelTriangles(bytes.data(), bytes.size(), triangles)) continue;
        area = triangles.surfaceArea;
        break;
    }
    return cache[file] = area;
}

SLightmapNeeds ReadLightmapNeeds(const CDefBlock& root, bool haveFiles)
{
    SLightmapNeeds needs;
    const CDefBlock lights = root.GetChild("LIGHTS");
    for (uint32_t i = 0; i < lights.GetChildCount(); ++i)
    {
        const CDefBlock light = lights.GetChildAt(i);
        // A sun is a light with a DIR block, DIFFUSE not 0 (missing means 1) and SHADOWS true. One
        // such light is enough.
        if (light.GetChild("DIR").IsValid() && light.GetInt("DIFFUSE", 1) != 0 && light.GetBool("SHADOWS", false))
            needs.shadowSun = true;
    }
    std::map<std::string, float> areas;
    std::vector<float> sizes;
    const CDefBlock meshes = root.GetChild("MESHES");
    for (uint32_t i = 0; i < meshes.GetChildCount(); ++i)
    {
        const CDefBlock mesh = meshes.GetChildAt(i);
        if (!mesh.HasKey("FILE") || !mesh.GetBool("RCV_SHADOWS", false)) continue;
        ++needs.receivers;
        // Without files, receivers are still counted but given no sizes.
        if (!haveFiles) continue;
        const float area = ModelSurfaceArea(mesh.GetString("FILE", ""), areas);
        sizes.push_back(Engine::LightmapItemSize(area, mesh.GetChild("SCALE").GetFloat("X", 1.0f),
                                                 mesh.GetChild("POS").GetFloat("Z", 0.0f)));
    }
    // With no shadow-casting sun, the atlas count stays 0 whatever the receivers.
    if (!needs.shadowSun) return needs;
    std::vector<float> sorted;
    // The sizes are put in the packer's order before planning. For example, placements on atlases
    // 0, 0 and 1 give atlases = 2.
    for (uint32_t i : Engine::SortLightmapItems(sizes))
        sorted.push_back(sizes[i]);
    for (const Engine::SLightmapPlacement& placement : Engine::PlanLightmapAtlases(sorted))
        needs.atlases = std::max(needs.atlases, placement.atlas + 1);
    return needs;
}

// The data root a built level sits in: ROOT/DataPC/Levels/...
std::string DataRootOfLevel(const std::string& file)
{
    // For "build/DataPC/Levels/cave.lvl", at is 6 and the result is "build" (the slash before the
    // match is dropped). A match at position 0 gives ".", and no match gives "".
    const size_t at = file.rfind("DataPC/Levels/");
    if (at == std::string::npos) return "";
    return at == 0 ? "." : file.substr(0, at - 1);
}

// Starts and stops its own file system, because RunInfo never starts one. Without a data root, or
// when the start fails, atlases, found and present are written as null.
std::string LightmapJson(const CDefBlock& root, const std::string& file, std::string dataRoot)
{
    if (dataRoot.empty()) dataRoot = DataRootOfLevel(file);
    const bool haveFiles = !dataRoot.empty() && StartToolFileSystem(dataRoot, "");
    const SLightmapNeeds needs = ReadLightmapNeeds(root, haveFiles);
    std::string json = "{\"receivers\": " + std::to_string(needs.receivers) +
                       ", \"shadowSun\": " + (needs.shadowSun ? "true" : "false");
    if (!haveFiles) return json + ", \"atlases\": null, \"found\": null, \"present\": null}";
    // Takes the file name without directory and extension: "a/b/cave.lvl" gives "cave", the name
    // the atlas files are derived from.
    std::string level = file.substr(file.find_last_of("/\\") + 1);
    if (level.find('.') != std::string::npos) level.resize(level.find_last_of('.'));
    // The loader stops at the first atlas it cannot load.
    uint32_t found = 0;
    // Counts consecutive atlases from index 0, capped at 4096, so a gap hides every atlas after
    // it.
    while (found < 4096 && CFileSystem::Get()->FileExists(Engine::LightmapFileName(level.c_str(), found)))
        ++found;
    StopToolFileSystem();
    // present is true whenever found reaches the planned count, so with 0 atlases needed it is
    // always true.
    return json + ", \"atlases\": " + std::to_string(needs.atlases) + ", \"found\": " + std::to_string(found) +
           ", \"present\": " + (found >= needs.atlases ? "true" : "false") + "}";
}

// Writes one JSON object to stdout: section counts (0 when absent, 1 for ENVIRONMENT when present,
// the number of items otherwise), the count of each TYPE and the bounds, then the lightmap object.
// It returns 0 once the level parses.
int RunInfo(const std::string& file, const std::string& dataRoot)
{
    std::string text;
    CDefBlock root;
    if (!ReadLevel(file, text, root)) return 1;
    std::string json = "{\n  \"sections\": {";
    const char* separator = "";
    for (const SSection& s : kSections)
    {
        const CDefBlock section = root.GetChild(s.name);
        const uint32_t count = !section.IsValid() ? 0 : s.list ? section.GetChildCount() : 1;
        json += std::string(separator) + JsonString(s.name) + ": " + std::to_string(count);
        separator = ", ";
    }
    json += "},\n  \"types\": {";
    // A std::map, so the types come out sorted by name; entities without a TYPE are counted under
    // "".
    std::map<std::string, uint32_t> types;
    const CDefBlock entities = root.GetChild("ENTITIES");
    for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        ++types[entities.GetChildAt(i).GetString("TYPE", "")];
    separator = "";
    for (const auto& [type, count] : types)
    {
        json += std::string(separator) + JsonString(type) + ": " + std::to_string(count);
        separator = ", ";
    }
    // The bounds of every placed thing: entities, meshes, lights and volumes.
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool any = false;
    // Only the POS of each item is used, so the bounds are those of positions, not of extents. A
    // position with any non-finite component is skipped.
    for (const char* name : {"MESHES", "ENTITIES", "LIGHTS", "VOLUMES", "CAMVOLS"})
    {
        const CDefBlock section = root.GetChild(name);
        for (uint32_t i = 0; i < section.GetChildCount(); ++i)
        {
            const CDefBlock pos = section.GetChildAt(i).GetChild("POS");
            if (!pos.IsValid()) continue;
            const float p[3] = {pos.GetFloat("X", 0), pos.GetFloat("Y", 0), pos.GetFloat("Z", 0)};
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
            any = true;
        }
    }
    json += "},\n  \"bounds\": ";
    // When no item has a usable POS, the bounds are null and not infinite values.
    if (!any)
        json += "null";
    else
        json += "{\"min\": [" + JsonNumber(lo[0]) + ", " + JsonNumber(lo[1]) + ", " + JsonNumber(lo[2]) + "], \"max\": [" +
                JsonNumber(hi[0]) + ", " + JsonNumber(hi[1]) + ", " + JsonNumber(hi[2]) + "]}";
    json += ",\n  \"lightmaps\": " + LightmapJson(root, file, dataRoot);
    json += "\n}\n";
    std::fputs(json.c_str(), stdout);
    return 0;
}

// argv[1] is the action. With no action the usage goes to stderr with status 1, and a help flag
// anywhere prints it to stdout with status 0. The action is only checked after the arguments are
// parsed, so "bogus" with no FILE reports the missing FILE.
int RunLevel(int argc, char** argv)
{
    if (argc < 2 || IsHelpFlag(argv[1]))
    {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    const std::string action = argv[1];
    std::string file, dataRoot;
    for (int i = 2; i < argc; ++i)
    {
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A --data with no value after it falls to the next branch and, since it starts with '-',
        // is a bad argument. A second FILE is refused as well.
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            dataRoot = argv[++i];
        else if (argv[i][0] == '-' || !file.empty())
            return ToolError(std::string("level: bad argument '") + argv[i] + "'\n" + kUsage);
        else
            file = argv[i];
    }
    if (file.empty()) return ToolError(std::string("level: missing FILE\n") + kUsage);
    if (action == "lint") return RunLint(file, dataRoot);
    if (action == "info") return RunInfo(file, dataRoot);
    return ToolError("level: unknown action '" + action + "'\n" + kUsage);
}
} // namespace

// Registers RunLevel as the "level" command, with the one-line description the tool shows for it.
HALCYRA_TOOL_COMMAND("level", "lint a level file and describe its contents", RunLevel);
