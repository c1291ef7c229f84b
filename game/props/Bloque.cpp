/*
 * Drives a block that the player can drag, drop, shoot apart and lock. ReadKeys collects flags,
 * and Create turns them into a draggable, a physics body and a breakable component. Update runs
 * every frame. It copies the body's rotation, damps the slide, switches the looping drag sound,
 * counts landings, moves the dust trail, checks harmful neighbours and restores the block once a
 * break's explosion is done. OnHit breaks the block, LockIntoPlace freezes it, and Restore and
 * Reset move it back through Teleport. The flags m_locked and m_broken gate most of these paths.
 */
#include "game/props/Bloque.h"

#include "audio/AudioContext.h"
#include "audio/AudioManager.h"
#include "audio/AudioPlayer.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundFX.h"
#include "core/defblock/DefBlock.h"
#include "game/components/ComponentArrastrable.h"
#include "game/components/ComponentPhysic.h"
#include "game/components/ComponentRompible.h"
#include "game/entities/EntityFactory.h"
#include "game/props/PropMotion.h"
#include "game/world/ParticleStarts.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace
{
constexpr float kDragEmitterRange = 30.0f;
constexpr float kDragEmitterVolume = 0.4f;

// Both path separators are accepted, and any path containing a stem counts, such as
// "Models/Brick2.mdl".
bool IsStoneModel(const std::string& path)
{
    for (const char* stem : {"Models/Piedra", "Models\\Piedra", "Models/Brick", "Models\\Brick"})
        if (path.find(stem) != std::string::npos) return true;
    return false;
}

// One static generator with a fixed seed serves every block, so the picks follow one shared
// sequence. The count must be at least 1: with a count of 5 the result is 0 to 4.
int RandomIndex(int count)
{
    static std::minstd_rand generator(4242u);
    return std::uniform_int_distribution<int>(0, count - 1)(generator);
}
} // namespace

CBloque::CBloque()
{
    m_damage = 100;
    // The first landing may be heard at once.
    m_sinceLanding = kLandingGap;
}

CBloque::~CBloque()
{
    // The destructor frees the drag emitter and its handle, which Release leaves alone.
    ReleaseParticleSystem(m_dustTrail);
    m_dustTrail = nullptr;
    // Pausing first keeps the state flag consistent before the emitter is freed.
    SetDragSound(false);
    if (m_dragEmitter) m_dragEmitter->Release();
    m_dragEmitter = nullptr;
    if (Audio::CAudioManager* audio = Audio::CAudioManager::Get())
        if (m_dragSound != -1 && audio->GetSoundFXManager()) audio->GetSoundFXManager()->Release(m_dragSound);
    m_dragSound = -1;
}

int32_t CBloque::GetType() const
{
    return ENTITY_BLOQUE;
}

bool CBloque::Init(CWorld* world)
{
    CEntity::Init(world);
    // Slot 0 loads impactrock.snd and slots 1 to 4 load impactrock2.snd to impactrock5.snd. The
    // c_str of each temporary string stays valid for the Load call.
    for (size_t i = 0; i < m_impacts.size(); ++i)
        m_impacts[i].Load(i == 0 ? "Sounds/impactrock.snd"
                                 : ("Sounds/impactrock" + std::to_string(i + 1) + ".snd").c_str());
    m_explosions[0].Load("Sounds/Explosion1.snd");
    m_explosions[1].Load("Sounds/Explosion2.snd");
    m_lockSound.Load("Sounds/EncajarPiedra.snd");
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    // The drag emitter exists only when the manager, the sound-effect manager and the context are
    // all present. Otherwise it stays null and SetDragSound does nothing.
    if (audio && audio->GetSoundFXManager() && audio->GetContext())
    {
        m_dragSound = audio->GetSoundFXManager()->Acquire("Sounds/dragrock.snd");
        if (m_dragSound != -1)
            m_dragEmitter = audio->GetContext()->CreateEmitter(m_dragSound, CPropSound::kPriority,
                                                               Audio::CAudioPlayer::FLAG_LOOP);
        if (m_dragEmitter)
        {
            m_dragEmitter->SetRange(kDragEmitterRange);
            m_dragEmitter->SetVolume(kDragEmitterVolume);
            // The emitter starts stopped, and SetDragSound then switches it between playing and
            // paused.
            m_dragEmitter->SetState(Audio::CAudioPlayer::STATE_STOPPED);
        }
    }
    return true;
}

