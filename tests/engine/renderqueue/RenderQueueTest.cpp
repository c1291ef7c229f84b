// The render queue without a device: layer choice, light selection and the
// references elements hold, the two sort orders, grouping, per-mesh
// preparation, shadow casters, Reset and the statistics print.

#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/IDbgDraw.h"
#include "engine/scene/LightManager.h"
#include "tests/engine/renderqueue/FakeRenderable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
// One recorded DrawText call: the position and string that the statistics check compares, in the
// order they were drawn.
struct SText
{
    float x, y;
    std::string text;
};

// A debug-draw sink that throws away every shape and keeps only text calls, in call order, so the
// statistics print can be checked line by line with its coordinates.
class CRecordingDraw : public IDbgDraw
{
  public:
    void DrawLine2D(SVector3, SVector3, const SColor&) override {}
    void DrawLine3D(SVector3, SVector3, const SColor&) override {}
    void DrawRect(SVector3, SVector3, const SColor&) override {}
    void DrawRectAlpha(SVector3, SVector3, const SColor&) override {}
    void DrawText(SVector3 p, float, const SColor&, bool, const char* text) override
    {
        // Only x and y of the position are kept; the size, colour and flag are dropped because the
        // checks compare only place and wording.
        lines.push_back({p.x, p.y, text});
    }
    void DrawSphere(SVector3, float, const SColor&) override {}
    // Fixed 640 by 480 viewport answers, so any layout that reads them gets the same numbers on
    // every run.
    float GetVirtualViewportWidth() override { return 640; }
    float GetViewportWidth() override { return 640; }
    float GetViewportHeight() override { return 480; }

    std::vector<SText> lines;
};

// Records the queue's calls on the shadow projectors as strings in call order, so one vector shows
// both which calls came and in what sequence.
class CRecordingProjectors : public IShadowProjectorSource
{
  public:
    void ResetProjectors() override { calls.push_back("Reset"); }
    void ProjectShadowCaster(IRenderable* caster) override
    {
        // The cast assumes every caster handed over is a CFakeRenderable; its name identifies
        // which caster was projected.
        calls.push_back("Project " + static_cast<CFakeRenderable*>(caster)->GetName());
    }
    // No active projectors are reported, and GetActiveProjector fails for every index, so nothing
    // downstream can read a projector view.
    uint32_t GetActiveProjectorCount() const override { return 0; }
    bool GetActiveProjector(uint32_t, SShadowProjectorView&) const override { return false; }

    std::vector<std::string> calls;
};

// A queue without engine, with its own light manager.
struct SQueue
{
    // Declared before the queue, so it is built first and destroyed after it; the queue points to
    // it from the constructor on, and the pointer stays valid for the queue's whole life.
    CLightManager lights{nullptr};
    CRenderQueue queue{nullptr};
    SQueue()
    {
        // Both are initialised before the queue is given the manager; AddElement then selects each
        // element's lights through it.
        lights.Init(true);
        queue.Init();
        queue.SetLightManager(&lights);
    }
};

TEST(RenderQueue, ChoosesTheLayerFromMaterialMeshAndInstanceFlags)
{
    const struct
    {
        // Inputs to ChooseLayer in argument order, then the layer it must return.
        uint32_t type, renderFlags, meshFlags, materialFlags, layer;
    } cases[] = {
        {1, 0, 0, 0, LAYER_SOLID_BEFORE_DOF},
        {1, 0x10, 0, 0, LAYER_ALPHA_BEFORE_DOF},       // blended material
        {1, 0, 0, 0x04, LAYER_ALPHA_BEFORE_DOF},       // tint alpha below 1 on an opaque material
        {1, 0, 0x08, 0, LAYER_SOLID_AFTER_DOF},        // mesh flagged near the plane
        {1, 0, 0, 0x40, LAYER_SOLID_AFTER_DOF},        // instance near the plane
        {1, 0x10, 0x08, 0, LAYER_ALPHA_AFTER_DOF},     //
        {15, 0x14, 0, 0x44, LAYER_ALPHA_AFTER_DOF},    //
        {1, 0x0F, 0x07, 0x3B, LAYER_SOLID_BEFORE_DOF}, // the other bits change nothing
        {6, 0, 0, 0, LAYER_DISTORTION},                //
        {7, 0x10, 0x08, 0x44, LAYER_DISTORTION},       // distortion wins over everything
        {20, 0, 0, 0, LAYER_DISTORTION},               //
        {21, 0, 0, 0, LAYER_DISTORTION},               //
        {22, 0, 0, 0, LAYER_SOLID_BEFORE_DOF},         // the lit/unlit neighbours are ordinary
        {5, 0, 0, 0, LAYER_SOLID_BEFORE_DOF},
    };
    // The failure message prints all four inputs, so a failing row of the table can be found
    // directly.
    for (const auto& c : cases)
        EXPECT_EQ(CRenderQueue::ChooseLayer(c.type, c.renderFlags, c.meshFlags, c.materialFlags), c.layer)
            << "type " << c.type << " render " << c.renderFlags << " mesh " << c.meshFlags << " material "
            << c.materialFlags;
}

