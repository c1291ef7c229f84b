#pragma once
// CMyBitmap: a textured rectangle centred on the control's centre, optionally
// spinning. A texture that cannot be loaded leaves the handle -1 and the
// bitmap draws an untextured rectangle of its colour.

#include "ui/Control.h"

#include <cstdint>
#include <string>

class CMyBitmap : public CControl
{
  public:
    explicit CMyBitmap(CGUIManager* manager) : CControl(manager) {}

    void Clear() override;
    void Update(float dt) override;
    void Render(float dt) override;
    int32_t GetType() const override { return CONTROL_BITMAP; }

    void SetTexture(const std::string& path);
    const std::string& GetTexturePath() const { return m_texturePath; }
    int32_t GetTexture() const { return m_texture; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    float GetRotation() const { return m_rotation; }
    void SetSpin(bool spin, float degreesPerSecond);

  protected:
    ~CMyBitmap() override;

  private:
    void ReleaseTexture();

    std::string m_texturePath;
    int32_t m_texture = -1;
    float m_rotation = 0.0f;
    bool m_spin = false;
    float m_spinSpeed = 1.0f;
};
