#pragma once
// Engine::CTexture2D: one GL 2D texture, optionally a second (depth) image
// and a framebuffer object. Created only by the texture manager.
//
// A file texture loads by name: a loose TGA, BMP or PNG beside the name wins
// over the `.tex` file (with an optional `.def` settings file); otherwise the
// `.tex` resource file is read and its pixels are uploaded straight from the
// loaded body. Copy targets and render targets are made through the manager,
// which hands the texture its creation request before Load runs.
//
// Every file is untrusted: a bad file fails this texture's load and nothing
// else; a texture whose GL upload fails is not loaded.

#include "engine/device/EngineResourceManager.h"

#include <cstdint>
#include <string_view>
#include <vector>

class IFile;

namespace Engine
{
class CTexture2D : public IManagedEngineResource
{
  public:
    // What Load makes of the name (set by the manager before Load).
    struct SCreateRequest
    {
        enum EKind
        {
            FROM_NAME,      // loose image or `.tex` file found by name
            FROM_OPEN_FILE, // the next texture resource of an already open file
            COPY_TARGET,    // pixels of a size and format, filled by back-buffer copies
            RENDER_TARGET   // framebuffer object with a colour and an optional depth image
        } kind = FROM_NAME;
        uint32_t width = 0, height = 0, format = 0, depthFormat = 0;
        IFile* file = nullptr;
    };

    CTexture2D(CEngine* engine, IResourceManager* manager, int32_t handle);
    ~CTexture2D() override;

    int GetType() const override { return 1; }
    bool Load(std::string_view name) override;
    bool ParseBody() override;
    void Unload() override;

    void SetCreateRequest(const SCreateRequest& request) { m_request = request; }

    bool HasSecondImage() const { return m_secondImage != 0; }
    // GL pixel format of the texture's format (0 when it has none).
    uint32_t GetGLFormat() const;
    uint32_t GetGLTexture() const { return m_glTexture; }
    uint32_t GetFramebuffer() const { return m_framebuffer; }
    uint32_t GetSecondImage() const { return m_secondImage; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetFormat() const { return m_format; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    // Wrap mode and filters as last set (file values or setters).
    uint32_t GetWrap() const { return m_wrap; }
    uint32_t GetMinFilter() const { return m_minFilter; }
    uint32_t GetMagFilter() const { return m_magFilter; }

    // Sets wrap or filters on the GL texture, leaving the active unit's
    // binding as it was.
    void ApplyWrap(uint32_t wrap);
    void ApplyFilter(uint32_t minFilter, uint32_t magFilter);

  private:
    bool LoadImageFile(std::string_view imagePath, std::string_view settingsPath);
    bool Upload(uint32_t format, uint32_t width, uint32_t height, uint32_t flags, uint32_t wrap,
                uint32_t minFilter, uint32_t magFilter, const uint8_t* pixels);
    bool CreateCopyTarget();
    bool CreateRenderTarget();
    void SetParameters(uint32_t wrap, uint32_t minFilter, uint32_t magFilter);

    SCreateRequest m_request;
    uint32_t m_width = 0, m_height = 0;
    uint32_t m_format = 0;
    uint32_t m_flags = 0;
    uint32_t m_wrap = 1, m_minFilter = 1, m_magFilter = 1;
    const uint8_t* m_pixels = nullptr;
    std::vector<uint8_t> m_ownPixels; // decoded image or copy-target storage
    uint32_t m_glTexture = 0;
    uint32_t m_framebuffer = 0;
    uint32_t m_secondImage = 0;
};

// Bytes the upload reads from the pixel pointer for a width x height image of
// the format: the GL layout it hands over (one unsigned byte per component,
// rows unpadded), 0 when the format has no GL mapping and is refused. Any
// reader feeding the upload must hold at least this many bytes.
uint64_t GetUploadReadSize(uint32_t format, uint32_t width, uint32_t height);
} // namespace Engine