TEST(RenderQueue, MeshesNearTheGameplayPlaneAreDrawnAfterDepthOfField)
{
    // z is the only coordinate varied; x and y stay at 3 and -2 in every case.
    const struct
    {
        float z;
        uint32_t meshFlags;
        bool blended;
        uint32_t layer;
    } cases[] = {
        {9.5f, 0, false, 2},     {9.5f, 0, true, 3},     {10.5f, 0, false, 0}, {10.5f, 0, true, 1},
        {10.5f, 0x08, false, 2}, {10.5f, 0x08, true, 3}, {10.0f, 0, false, 2}, {-10.0f, 0, false, 2},
        {-10.5f, 0, false, 0},   {0.0f, 0, true, 3},
    };
    // Pattern: a z from -10 to 10 inclusive gives an after-DOF layer, beyond that a before-DOF one
    // unless the mesh has 0x08; blending adds one. Example: z 10.0 opaque gives 2, z -10.5 gives
    // 0, z 10.5 blended with mesh flag 0x08 gives 3.
    for (const auto& c : cases)
    {
        // The position-derived near-plane bit is merged with 0x04, the material bit that the layer
        // table treats as blended, and passed as material flags.
        uint32_t flags = CRenderQueue::GetNearPlaneFlag(V3(3, -2, c.z)) | (c.blended ? 0x04u : 0u);
        EXPECT_EQ(CRenderQueue::ChooseLayer(1, 0, c.meshFlags, flags), c.layer)
            << "z " << c.z << " mesh flags " << c.meshFlags << " blended " << c.blended;
    }
}

TEST(RenderQueue, LayerNamesAreThoseOfTheStatistics)
{
    const char* names[] = {"Solid (before DOF)", "Alpha (before DOF)", "Solid (after DOF)",
                           "Alpha (after DOF)", "Ditorsion"};
    // Names are indexed by layer number and must match the ones the statistics print shows.
    for (uint32_t i = 0; i < LAYER_COUNT; ++i)
        EXPECT_STREQ(CRenderQueue::GetLayerName(i), names[i]);
}

TEST(RenderQueue, ElementsHoldTheirRenderableAndLightsUntilReset)
{
    SQueue q;
    CDirectionalLight* sun = q.lights.CreateDirectionalLight();
    CPointLight* lamp = q.lights.CreatePointLight();
    lamp->SetRadius(4);
    // Mesh 0 of A is lit and mesh 1 unlit, so the two elements below differ only in light
    // selection.
    CFakeRenderable a("A", nullptr);
    a.unlitMeshes[1] = true;
    {
        // The local copy already holds one reference by itself, before anything is queued.
        SRenderElem e = MakeElem(&a, 0, 0);
        EXPECT_EQ(a.references, 1);
        // Trace: making e gives 1, queuing it gives 2; the temporary for layer 3 adds and drops
        // its own, and e drops one at the end of the scope, leaving 2, one per queued element.
        q.queue.AddElement(0, e);
        q.queue.AddElement(3, MakeElem(&a, 1, 0)); // unlit mesh: no lights
    }
    EXPECT_EQ(a.references, 2);
    ASSERT_EQ(q.queue.GetElements(0).size(), 1u);
    const SRenderElemProperties& lit = q.queue.GetElements(0)[0].properties;
    // Both the sun and the lamp reach the lit element, so it carries two lights, the directional
    // one first.
    ASSERT_EQ(lit.GetLightCount(), 2u);
    EXPECT_EQ(lit.GetLight(0), sun); // directional first
    EXPECT_EQ(lit.GetLight(1), lamp);
    EXPECT_EQ(q.queue.GetElements(3)[0].properties.GetLightCount(), 0u);
    // The sun is bound once, by the single lit element; the unlit element binds nothing.
    EXPECT_EQ(sun->GetBoundCount(), 1);

    // Prepare builds a group whose properties are a copy of the element's, and that copy binds
    // each light again, giving 2.
    q.queue.Prepare(); // the group holds the lights as well
    EXPECT_EQ(sun->GetBoundCount(), 2);
    EXPECT_EQ(lamp->GetBoundCount(), 2);

    // Reset must drop the element references, the element and group light bindings, and every
    // layer's lists together.
    q.queue.Reset();
    EXPECT_EQ(a.references, 0);
    EXPECT_EQ(sun->GetBoundCount(), 0);
    EXPECT_EQ(lamp->GetBoundCount(), 0);
    for (uint32_t i = 0; i < LAYER_COUNT; ++i)
    {
        EXPECT_TRUE(q.queue.GetElements(i).empty());
        EXPECT_TRUE(q.queue.GetGroups(i).empty());
    }
    // The test created the lights, so it releases them after the queue no longer binds them.
    sun->Release();
    lamp->Release();
}

TEST(RenderQueue, SpecularLightsOnlyReachPartsWithSpecular)
{
    SQueue q;
    // The specular light is the only light in this scene, so the one that is not glossy gets an
    // empty list.
    CSpecularLight* shine = q.lights.CreateSpecularLight();
    CFakeRenderable plain("P", nullptr), glossy("G", nullptr);
    // Only the glossy renderable's part has specular, so it alone receives the specular light.
    glossy.specular = true;
    q.queue.AddElement(0, MakeElem(&plain, 0, 0));
    q.queue.AddElement(0, MakeElem(&glossy, 0, 0));
    EXPECT_EQ(q.queue.GetElements(0)[0].properties.GetLightCount(), 0u);
    ASSERT_EQ(q.queue.GetElements(0)[1].properties.GetLightCount(), 1u);
    EXPECT_EQ(q.queue.GetElements(0)[1].properties.GetLight(0), shine);
    q.queue.Reset();
    EXPECT_EQ(shine->GetBoundCount(), 0);
    shine->Release();
}

