// Light scores, the order lights are picked in, the eight-slot limit, the
// combined directional colour, lifetime and the debug print.

#include "engine/scene/LightManager.h"
#include "engine/scene/IDbgDraw.h"
#include "engine/fx/Noise1D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
// Init(true) runs in the constructor, so every test gets a manager that is ready before its first
// Create call.
struct SManager
{
    CLightManager manager{nullptr};
    SManager() { manager.Init(true); }
};

// SelectLights leaves one bound reference on each light it returns; this drops them again, and
// count must be the value SelectLights returned.
void ReleaseAll(ILight* const* lights, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        lights[i]->ReleaseBoundReference();
}

TEST(LightManager, ScoresOrderFartherPointLightFirstAfterDirectional)
{
    SManager m;
    CPointLight* near = m.manager.CreatePointLight();
    near->SetRadius(10);
    near->SetPosition(V3(2, 0, 0));
    CPointLight* far = m.manager.CreatePointLight();
    far->SetRadius(10);
    far->SetPosition(V3(8, 0, 0));
    CPointLight* outOfRange = m.manager.CreatePointLight();
    outOfRange->SetRadius(1);
    outOfRange->SetPosition(V3(50, 0, 0));
    CSpecularLight* specular = m.manager.CreateSpecularLight();
    CDirectionalLight* sun = m.manager.CreateDirectionalLight();

    float score = -1;
    // The lit element is a sphere of radius 0.5 at the origin; the lights are placed along +X from
    // it.
    SSphere element{V3(0, 0, 0), 0.5f};
    EXPECT_TRUE(far->GetInfluence(element, score));
    // At radius 10, the light at distance 8 scores 40 and the one at distance 2 scores 10, so the
    // farther point light ranks higher.
    EXPECT_FLOAT_EQ(score, 40);
    EXPECT_TRUE(near->GetInfluence(element, score));
    EXPECT_FLOAT_EQ(score, 10);
    EXPECT_FALSE(outOfRange->GetInfluence(element, score));
    // A light out of range reports false and also sets the score to 0 rather than leaving the
    // earlier 10.
    EXPECT_EQ(score, 0);
    far->SetIntensity(10); // clamped at 100
    EXPECT_TRUE(far->GetInfluence(element, score));
    // At intensity 10 the score would go past 100, so it stops at 100; intensity goes back to 1 so
    // the selection below uses the scores of 40 and 10.
    EXPECT_FLOAT_EQ(score, 100);
    far->SetIntensity(1);

    ILight* picked[kMaxElementLights] = {};
    SLightRequest request;
    request.sphere = element;
    uint32_t count = m.manager.SelectLights(request, picked);
    ASSERT_EQ(count, 3u); // no specular part, out-of-range light dropped
    // Directional lights come first, then point lights by falling score: far (40) before near
    // (10).
    EXPECT_EQ(picked[0], sun);
    EXPECT_EQ(picked[1], far);
    EXPECT_EQ(picked[2], near);
    // Each light in picked carries one bound reference until ReleaseAll drops it.
    EXPECT_EQ(sun->GetBoundCount(), 1);
    ReleaseAll(picked, count);

    request.hasSpecular = true;
    count = m.manager.SelectLights(request, picked);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(picked[0], sun);
    // A request with a specular part also takes the specular light, right after the directional
    // one.
    EXPECT_EQ(picked[1], specular);
    ReleaseAll(picked, count);

    sun->SetEnabled(false);
    count = m.manager.SelectLights(request, picked);
    // The disabled sun is skipped, which leaves specular, far and near.
    EXPECT_EQ(count, 3u);
    ReleaseAll(picked, count);

    request.unlit = true;
    // An unlit request picks nothing and binds nothing, so no bound counts are left over.
    EXPECT_EQ(m.manager.SelectLights(request, picked), 0u);
    EXPECT_EQ(near->GetBoundCount(), 0);
    // The list is copied first because each Release removes that light from the manager's own list
    // while the loop runs.
    for (ILight* light : std::vector<ILight*>(m.manager.GetLights()))
        light->Release();
    EXPECT_TRUE(m.manager.GetLights().empty());
}

TEST(LightManager, TakesAtMostEightLights)
{
    SManager m;
    // Twelve directional lights all score the same, and selection stops at kMaxElementLights.
    for (int i = 0; i < 12; ++i)
        m.manager.CreateDirectionalLight();
    ILight* picked[kMaxElementLights] = {};
    uint32_t count = m.manager.SelectLights(SLightRequest(), picked);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(picked[0], m.manager.GetLights()[0]); // equal scores keep list order
    ReleaseAll(picked, count);
    for (ILight* light : std::vector<ILight*>(m.manager.GetLights()))
        light->Release();
}

TEST(LightManager, DirectionalColourIsTheIntensityWeightedMean)
{
    SManager m;
    // With no directional lights the colour is black with alpha 1.
    SColor c = m.manager.GetDirectionalColor();
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.a, 1);
    CDirectionalLight* a = m.manager.CreateDirectionalLight();
    a->SetColor(MakeColor(1, 0, 0, 1));
    a->SetIntensity(3);
    CDirectionalLight* b = m.manager.CreateDirectionalLight();
    b->SetColor(MakeColor(0, 1, 0, 0.5f));
    CPointLight* p = m.manager.CreatePointLight(); // ignored
    p->SetColor(MakeColor(0, 0, 1, 1));
    // Red at intensity 3 and green at the default intensity, which counts as 1 here, give r = 3/4
    // and g = 1/4. Alpha comes out 1 and is not averaged with b's 0.5.
    c = m.manager.GetDirectionalColor();
    EXPECT_FLOAT_EQ(c.r, 0.75f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 1);
    a->Release(); // removal invalidates the cache
    // Only b is left, so the mean is pure green; a cached colour would still show a's red.
    c = m.manager.GetDirectionalColor();
    EXPECT_FLOAT_EQ(c.r, 0);
    EXPECT_FLOAT_EQ(c.g, 1);
    b->Release();
    p->Release();
}