void CBloque::Release()
{
    ReleaseParticleSystem(m_dustTrail);
    m_dustTrail = nullptr;
    for (CPropSound& sound : m_impacts)
        sound.Release();
    for (CPropSound& sound : m_explosions)
        sound.Release();
    m_lockSound.Release();
    CEntity::Release();
}

void CBloque::ReadKeys(const CDefBlock& node)
{
    // Create builds the body and the draggable from these: all of them are
    // known before the common keys run it.
    m_movableByPlayer = node.GetBool("MOVIBLE_JUGADOR", true);
    m_canShot = node.GetBool("CAN_SHOT", false);
    m_woodBox = node.GetBool("WOODBOX", false);
    m_woodBoxStrong = node.GetBool("WOODBOXSTRONG", false);
    CDefBlock drag = node.GetChild("ARRASTRABLE");
    // An axis is blocked only when the ARRASTRABLE child exists and its value is nonzero.
    m_blockX = drag.IsValid() && drag.GetInt("BLOCK_X", 0) != 0;
    m_blockY = drag.IsValid() && drag.GetInt("BLOCK_Y", 0) != 0;
    m_blockRotation = node.GetBool("BLOCK_ROT", true);
    m_restoreOnShoot = node.GetBool("RESTORE_ON_SHOOT", true);
    m_canBreak = node.GetBool("CAN_BREAK", true);
    m_restoreOnDeath = node.GetBool("RESTORE_ON_DEATH", true);
    m_checkEnemies = node.GetBool("CHECK_COLLISIONS_ENEMY", false);
    m_blockId = node.GetInt("BLOCKID", 0);
    CDefBlock models = node.GetChild("MODELS");
    // The block counts as stone if any listed model file matches. A FILE of "Brick" is tested as
    // "Models/Brick.mdl".
    for (uint32_t i = 0; i < models.GetChildCount(); ++i)
        if (const char* file = models.GetChildAt(i).GetString("FILE", nullptr))
            m_stone = m_stone || IsStoneModel(std::string("Models/") + file + ".mdl");
    CEntity::ReadKeys(node);
    // The level's draggable block sets its own keys; the weight and the
    // body's handling are the block's.
    if (auto* arrastrable = dynamic_cast<CComponentArrastrable*>(GetComponent(COMPONENT_ARRASTRABLE)))
    {
        arrastrable->SetWeight(IsCrate() ? 11.0f : 6.0f);
        arrastrable->SetKeepBodySettings(m_woodBoxStrong);
        arrastrable->SetOrigin(m_position);
    }
    // Only blocks that restore on death listen for the restart event.
    if (m_restoreOnDeath) ListenToWorldEvents();
    // The restore point and the landing reference are taken from the position after the common
    // keys have placed the block.
    m_restorePosition = m_position;
    m_lastGroundY = m_position.y;
}

