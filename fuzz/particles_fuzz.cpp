// The particle-system reader over arbitrary text, then three seconds of
// whatever loads: moving, in frames of 1/30 s with a long frame and a
// paused one among them, sorted and built into billboard and trail quads
// every frame. Any NaN or infinity reaching a particle aborts.

#include "particles/ParticleRenderer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using namespace Engine;

void Check(bool ok)
{
    if (!ok) std::abort();
}

// Carries the view, the two renderers and one vertex vector that is reused across every emitter
// and frame.
struct SWalk
{
    SParticleView view;
    CParticleBillboardRenderer* billboards;
    CParticleTrailRenderer* trails;
    std::vector<SParticleVertex> vertices;
};

void Walk(CBaseEmitterInst* e, SWalk& walk)
{
    if (!e) return;
    // Groups only recurse into their children; they have no particles of their own.
    if (e->GetKind() == EMITTER_GROUP)
    {
        for (CBaseEmitterInst* child : static_cast<CEmittersGroupInst*>(e)->GetChildren())
            Walk(child, walk);
        return;
    }
    auto* single = static_cast<CSingleEmitterInst*>(e);
    const SParticle* ps = single->GetParticles();
    const uint32_t count = single->GetLiveCount();
    for (uint32_t i = 0; i < count; ++i)
        for (float v : {ps[i].worldPosition.x, ps[i].worldPosition.y, ps[i].worldPosition.z, ps[i].size.x,
                        ps[i].size.y, ps[i].size.z, ps[i].rotation.z, ps[i].velocity.x})
            Check(std::isfinite(v));
    if (e->GetKind() == EMITTER_PARTICLES)
    {
        auto* particles = static_cast<CParticleEmitterInst*>(e);
        const SMappingInfo& mapping = particles->ParticleDef().mapping;
        // A sort order is passed only when the definition sorts; otherwise it is null.
        const uint32_t* order = particles->ParticleDef().sort != PARTICLE_SORT_NONE ? particles->GetSortOrder() : nullptr;
        walk.billboards->Build(walk.view, ps, count, mapping, MakeColor(1, 1, 1, 1), order, walk.vertices);
        walk.trails->Build(walk.view, ps, count, mapping, MakeColor(1, 1, 1, 1), order, walk.vertices);
        for (const SParticleVertex& v : walk.vertices)
            Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.u) &&
                  std::isfinite(v.v));
    }
    else
        for (uint32_t i = 0; i < count; ++i)
            Walk(static_cast<CEmittersEmitterInst*>(e)->GetSubEmitter(i), walk);
    // A running death emitter is walked as well, so its particles are checked too.
    if (single->IsDeathRunning()) Walk(single->GetDeathEmitter(), walk);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The manager and both renderers are created once, never freed, and shared by all inputs.
    static CParticleSystemManager* manager = []
    {
        auto* m = new CParticleSystemManager(nullptr);
        m->Init();
        return m;
    }();
    static auto* billboards = new CParticleBillboardRenderer(nullptr);
    static auto* trails = new CParticleTrailRenderer(nullptr);
    CParticleSystem system(nullptr, manager, 0);
    // A refused text or a missing instance ends the input without a check.
    if (!system.LoadFromText("fuzz.ps", data, size)) return 0;
    CBaseEmitterInst* inst = CBaseEmitterInst::Create(system.GetRoot(), manager);
    if (!inst) return 0;
    SWalk walk{SParticleView(), billboards, trails, {}};
    STransform t;
    for (int frame = 0; frame < 90; ++frame)
    {
        // Position sways on x and rises 0.05 per frame. The quaternion turns by twice the angle
        // about y, reaching 1.78 rad by frame 89.
        t.position = V3(std::sin(frame * 0.2f) * 4, frame * 0.05f, 0);
        t.rotation = SQuat{0, std::sin(frame * 0.01f), 0, std::cos(frame * 0.01f)};
        // Frame 30 updates while paused, and frame 45 takes a 0.6 s step.
        if (frame == 30) inst->SetState(EMITTER_PAUSED);
        if (frame == 31) inst->SetState(EMITTER_ACTIVE);
        inst->Update(frame == 45 ? 0.6f : 1.0f / 30, t);
        inst->Prepare();
        Walk(inst, walk);
    }
    inst->Release();
    return 0;
}
