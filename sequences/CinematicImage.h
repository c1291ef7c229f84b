#pragma once
// CCinematicImage: a picture of the film, a textured quad (or an untextured
// one without a texture) drawn with its own blend factors.
//
// Contract:
// - ReadKeys acquires IMAGE through the engine's texture manager when both
//   exist; SIZE_X and SIZE_Y default to the texture's size in pixels, or to
//   the project size without a texture. Release gives the texture back.

#include "sequences/CinematicGraphic.h"

#include <cstdint>

class CCinematicImage final : public CCinematicGraphic
{
  public:
    explicit CCinematicImage(CCinematic* parent) : CCinematicGraphic(parent) {}
    ~CCinematicImage() override { CCinematicImage::Release(); }

    bool ReadKeys(const CDefBlock& block, float defaultStart) override;
    void Release() override;
    void Draw() override;
    int32_t GetKind() const override { return CinematicFormat::KIND_IMAGE; }

    int32_t GetTexture() const { return m_texture; }
    float GetSizeX() const { return m_sizeX; }
    float GetSizeY() const { return m_sizeY; }
    uint32_t GetSourceBlend() const { return m_sourceBlend; }
    uint32_t GetDestinationBlend() const { return m_destinationBlend; }

  private:
    int32_t m_texture = -1;
    float m_sizeX = 0.0f;
    float m_sizeY = 0.0f;
    uint32_t m_sourceBlend = CinematicFormat::kBlendSrcAlpha;
    uint32_t m_destinationBlend = CinematicFormat::kBlendInvSrcAlpha;
};
