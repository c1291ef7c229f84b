#pragma once
// Engine::ILight and its three kinds: nodes the light manager creates and
// lists. A directional or specular light shines along its node's +Z axis and
// reaches everywhere; a point light sits at its node's world position and
// reaches radius.
//
// Lifetime: the owner holds one owner reference; every render element and GL
// slot holding the light holds a bound reference. Releasing the owner's
// reference removes the light from the manager's list; the object goes once
// the bound count is 0 too.

#include "engine/device/DeviceLight.h"
#include "engine/scene/EngineNode.h"

namespace Engine
{
class CLightManager;

class ILight : public CEngineNode, public IDeviceLight
{
  public:
    enum EKind : int32_t
    {
        DIRECTIONAL = 0,
        POINT = 1,
        SPECULAR = 2
    };

    ILight(CEngine* engine, CLightManager* manager, EKind kind);

    virtual int32_t IsCountedLight() const { return 1; }
    // Prints the light's line (and shapes) through the debug draw.
    virtual void PrintDebug(uint32_t index, float& textY) = 0;
    // In range: true and the score; out of range: false and score 0.
    virtual bool GetInfluence(const SSphere& sphere, float& score) = 0;

    void SetColor(const SColor& color)
    {
        m_color = color;
        OnChanged();
    }
    void SetIntensity(float intensity)
    {
        m_intensity = intensity;
        OnChanged();
    }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // Turns +Z towards direction.
    void SetDirection(SVector3 direction) { SetRotation(QuatFromDirection(direction)); }
    const SColor& GetColor() const { return m_color; }
    float GetIntensity() const { return m_intensity; }
    bool IsEnabled() const { return m_enabled; }
    EKind GetKind() const { return m_kind; }
    SVector3 GetDirection();

    // The owner's reference: releasing it takes the light out of the list.
    int32_t AddRef() override { return ++m_ownerReferences; }
    int32_t Release() override;
    void AddBoundReference() override { ++m_boundCount; }
    void ReleaseBoundReference() override;
    int32_t GetBoundCount() const { return m_boundCount; }
    void GetDeviceParams(SDeviceLightParams& out) const override;

    // The manager goes away first at shutdown: the light forgets it.
    void DetachFromManager() { m_manager = nullptr; }

  protected:
    void OnChanged();

    SColor m_color = MakeColor(1, 1, 1, 1);
    float m_intensity = 1.0f;
    bool m_enabled = true;
    CLightManager* m_manager;
    EKind m_kind;
    int32_t m_boundCount = 0;
    int32_t m_ownerReferences = 1;
};

class CDirectionalLight : public ILight
{
  public:
    CDirectionalLight(CEngine* engine, CLightManager* manager);
    void PrintDebug(uint32_t index, float& textY) override;
    bool GetInfluence(const SSphere& sphere, float& score) override;
    void SetUseSpecular(bool on) { m_useSpecular = on; }
    void SetUseShadows(bool on) { m_useShadows = on; }
    bool GetUseSpecular() const { return m_useSpecular; }
    bool GetUseShadows() const { return m_useShadows; }

  private:
    bool m_useSpecular = false, m_useShadows = false;
};

class CPointLight : public ILight
{
  public:
    CPointLight(CEngine* engine, CLightManager* manager);
    void PrintDebug(uint32_t index, float& textY) override;
    bool GetInfluence(const SSphere& sphere, float& score) override;
    void ComputeWorld() override;
    void SetRadius(float radius);
    float GetRadius() const { return m_radius; }

  private:
    float m_radius = 1.0f;
};

class CSpecularLight : public ILight
{
  public:
    CSpecularLight(CEngine* engine, CLightManager* manager);
    void PrintDebug(uint32_t index, float& textY) override;
    bool GetInfluence(const SSphere& sphere, float& score) override;
};
} // namespace Engine
