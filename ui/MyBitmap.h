#pragma once
// CMyBitmap: a textured rectangle centred on the control's centre, optionally
// spinning. A texture that cannot be loaded leaves the handle -1 and the
// bitmap draws an untextured rectangle of its colour.
//
// Animated pictures: the texture is an atlas of rows x columns cells, read
// left to right and top to bottom, and the bitmap shows frames of them in
// turn at a rate, looping or stopping on the last. A grid of no rows or no
// columns shows the whole texture; a frame count outside 1 .. rows x columns
// means every cell; a rate that is not positive holds the current frame.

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
    void SetAnimation(int32_t rows, int32_t columns, int32_t frames, float framesPerSecond, bool loop);
    void SetFrame(int32_t frame);
    int32_t GetFrame() const { return m_frame; }
    int32_t GetFrameCount() const { return m_frames; }
    bool IsAnimated() const { return m_rows > 0 && m_columns > 0; }

  protected:
    ~CMyBitmap() override;

  private:
    void ReleaseTexture();

    std::string m_texturePath;
    int32_t m_texture = -1;
    float m_rotation = 0.0f;
    bool m_spin = false;
    float m_spinSpeed = 1.0f;
    int32_t m_rows = 0, m_columns = 0;
    int32_t m_frames = 1;
    int32_t m_frame = 0;
    float m_framesPerSecond = 0.0f;
    float m_frameTime = 0.0f;
    bool m_loop = true;
};
