// The level loader of CWorld: eight steps, one per frame.
//
//   step  work                                        completes
//   1     ENVIRONMENT                                 at once
//   2     LIGHTS                                      at once
//   3     MESHES, 40 blocks per call                  when every block is read
//   4     ENTITIES, 40 blocks per call                when every block is read
//   5     static lighting, batches of 10              when a batch does nothing
//   6     VOLUMES                                     at once
//   7     CAMVOLS                                     at once
//   8     finish                                      at once (state 0)

#include "core/defblock/DefBlock.h"
#include "engine/device/Engine.h"
#include "engine/models/ModelInstance.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightManager.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityFactory.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
uint32_t ParseFogMode(const char* text)
{
    // Exact keywords only: any other spelling keeps linear fog.
    if (std::strcmp(text, "EXP") == 0) return FOG_MODE_EXP;
    if (std::strcmp(text, "EXP2") == 0) return FOG_MODE_EXP2;
    return FOG_MODE_LINEAR;
}

int32_t ParseVolumeKind(const char* text)
{
    if (std::strcmp(text, "DAMAGE") == 0) return Physics::VOLUME_DAMAGE;
    if (std::strcmp(text, "ARENAS") == 0) return Physics::VOLUME_ARENAS;
    if (std::strcmp(text, "MUERTE") == 0) return Physics::VOLUME_MUERTE;
    return Physics::VOLUME_SOLID;
}

// A block of a section, parsed whole (a section opened shallowly holds only
// the shells of its blocks).
CDefBlock OpenBlock(const CDefBlock& section, uint32_t index)
{
    CDefBlock block = section.GetChildAt(index);
    if (block.IsValid() && !block.IsComplete()) block.Expand(-1);
    return block;
}

std::string BlockPath(const char* section, uint32_t index)
{
    return std::string(section) + "[" + std::to_string(index) + "]";
}

uint32_t CountBlocks(const CDefBlock& root, const char* section)
{
    CDefBlock block = root.GetChild(section);
    if (!block.IsValid()) return 0;
    if (!block.IsComplete()) block.Expand(0);
    return block.GetChildCount();
}
} // namespace

bool CWorld::Load(const char* path)
{
    if (!path) return false;
    ReleaseLevelFile();
    if (!m_root.LoadFile(path, 0)) return false;
    return BeginLoad(path);
}

bool CWorld::LoadFromMemory(const char* name, const std::string& text)
{
    if (!name) return false;
    ReleaseLevelFile();
    if (!m_root.LoadFromMemory(name, text.data(), text.size(), 0)) return false;
    return BeginLoad(name);
}

bool CWorld::BeginLoad(const char* path)
{
    // VERSION and TITLE are read by the format but used by nobody.
    (void)m_root.GetInt("VERSION", 0);
    (void)m_root.GetString("TITLE", "");
    m_levelName = std::string(PathBaseName(path));
    // The physics world is sized for what the level will put into it.
    StartPhysics(int(CountBlocks(m_root, "ENTITIES")), int(CountBlocks(m_root, "VOLUMES")));
    m_loadStep = 1;
    m_loadIndex = 0;
    return true;
}

void CWorld::Note(ELevelProblem kind, const std::string& path, const std::string& detail) const
{
    if (m_diagnostics) m_diagnostics->OnLevelProblem(kind, path, detail);
}

// Sizes are held above a minimum; a listener hears of every component raised.
void CWorld::NoteClampedSize(const CDefBlock& block, const std::string& path, const char* key, float minimum) const
{
    if (!m_diagnostics || !block.GetChild(key).IsValid()) return;
    const CDefBlock size = block.GetChild(key);
    for (const char* axis : {"X", "Y", "Z"})
    {
        if (!size.HasKey(axis)) continue;
        const float raw = size.GetFloat(axis, 0);
        if (!(raw >= minimum))
            Note(LEVEL_PROBLEM_CLAMPED, path + "/" + key, std::string(axis) + " " + std::to_string(raw) +
                                                               " raised to " + std::to_string(minimum));
    }
}

void CWorld::ReleaseLevelFile()
{
    m_section.Reset();
    m_root.Reset();
}