TEST(RenderQueue, UnknownLayersAndMissingRenderablesAreIgnored)
{
    SQueue q;
    CFakeRenderable a("A", nullptr);
    // LAYER_COUNT and 0xFFFFFFFF are both outside the layer range, so these elements must be
    // dropped without taking a reference.
    q.queue.AddElement(LAYER_COUNT, MakeElem(&a, 0, 0));
    q.queue.AddElement(0xFFFFFFFFu, MakeElem(&a, 0, 0));
    // A default element has no renderable and must be ignored as well, as must a null shadow
    // caster.
    q.queue.AddElement(0, SRenderElem());
    q.queue.AddShadowCaster(nullptr);
    for (uint32_t i = 0; i < LAYER_COUNT; ++i)
        EXPECT_TRUE(q.queue.GetElements(i).empty());
    EXPECT_EQ(q.queue.GetShadowCasterCount(), 0u);
    EXPECT_EQ(a.references, 0);
    // Reading an out-of-range layer gives an empty list instead of failing.
    EXPECT_TRUE(q.queue.GetElements(7).empty());
    EXPECT_TRUE(q.queue.GetGroups(7).empty());
    q.queue.Reset(); // the fakes go before the queue
}

TEST(RenderQueue, AnElementOfTheQueueItselfCanBeAddedAgain)
{
    SQueue q;
    CFakeRenderable a("A", nullptr);
    // The element carries material type 9 so the last copy can be checked after the list has
    // grown.
    q.queue.AddElement(0, MakeElem(&a, 0, 0, 0, 0, 9));
    for (int i = 0; i < 100; ++i) // the list grows under the argument
        q.queue.AddElement(0, q.queue.GetElements(0).front());
    ASSERT_EQ(q.queue.GetElements(0).size(), 101u);
    EXPECT_EQ(q.queue.GetElements(0).back().properties.materialType, 9u);
    // 101 elements, one reference each; the local temporary from the first call is already gone.
    EXPECT_EQ(a.references, 101);
    q.queue.Reset();
    EXPECT_EQ(a.references, 0);
}

TEST(RenderQueue, PartsOfOneMaterialFormOneGroupAndTheMeshIsPreparedOnce)
{
    SQueue q;
    CFakeRenderable::Log log;
    CFakeRenderable a("A", &log), b("B", &log);
    // A's two parts share a material; B has the same material in between
    // and a second material.
    q.queue.AddElement(0, MakeElem(&a, 0, 0, 0, 5, 1));
    q.queue.AddElement(0, MakeElem(&a, 0, 1, 0, 5, 1));
    // Argument trace: renderable, mesh, part, draw order, depth, material type, material flags; so
    // B/0/0 has type 3, and every other part has type 1.
    q.queue.AddElement(0, MakeElem(&b, 0, 0, 0, 3, 3));
    q.queue.AddElement(0, MakeElem(&b, 1, 0, 0, 3, 1));
    q.queue.AddElement(0, MakeElem(&a, 1, 0, 0, 5, 1, 0x01)); // tinted: its own group
    q.queue.Prepare();

    const auto& groups = q.queue.GetGroups(0);
    const auto& elements = q.queue.GetElements(0);
    // Sorting by state gives type 1 with flags 0, then type 1 with flags 0x01, then type 3;
    // equal-state neighbours form one group each, so three groups with counts 3, 1 and 1.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, 0u);
    // Within equal state the submission order holds, which keeps A/0's two parts adjacent.
    EXPECT_EQ(groups[0].count, 3u); // type 1, flags 0: A/0/0, A/0/1, B/1/0 in submission order
    EXPECT_EQ(groups[1].first, 3u);
    EXPECT_EQ(groups[1].count, 1u);
    EXPECT_EQ(groups[1].properties.materialFlags, 0x01);
    EXPECT_EQ(groups[2].first, 4u);
    EXPECT_EQ(groups[2].properties.materialType, 3u);
    EXPECT_EQ(elements[0].GetRenderable(), &a);
    EXPECT_EQ(elements[1].GetRenderable(), &a);
    EXPECT_EQ(elements[0].part, 0u);
    EXPECT_EQ(elements[1].part, 1u);
    EXPECT_EQ(elements[2].GetRenderable(), &b);
    // One preparation per mesh run: A/0 once although it has two parts.
    EXPECT_EQ(a.prepared[0], 1);
    EXPECT_EQ(a.prepared[1], 1);
    EXPECT_EQ(b.prepared[0], 1);
    EXPECT_EQ(b.prepared[1], 1);
    // Every element inside a group must carry exactly the group's properties.
    for (const auto& g : groups)
        for (uint32_t i = g.first; i < g.first + g.count; ++i)
            EXPECT_EQ(elements[i].properties, g.properties);
    q.queue.Reset(); // the fakes go before the queue
}

TEST(RenderQueue, StateOrderPutsFewerLightsFirstThenTheStateFields)
{
    SQueue q;
    CDirectionalLight* sun = q.lights.CreateDirectionalLight();
    CFakeRenderable lit("L", nullptr), unlit("U", nullptr);
    unlit.unlitMeshes[0] = true;
    // Layer 2 is a solid layer, so it is sorted by state; the lit element gets the sun and the
    // unlit ones get no lights.
    q.queue.AddElement(2, MakeElem(&lit, 0, 0, 0, 0, 1));
    // Further arguments: render flags 0x10, blend source 4 and blend destination 5.
    q.queue.AddElement(2, MakeElem(&unlit, 0, 0, 0, 0, 5, 0, 0x10, 4, 5));
    q.queue.AddElement(2, MakeElem(&unlit, 0, 1, 0, 0, 5, 0, 0x01));
    q.queue.AddElement(2, MakeElem(&unlit, 0, 2, 0, 0, 2, 7));
    q.queue.AddElement(2, MakeElem(&unlit, 0, 3, 0, 0, 5, 0, 0x10, 4, 1));
    q.queue.AddElement(2, MakeElem(&unlit, 0, 4, 0, 0, 5, 0, 0x10, 2, 0));
    q.queue.AddElement(2, MakeElem(&unlit, 0, 5, 0, 0, 2, -1));
    q.queue.Prepare();
    const auto& e = q.queue.GetElements(2);
    // No lights first: type 2 (flags -1, 7), then type 5 by render flags,
    // blend source and destination; the lit element last.
    const uint32_t parts[] = {5, 2, 1, 4, 3, 0};
    ASSERT_EQ(e.size(), 7u);
    for (size_t i = 0; i < std::size(parts); ++i)
    {
        EXPECT_EQ(e[i].GetRenderable(), &unlit) << i;
        EXPECT_EQ(e[i].part, parts[i]) << i;
    }
    EXPECT_EQ(e[5].properties.blendSource, 4);
    EXPECT_EQ(e[5].properties.blendDestination, 5u);
    EXPECT_EQ(e[6].GetRenderable(), &lit);
    // Each of the seven elements has a distinct state, so each forms its own group.
    EXPECT_EQ(q.queue.GetGroups(2).size(), 7u);
    q.queue.Reset();
    sun->Release();
}

