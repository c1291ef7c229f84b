#pragma once
// CAltarFavor (type 4): a checkpoint altar. When the player character
// touches it, it lights up and her checkpoint becomes the altar (2 above
// it, on the play plane). Altars named "AltarFavorOculto*" are hidden: no
// model, no fire, but they still set the checkpoint.

#include "game/entities/Entity.h"
#include "game/props/PropSound.h"
#include "game/world/GameHooks.h"

class CAltarFavor : public CEntity, public ICheckpointAltar
{
  public:
    static constexpr float kCheckpointHeight = 2.0f;

    CAltarFavor();
    ~CAltarFavor() override;

    bool Init(CWorld* world) override;
    void Release() override;
    void Create() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Reset() override;

    bool IsActive() const override { return m_active; }
    void SetActive(bool active) override;
    bool IsHidden() const { return m_hidden; }

  private:
    bool m_active = false;
    bool m_hidden = false;
    CPropSound m_sound;
};