void CWorld::LoadStep()
{
    bool done = true;
    switch (m_loadStep)
    {
    case 1: LoadEnvironment(); break;
    case 2: LoadLights(); break;
    case 3: done = LoadSectionBlocks("MESHES", &CWorld::LoadMesh); break;
    case 4: done = LoadSectionBlocks("ENTITIES", &CWorld::LoadEntity); break;
    case 5: done = LoadStaticLightingBatch(); break;
    case 6: LoadVolumes(); break;
    case 7: LoadCameraVolumes(); break;
    case 8:
        FinishLoad();
        m_loadStep = 0;
        m_loadIndex = 0;
        return;
    default: return;
    }
    if (done)
    {
        ++m_loadStep;
        m_loadIndex = 0;
    }
}

// Opens the section on the first call, handles up to 40 of its blocks per
// call and reports completion once every block is read.
bool CWorld::LoadSectionBlocks(const char* section, void (CWorld::*each)(const CDefBlock&))
{
    if (m_loadIndex == 0)
    {
        m_section = m_root.GetChild(section);
        if (!m_section.IsValid()) return true;
        if (!m_section.IsComplete()) m_section.Expand(0);
    }
    const uint32_t count = m_section.GetChildCount();
    const uint32_t end = std::min(count, m_loadIndex + kBlocksPerStep);
    for (; m_loadIndex < end; ++m_loadIndex)
    {
        CDefBlock block = OpenBlock(m_section, m_loadIndex);
        (this->*each)(block);
        block.Clear();
    }
    if (m_loadIndex < count) return false;
    m_section.Reset();
    return true;
}

void CWorld::LoadEnvironment()
{
    CDefBlock block = m_root.GetChild("ENVIRONMENT");
    if (block.IsValid() && !block.IsComplete()) block.Expand(-1);
    SLevelEnvironment& env = m_environment;
    env = SLevelEnvironment();
    env.fogMode = ParseFogMode(block.GetString("FOG_TYPE", "LINEAR"));
    env.fogStart = ReadLevelFloat(block, "FOG_START", env.fogStart);
    env.fogEnd = ReadLevelFloat(block, "FOG_END", env.fogEnd);
    env.fogColour = ReadLevelColour(block, "FOG_COLOR", env.fogColour);
    env.ambientColour = ReadLevelColour(block, "AMBIENT_COLOR", env.ambientColour);
    env.shadowColour = ReadLevelColour(block, "SHADOW_COLOR", env.shadowColour);
    env.fresnelColour = ReadLevelColour(block, "FRESNEL_COLOR", env.fresnelColour);
    env.bloomColour = ReadLevelColour(block, "BLOOM_COLOR", env.bloomColour);
    env.hasFov = block.HasKey("CAMERA_FOV");
    env.fov = ReadLevelFloat(block, "CAMERA_FOV", 0);
    env.hasNearClip = block.HasKey("CAMERA_NEAR_CLIP");
    env.nearClip = ReadLevelFloat(block, "CAMERA_NEAR_CLIP", 0);
    env.hasFarClip = block.HasKey("CAMERA_FAR_CLIP");
    env.farClip = ReadLevelFloat(block, "CAMERA_FAR_CLIP", 0);

    if (Engine::CEngine* engine = m_services.engine)
    {
        Engine::SFogParams fog;
        fog.type = env.fogMode;
        fog.start = env.fogStart;
        fog.end = env.fogEnd;
        fog.color = env.fogColour;
        engine->SetFog(fog);
        engine->SetAmbientColor(env.ambientColour);
        engine->SetFresnelColor(env.fresnelColour);
    }
    if (m_services.lights) m_services.lights->SetShadowColor(env.shadowColour);
    // The bloom tint goes to the post-process manager and the camera values
    // to the level camera; both read them from GetEnvironment.
}