TEST(RenderQueue, StateOrderComparesTheLightsOneByOne)
{
    SQueue q;
    CPointLight* l1 = q.lights.CreatePointLight();
    CPointLight* l2 = q.lights.CreatePointLight();
    // Both lamps have a radius of 100 and are only used through SetLights, so both stay bound by
    // every property set below.
    l1->SetRadius(100);
    l2->SetRadius(100);
    ILight* ab[2] = {l1, l2};
    ILight* ba[2] = {l2, l1};
    SRenderElemProperties x, y, z;
    x.SetLights(ab, 2);
    y.SetLights(ba, 2);
    z.SetLights(ab, 1);
    // x, y and z each bind l1 once, so its count is 3.
    EXPECT_EQ(l1->GetBoundCount(), 3);
    // Equality compares light lists in order, so the same two lights in swapped order are unequal.
    EXPECT_NE(x, y); // same lights, another order
    // A shorter light list sorts first whatever the lights are.
    EXPECT_TRUE(z.StateLess(x));
    EXPECT_FALSE(x.StateLess(z));
    // With equal counts the first differing light decides by pointer order, so the expected result
    // is computed rather than fixed.
    bool l1First = std::less<ILight*>()(l1, l2);
    EXPECT_EQ(x.StateLess(y), l1First);
    EXPECT_EQ(y.StateLess(x), !l1First);
    EXPECT_FALSE(x.StateLess(x));

    // A copy binds every light again, giving l1 a count of 4.
    SRenderElemProperties copy(x);
    EXPECT_EQ(copy, x);
    EXPECT_EQ(l1->GetBoundCount(), 4);
    // A move hands the bindings over without adding any and leaves the source with no lights.
    SRenderElemProperties moved(std::move(copy));
    EXPECT_EQ(l1->GetBoundCount(), 4);
    EXPECT_EQ(copy.GetLightCount(), 0u);
    moved = y; // the same two lights: the counts never touch zero
    EXPECT_EQ(l1->GetBoundCount(), 4);
    // Assigning an empty set unbinds the old lights, so l1 drops from 4 to 3.
    moved = SRenderElemProperties();
    EXPECT_EQ(l1->GetBoundCount(), 3);
    // Clearing the three remaining sets returns both counts to zero before the lights are
    // released.
    x.ClearLights();
    y.ClearLights();
    z.ClearLights();
    EXPECT_EQ(l1->GetBoundCount(), 0);
    EXPECT_EQ(l2->GetBoundCount(), 0);
    l1->Release();
    l2->Release();
}

TEST(RenderQueue, StateOrderReachesTheThirdLight)
{
    // Both renderables get the sun and a shared lamp; the third light is
    // each one's own lamp.
    SQueue q;
    CDirectionalLight* sun = q.lights.CreateDirectionalLight();
    CPointLight* shared = q.lights.CreatePointLight();
    // Distances: shared sits 50 from R1 and R2 with radius 60; own1 sits 5 from R1 and own2 5 from
    // R2, each about 100 from the other renderable, so the assertions expect three lights per
    // element, with shared second.
    shared->SetRadius(60);
    shared->SetPosition(V3(50, 0, 0));
    CPointLight* own1 = q.lights.CreatePointLight();
    own1->SetRadius(10);
    own1->SetPosition(V3(-5, 0, 0));
    CPointLight* own2 = q.lights.CreatePointLight();
    own2->SetRadius(10);
    own2->SetPosition(V3(105, 0, 0));
    CFakeRenderable r1("R1", nullptr), r2("R2", nullptr);
    r1.sphere = SSphere{V3(0, 0, 0), 1};
    r2.sphere = SSphere{V3(100, 0, 0), 1};
    // R2 is submitted first so that the result cannot come from submission order alone.
    q.queue.AddElement(0, MakeElem(&r2, 0, 0));
    q.queue.AddElement(0, MakeElem(&r1, 0, 0));
    q.queue.AddElement(0, MakeElem(&r2, 0, 1));
    q.queue.Prepare();
    const auto& e = q.queue.GetElements(0);
    ASSERT_EQ(e.size(), 3u);
    ASSERT_EQ(e[0].properties.GetLightCount(), 3u);
    EXPECT_EQ(e[0].properties.GetLight(1), shared);
    // The first two lights are equal, so the order comes from the pointer order of the two own
    // lamps, which the test computes.
    const bool ownFirst = std::less<ILight*>()(own1, own2);
    EXPECT_EQ(e[0].GetRenderable(), ownFirst ? &r1 : &r2);
    EXPECT_EQ(e[2].GetRenderable(), ownFirst ? &r2 : &r1);
    // R2's two parts share every light and state field, so they form one group, and R1 forms
    // another.
    EXPECT_EQ(q.queue.GetGroups(0).size(), 2u);
    q.queue.Reset();
    for (ILight* light : std::initializer_list<ILight*>{sun, shared, own1, own2})
    {
        EXPECT_EQ(light->GetBoundCount(), 0);
        light->Release();
    }
}

