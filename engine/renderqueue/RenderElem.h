#pragma once
// Render elements: one (renderable, mesh, part) with the state it is drawn
// with. Drawables fill one in and hand it to CRenderQueue::AddElement, which
// keeps a copy until the end of the frame.
//
// Ownership: an element holds a reference on its renderable and every
// properties record holds a bound reference on each of its lights. Copies add
// references, moves carry them over, destruction gives them back. The lights
// are chosen by the queue (the light manager's SelectLights); submitters leave
// them empty.

#include "core/refcount/RefPtr.h"
#include "engine/renderqueue/Renderable.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightManager.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace Engine
{
// The state an element is drawn with; a group of elements shares one.
struct SRenderElemProperties
{
    uint32_t materialType = 0; // index into the material-type table, unlit variant applied
    int32_t materialFlags = 0; // first flag word of ApplyMaterialType
    uint32_t renderFlags = 0;  // second flag word
    int32_t blendSource = 1;   // blend factors used with render flag 0x10
    uint32_t blendDestination = 0;

    SRenderElemProperties() = default;
    SRenderElemProperties(const SRenderElemProperties& other);
    SRenderElemProperties(SRenderElemProperties&& other) noexcept;
    SRenderElemProperties& operator=(const SRenderElemProperties& other);
    SRenderElemProperties& operator=(SRenderElemProperties&& other) noexcept;
    ~SRenderElemProperties() { ClearLights(); }

    uint32_t GetLightCount() const { return m_lightCount; }
    ILight* GetLight(uint32_t index) const { return index < m_lightCount ? m_lights[index] : nullptr; }
    ILight* const* GetLights() const { return m_lights; }
    // Replaces the lights, adding a bound reference on each new one.
    void SetLights(ILight* const* lights, uint32_t count);
    // Replaces the lights with ones whose bound references the caller already
    // holds (what SelectLights returns); the record now owns them.
    void AdoptLights(ILight* const* lights, uint32_t count);
    // Gives back every light's bound reference; the count becomes 0.
    void ClearLights();

    // Same light count, the same lights in the same order, and the same five
    // state fields.
    bool operator==(const SRenderElemProperties& other) const;
    bool operator!=(const SRenderElemProperties& other) const { return !(*this == other); }
    // The state order of the opaque layers (a strict weak order): fewer
    // lights first, then the lights by address one by one, then material
    // type, render flags, blend source, blend destination, material flags.
    bool StateLess(const SRenderElemProperties& other) const { return StateCompare(other) < 0; }
    // The same order as a three-way comparison: negative, 0 or positive.
    int StateCompare(const SRenderElemProperties& other) const;

  private:
    void CopyState(const SRenderElemProperties& other);

    ILight* m_lights[kMaxElementLights] = {};
    uint32_t m_lightCount = 0;
};

struct SRenderElem
{
    uint32_t mesh = 0;
    uint32_t part = 0;
    uint32_t drawOrder = 0; // higher draws first in the blended layers
    float depth = 0;        // view depth of the element's reference point
    SRenderElemProperties properties;

    SRenderElem() = default;
    // Takes a reference on renderable.
    SRenderElem(IRenderable* renderable, uint32_t mesh, uint32_t part, uint32_t drawOrder, float depth);
    SRenderElem(const SRenderElem& other) = default;
    SRenderElem(SRenderElem&& other) noexcept = default;
    SRenderElem& operator=(const SRenderElem& other) = default;
    SRenderElem& operator=(SRenderElem&& other) noexcept = default;

    IRenderable* GetRenderable() const { return m_renderable.Get(); }
    // Releases the previous renderable, takes a reference on the new one.
    void SetRenderable(IRenderable* renderable);

  private:
    friend class CRenderQueue;

    TRefPtr<IRenderable> m_renderable;
    // Sort tie-breaks: the element's submission number within its layer, and
    // that of the first element of the same renderable and mesh submitted
    // just before it (so the parts of one mesh sort together).
    uint32_t m_sequence = 0;
    uint32_t m_meshSequence = 0;
};

struct SRenderElemGroup
{
    uint32_t first = 0;
    uint32_t count = 0;
    SRenderElemProperties properties;
};

namespace RenderElemDetail
{
template <class T> int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace RenderElemDetail

// Hot in sorting: inline.
inline SRenderElemProperties::SRenderElemProperties(SRenderElemProperties&& other) noexcept
{
    CopyState(other);
    std::copy(other.m_lights, other.m_lights + other.m_lightCount, m_lights);
    m_lightCount = other.m_lightCount;
    other.m_lightCount = 0;
}

inline SRenderElemProperties& SRenderElemProperties::operator=(SRenderElemProperties&& other) noexcept
{
    if (this != &other)
    {
        CopyState(other);
        ClearLights();
        std::copy(other.m_lights, other.m_lights + other.m_lightCount, m_lights);
        m_lightCount = other.m_lightCount;
        other.m_lightCount = 0;
    }
    return *this;
}

inline void SRenderElemProperties::CopyState(const SRenderElemProperties& other)
{
    materialType = other.materialType;
    materialFlags = other.materialFlags;
    renderFlags = other.renderFlags;
    blendSource = other.blendSource;
    blendDestination = other.blendDestination;
}

inline void SRenderElemProperties::ClearLights()
{
    uint32_t count = m_lightCount;
    m_lightCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        ILight* light = m_lights[i];
        m_lights[i] = nullptr;
        light->ReleaseBoundReference();
    }
}

inline int SRenderElemProperties::StateCompare(const SRenderElemProperties& other) const
{
    if (m_lightCount != other.m_lightCount)
        return RenderElemDetail::Compare(m_lightCount, other.m_lightCount);
    std::less<const ILight*> lightLess;
    for (uint32_t i = 0; i < m_lightCount; ++i)
        if (m_lights[i] != other.m_lights[i]) return lightLess(m_lights[i], other.m_lights[i]) ? -1 : 1;
    if (materialType != other.materialType)
        return RenderElemDetail::Compare(materialType, other.materialType);
    if (renderFlags != other.renderFlags) return RenderElemDetail::Compare(renderFlags, other.renderFlags);
    if (blendSource != other.blendSource) return RenderElemDetail::Compare(blendSource, other.blendSource);
    if (blendDestination != other.blendDestination)
        return RenderElemDetail::Compare(blendDestination, other.blendDestination);
    return RenderElemDetail::Compare(materialFlags, other.materialFlags);
}
} // namespace Engine