void CWorld::LoadLights()
{
    CDefBlock section = m_root.GetChild("LIGHTS");
    // Without a light manager nothing is made, but a listener still hears
    // what the blocks hold.
    if (!section.IsValid() || (!m_services.lights && !m_diagnostics)) return;
    if (!section.IsComplete()) section.Expand(-1);
    Engine::CLightManager* manager = m_services.lights;
    for (uint32_t i = 0; i < section.GetChildCount(); ++i)
    {
        CDefBlock block = OpenBlock(section, i);
        if (block.HasKey("RADIUS") && !(block.GetFloat("RADIUS", 0) >= CEntity::kMinSize))
            Note(LEVEL_PROBLEM_CLAMPED, BlockPath("LIGHTS", i) + "/RADIUS",
                 std::to_string(block.GetFloat("RADIUS", 0)) + " raised to " + std::to_string(CEntity::kMinSize));
        if (!manager) continue;
        const Engine::SColor colour = ReadLevelColour(block, "COLOR", Engine::MakeColor(1, 1, 1, 1));
        const float mult = ReadLevelFloat(block, "MULT", 1.0f);
        Engine::ILight* light = nullptr;
        if (block.GetChild("DIR").IsValid())
        {
            // A zero direction has no meaning: the light then shines down.
            SVector3 dir = SafeDirection(ReadLevelVector(block, "DIR", {}), Math::V3(0, -1, 0));
            if (block.GetBool("DIFFUSE", true))
            {
                Engine::CDirectionalLight* directional = manager->CreateDirectionalLight();
                if (directional)
                {
                    directional->SetUseSpecular(block.GetBool("SPECULAR", false));
                    directional->SetUseShadows(block.GetBool("SHADOWS", false));
                }
                light = directional;
            }
            else
                light = manager->CreateSpecularLight();
            if (light) light->SetDirection(dir);
        }
        else if (Engine::CPointLight* point = manager->CreatePointLight())
        {
            point->SetPosition(ReadLevelVector(block, "POS", {}));
            point->SetRadius(std::max(ReadLevelFloat(block, "RADIUS", 10.0f), CEntity::kMinSize));
            light = point;
        }
        if (!light) continue;
        light->SetColor(colour);
        light->SetIntensity(mult);
        m_lights.push_back(light);
    }
}

void CWorld::LoadMesh(const CDefBlock& block)
{
    const std::string where = BlockPath("MESHES", m_loadIndex);
    const char* file = block.GetString("FILE", nullptr);
    if (!file)
    {
        Note(LEVEL_PROBLEM_SKIPPED, where, "a mesh without FILE");
        return;
    }
    NoteClampedSize(block, where, "SCALE", CEntity::kMinSize);
    std::string path = std::string("Models/") + file + ".mdl";
    Engine::CModelInstance* instance = LoadStaticMesh(path.c_str());
    if (!instance && m_services.models)
        Note(LEVEL_PROBLEM_MISSING_FILE, where + "/FILE", path + " not loaded: the error model stands in");
    if (!instance) instance = LoadStaticMesh(CEntity::kErrorModel);
    if (!instance) return;
    instance->SetPosition(ReadLevelVector(block, "POS", {}));
    instance->SetRotation(ReadLevelRotation(block, "ROT"));
    instance->SetScale(ReadLevelSize(block, "SCALE", Math::V3(1, 1, 1), CEntity::kMinSize));
    instance->SetReceiveShadows(block.GetBool("RCV_SHADOWS", false));
    instance->SetCastShadows(block.GetBool("CAST_SHADOWS", false));
    instance->SetFresnel(block.GetBool("FRESNEL", false));
    instance->SetStaticGeometry(true);
}

void CWorld::LoadEntity(const CDefBlock& block)
{
    const std::string where = BlockPath("ENTITIES", m_loadIndex);
    const char* type = block.GetString("TYPE", "");
    CEntity* entity = m_factory->CreateEntity(CEntityFactory::GetTypeId(type));
    if (!entity)
    {
        Note(LEVEL_PROBLEM_UNKNOWN_TYPE, where + "/TYPE", std::string("'") + type + "': entity skipped");
        return;
    }
    NoteClampedSize(block, where, "SCALE", CEntity::kMinSize);
    NoteClampedSize(block, where, "VOLUME", CEntity::kMinSize);
    entity->SetName(block.GetString("NAME", ""));
    entity->Init(this);
    entity->ReadKeys(block);
    AddEntity(entity, false);
}

