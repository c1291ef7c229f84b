// The powers the cursor carries: dragging (and pressing switches), steering
// a blower and shooting; the hover feedback, the rays and the cursor itself.
//
//   cursor mode   pressed on ...                     released
//   1 idle        draggable -> 2, switch pressed,    -
//                 blower -> 3, else a shot
//   2 holding     -                                  ReleaseHeld -> 1
//   3 blower      -                                  EndSteering -> 1
//   4 blocked     nothing (a scene holds the powers)

#include "game/player/Player.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/textures/TextureManager.h"
#include "engine/scene/PlaneShape.h"
#include "game/components/ComponentArrastrable.h"
#include "game/player/Corvane.h"
#include "game/player/SoundSet.h"
#include "game/world/GameHooks.h"
#include "game/world/ParticleStarts.h"
#include "game/world/PlayerHooks.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// Entity type numbers compared with GetType for switches and blowers.
constexpr int32_t kSwitchType = 10;
constexpr int32_t kBlowerType = 24;
// Distance in front of the camera of the plane where the cursor's effects and the shot ray's end
// are placed.
constexpr float kCursorDepth = 8.0f;
// Each step the cursor keeps this fraction of its gap to the mouse: mouse at 100, cursor at 0
// gives 96.
constexpr float kCursorKeep = 0.04f; // of the distance to the mouse, per step
// A step that moves the cursor more than this many pixels restarts the cursor trail.
constexpr float kCursorJump = 100.0f;
constexpr float kCursorSize = 32.0f;

CComponentArrastrable* Draggable(CEntity* entity)
{
    // Null-safe: a null entity or one without the draggable component gives null.
    return entity ? dynamic_cast<CComponentArrastrable*>(entity->GetComponent(COMPONENT_ARRASTRABLE)) : nullptr;
}
} // namespace

void CPlayer::SetMousePosition(float x, float y)
{
    // Non-finite positions are ignored, and the last good one stays.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    m_mouseX = x;
    m_mouseY = y;
    // The first known position snaps the cursor and its last position there, so the cursor does
    // not slide in from 0,0 and the first step is not taken as a jump.
    if (!m_mouseKnown)
    {
        m_cursorX = m_lastCursorX = x;
        m_cursorY = m_lastCursorY = y;
    }
    m_mouseKnown = true;
}

bool CPlayer::CursorPoint(Math::SVector3& out) const
{
    Engine::CCamera* camera = m_world && m_world->GetCamera() ? m_world->GetCamera() : Engine::CCamera::GetCurrent();
    if (!camera) return false;
    // The plane z = 0 through the origin is where cursor points for dragging and shooting land.
    Engine::CPlaneShape plane(Math::V3(0, 0, 0), Math::V3(0, 0, 1));
    return camera->ScreenToSegment(m_cursorX, m_cursorY, plane, out);
}

bool CPlayer::CursorPointAt(float depthFromCamera, Math::SVector3& out) const
{
    Engine::CCamera* camera = m_world && m_world->GetCamera() ? m_world->GetCamera() : Engine::CCamera::GetCurrent();
    if (!camera) return false;
    const Math::STransform& eye = camera->GetWorldTransform();
    const Math::SVector3 forward = Math::Rotate(eye.rotation, Math::V3(0, 0, 1));
    // A plane facing the camera at the given depth, so the point stays in front of the view
    // whatever the camera's angle.
    Engine::CPlaneShape plane(eye.position + forward * depthFromCamera, forward);
    return camera->ScreenToSegment(m_cursorX, m_cursorY, plane, out);
}

CEntity* CPlayer::Held() const
{
    // The entity is looked up by id each time, so one the world has removed gives null instead of
    // a dangling pointer.
    return m_heldId != 0 && m_world ? m_world->FindEntityById(m_heldId) : nullptr;
}

// --- Pressing and releasing the power -------------------------------------------------