TEST(LightManager, ABoundLightOutlivesItsOwnersRelease)
{
    SManager m;
    CPointLight* light = m.manager.CreatePointLight();
    light->SetRadius(5);
    ILight* picked[kMaxElementLights] = {};
    // A radius of 5 at the default position reaches the default request's sphere, so the single
    // light is picked and bound.
    ASSERT_EQ(m.manager.SelectLights(SLightRequest(), picked), 1u);
    // Release takes the light off the manager's list, but the bound reference from SelectLights
    // keeps the object alive until ReleaseBoundReference.
    light->Release();
    EXPECT_TRUE(m.manager.GetLights().empty());
    EXPECT_EQ(light->GetBoundCount(), 1); // still alive for the element (ASan checks the rest)
    light->ReleaseBoundReference();
}

// Records only what the print test checks: each text line, its y, whether its colour is exactly
// green (g 1, r 0), and each sphere radius. Every other draw call does nothing.
class CRecordingDraw : public IDbgDraw
{
  public:
    void DrawLine2D(SVector3, SVector3, const SColor&) override {}
    void DrawLine3D(SVector3, SVector3, const SColor&) override {}
    void DrawRect(SVector3, SVector3, const SColor&) override {}
    void DrawRectAlpha(SVector3, SVector3, const SColor&) override {}
    void DrawText(SVector3 position, float, const SColor& color, bool, const char* text) override
    {
        lines.push_back(text);
        ys.push_back(position.y);
        greens.push_back(color.g == 1 && color.r == 0);
    }
    void DrawSphere(SVector3, float radius, const SColor&) override { radii.push_back(radius); }
    float GetVirtualViewportWidth() override { return 0; }
    float GetViewportWidth() override { return 0; }
    float GetViewportHeight() override { return 0; }

    std::vector<std::string> lines;
    std::vector<float> ys, radii;
    std::vector<bool> greens;
};

TEST(LightManager, PrintsOneLinePerLight)
{
    SManager m;
    CRecordingDraw draw;
    m.manager.SetDebugDraw(&draw);
    CDirectionalLight* sun = m.manager.CreateDirectionalLight();
    sun->SetUseShadows(true);
    CPointLight* point = m.manager.CreatePointLight();
    point->SetRadius(3);
    point->SetEnabled(false);
    CSpecularLight* shine = m.manager.CreateSpecularLight();
    m.manager.PrintLights();
    // PrintLights draws nothing until SetPrintLights(true) turns printing on.
    EXPECT_TRUE(draw.lines.empty()); // printing is off
    m.manager.SetPrintLights(true);
    m.manager.PrintLights();
    ASSERT_EQ(draw.lines.size(), 3u);
    EXPECT_EQ(draw.lines[0], "Light 0: Directional Light. Use specular: 0. Use shadows: 1");
    EXPECT_EQ(draw.lines[1], "Light 1: Point Light");
    EXPECT_EQ(draw.lines[2], "Light 2: Specular Light");
    // Lines are placed 16 units apart, starting at y = 50.
    EXPECT_EQ(draw.ys, (std::vector<float>{50, 66, 82}));
    // The disabled point light prints in a colour other than pure green; the enabled lights print
    // in green.
    EXPECT_EQ(draw.greens, (std::vector<bool>{true, false, true}));
    // Only two spheres are drawn for the three lights; the disabled point light's radius of 3
    // still shows among them.
    EXPECT_EQ(draw.radii, (std::vector<float>{0.1f, 3}));
    sun->Release();
    point->Release();
    shine->Release();
}

TEST(Noise1D, MatchesTheReferenceHashAndStaysInRange)
{
    CNoise1D noise;
    noise.frequency = 1;
    // At an integer, the top octave terms reduce to smoothed hashes; the
    // value is fixed by the hash, so a changed constant shows here.
    float first = noise.Sample(0);
    // A zero tolerance means sampling the same x twice must give exactly the same value.
    EXPECT_NEAR(first, noise.Sample(0), 0);
    EXPECT_NE(first, noise.Sample(1));
    // h(0) = 1 - 1376312589 / 2^30; smooth(0) = h(0)/2 + h(-1)/4 + h(1)/4.
    auto h = [](int k)
    {
        uint32_t q = uint32_t(k) ^ (uint32_t(k) * 8192u);
        // The lambda mirrors the per-integer hash the noise uses: it masks to 31 bits and maps the
        // result to a float in [-1, 1].
        return 1.0f - float((q * (q * q * 15731u + 789221u) + 1376312589u) & 0x7fffffffu) / 1073741824.0f;
    };
    float smooth0 = h(0) / 2 + h(-1) / 4 + h(1) / 4;
    float expected = smooth0 * (1 + 0.25f + 0.0625f); // three octaves, all at k = 0
    EXPECT_NEAR(noise.Sample(0), expected, 1e-6);
    noise.amplitude = 0.2f;
    // Truncation towards zero extrapolates below zero, so the bound holds for x >= 0.
    for (float x = 0; x < 100; x += 0.37f)
        EXPECT_LE(std::fabs(noise.Sample(x)), 0.2f * (1 + 0.25f + 0.0625f) + 1e-5);
    // A huge input must not turn into NaN, even though its integer part is far outside any int.
    EXPECT_FALSE(std::isnan(noise.Sample(1e30f)));
}
} // namespace
