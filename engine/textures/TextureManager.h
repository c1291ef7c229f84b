#pragma once
// Engine::CTextureManager: the engine's texture resources by name and handle
// (the common manager contract: one reference per acquire, the last release
// frees), plus copy targets, render targets and textures read from an open
// file. Every creation under a name that is already registered only adds a
// reference to the existing texture (its size and format are not checked).

#include "engine/device/DeviceObjects.h"
#include "engine/device/EngineResourceManager.h"
#include "engine/textures/Texture2D.h"

#include <cstdint>
#include <string_view>

class IFile;

namespace Engine
{
class CTextureManager : public CEngineResourceManager<CTexture2D, 1>, public ITextureBindings
{
  public:
    explicit CTextureManager(CEngine* engine) : CEngineResourceManager(engine) {}

    int32_t CreateCopyTarget(std::string_view name, uint32_t width, uint32_t height, uint32_t format);
    // depthFormat 0: no depth image.
    int32_t CreateRenderTarget(std::string_view name, uint32_t width, uint32_t height, uint32_t colorFormat,
                               uint32_t depthFormat);
    // Reads the next texture resource from file (fonts keep their pages so).
    int32_t AcquireFromFile(std::string_view name, IFile* file);

    uint32_t GetTextureFlags(int32_t handle) const;
    void GetTextureSize(int32_t handle, uint32_t* width, uint32_t* height) const;
    void SetTextureWrap(int32_t handle, uint32_t wrap);
    void SetTextureFilter(int32_t handle, uint32_t minFilter, uint32_t magFilter);

    CTexture2D* CreateResource(int32_t handle) override;

    // What the device binds (it holds a reference per binding).
    bool DescribeTexture(int32_t handle, STextureBinding& out) const override;
    void AcquireTexture(int32_t handle) override { AddRef(handle); }
    void ReleaseTexture(int32_t handle) override { Release(handle); }
    void MarkTextureContentsValid(int32_t handle) override;

  private:
    int32_t AcquireWith(std::string_view name, const CTexture2D::SCreateRequest& request);

    CTexture2D::SCreateRequest m_request;
};
} // namespace Engine