void CBloque::Create()
{
    if (auto* arrastrable = dynamic_cast<CComponentArrastrable*>(AddComponent(COMPONENT_ARRASTRABLE)))
    {
        arrastrable->SetWeight(IsCrate() ? 11.0f : 6.0f);
        arrastrable->SetKeepBodySettings(m_woodBoxStrong);
        arrastrable->SetOrigin(m_position);
        arrastrable->SetAxisBlocks(m_blockX, m_blockY);
    }
    m_useForces = true;
    if (auto* physic = dynamic_cast<CComponentPhysic*>(AddComponent(COMPONENT_PHYSIC)))
    {
        Physics::SPhysicBodyDesc& desc = physic->GetDesc();
        desc.shape = Physics::EPhysicShape::Box;
        // The mass is 30 for a movable block and 250 otherwise. A wood box gets 10, and a strong
        // wood box gets 250, which overrides both because it is checked last.
        desc.mass = m_movableByPlayer ? 30.0f : 250.0f;
        if (m_woodBox) desc.mass = 10.0f;
        if (m_woodBoxStrong) desc.mass = 250.0f;
        desc.friction = IsCrate() ? 0.8f : 0.5f;
        desc.blockZ = true;
        desc.classifyContacts = true;
        desc.checkGround = true;
        desc.lockX = m_blockX;
        desc.lockY = m_blockY;
        // With BLOCK_ROT off the body may rotate freely. A crate locks only its X and Y rotation,
        // and any other block blocks rotation entirely.
        if (!m_blockRotation)
            desc.blockRotation = false;
        else if (IsCrate())
            desc.lockRotationX = desc.lockRotationY = true;
        else
            desc.blockRotation = true;
        // The horizontal speed limit is applied only when the body was created.
        if (physic->CreateBody()) physic->GetBody().SetSpeedLimitX(true, kSpeedLimitX);
    }
    if (auto* rompible = dynamic_cast<CComponentRompible*>(AddComponent(COMPONENT_ROMPIBLE)))
    {
        rompible->SetMaxPhases(0);
        rompible->SetExplosionAnim("Explota");
        // The block is kept after it explodes, so that Update can restore it.
        rompible->SetDeleteWhenExploded(false);
    }
    m_restorePosition = m_position;
}

void CBloque::OnLevelLoaded()
{
    if (!m_stone) return;
    // A dust trail runs only for stone blocks, and one that already exists is not started again.
    if (!m_dustTrail) m_dustTrail = StartParticleSystem("ParticleSystems/Bloque.ps", m_position);
}

CComponentPhysic* CBloque::GetPhysic() const
{
    auto* physic = dynamic_cast<CComponentPhysic*>(GetComponent(COMPONENT_PHYSIC));
    // This returns null both when the component is missing and when its body was never created.
    // Callers treat either case as having no body.
    return physic && physic->GetBody().IsCreated() ? physic : nullptr;
}

void CBloque::SetDragSound(bool playing)
{
    // The emitter is touched only when the state changes, and it pauses rather than stops, so the
    // loop resumes where it left off.
    if (!m_dragEmitter || playing == m_dragSoundPlaying) return;
    m_dragSoundPlaying = playing;
    m_dragEmitter->SetState(playing ? Audio::CAudioPlayer::STATE_PLAYING : Audio::CAudioPlayer::STATE_PAUSED);
}

void CBloque::Update(float dt)
{
    CEntity::Update(dt);
    CComponentPhysic* physic = GetPhysic();
    Physics::CPhysicBody* body = physic ? &physic->GetBody() : nullptr;
    const bool inWorld = body && !body->IsRemovedFromWorld();
    // A locked block or one with no body is drawn without rotation.
    SetRotation(m_locked || !body ? SQuat() : body->GetRotation(), false);
    const bool onGround = inWorld && body->IsOnGround();
    const SVector3 v = inWorld ? body->GetLinearVelocity() : SVector3();
    if (inWorld && m_blockY)
        body->SetLinearVelocity(Math::V3(DecayTowardsZero(v.x, kSlideDecay * dt), v.y, v.z), body->GetAngularVelocity());
    if (m_dragEmitter) m_dragEmitter->PlaceAt(m_position);
    // The drag sound plays only for an unlocked, unbroken block on the ground moving faster than 1
    // unit per second in X.
    SetDragSound(!m_locked && !m_broken && onGround && std::fabs(v.x) > 1.0f);
    if (inWorld) UpdateLanding(onGround);
    if (m_dustTrail)
    {
        // The dust trail advances only while the block moves more than 0.6 units per second; at dt
        // 0.02 that is 0.012 per frame.
        const bool moving = onGround && Math::Length(m_position - m_previousPosition) > 0.6f * dt;
        PlaceParticleSystem(m_dustTrail, m_position, SQuat(), Math::V3(1, 1, 1));
        if (moving) AdvanceParticleSystem(m_dustTrail, dt);
    }
    if (m_checkEnemies && !m_locked && !m_broken) UpdateEnemyContacts();
    if (auto* rompible = dynamic_cast<CComponentRompible*>(GetComponent(COMPONENT_ROMPIBLE)))
        if (m_broken && rompible->GetExplosion() == CComponentRompible::EXPLOSION_DONE)
        {
            PlayAnim("Pose", false, -1.0f);
            ResetModelsColour();
            Restore();
        }
    // m_lockSoundPlayed starts true, so this delayed impact sound only follows a call to
    // LockIntoPlace, kLockSoundDelay seconds after it.
    if (m_locked && !m_lockSoundPlayed)
    {
        m_lockClock += dt;
        if (m_lockClock >= kLockSoundDelay)
        {
            m_lockSoundPlayed = true;
            m_impacts[0].PlayAt(m_position, 55.0f);
        }
    }
}

