/*
 * Keeps the scene's list of light pointers and serves three jobs from it: per-element light
 * selection, a cached intensity-weighted directional colour, and debug printing. The create
 * functions allocate lights and register them through Add, which keeps the specular count and
 * invalidates the colour cache; RemoveLight undoes both. Shadow projector and lightmap calls
 * forward to the optional extension and answer false or -1 when none is plugged in. Init runs
 * Shutdown first, and Shutdown stops the extension before detaching the lights and emptying the
 * list.
 */
#include "engine/scene/LightManager.h"

#include "engine/scene/IDbgDraw.h"

#include <algorithm>
#include <new>

namespace Engine
{
namespace
{
// Starting y handed to each light's PrintDebug call by PrintLights.
constexpr float kDebugFirstLineY = 50;
} // namespace

CLightManager::CLightManager(CEngine* engine) : IEngineManaged(engine) {}

CLightManager::~CLightManager()
{
    // Shutdown also stops the extension and detaches every listed light before the members are
    // destroyed.
    Shutdown();
}

bool CLightManager::Init(bool compressLightmaps)
{
    // A second Init starts from an empty list: lights made earlier are detached, not kept.
    Shutdown();
    m_lights.reserve(8);
    m_compressLightmaps = compressLightmaps;
    // Capacity for SelectLights' scored candidates, so picking reuses this storage; more than 64
    // candidates grow it once and it stays grown.
    m_scratch.reserve(64);
    // With no extension Init always succeeds; otherwise the extension's Init decides, and false
    // leaves m_initialised false.
    m_initialised = !m_extension || m_extension->Init();
    return m_initialised;
}

void CLightManager::SetExtension(std::unique_ptr<ILightManagerExtension> extension)
{
    // The outgoing extension is shut down before the assignment destroys it; the new one is not
    // initialised here, so it must be set before Init.
    if (m_extension) m_extension->Shutdown();
    m_extension = std::move(extension);
}

void CLightManager::ResetProjectors()
{
    if (m_extension) m_extension->ResetProjectors();
}

void CLightManager::ProjectShadowCaster(IRenderable* caster)
{
    if (m_extension) m_extension->ProjectShadowCaster(caster);
}

bool CLightManager::BeginLightmaps()
{
    // False without an extension, so the loader's lightmap step ends at once.
    return m_extension && m_extension->BeginLightmaps();
}

int32_t CLightManager::ProcessLightmaps(uint32_t firstItem, uint32_t itemCount, const char* levelName)
{
    // -1 without an extension, which the loader treats as the end of the step.
    return m_extension ? m_extension->ProcessLightmaps(firstItem, itemCount, levelName) : -1;
}

void CLightManager::EndLightmaps()
{
    if (m_extension) m_extension->EndLightmaps();
}

void CLightManager::ReleaseAllLightmaps()
{
    if (m_extension) m_extension->ReleaseAllLightmaps();
}

void CLightManager::NextDebugLightmap()
{
    if (m_extension) m_extension->NextDebugLightmap();
}

void CLightManager::Shutdown()
{
    // Projectors, the expand program, the lightmap working set and the
    // loaded lightmaps go first: they read the light list.
    if (m_extension) m_extension->Shutdown();
    m_initialised = false;
    // Owners may still hold their lights: those outlive the list.
    for (ILight* light : m_lights)
        light->DetachFromManager();
    m_lights.clear();
    // The count and the colour cache reset with the list; the revision bump inside
    // InvalidateDirectionalColor also voids light choices made earlier.
    m_specularCount = 0;
    InvalidateDirectionalColor();
}

void CLightManager::Update(float dt)
{
    for (ILight* light : m_lights)
        light->Update(dt);
}

// Registers a freshly made light; a failed nothrow allocation arrives as null and is passed back
// without touching the list. Each add bumps the revision, so cached element choices are redone.
template <class T> T* CLightManager::Add(T* light)
{
    if (!light) return nullptr;
    m_lights.push_back(light);
    if (light->GetKind() == ILight::SPECULAR) ++m_specularCount;
    InvalidateDirectionalColor();
    return light;
}

CDirectionalLight* CLightManager::CreateDirectionalLight()
{
    return Add(new (std::nothrow) CDirectionalLight(m_engine, this));
}

CPointLight* CLightManager::CreatePointLight()
{
    return Add(new (std::nothrow) CPointLight(m_engine, this));
}

CSpecularLight* CLightManager::CreateSpecularLight()
{
    return Add(new (std::nothrow) CSpecularLight(m_engine, this));
}

// Pointers not in the list are ignored, so a second call for the same light leaves the specular
// count intact; the light is not deleted here.
void CLightManager::RemoveLight(ILight* light)
{
    auto it = std::find(m_lights.begin(), m_lights.end(), light);
    if (it == m_lights.end()) return;
    m_lights.erase(it);
    if (light->GetKind() == ILight::SPECULAR) --m_specularCount;
    InvalidateDirectionalColor();
}

// Scores every enabled light against the element's sphere, sorts by descending score and copies
// the best into lights until eight are taken or the summed IsCountedLight cost reaches eight.
uint32_t CLightManager::SelectLights(const SLightRequest& request, ILight* (&lights)[kMaxElementLights])
{
    // Unlit elements get no lights and no bound references.
    if (request.unlit) return 0;
    m_scratch.clear();
    for (ILight* light : m_lights)
    {
        if (!light->IsEnabled()) continue;
        // Specular lights are offered only to elements that asked for specular.
        if (light->GetKind() == ILight::SPECULAR && !request.hasSpecular) continue;
        float score = 0;
        // A light whose GetInfluence returns false is dropped before sorting.
        if (light->GetInfluence(request.sphere, score)) m_scratch.emplace_back(light, score);
    }
    // Stable: equal scores keep list order, so the choice does not flicker.
    std::stable_sort(m_scratch.begin(), m_scratch.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    uint32_t count = 0;
    int32_t cost = 0;
    for (const auto& entry : m_scratch)
    {
        if (cost >= int32_t(kMaxElementLights) || count >= kMaxElementLights) break;
        lights[count++] = entry.first;
        // Every light written to the array gets one bound reference, so the caller has count
        // references to give back.
        entry.first->AddBoundReference();
        cost += entry.first->IsCountedLight();
    }
    return count;
}

// Intensity-weighted average of the directional colours: white at intensity 3 plus black at 1
// gives (0.75, 0.75, 0.75). When the total intensity is at most kValueEpsilon the sum is left
// undivided (black with no directional lights), and alpha is always 1.
SColor CLightManager::GetDirectionalColor()
{
    if (m_directionalValid) return m_directionalColor;
    SColor sum = MakeColor(0, 0, 0, 1);
    float intensities = 0;
    for (ILight* light : m_lights)
    {
        if (light->GetKind() != ILight::DIRECTIONAL) continue;
        const SColor& c = light->GetColor();
        float i = light->GetIntensity();
        sum.r += c.r * i;
        sum.g += c.g * i;
        sum.b += c.b * i;
        intensities += i;
    }
    if (intensities > kValueEpsilon)
    {
        sum.r /= intensities;
        sum.g /= intensities;
        sum.b /= intensities;
    }
    sum.a = 1;
    m_directionalColor = sum;
    m_directionalValid = true;
    return sum;
}

void CLightManager::PrintLights()
{
    if (m_printLights)
    {
        float y = kDebugFirstLineY;
        for (size_t i = 0; i < m_lights.size(); ++i)
            m_lights[i]->PrintDebug(uint32_t(i), y);
    }
    // The lightmap view does not depend on the light printing switch.
    if (m_showLightmaps && m_extension) m_extension->DrawLightmapDebug();
}
} // namespace Engine
