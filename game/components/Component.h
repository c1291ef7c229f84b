#pragma once
// IComponent: behaviour an entity of any class may carry, at most one of each
// kind. The entity constructs components through AddComponent, owns them and
// deletes them in its Release.
//
// Kinds are fixed by the level format (the block that adds them):
//   1 MOVIL, 2 ARRASTRABLE, 3 SHOOTER, 4 RIDE, 5 AIRE, 6 PHYSIC, 7 ROMPIBLE.
// Which kinds can be constructed is decided by the table in
// ComponentKinds.cpp; a kind without a maker is skipped when a level names it.

#include <cstdint>
#include <string>

class CEntity;
class CDefBlock;
struct SWorldEvent;

enum EComponentKind : int32_t
{
    COMPONENT_NONE = 0,
    COMPONENT_MOVIL = 1,
    COMPONENT_ARRASTRABLE = 2,
    COMPONENT_SHOOTER = 3,
    COMPONENT_RIDE = 4,
    COMPONENT_AIRE = 5,
    COMPONENT_PHYSIC = 6,
    COMPONENT_ROMPIBLE = 7,
    COMPONENT_KIND_COUNT = 8
};

class IComponent
{
  public:
    explicit IComponent(CEntity* owner) : m_owner(owner) {}
    virtual ~IComponent() = default;
    IComponent(const IComponent&) = delete;
    IComponent& operator=(const IComponent&) = delete;

    virtual bool Init() { return true; }
    virtual void DebugDraw() {}
    virtual void ReadKeys(const CDefBlock& node) { (void)node; }
    virtual int32_t GetKind() const = 0;
    virtual void OnEntityMoved() {}
    virtual void DebugPrint(std::string& text);
    virtual bool OnWorldEvent(const SWorldEvent& event)
    {
        (void)event;
        return false;
    }
    virtual void Activate() {}
    virtual void Deactivate() {}
    // The step the entity gives every component, in the entity's fixed order.
    virtual void Update(float dt) { (void)dt; }

    CEntity* GetOwner() const { return m_owner; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }

  protected:
    CEntity* m_owner;
    bool m_enabled = true;
    int32_t m_state = 0;
};

// The level-file block of a kind ("MOVIL", ...), or "" for none.
const char* GetComponentBlockName(int32_t kind);
// The debug title of a kind ("COMPONENT_MOVIL", ...), or "" for none.
const char* GetComponentTitle(int32_t kind);
// Constructs a component of the kind for owner; null when the kind has no
// maker yet (or is out of range).
IComponent* MakeComponent(int32_t kind, CEntity* owner);
// Installs the maker of a kind (a class that plugs in, or a stand-in in a
// test); returns the one it replaces.
using ComponentMaker = IComponent* (*)(CEntity* owner);
ComponentMaker SetComponentMaker(int32_t kind, ComponentMaker make);