void CBloque::UpdateLanding(bool onGround)
{
    // The timer adds the world's last step and not Update's dt.
    m_sinceLanding += m_world ? m_world->GetLastStep() : 0.0f;
    // A landing is the frame the block touches ground after being airborne, and only if at least
    // kLandingGap seconds have passed since the last counted landing.
    if (onGround && !m_wasOnGround && m_sinceLanding >= kLandingGap)
    {
        // The gap restarts even for landings too soft to be heard.
        m_sinceLanding = 0;
        // A drop of 2 gives f = 0.4, heard at 45 × 0.4 = 18. Drops under 0.5 give f below 0.1 and
        // are silent. An f of 0.15 is raised to the 0.2 floor, giving a volume of 9.
        const float f = std::clamp(std::fabs(m_position.y - m_lastGroundY) / kFullLanding, 0.0f, 1.0f);
        if (f >= 0.1f)
        {
            ++m_landings;
            m_impacts[size_t(RandomIndex(int(m_impacts.size())))].PlayAt(m_position, 45.0f * std::max(f, 0.2f));
            if (m_stone) StartParticleEffect("ParticleSystems/BloqueCaida.ps", m_position);
        }
    }
    m_wasOnGround = onGround;
    // The reference height follows the block only while it is grounded, so the fall is measured
    // from the last ground it stood on.
    if (onGround) m_lastGroundY = m_position.y;
}

void CBloque::UpdateEnemyContacts()
{
    if (!m_world) return;
    // Without a body the reach is 1.5. With a body it is half the height of its box, so a box 2
    // high gives a reach of 1.
    float reach = 1.5f;
    if (CComponentPhysic* physic = GetPhysic())
    {
        SVector3 low, high;
        physic->GetBody().GetAabb(low, high);
        reach = std::max(0.0f, (high.y - low.y) * 0.5f);
    }
    const std::vector<CEntity*>& active = m_world->GetActiveEntities();
    const size_t count = active.size();
    // The loop stops at the smaller of the starting count and the list's current size.
    for (size_t i = 0; i < count && i < active.size(); ++i)
    {
        CEntity* other = active[i];
        if (other == this || !other->IsReady() || !other->IsHarmful()) continue;
        if (!other->HitTest(m_position, reach)) continue;
        // The first harmful entity in reach breaks the block, and the scan stops there.
        OnHit(1);
        return;
    }
}

void CBloque::OnHit(int32_t kind)
{
    (void)kind;
    // The hit kind is ignored. CAN_BREAK off, a lock or an earlier break each leave the block
    // intact.
    if (!m_canBreak || m_locked || m_broken) return;
    auto* rompible = dynamic_cast<CComponentRompible*>(GetComponent(COMPONENT_ROMPIBLE));
    // The block counts as broken only if the breakable component accepts the break.
    if (!rompible || !rompible->Break()) return;
    m_broken = true;
    if (CGameParticleInstance* effect = StartParticleSystem("ParticleSystems/PiedraDisparable.ps", m_position))
    {
        PlaceParticleSystem(effect, m_position, SQuat(), Math::V3(5, 5, 5));
        AddParticleInstance(effect, {}, false);
    }
    // The body is put to sleep, and Activate keeps it asleep until Restore.
    if (CComponentPhysic* physic = GetPhysic()) physic->GetBody().Deactivate();
    m_explosions[size_t(RandomIndex(2))].PlayAt(m_position, 50.0f);
    SetDragSound(false);
}