void CPlayer::OnPowerPressed()
{
    CEntity* entity = m_world ? m_world->PickEntity(COMPONENT_NONE, true, m_cursorX, m_cursorY) : nullptr;
    const bool inControl = m_character->IsInControl();
    // Dragging and switches need the drag power, an interactable entity, some energy and the
    // heroine in control; failing any, the press falls through to the blower and shot checks.
    if (entity && m_dragPower && entity->CanPlayerInteract() && m_energy > 0 && inControl)
    {
        CComponentArrastrable* drag = Draggable(entity);
        if (drag && drag->IsEnabled())
        {
            Math::SVector3 point;
            // If the cursor cannot be projected, the press does nothing, not even a shot.
            if (!CursorPoint(point)) return;
            m_cursorMode = CURSOR_HOLDING;
            m_heldId = entity->GetId();
            // The offset keeps the grabbed point under the cursor instead of snapping the object's
            // position to it.
            m_grabOffset = point - entity->GetPosition();
            entity->OnGrabbed();
            return;
        }
        if (entity->GetType() == kSwitchType)
        {
            if (auto* pressable = dynamic_cast<IPressable*>(entity)) pressable->Press();
            return;
        }
    }
    // Steering a blower needs neither energy nor the heroine in control.
    if (entity && m_blowerPower && entity->GetType() == kBlowerType)
        if (auto* blower = dynamic_cast<IBlower*>(entity); blower && !blower->IsSteeringBlocked())
        {
            m_cursorMode = CURSOR_BLOWER;
            m_blowerId = entity->GetId();
            blower->BeginSteering();
            return;
        }
    // Only a request; Update fires it next step if energy remains.
    if (m_shootPower && inControl) m_shootRequest = true;
}

void CPlayer::OnPowerReleased()
{
    if (m_cursorMode == CURSOR_HOLDING) ReleaseHeld();
    if (m_cursorMode == CURSOR_BLOWER) ForgetBlower(true);
}

void CPlayer::ReleaseHeld()
{
    // Returns only when nothing is held and the mode is not holding, so a hold whose id was
    // cleared still leaves the holding mode.
    if (m_heldId == 0 && m_cursorMode != CURSOR_HOLDING) return;
    if (CEntity* held = Held())
    {
        CComponentArrastrable* drag = Draggable(held);
        if (drag && drag->IsEnabled())
        {
            drag->StopDrag();
            held->OnReleased();
        }
    }
    // Every release starts the drag cooldown, which keeps energy from refilling for 1 s even if
    // the held entity was gone.
    m_energyCooldown = kDragCooldown;
    m_heldId = 0;
    m_powerRay.on = false;
    SetParticleSystemActive(m_dragEffect, false, false);
    if (m_cursorMode == CURSOR_HOLDING) m_cursorMode = CURSOR_IDLE;
}

void CPlayer::ForgetBlower(bool endSteering)
{
    if (m_blowerId == 0) return;
    CEntity* entity = m_world ? m_world->FindEntityById(m_blowerId) : nullptr;
    // EndSteering is called only when asked; a removed blower is just forgotten.
    if (auto* blower = dynamic_cast<IBlower*>(entity); blower && endSteering) blower->EndSteering();
    m_blowerId = 0;
    if (m_cursorMode == CURSOR_BLOWER) m_cursorMode = CURSOR_IDLE;
}

// --- The step's power work ------------------------------------------------------------

