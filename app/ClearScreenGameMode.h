#pragma once
// A mode that only clears the frame: it stands in for every screen until the
// real modes exist, reporting the type id it was created for.

#include "app/GameMode.h"

class CClearScreenGameMode final : public IGameMode
{
  public:
    explicit CClearScreenGameMode(int32_t type) : m_type(type) {}
    ~CClearScreenGameMode() override { Release(); }

    bool Init() override;
    void Update(float dt) override;
    void Render(float dt) override;
    int32_t GetType() const override { return m_type; }

  private:
    int32_t m_type;
    float m_time = 0.0f;
};
