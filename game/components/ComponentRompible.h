#pragma once
// CComponentRompible (kind 7, block ROMPIBLE): an entity that breaks in
// stages, one per break event, then explodes and (by default) goes away.
//
// Contract:
// - Each stage plays the graph node "Fase<n>"; after the last the explosion
//   animation plays and the models fade out.
// - The explosion is over when the first model's graph has left the
//   explosion node; an entity without a model or graph is over at once.

#include "game/components/Component.h"

#include <string>

class CComponentRompible final : public IComponent
{
  public:
    enum EExplosion : int32_t
    {
        EXPLOSION_NONE = 0,
        EXPLOSION_RUNNING = 1,
        EXPLOSION_DONE = 2
    };
    static constexpr float kFadeTime = 0.6f;
    static constexpr float kFadeStart = 0.3f;

    explicit CComponentRompible(CEntity* owner) : IComponent(owner) {}

    void ReadKeys(const CDefBlock& node) override;
    int32_t GetKind() const override { return COMPONENT_ROMPIBLE; }
    void DebugPrint(std::string& text) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void Update(float dt) override;

    // True when the entity has broken completely.
    bool Break();
    void ResetBreak();

    int32_t GetPhase() const { return m_phase; }
    int32_t GetMaxPhases() const { return m_maxPhases; }
    int32_t GetExplosion() const { return m_explosion; }
    float GetAlpha() const { return m_alpha; }
    void SetDeleteWhenExploded(bool on) { m_deleteWhenExploded = on; }
    // Settings an entity class fixes in code.
    void SetMaxPhases(int32_t phases) { m_maxPhases = phases < 0 ? 0 : phases; }
    void SetExplosionAnim(const std::string& node) { m_explosionAnim = node; }

  private:
    bool ExplosionOver() const;

    int32_t m_maxPhases = 2;
    int32_t m_phase = 0;
    std::string m_breakEvent;
    bool m_deleteWhenExploded = true;
    std::string m_explosionAnim;
    int32_t m_explosion = EXPLOSION_NONE;
    float m_fadeTimer = 0;
    float m_alpha = 1.0f;
};

IComponent* MakeComponentRompible(CEntity* owner);
