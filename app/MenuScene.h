#pragma once
// CMenuScene: the 3D picture behind the main menu. A world of its own loads
// the menu level one step per call; the heroine stands on a named entity of
// that level and plays the nodes the menu asks for; the camera is placed
// where the menu says and looks into the scene along +Z, a little down.
//
// Contract:
// - Begin false: no world (no engine, or the level cannot be read); the menu
//   then runs over the clear colour. Step is true once the level is in.
// - An animation asked for before the heroine exists is played as soon as
//   she does; a level without the entity simply has no heroine.
// - The world, its camera and everything they hold are released by End (and
//   the destructor); a camera of ours that is current stops being so.
// Main thread only.

#include "core/math/Vector.h"
#include "core/refcount/RefPtr.h"

#include <memory>
#include <string>

class CWorld;
class CEntity;
namespace Engine
{
class CCamera;
}

class CMenuScene
{
  public:
    // The models the heroine is shown with when her entity carries none.
    static constexpr const char* kHeroineModel = "Models/Vael.mdl";
    // How far the camera looks down, in radians.
    static constexpr float kPitch = 0.16f;

    CMenuScene();
    ~CMenuScene();
    CMenuScene(const CMenuScene&) = delete;
    CMenuScene& operator=(const CMenuScene&) = delete;

    bool Begin(const char* level, const char* entity);
    bool Step();
    void Update(float dt, const float* camera);
    void Render();
    void SetHeroineAnimation(const char* animation);
    void End();

    bool IsLoaded() const { return m_loaded; }
    CWorld* GetWorld() const { return m_world.get(); }
    CEntity* GetHeroine() const;
    Engine::CCamera* GetCamera() const { return m_camera.Get(); }
    const std::string& GetAnimation() const { return m_animation; }

  private:
    void OnLoaded();
    void PlayHeroineAnimation();

    std::unique_ptr<CWorld> m_world;
    TRefPtr<Engine::CCamera> m_camera;
    std::string m_entity;
    std::string m_animation;
    int32_t m_heroineId = -1;
    bool m_loaded = false;
};