void CPlayer::UpdateHover(float dt)
{
    int32_t hover = HOVER_NOTHING;
    CEntity* chosen = nullptr;
    // Holding and blocked modes pick no entity, so nothing is highlighted while they last.
    if (m_cursorMode == CURSOR_HOLDING)
        hover = HOVER_HOLDING;
    else if (m_cursorMode == CURSOR_BLOCKED)
        hover = HOVER_SHOOT;
    else if (CEntity* entity = m_world ? m_world->PickEntity(COMPONENT_NONE, true, m_cursorX, m_cursorY) : nullptr)
    {
        CComponentArrastrable* drag = Draggable(entity);
        // Checked in this order: with the drag power a blower shows the blower hover even without
        // the blower power, and an entity that is both draggable and a shoot target shows drag.
        if (m_dragPower && entity->CanPlayerInteract() && entity->GetType() == kBlowerType)
            hover = HOVER_BLOWER;
        else if (m_dragPower && entity->CanPlayerInteract() && drag && drag->IsEnabled())
            hover = HOVER_DRAG;
        else if (m_shootPower && entity->IsShootTarget())
            hover = HOVER_SHOOT;
        else if (m_blowerPower && entity->CanPlayerInteract() && entity->GetType() == kBlowerType)
            hover = HOVER_BLOWER;
        if (hover != HOVER_NOTHING) chosen = entity;
    }
    if (chosen) chosen->SetHighlighted(true);
    m_hoverId = chosen ? chosen->GetId() : 0;
    m_hoverMode = hover;
    // The timer grows while drag or blower hover continues and drops to 0 on any other hover.
    m_hoverTimer = hover == HOVER_DRAG || hover == HOVER_BLOWER ? m_hoverTimer + dt : 0;
}

void CPlayer::UpdateShotMarks(float dt)
{
    Engine::CCamera* camera = m_world && m_world->GetCamera() ? m_world->GetCamera() : Engine::CCamera::GetCurrent();
    for (SShotMark& mark : m_shots)
    {
        // Age is capped just past the life, so the mark is removed below instead of aging forever.
        mark.age = std::min(mark.age + dt, kShotMarkLife + dt);
        // Size grows from 1 to 130 pixels over the life: at age 0.055 it is 1 + 129 × 0.5 = 65.5.
        mark.size = 1.0f + 129.0f * std::min(mark.age, kShotMarkLife) / kShotMarkLife;
        int32_t x = 0, y = 0;
        // When projection fails, the mark keeps its last screen position.
        if (camera && camera->WorldToPixel(mark.point, x, y))
        {
            mark.screenX = float(x);
            mark.screenY = float(y);
        }
    }
    // A mark stays drawn until its age passes kShotMarkLife, 0.11 s.
    std::erase_if(m_shots, [](const SShotMark& mark) { return mark.age > kShotMarkLife; });
}

void CPlayer::UpdateHolding(float dt)
{
    CEntity* held = Held();
    // A held entity that was removed or is not ready is let go, which also starts the drag
    // cooldown.
    if (!held || !held->IsReady())
    {
        ReleaseHeld();
        return;
    }
    const bool drains = held->DrainsDragEnergy();
    if (drains) m_energy = std::clamp(m_energy - dt * held->GetDragEnergyRate(), 0.0f, 1.0f);
    // An entity that drains energy is dropped as soon as the bar empties; others can be held
    // indefinitely.
    if (drains && m_energy <= 0)
    {
        ReleaseHeld();
        return;
    }
    Math::SVector3 point;
    CComponentArrastrable* drag = Draggable(held);
    // If the cursor cannot be projected or dragging is disabled, the entity stays held but is not
    // moved this step.
    if (!CursorPoint(point) || !drag || !drag->IsEnabled()) return;
    const Math::SVector3 target = held->DragsByCentre() ? point : point - m_grabOffset;
    drag->StartDrag(target);
    m_powerRay.on = true;
    m_powerRay.from = held->GetPosition();
    m_powerRay.to = target;
    m_powerRay.thickness = 0.005f;
    // Ray time grows with the gap, clamped to 8 units and divided by 4: a gap of 6 gives 1.5, any
    // gap of 8 or more gives 2.
    m_powerRay.time = std::clamp(Math::Length(target - held->GetPosition()), 0.0f, 8.0f) / 4.0f;
    m_powerRay.alpha = 1.0f;
}

