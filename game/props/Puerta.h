#pragma once
// CPuerta (type 18): a sliding gate held by its locks. Each "INT_ON" or
// "UNLOCK_ONE" takes one lock off; with none left it opens: the player can
// then drag it along its one free axis (Y, or X for a HORIZONTAL gate).
//
// Contract:
// - A gate with locks cannot be dragged; LOCKS 0 is open from the start.
// - Events beyond the last lock change nothing.
// - Without a physics body or a draggable component the operations that
//   need them do nothing.

#include "engine/anim/AnimEventListener.h"
#include "game/entities/Entity.h"
#include "game/props/PropSound.h"

class CComponentPhysic;

class CPuerta : public CEntity, public Engine::IAnimEventListener
{
  public:
    static constexpr float kSymbolFadeTime = 0.75f;
    static constexpr float kFreeAxisDecay = 20.0f;
    static constexpr float kSpeedLimitX = 5.0f;

    CPuerta();
    ~CPuerta() override;

    bool Init(CWorld* world) override;
    void Release() override;
    void Create() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Update(float dt) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void OnAnimEvent(const Engine::AnimEvent& event) override;

    int32_t GetLocks() const { return m_locks; }
    bool IsHorizontal() const { return m_horizontal; }
    bool IsBig() const { return m_big; }
    float GetSymbolAlpha() const { return m_symbolAlpha; }

  private:
    void Unlock();
    void ApplySymbol();
    void ListenToAnimations(bool on);
    CComponentPhysic* Body() const;

    bool m_horizontal = false;
    int32_t m_locks = 0;
    bool m_big = false;
    bool m_fading = false;
    float m_symbolAlpha = 1.0f;
    CPropSound m_metal1, m_metal2;
};