TEST(RenderQueue, BlendedLayersDrawHigherDrawOrderFirstThenBackToFront)
{
    SQueue q;
    CFakeRenderable a("A", nullptr), b("B", nullptr), c("C", nullptr), d("D", nullptr);
    // Arguments here are renderable, mesh, part, draw order, depth.
    q.queue.AddElement(1, MakeElem(&a, 0, 0, 2, 100.0f)); // far, but low draw order
    q.queue.AddElement(1, MakeElem(&b, 0, 0, 5, 1.0f));   // near, high draw order: first
    q.queue.AddElement(1, MakeElem(&c, 0, 0, 2, 50.0f));
    q.queue.AddElement(1, MakeElem(&d, 0, 0, 2, 75.0f));
    q.queue.Prepare();
    const auto& e = q.queue.GetElements(1);
    ASSERT_EQ(e.size(), 4u);
    // Trace: B has draw order 5 and comes first; the rest have 2 and run by depth from far to
    // near: 100, 75, 50.
    EXPECT_EQ(e[0].GetRenderable(), &b);
    EXPECT_EQ(e[1].GetRenderable(), &a);
    EXPECT_EQ(e[2].GetRenderable(), &d);
    EXPECT_EQ(e[3].GetRenderable(), &c);
    // Equal state: one group for the whole layer.
    ASSERT_EQ(q.queue.GetGroups(1).size(), 1u);
    EXPECT_EQ(q.queue.GetGroups(1)[0].count, 4u);
    q.queue.Reset(); // the fakes go before the queue
}

TEST(RenderQueue, PartsOfOneMeshKeepPartOrderAmongEqualDepths)
{
    SQueue q;
    CFakeRenderable a("A", nullptr), b("B", nullptr), c("C", nullptr);
    // Layers 1, 3 and 4 all use the back-to-front order, so each gets the same six elements.
    for (uint32_t layer : {1u, 3u, 4u})
    {
        q.queue.AddElement(layer, MakeElem(&c, 0, 0, 0, 10.0f));
        // A submits its mesh's parts out of part order.
        q.queue.AddElement(layer, MakeElem(&a, 0, 2, 0, 10.0f));
        q.queue.AddElement(layer, MakeElem(&a, 0, 0, 0, 10.0f));
        q.queue.AddElement(layer, MakeElem(&a, 0, 1, 0, 10.0f));
        q.queue.AddElement(layer, MakeElem(&b, 0, 0, 0, 10.0f));
        q.queue.AddElement(layer, MakeElem(&a, 1, 0, 0, 12.0f)); // farther: first
    }
    q.queue.Prepare();
    for (uint32_t layer : {1u, 3u, 4u})
    {
        const auto& e = q.queue.GetElements(layer);
        ASSERT_EQ(e.size(), 6u);
        const struct
        {
            const CFakeRenderable* renderable;
            uint32_t mesh, part;
        } expected[] = {{&a, 1, 0}, {&c, 0, 0}, {&a, 0, 0}, {&a, 0, 1}, {&a, 0, 2}, {&b, 0, 0}};
        for (size_t i = 0; i < std::size(expected); ++i)
        {
            EXPECT_EQ(e[i].GetRenderable(), expected[i].renderable) << layer << " " << i;
            EXPECT_EQ(e[i].mesh, expected[i].mesh) << layer << " " << i;
            EXPECT_EQ(e[i].part, expected[i].part) << layer << " " << i;
        }
    }
    q.queue.Reset(); // the fakes go before the queue
}

TEST(RenderQueue, OrdersStayTotalWithOddDepths)
{
    // Parts of one mesh at different depths, depths that are not numbers,
    // infinities and many ties: the sort must finish inside the list and
    // leave every element once.
    SQueue q;
    std::vector<CFakeRenderable*> fakes;
    for (int i = 0; i < 8; ++i)
        fakes.push_back(new CFakeRenderable("F" + std::to_string(i), nullptr));
    // A fixed seed makes every run submit the same sequence.
    std::mt19937 random(7);
    // Ties, a NaN, both infinities and both signed zeros, which compare equal to each other.
    const float depths[] = {1.0f,
                            2.0f,
                            2.0f,
                            std::nanf(""),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            0.0f,
                            -0.0f};
    for (uint32_t layer = 0; layer < LAYER_COUNT; ++layer)
        for (int i = 0; i < 3000; ++i)
        {
            // Random renderable, mesh 0 to 2, part 0 to 3, draw order 0 to 2, depth from the
            // table, material type 0 to 2, material flags 0 or 1.
            CFakeRenderable* r = fakes[random() % fakes.size()];
            q.queue.AddElement(layer, MakeElem(r, random() % 3, random() % 4, random() % 3,
                                               depths[random() % 8], random() % 3, int32_t(random() % 2)));
        }
    q.queue.Prepare();
    for (uint32_t layer = 0; layer < LAYER_COUNT; ++layer)
    {
        const auto& e = q.queue.GetElements(layer);
        ASSERT_EQ(e.size(), 3000u);
        uint32_t grouped = 0;
        for (const auto& g : q.queue.GetGroups(layer))
            grouped += g.count;
        // The groups must cover every element exactly once.
        EXPECT_EQ(grouped, 3000u);
        // Layers 0 and 2 are sorted by state, so draw order and depth are checked only in the
        // other layers.
        if (layer == 0 || layer == 2) continue;
        for (size_t i = 1; i < e.size(); ++i)
        {
            ASSERT_GE(e[i - 1].drawOrder, e[i].drawOrder);
            if (e[i - 1].drawOrder == e[i].drawOrder)
            {
                // This check can only pass if no NaN depth is left in the list, because every
                // comparison with NaN is false.
                ASSERT_GE(e[i - 1].depth, e[i].depth);
            }
        }
    }
    int32_t references = 0;
    for (auto* f : fakes)
        references += f->references;
    // Five layers of 3000 elements each, one reference per element, make 15000 across all the
    // fakes.
    EXPECT_EQ(references, 5 * 3000);
    q.queue.Reset();
    // The fakes are heap objects, so they are deleted only after Reset has dropped every reference
    // to them.
    for (auto* f : fakes)
    {
        EXPECT_EQ(f->references, 0);
        delete f;
    }
}

