/*
 * Implements light ownership for element properties and the renderable reference of an element.
 * Copying goes through SetLights, which adds bound references; AdoptLights takes ownership of
 * references the caller already holds.
 */
#include "engine/renderqueue/RenderElem.h"

#include "engine/renderqueue/Renderable.h"
#include "engine/scene/Light.h"

#include <algorithm>
#include <functional>

namespace Engine
{
SRenderElemProperties::SRenderElemProperties(const SRenderElemProperties& other)
{
    // The members start default (no lights), so SetLights has nothing to release and only adds
    // references.
    CopyState(other);
    SetLights(other.m_lights, other.m_lightCount);
}

SRenderElemProperties& SRenderElemProperties::operator=(const SRenderElemProperties& other)
{
    if (this != &other)
    {
        CopyState(other);
        SetLights(other.m_lights, other.m_lightCount);
    }
    return *this;
}

void SRenderElemProperties::SetLights(ILight* const* lights, uint32_t count)
{
    // Lights past kMaxElementLights are dropped without a reference being taken.
    count = std::min(count, kMaxElementLights);
    // Reference the new lights before letting go of the old ones: a light in
    // both lists must not reach a bound count of 0 in between.
    for (uint32_t i = 0; i < count; ++i)
        if (lights[i]) lights[i]->AddBoundReference();
    ClearLights();
    for (uint32_t i = 0; i < count; ++i)
        if (lights[i]) m_lights[m_lightCount++] = lights[i];
}

// Every non-null light arrives with one bound reference. Those the record keeps own it; any past
// kMaxElementLights have it released right away, so none is left over.
void SRenderElemProperties::AdoptLights(ILight* const* lights, uint32_t count)
{
    ClearLights();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!lights[i]) continue;
        if (m_lightCount < kMaxElementLights)
            m_lights[m_lightCount++] = lights[i];
        else
            lights[i]->ReleaseBoundReference();
    }
}

// Compares all five state fields (unlike StateCompare's order, this is equality only), then the
// lights pointer by pointer.
bool SRenderElemProperties::operator==(const SRenderElemProperties& other) const
{
    if (m_lightCount != other.m_lightCount || materialType != other.materialType ||
        materialFlags != other.materialFlags || renderFlags != other.renderFlags ||
        blendSource != other.blendSource || blendDestination != other.blendDestination)
        return false;
    for (uint32_t i = 0; i < m_lightCount; ++i)
        if (m_lights[i] != other.m_lights[i]) return false;
    return true;
}

SRenderElem::SRenderElem(IRenderable* renderable, uint32_t meshIndex, uint32_t partIndex, uint32_t order,
                         float viewDepth)
    : mesh(meshIndex), part(partIndex), drawOrder(order), depth(viewDepth)
{
    SetRenderable(renderable);
}

void SRenderElem::SetRenderable(IRenderable* renderable)
{
    // Assigning the same renderable is skipped, so its reference is never dropped and re-taken.
    if (renderable != m_renderable.Get()) m_renderable = TRefPtr<IRenderable>::Acquire(renderable);
}
} // namespace Engine
