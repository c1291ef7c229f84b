#pragma once
// CPiedraCerradura (type 13): a lock stone that takes the one block carrying
// its BLOCKID. A matching block brought within reach is locked into place,
// pulled in over a second, set into the lock, and the lock's targets get
// "INT_ON".
//
// Contract:
// - States: 0 looking, 1 pulling the block in, 2 done.
// - BLOCKID 0 accepts nothing; a block of another id is left alone.
// - The block is moved with its body (velocities cleared), never by its
//   position alone; a block deleted meanwhile sends the lock back to looking.

#include "game/entities/Entity.h"

#include <string>
#include <vector>

class CBloque;

class CPiedraCerradura : public CEntity
{
  public:
    static constexpr float kReach = 0.6f;
    static constexpr float kPullTime = 1.0f;
    static constexpr float kPullShare = 0.25f;
    static constexpr SVector3 kSeat = {0, 0.9f, 6.263f};

    CPiedraCerradura();

    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Update(float dt) override;
    void Reset() override;

    int32_t GetLockState() const { return m_lockState; }
    int32_t GetBlockId() const { return m_blockId; }
    int32_t GetLockedEntity() const { return m_lockedEntity; }

  private:
    CBloque* FindMatchingBlock() const;

    int32_t m_blockId = 0;
    std::vector<std::string> m_targets;
    int32_t m_lockState = 0;
    float m_clock = 0;
    int32_t m_lockedEntity = 0;
};