TEST(RenderQueue, ShadowCastersAreHeldAndHandedToTheProjectorsOnlyWithTheCapabilities)
{
    SQueue q;
    CRecordingProjectors projectors;
    q.queue.SetShadowProjectorSource(&projectors);
    CFakeRenderable a("A", nullptr), b("B", nullptr);
    // Each caster takes one reference while queued.
    q.queue.AddShadowCaster(&a);
    q.queue.AddShadowCaster(&b);
    EXPECT_EQ(a.references, 1);
    EXPECT_EQ(q.queue.GetShadowCaster(1), &b);
    // An index past the last caster gives null.
    EXPECT_EQ(q.queue.GetShadowCaster(2), nullptr);
    q.queue.Prepare();
    // No engine, hence no shader or render-target capability: reset only.
    ASSERT_EQ(projectors.calls.size(), 1u);
    EXPECT_EQ(projectors.calls[0], "Reset");
    q.queue.Reset();
    EXPECT_EQ(a.references, 0);
    EXPECT_EQ(b.references, 0);
    EXPECT_EQ(q.queue.GetShadowCasterCount(), 0u);
}

TEST(RenderQueue, NothingIsDrawnWithoutADevice)
{
    SQueue q;
    CFakeRenderable::Log log;
    CFakeRenderable a("A", &log);
    q.queue.AddElement(0, MakeElem(&a, 0, 0));
    q.queue.Prepare();
    // The log is cleared after Prepare, which logs the mesh preparation, so only calls made while
    // drawing can remain.
    log.clear();
    q.queue.DrawBeforeDOF();
    q.queue.DrawAfterDOF();
    // Layer 9 is out of range and must do nothing as well.
    q.queue.DrawLayer(9);
    EXPECT_TRUE(log.empty());
    q.queue.Reset(); // the fakes go before the queue
}