void CPlayer::UpdateBlower()
{
    CEntity* entity = m_world ? m_world->FindEntityById(m_blowerId) : nullptr;
    auto* blower = dynamic_cast<IBlower*>(entity);
    Math::SVector3 point;
    // Steering ends as soon as the blower is gone, cannot extend, the cursor cannot be projected
    // or the extension fails.
    const bool extended = blower && blower->CanExtend() && CursorPoint(point) && blower->ExtendTo(point);
    if (!extended) ForgetBlower(true);
}

bool CPlayer::Shoot()
{
    // Energy is not spent when the shot cannot happen: blocked by a sequence or no cursor point.
    if (IsBlockedBySequence()) return false;
    Math::SVector3 point;
    if (!CursorPoint(point)) return false;
    // Whatever is under the cursor is hit, whether or not it showed the shoot hover.
    if (CEntity* entity = m_world->PickEntity(COMPONENT_NONE, true, m_cursorX, m_cursorY)) entity->OnHit(0);
    SShotMark mark;
    mark.point = point;
    mark.screenX = m_cursorX;
    mark.screenY = m_cursorY;
    m_shots.push_back(mark);
    if (m_sounds) m_sounds->PlayOneOf(m_sndShot, 2, 10.0f);
    // Costs kShotCost and restarts the cooldown, so refilling waits 0.5 s.
    m_energy = std::clamp(m_energy - kShotCost, 0.0f, 1.0f);
    m_energyCooldown = kShotCooldown;
    Engine::CCamera* camera = m_world->GetCamera() ? m_world->GetCamera() : Engine::CCamera::GetCurrent();
    Math::SVector3 end;
    if (camera && CursorPointAt(kCursorDepth, end))
    {
        // From above the viewer's shoulder, on the cursor's side of the screen.
        const Math::STransform& eye = camera->GetWorldTransform();
        const Math::SVector3 right = Math::Rotate(eye.rotation, Math::V3(1, 0, 0));
        // side is how far right of centre the end lies, as a fraction of the depth, clamped to
        // -1..1.
        const float side = std::clamp(Math::Dot(end - eye.position, right) / kCursorDepth, -1.0f, 1.0f);
        m_shotRay.on = true;
        // The ray starts 2 units up and, in camera space, 1 unit right at the centre, moving 1.1
        // units per unit of side: from -0.1 at the left edge to 2.1 at the right.
        m_shotRay.from = eye.position + Math::Rotate(eye.rotation, Math::V3(1.0f + side * 1.1f, 2.0f, 0));
        m_shotRay.to = end;
        m_shotRay.thickness = 0.005f;
        m_shotRay.time = 0.45f;
        m_shotRay.width = 0.19f;
        m_shotRay.age = 0;
        m_shotRay.alpha = 1.0f;
    }
    return true;
}

void CPlayer::UpdateRays(float dt)
{
    // The power ray is only on while holding; UpdateHolding turns it back on each step.
    if (m_cursorMode != CURSOR_HOLDING) m_powerRay.on = false;
    if (!m_shotRay.on) return;
    m_shotRay.age += dt;
    if (m_shotRay.age >= m_shotRay.time)
    {
        m_shotRay.on = false;
        m_shotRay.alpha = 0;
        return;
    }
    // Full alpha for the first 0.05 s, then a linear fade to 0 at time: with time 0.45, age 0.25
    // gives 1 - 0.2/0.4 = 0.5.
    m_shotRay.alpha =
        m_shotRay.age < 0.05f ? 1.0f : std::clamp(1.0f - (m_shotRay.age - 0.05f) / (m_shotRay.time - 0.05f), 0.0f, 1.0f);
}