// The light manager hands the receiving instances their lightmaps a batch at
// a time so the loading screen keeps drawing. A batch that places nothing
// (all done) or fails (no shadow-casting sun, a missing atlas file, no GL)
// ends the step: the level loads on, instances not yet placed stay unlit by
// lightmaps, and a failure never winds the progress back.
bool CWorld::LoadStaticLightingBatch()
{
    Engine::CLightManager* lights = m_services.lights;
    if (!lights) return true;
    if (m_loadIndex == 0)
    {
        lights->SetStaticLightingFactor(Engine::CLightManager::kLightmapLightingFactor);
        lights->BeginLightmaps();
    }
    const int32_t processed = lights->ProcessLightmaps(m_loadIndex, kStaticLightingBatch, m_levelName.c_str());
    if (processed > 0)
    {
        m_loadIndex += uint32_t(processed);
        return false;
    }
    lights->EndLightmaps();
    return true;
}

void CWorld::LoadVolumes()
{
    CDefBlock section = m_root.GetChild("VOLUMES");
    if (!section.IsValid()) return;
    if (!section.IsComplete()) section.Expand(-1);
    for (uint32_t i = 0; i < section.GetChildCount(); ++i)
    {
        CDefBlock block = OpenBlock(section, i);
        NoteClampedSize(block, BlockPath("VOLUMES", i), "SCALE", CEntity::kMinSize);
        Physics::SCollisionBox box;
        box.center = ReadLevelVector(block, "POS", {});
        box.halfExtents = ReadLevelSize(block, "SCALE", Math::V3(1, 1, 1), CEntity::kMinSize) * 0.5f;
        box.rotation = ReadLevelRotation(block, "ROT");
        AddVolume(box, 0, ParseVolumeKind(block.GetString("VOLUME_TYPE", "")),
                  block.GetBool("IGNORE_DYNAMICS", false));
    }
}

void CWorld::LoadCameraVolumes()
{
    CDefBlock section = m_root.GetChild("CAMVOLS");
    if (!section.IsValid()) return;
    if (!section.IsComplete()) section.Expand(-1);
    for (uint32_t i = 0; i < section.GetChildCount(); ++i)
    {
        CDefBlock block = OpenBlock(section, i);
        NoteClampedSize(block, BlockPath("CAMVOLS", i), "SCALE", 0.0f);
        SCameraVolume volume;
        volume.centre = ReadLevelVector(block, "POS", {});
        // A camera volume may be flat (size 0 on an axis), never negative.
        SVector3 size = ReadLevelSize(block, "SCALE", {}, 0.0f);
        volume.halfExtents = size * 0.5f;
        volume.minX = ReadLevelFloat(block, "MINX", volume.minX);
        volume.minY = ReadLevelFloat(block, "MINY", volume.minY);
        volume.maxX = ReadLevelFloat(block, "MAXX", volume.maxX);
        volume.maxY = ReadLevelFloat(block, "MAXY", volume.maxY);
        volume.distMult = ReadLevelFloat(block, "DIST_MULT", volume.distMult);
        m_cameraVolumes.push_back(volume);
    }
}

void CWorld::FinishLoad()
{
    ReleaseLevelFile();
    // The player character is the heroine named "Corvane": another entity
    // that happens to carry the name is not her.
    m_player = nullptr;
    for (CEntity* entity : m_entities)
        if (entity->GetName() == kPlayerName && entity->GetType() == ENTITY_CORVANE)
        {
            m_player = entity;
            break;
        }
    auto first = std::find_if(m_entities.begin(), m_entities.end(),
                              [](const CEntity* e) { return e->GetType() == ENTITY_CORVANE; });
    if (first != m_entities.end()) std::iter_swap(m_entities.begin(), first);
    for (size_t i = 0; i < m_entities.size(); ++i)
        m_entities[i]->OnLevelLoaded();
    RefreshActiveSet();
}

const char* GetLevelProblemName(ELevelProblem kind)
{
    switch (kind)
    {
    case LEVEL_PROBLEM_UNKNOWN_BLOCK: return "unknown-block";
    case LEVEL_PROBLEM_UNKNOWN_KEY: return "unknown-key";
    case LEVEL_PROBLEM_UNKNOWN_TYPE: return "unknown-type";
    case LEVEL_PROBLEM_DUPLICATE_NAME: return "duplicate-name";
    case LEVEL_PROBLEM_MISSING_FILE: return "missing-file";
    case LEVEL_PROBLEM_SKIPPED: return "skipped";
    case LEVEL_PROBLEM_CLAMPED: return "clamped";
    case LEVEL_PROBLEM_TRAPPED: return "trapped";
    }
    return "problem";
}
