#include "app/MenuScene.h"

#include "core/math/Quat.h"
#include "engine/anim/AnimGraphInstance.h"
#include "engine/device/Engine.h"
#include "engine/models/ModelInstance.h"
#include "engine/scene/Camera.h"
#include "game/entities/Entity.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;
// The level gives its lens in degrees; a value outside this range is a
// mistake in the file and keeps the camera's own.
constexpr float kMinFov = 5.0f, kMaxFov = 150.0f;
} // namespace

CMenuScene::CMenuScene() = default;

CMenuScene::~CMenuScene()
{
    End();
}

bool CMenuScene::Begin(const char* level, const char* entity)
{
    End();
    Engine::CEngine* engine = Engine::CEngine::Get();
    if (!engine || !level) return false;
    auto world = std::make_unique<CWorld>();
    if (!world->Init(SWorldServices::FromEngine(engine))) return false;
    // A picture, not a place to play: nothing streams in or out around a
    // player, everything the level holds runs.
    world->SetStreamingEnabled(false);
    if (!world->Load(level)) return false;
    m_world = std::move(world);
    m_camera = TRefPtr<Engine::CCamera>::Adopt(new Engine::CCamera(engine));
    m_world->SetCamera(m_camera.Get());
    m_entity = entity ? entity : "";
    return true;
}

bool CMenuScene::Step()
{
    if (!m_world) return true;
    if (m_loaded) return true;
    m_world->LoadStep();
    if (m_world->IsLoading()) return false;
    OnLoaded();
    return true;
}

void CMenuScene::OnLoaded()
{
    m_loaded = true;
    const SLevelEnvironment& env = m_world->GetEnvironment();
    if (env.hasFov && env.fov >= kMinFov && env.fov <= kMaxFov) m_camera->SetFov(env.fov * kDegrees);
    if (env.hasNearClip && env.nearClip > 0.0f) m_camera->SetNear(env.nearClip);
    if (env.hasFarClip && env.farClip > m_camera->GetNear()) m_camera->SetFar(env.farClip);
    CEntity* heroine = m_entity.empty() ? nullptr : m_world->FindEntity(m_entity, false);
    if (!heroine) return;
    m_heroineId = heroine->GetId();
    if (heroine->GetModels().empty()) heroine->AddModel(kHeroineModel, true, {}, true);
    PlayHeroineAnimation();
}

CEntity* CMenuScene::GetHeroine() const
{
    return m_world && m_heroineId >= 0 ? m_world->FindEntityById(m_heroineId) : nullptr;
}

void CMenuScene::SetHeroineAnimation(const char* animation)
{
    m_animation = animation ? animation : "";
    PlayHeroineAnimation();
}

void CMenuScene::PlayHeroineAnimation()
{
    CEntity* heroine = GetHeroine();
    if (!heroine || m_animation.empty()) return;
    // Her entity need not be marked animated in the level: the menu drives
    // her graph directly.
    for (const CEntity::SModelEntry& entry : heroine->GetModels())
        if (entry.graph) entry.graph->RequestNode(m_animation.c_str(), -1.0f);
}

void CMenuScene::Update(float dt, const float* camera)
{
    if (!m_loaded) return;
    if (camera)
    {
        m_camera->SetPosition(Math::V3(camera[0], camera[1], camera[2]));
        // Level with the horizon, tipped down by the pitch: no roll.
        const float s = std::sin(kPitch), c = std::cos(kPitch);
        m_camera->SetRotation(Math::QuatFromAxes(Math::V3(1, 0, 0), Math::V3(0, c, s), Math::V3(0, -s, c)));
    }
    m_world->Update(std::max(dt, 0.0f));
}

void CMenuScene::Render()
{
    if (!m_loaded) return;
    m_camera->Activate();
    for (const TRefPtr<Engine::CModelInstance>& mesh : m_world->GetStaticMeshes())
        mesh->SubmitIfVisible();
    for (CEntity* entity : m_world->GetEntities())
        for (const CEntity::SModelEntry& entry : entity->GetModels())
            if (entry.visible) entry.instance->SubmitIfVisible();
    m_world->Draw();
}

void CMenuScene::End()
{
    if (m_world) m_world->Shutdown();
    m_world.reset();
    // The last reference: a camera that is current stops being so.
    m_camera = nullptr;
    m_entity.clear();
    m_heroineId = -1;
    m_loaded = false;
}
