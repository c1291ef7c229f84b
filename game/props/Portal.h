#pragma once
// CPortal (type 12): the level's portal. It has no behaviour of its own; its
// models cast shadows and PORTALSTART marks the one the level starts at.

#include "game/entities/Entity.h"

class CPortal : public CEntity
{
  public:
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    bool IsStart() const { return m_start; }

  private:
    bool m_start = false;
};
