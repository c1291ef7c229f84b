#pragma once
// Helpers of the particle tests: definitions parsed from text in memory and
// instances advanced without an engine.
#include "core/defblock/DefBlock.h"
#include "particles/ParticleEmitter.h"
#include "particles/ParticleEmitterInst.h"
#include "particles/ParticleSystemManager.h"

#include <memory>
#include <string>

namespace ParticleTest
{
inline CDefBlock Parse(const std::string& text)
{
    CDefBlock root;
    root.LoadFromMemory("test.ps", text.data(), text.size(), -1);
    return root;
}

// The root emitter of a whole file's text (null when it fails).
inline std::unique_ptr<Engine::CBaseEmitter> Build(const std::string& text, Engine::IParticleLoadContext* ctx = nullptr)
{
    return Engine::BuildEmitterList(Parse(text).GetChild("PARTICLE_SYSTEM").GetChild("EMITTERS"), ctx, 0);
}

// A file of one PARTICLES emitter with the given keys (a billboard unless
// the keys say otherwise).
inline std::string OneEmitter(const std::string& keys)
{
    return "*PARTICLE_SYSTEM { *EMITTERS { { *EMITTER_TYPE \"PARTICLES\" *RENDERER \"BILLBOARD\" " + keys + " } } }";
}

// Releases an instance tree on scope exit.
struct SInstance
{
    Engine::CBaseEmitterInst* inst = nullptr;
    explicit SInstance(Engine::CBaseEmitterInst* i) : inst(i) {}
    ~SInstance()
    {
        if (inst) inst->Release();
    }
    SInstance(const SInstance&) = delete;
    SInstance& operator=(const SInstance&) = delete;
    Engine::CBaseEmitterInst* operator->() const { return inst; }
    Engine::CSingleEmitterInst* Single() const { return static_cast<Engine::CSingleEmitterInst*>(inst); }
};
} // namespace ParticleTest