void CBloque::LockIntoPlace()
{
    if (m_locked) return;
    // Every model rotation is cleared, so the locked block sits square.
    for (SModelEntry& entry : m_models)
        entry.rotation = SQuat();
    SetRotation(SQuat(), true);
    m_locked = true;
    m_lockClock = 0;
    // This arms the delayed second sound in Update.
    m_lockSoundPlayed = false;
    PlayAnim("Activar", false, -1.0f);
    SetDragSound(false);
    m_lockSound.PlayAt(m_position, 55.0f);
    if (CComponentPhysic* physic = GetPhysic())
    {
        physic->GetBody().Deactivate();
        physic->SetEnabled(false);
    }
    // A block held by the player when it snaps in is let go, and nothing
    // drags it or sends it back to its origin while it sits in the lock.
    if (auto* drag = dynamic_cast<CComponentArrastrable*>(GetComponent(COMPONENT_ARRASTRABLE)))
    {
        if (drag->GetState() == CComponentArrastrable::ARRASTRABLE_DRAGGED) drag->StopDrag();
        drag->SetState(CComponentArrastrable::ARRASTRABLE_IDLE);
        // The draggable's previous enabled state is kept so that Reset can give it back.
        m_dragWasEnabled = drag->IsEnabled();
        drag->SetEnabled(false);
    }
}

void CBloque::Teleport(SVector3 position)
{
    if (CComponentPhysic* physic = GetPhysic())
    {
        Physics::CPhysicBody& body = physic->GetBody();
        body.SetPosition(position);
        body.SetLinearVelocity({}, {});
    }
    // The entity is moved after its body, together with its velocity and impulse, so nothing
    // carries it away from the new point.
    SetPosition(position, true);
    m_velocity = {};
    ClearImpulse();
}

void CBloque::Restore()
{
    Teleport(m_restorePosition);
    // The next landing is measured from the restore point.
    m_lastGroundY = m_restorePosition.y;
    m_broken = false;
    if (CComponentPhysic* physic = GetPhysic())
        if (!m_locked && m_world && m_world->IsActive(this)) physic->GetBody().Activate();
    if (auto* rompible = dynamic_cast<CComponentRompible*>(GetComponent(COMPONENT_ROMPIBLE))) rompible->ResetBreak();
}

void CBloque::Activate()
{
    // The world wakes the components of entities that come near; a locked
    // or broken block's body stays out of the physics world.
    for (IComponent* component : m_components)
    {
        if (component->GetKind() == COMPONENT_PHYSIC && (m_locked || m_broken)) continue;
        component->Activate();
    }
}

void CBloque::OnReleased()
{
    CComponentPhysic* physic = GetPhysic();
    // A block let go in mid-air measures its fall from the release height. Released at y 8 and
    // landing at y 3, it gives f = 1, heard at the full 45.
    if (physic && !physic->GetBody().IsOnGround()) m_lastGroundY = m_position.y;
}

float CBloque::GetDragEnergyRate() const
{
    CComponentPhysic* physic = GetPhysic();
    // The rate is 0.05 on the ground or with no body, and 0.1 while falling. While rising, it is
    // vy for a strong wood box and vy / 10 for any other, so vy 3 gives 0.3.
    if (!physic || physic->GetBody().IsOnGround()) return 0.05f;
    const float vy = physic->GetBody().GetLinearVelocity().y;
    if (vy < 0) return 0.1f;
    return m_woodBoxStrong ? vy : vy / 10.0f;
}

bool CBloque::OnWorldEvent(const SWorldEvent& event)
{
    // Every event still reaches the base handler.
    if (event.name == "CORVANE_RESTART" && m_restoreOnDeath && !m_locked) Restore();
    return CEntity::OnWorldEvent(event);
}

void CBloque::Reset()
{
    // Reset undoes a lock by restoring the pose, enabling the body and returning the draggable to
    // its remembered state, then calls Restore.
    SetState(ENTITY_STATE_READY);
    if (m_locked)
    {
        m_locked = false;
        PlayAnim("Pose", false, -1.0f);
        if (CComponentPhysic* physic = GetPhysic()) physic->SetEnabled(true);
        if (IComponent* drag = GetComponent(COMPONENT_ARRASTRABLE)) drag->SetEnabled(m_dragWasEnabled);
    }
    Restore();
}