void CPlayer::UpdateCursor()
{
    m_cursorX = m_mouseX + (m_cursorX - m_mouseX) * kCursorKeep;
    m_cursorY = m_mouseY + (m_cursorY - m_mouseY) * kCursorKeep;
    const float dx = m_cursorX - m_lastCursorX, dy = m_cursorY - m_lastCursorY;
    // The squared distances are compared, so more than 100 pixels moved in one step counts as a
    // jump.
    const bool jumped = dx * dx + dy * dy > kCursorJump * kCursorJump;
    m_lastCursorX = m_cursorX;
    m_lastCursorY = m_cursorY;
    Math::SVector3 at;
    // Without a camera the effects stay where they were.
    if (!CursorPointAt(kCursorDepth, at)) return;
    PlaceParticleSystem(m_cursorEffect, at, {}, Math::V3(1, 1, 1));
    // A hidden cursor does not restart its trail; SetCursorVisible restarts it when shown again.
    if (jumped && m_cursorVisible) SetParticleSystemActive(m_cursorEffect, true, true);
    PlaceParticleSystem(m_dragEffect, at, {}, Math::V3(1, 1, 1));
    const bool holding = m_cursorMode == CURSOR_HOLDING;
    // The drag effect is switched only when its state differs, so it is not restarted every step
    // while holding.
    if (IsParticleSystemActive(m_dragEffect) != holding) SetParticleSystemActive(m_dragEffect, holding, true);
}

void CPlayer::LoadCursorTextures()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    Engine::CTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
    if (!textures) return;
    // The order fixes the indices Draw uses: 0 cursor, 1 wind, 2 arrow, 3 shot mark.
    const char* paths[kCursorTextureCount] = {"Textures/GUI/Cursor.tex", "Textures/GUI/CursorWind.tex",
                                              "Textures/GUI/CursorFlecha.tex", "Textures/Smash.tex"};
    for (int32_t i = 0; i < kCursorTextureCount; ++i)
        m_cursorTextures[i] = textures->Acquire(paths[i]);
}

void CPlayer::ReleaseCursorTextures()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    Engine::CTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
    for (int32_t& texture : m_cursorTextures)
    {
        // -1 marks a texture that was never acquired or is already released, so releasing twice
        // does nothing.
        if (textures && texture >= 0) textures->Release(texture);
        texture = -1;
    }
}

void CPlayer::Draw()
{
    // The effects and rays are drawn by the particle manager and the render
    // queue; here the shot marks and the cursor's picture.
    Engine::CEngine* engine = Engine::CEngine::Get();
    Engine::C2DRenderer* r2d = engine ? engine->Get2DRenderer() : nullptr;
    if (!r2d) return;
    const Engine::SColor white{1.0f, 1.0f, 1.0f, 1.0f};
    if (m_cursorTextures[3] >= 0)
        for (const SShotMark& mark : m_shots)
            r2d->AddTexturedRectRotated({mark.screenX, mark.screenY}, {mark.size, mark.size}, 0, m_cursorTextures[3],
                                        Engine::SColor{1, 1, 1, 1.0f - mark.age / kShotMarkLife}, false, 4, 5);
    if (!m_cursorVisible) return;
    // Cursor.tex holds three pictures side by side: normal, drag, shoot.
    int32_t texture = m_cursorTextures[0];
    float cell = 0;
    const bool anyPower = m_dragPower || m_blowerPower || m_shootPower;
    // Priority: blower hover takes the wind picture; otherwise idle with no power takes the arrow;
    // otherwise a cell of Cursor.tex.
    if (m_hoverMode == HOVER_BLOWER)
        texture = m_cursorTextures[1];
    else if (m_cursorMode == CURSOR_IDLE && !anyPower)
        texture = m_cursorTextures[2];
    else if (m_hoverMode == HOVER_DRAG || m_hoverMode == HOVER_HOLDING)
        cell = 1;
    else if (m_hoverMode == HOVER_SHOOT)
        cell = 2;
    if (texture < 0) return;
    const Math::SVector2 centre{m_cursorX, m_cursorY};
    const Math::SVector2 size{kCursorSize, kCursorSize};
    if (texture == m_cursorTextures[0])
        r2d->AddTexturedRectWindow(centre, size, 0, texture, white, {cell / 3.0f, 0, (cell + 1) / 3.0f, 1}, 4, 5);
    else
        r2d->AddTexturedRectRotated(centre, size, 0, texture, white, false, 4, 5);
}