TEST(RenderQueue, PrintStatsWritesOneLinePerLayerThenTheSolidGroups)
{
    SQueue q;
    CRecordingDraw draw;
    q.queue.SetDebugDraw(&draw);
    CDirectionalLight* sun = q.lights.CreateDirectionalLight();
    CFakeRenderable a("A", nullptr);
    // Both parts of mesh 0 have type 3 and flags 0x11; mesh 1 has type 14 and flags 0x02, so layer
    // 0 forms two groups.
    q.queue.AddElement(0, MakeElem(&a, 0, 0, 0, 0, 3, 0x11));
    q.queue.AddElement(0, MakeElem(&a, 0, 1, 0, 0, 3, 0x11));
    q.queue.AddElement(0, MakeElem(&a, 1, 0, 0, 0, 14, 0x02));
    for (int i = 0; i < 12; ++i)
        q.queue.AddElement(3, MakeElem(&a, 2, uint32_t(i)));
    q.queue.Prepare();

    q.queue.PrintStats(); // switched off
    EXPECT_TRUE(draw.lines.empty());
    q.queue.SetPrintStats(true);
    q.queue.PrintStats();
    // Layout from these values: layer lines at x 50, from y 50 in steps of 16; one step is
    // skipped, then group lines at x 60 from y 146. Groups print with two digits and elements with
    // three, zero-padded; flags print in decimal, so 0x11 appears as 17.
    const SText expected[] = {
        {50, 50, "Layer 0 (Solid (before DOF)): Groups 02 - Elems. 003"},
        {50, 66, "Layer 1 (Alpha (before DOF)): Groups 00 - Elems. 000"},
        {50, 82, "Layer 2 (Solid (after DOF)): Groups 00 - Elems. 000"},
        {50, 98, "Layer 3 (Alpha (after DOF)): Groups 01 - Elems. 012"},
        {50, 114, "Layer 4 (Ditorsion): Groups 00 - Elems. 000"},
        {60, 146, "First: 0 Count: 2 Lights: 1 Mat: 3 Flags 17"},
        {60, 162, "First: 2 Count: 1 Lights: 1 Mat: 14 Flags 2"},
    };
    ASSERT_EQ(draw.lines.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(draw.lines[i].text, expected[i].text);
        EXPECT_FLOAT_EQ(draw.lines[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(draw.lines[i].y, expected[i].y) << i;
    }
    q.queue.Reset();
    sun->Release();
}

TEST(RenderQueue, ListsAreReusedFromFrameToFrame)
{
    SQueue q;
    CFakeRenderable a("A", nullptr);
    for (int frame = 0; frame < 3; ++frame)
    {
        for (uint32_t i = 0; i < 64; ++i)
            q.queue.AddElement(0, MakeElem(&a, i % 4, i, 0, 0, i % 8));
        q.queue.Prepare();
        EXPECT_EQ(q.queue.GetGroups(0).size(), 8u);
        const SRenderElem* storage = q.queue.GetElements(0).data();
        q.queue.Reset();
        for (uint32_t i = 0; i < 64; ++i)
            q.queue.AddElement(0, MakeElem(&a, i % 4, i, 0, 0, i % 8));
        // Reset keeps the list's storage, so refilling with the same count uses the same buffer.
        EXPECT_EQ(q.queue.GetElements(0).data(), storage);
        q.queue.Reset();
    }
    // Three frames of filling and resetting must leave no reference behind.
    EXPECT_EQ(a.references, 0);
}

// The orders by their definition, as comparisons on whole elements; the
// queue must reproduce them exactly. seq and meshSeq are the submission
// number and that of the first element of the run of one renderable and
// mesh it belongs to.
struct SReferenceElem
{
    // A copy of the queued element; it holds its own reference and light bindings.
    SRenderElem element;
    // seq is the index in the unsorted list; meshSeq is the index at which the element's run of
    // one renderable and mesh starts.
    uint32_t seq, meshSeq;
};

bool ReferenceStateLess(const SReferenceElem& a, const SReferenceElem& b)
{
    // Ties in state fall back to submission order, which makes the expected state sort stable.
    const int state = a.element.properties.StateCompare(b.element.properties);
    return state != 0 ? state < 0 : a.seq < b.seq;
}

bool ReferenceBackToFrontLess(const SReferenceElem& a, const SReferenceElem& b)
{
    // Draw order from high to low, depth from far to near, then the run that started first, then
    // the lower part, then submission; signed zeros tie on depth because they compare equal.
    const SRenderElem &x = a.element, &y = b.element;
    if (x.drawOrder != y.drawOrder) return x.drawOrder > y.drawOrder;
    if (x.depth != y.depth) return x.depth > y.depth;
    if (a.meshSeq != b.meshSeq) return a.meshSeq < b.meshSeq;
    if (x.part != y.part) return x.part < y.part;
    return a.seq < b.seq;
}

TEST(RenderQueue, SortedLayersFollowTheReferenceComparisonsOnRandomSets)
{
    // Renderables spread among lamps (so light lists differ in count and
    // order), some with specular parts or unlit meshes; runs of parts
    // submitted out of order; repeated, signed and extreme state values;
    // depths with ties, zeros of both signs, infinities and NaN.
    SQueue q;
    std::vector<ILight*> lights;
    // One directional light and one specular light, then nine lamps with radii of 4, 10 or 16, at
    // x from -30 to 26 in steps of 7, alternating y between 0 and 5.
    lights.push_back(q.lights.CreateDirectionalLight());
    lights.push_back(q.lights.CreateSpecularLight());
    for (int i = 0; i < 9; ++i)
    {
        CPointLight* lamp = q.lights.CreatePointLight();
        lamp->SetRadius(float(4 + i % 3 * 6));
        lamp->SetPosition(V3(float(i * 7 - 30), float(i % 2 * 5), 0));
        lights.push_back(lamp);
    }
    std::mt19937 random(23);
    std::vector<CFakeRenderable*> fakes;
    for (int i = 0; i < 12; ++i)
    {
        auto* fake = new CFakeRenderable("F" + std::to_string(i), nullptr);
        // Spheres are placed at random among the lamps, so each renderable reaches a different
        // count and set of lights.
        fake->sphere = SSphere{V3(float(random() % 70) - 35, float(random() % 8), 0), 1.0f + float(i % 3)};
        // Fakes 0, 4 and 8 have specular parts, and fakes 0, 5 and 10 have an unlit mesh 1.
        fake->specular = i % 4 == 0;
        if (i % 5 == 0) fake->unlitMeshes[1] = true;
        fakes.push_back(fake);
    }
    const float depths[] = {1.0f, 2.0f, 2.0f, 0.0f, -0.0f, -3.0f, std::nanf(""),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    // Draw orders include a repeat and the largest value, and the signed values include both
    // extremes, so comparisons that subtract could overflow.
    const uint32_t drawOrders[] = {0, 0, 1, 5, UINT32_MAX};
    const int32_t signedValues[] = {0, 1, -1, INT32_MIN, INT32_MAX};
    for (int round = 0; round < 40; ++round)
    {
        const uint32_t target = 1 + random() % 400;
        uint32_t submitted = 0;
        while (submitted < target)
        {
            // One drawable's submission: a run of parts of one mesh.
            CFakeRenderable* fake = fakes[random() % fakes.size()];
            const uint32_t mesh = random() % 3, parts = 1 + random() % 5, layer = random() % LAYER_COUNT;
            const float meshDepth = depths[random() % std::size(depths)];
            for (uint32_t k = 0; k < parts; ++k, ++submitted)
            {
                // Each part number is chosen separately, so one run can hold repeated or
                // out-of-order parts.
                const uint32_t part = random() % 2 ? k : parts - 1 - k;
                // Three times in four a part takes its mesh's depth, which produces many ties
                // inside a run.
                const float depth = random() % 4 ? meshDepth : depths[random() % std::size(depths)];
                q.queue.AddElement(layer, MakeElem(fake, mesh, part, drawOrders[random() % std::size(drawOrders)],
                                                   depth, random() % 3, signedValues[random() % 5],
                                                   random() % 2 ? 0x10 : 0, signedValues[random() % 5],
                                                   random() % 2));
            }
        }
        // The expected lists are built from the queue's own list before Prepare, so light
        // selection is taken as the queue made it and only the order is compared.
        std::vector<SReferenceElem> expected[LAYER_COUNT];
        for (uint32_t layer = 0; layer < LAYER_COUNT; ++layer)
        {
            const auto& e = q.queue.GetElements(layer);
            for (uint32_t i = 0; i < e.size(); ++i)
            {
                // Adjacent elements with the same renderable and mesh share the start of their
                // run; two successive runs of the same mesh in one layer merge into one.
                const bool sameMesh =
                    i > 0 && e[i].GetRenderable() == e[i - 1].GetRenderable() && e[i].mesh == e[i - 1].mesh;
                expected[layer].push_back({e[i], i, sameMesh ? expected[layer].back().meshSeq : i});
            }
            const bool byState = layer == 0 || layer == 2;
            std::sort(expected[layer].begin(), expected[layer].end(),
                      byState ? ReferenceStateLess : ReferenceBackToFrontLess);
        }
        q.queue.Prepare();
        for (uint32_t layer = 0; layer < LAYER_COUNT; ++layer)
        {
            const auto& e = q.queue.GetElements(layer);
            ASSERT_EQ(e.size(), expected[layer].size());
            for (size_t i = 0; i < e.size(); ++i)
            {
                const SRenderElem& want = expected[layer][i].element;
                ASSERT_EQ(e[i].GetRenderable(), want.GetRenderable()) << round << " " << layer << " " << i;
                ASSERT_EQ(e[i].mesh, want.mesh) << round << " " << layer << " " << i;
                ASSERT_EQ(e[i].part, want.part) << round << " " << layer << " " << i;
                ASSERT_EQ(e[i].drawOrder, want.drawOrder) << round << " " << layer << " " << i;
                // A NaN here would also make the equality below fail, so the depths read back are
                // never NaN, even before Prepare.
                ASSERT_FALSE(std::isnan(e[i].depth));
                ASSERT_EQ(e[i].depth, want.depth) << round << " " << layer << " " << i;
                ASSERT_EQ(e[i].properties, want.properties) << round << " " << layer << " " << i;
            }
            // A group starts exactly where the state changes.
            const auto& groups = q.queue.GetGroups(layer);
            uint32_t next = 0;
            for (const auto& g : groups)
            {
                ASSERT_EQ(g.first, next);
                ASSERT_GT(g.count, 0u);
                ASSERT_EQ(g.properties, e[g.first].properties);
                for (uint32_t i = g.first + 1; i < g.first + g.count; ++i)
                    ASSERT_EQ(e[i].properties, g.properties);
                if (g.first + g.count < e.size())
                {
                    ASSERT_NE(e[g.first + g.count].properties, g.properties);
                }
                next = g.first + g.count;
            }
            ASSERT_EQ(next, e.size());
        }
        // The reference copies hold references and light bindings of their own, so they are
        // dropped each round and cannot keep the final counts above zero.
        for (auto& list : expected)
            list.clear();
        q.queue.Reset();
    }
    for (auto* fake : fakes)
    {
        EXPECT_EQ(fake->references, 0);
        delete fake;
    }
    for (ILight* light : lights)
    {
        EXPECT_EQ(light->GetBoundCount(), 0);
        light->Release();
    }
}

TEST(RenderQueue, PartsOfOneMeshShareItsLightsUnlessSpecularOrTheLightsChange)
{
    SQueue q;
    CDirectionalLight* sun = q.lights.CreateDirectionalLight();
    CSpecularLight* shine = q.lights.CreateSpecularLight();
    CFakeRenderable a("A", nullptr);
    a.unlitMeshes[1] = true;
    q.queue.AddElement(0, MakeElem(&a, 0, 0));
    a.specular = true; // the next part's material has specular
    // Specular is read per element when it is added, so only part 1 gets the specular light.
    q.queue.AddElement(0, MakeElem(&a, 0, 1));
    a.specular = false;
    q.queue.AddElement(0, MakeElem(&a, 0, 2));
    CPointLight* lamp = q.lights.CreatePointLight(); // a new light counts at once
    lamp->SetRadius(10);
    q.queue.AddElement(0, MakeElem(&a, 0, 3));
    // Switching to the unlit mesh must give no lights, and returning to mesh 0 must select its
    // lights afresh.
    q.queue.AddElement(0, MakeElem(&a, 1, 0)); // unlit mesh
    q.queue.AddElement(0, MakeElem(&a, 0, 4)); // the lit mesh again
    const auto& e = q.queue.GetElements(0);
    ASSERT_EQ(e.size(), 6u);
    // Trace: part 0 gets the sun, the specular part adds shine, part 2 drops shine, the lamp
    // created before part 3 joins at once, the unlit mesh gets none, and mesh 0 again has sun and
    // lamp.
    const std::vector<std::vector<ILight*>> expected = {
        {sun}, {sun, shine}, {sun}, {sun, lamp}, {}, {sun, lamp}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_EQ(e[i].properties.GetLightCount(), expected[i].size()) << i;
        for (uint32_t l = 0; l < expected[i].size(); ++l)
            EXPECT_EQ(e[i].properties.GetLight(l), expected[i][l]) << i << " " << l;
    }
    // The sun is bound by the five lit elements and the lamp by the two added after it was
    // created.
    EXPECT_EQ(sun->GetBoundCount(), 5);
    EXPECT_EQ(lamp->GetBoundCount(), 2);
    q.queue.Reset();
    for (ILight* light : std::initializer_list<ILight*>{sun, shine, lamp})
    {
        EXPECT_EQ(light->GetBoundCount(), 0);
        light->Release();
    }
}
} // namespace
