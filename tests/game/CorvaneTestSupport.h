#pragma once
// The heroine's tests: a flat floor (its top at y = 0), the heroine on it,
// and small stand-ins for the props she meets: a hazard, a power-up that
// rises for a while after it was taken, a checkpoint altar and a mine that
// holds her. Events broadcast by the world are recorded with their time.

#include "game/player/Corvane.h"
#include "game/world/GameHooks.h"
#include "game/world/PlayerHooks.h"
#include "tests/game/GameTestSupport.h"

#include <string>
#include <vector>

// Harmful and touchable, with the level's DAMAGE (type PINCHO).
class CTestHazard : public CEntity
{
  public:
    CTestHazard()
    {
        m_touchable = true;
        m_harmful = true;
    }
    int32_t GetType() const override { return ENTITY_PINCHO; }
    void OnTouchedByPlayer(CEntity*) override { ++touches; }
    int touches = 0;
};

// A power-up (type POWERUP): once touched it rises for riseSteps steps,
// still touchable, then marks itself for deletion.
class CTestPowerUp : public CEntity, public IPickUp
{
  public:
    CTestPowerUp() { m_touchable = true; }
    int32_t GetType() const override { return ENTITY_POWERUP; }
    int32_t GetKind() const override { return kind; }
    int32_t GetTreasureId() const override { return number; }
    bool IsSilent() const override { return silent; }
    void OnTouchedByPlayer(CEntity*) override
    {
        ++touches;
        // Touch handlers may add entities while the heroine walks the list.
        if (spawnOnTouch && touches == 1 && m_world) m_world->SpawnEntity(ENTITY_DEFAULT);
    }
    void Update(float dt) override
    {
        CEntity::Update(dt);
        if (touches > 0 && ++rise >= riseSteps) SetState(ENTITY_STATE_MARKED_FOR_DELETE);
    }
    int32_t kind = KIND_TREASURE;
    int32_t number = 7;
    bool silent = false;
    bool spawnOnTouch = false;
    int riseSteps = 20;
    int rise = 0;
    int touches = 0;
};

class CTestAltar : public CEntity, public ICheckpointAltar
{
  public:
    CTestAltar() { m_touchable = true; }
    int32_t GetType() const override { return ENTITY_ALTARFAVOR; }
    bool IsActive() const override { return active; }
    void SetActive(bool on) override
    {
        active = on;
        ++activations;
        if (auto* owner = dynamic_cast<ICheckpointOwner*>(m_world->GetPlayerCharacter()))
            owner->SetCheckpoint(GetPosition());
    }
    bool active = false;
    int activations = 0;
};

class CTestMine : public CEntity, public IGrabber
{
  public:
    int32_t GetType() const override { return ENTITY_MENA; }
    void Explode() override { ++explosions; }
    int explosions = 0;
};

struct SEventLog final : IWorldEventReceiver
{
    struct SEntry
    {
        std::string name;
        int32_t sender;
        int32_t intParam;
        double time;
    };
    bool OnWorldEvent(const SWorldEvent& event) override
    {
        entries.push_back({event.name, event.senderId, event.intParam, world ? world->GetTime() : 0.0});
        return false;
    }
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const SEntry& e : entries)
            n += e.name == name;
        return n;
    }
    const SEntry* Find(const std::string& name) const
    {
        for (const SEntry& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
    CWorld* world = nullptr;
    std::vector<SEntry> entries;
};

class CorvaneTestBase : public CGameTest
{
  protected:
    static constexpr const char* kFloor =
        "*VOLUMES { { *POS { *X 0.0 *Y -1.0 } *SCALE { *X 2000.0 *Y 2.0 *Z 10.0 } } }\n";

    CorvaneTestBase();
    ~CorvaneTestBase() override;
    // Loads the floor, the heroine at (x, y) and the extra entity blocks;
    // false when the heroine is missing.
    bool LoadHeroine(float x, float y, const std::string& extra = "");
    // Steps until the predicate holds (at most limit steps); the steps run,
    // or -1 when it never held.
    template <class P> int StepUntil(P predicate, int limit)
    {
        for (int i = 1; i <= limit; ++i)
        {
            Step();
            if (predicate()) return i;
        }
        return -1;
    }
    SVector3 BodyPosition() const;
    SVector3 BodyVelocity() const;
    template <class T> T* Find(const std::string& name) const
    {
        return dynamic_cast<T*>(m_world.FindEntity(name, false));
    }

    CCorvane* m_heroine = nullptr;
    SEventLog m_events;
};
