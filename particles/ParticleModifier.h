#pragma once
// Engine::IParticleModifier: the common shape of initializers (applied once
// to each new particle) and modifiers (applied to every live particle each
// step). Both are made by kind name from an emitter's INITIALIZERS and
// MODIFIERS lists and read their parameters from the entry's PARAMS block.
//
// Contract:
// - LoadParams takes the defaults for absent keys; numbers that are not
//   finite fall back to the key's default, so nothing a file says can put a
//   NaN or an infinity into a particle.
// - Apply works on count consecutive records with the emitter's current
//   transform ("scaled" = times its scale, "rotated" = by its rotation,
//   "transformed" = the whole transform). dt may be 0 (a paused step).
// - Every random draw comes from the shared particle generator.
#include "core/defblock/DefBlock.h"
#include "core/math/Transform.h"
#include "particles/Particle.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <string_view>

namespace Engine
{
class IDbgDraw;

// Where LIGHT_COLOR finds the scene's light: packed like a particle colour.
class IParticleLight
{
  public:
    virtual ~IParticleLight() = default;
    virtual uint32_t GetParticleLightColor() = 0;
};

class IParticleModifier
{
  public:
    virtual ~IParticleModifier() = default;
    virtual bool LoadParams(const CDefBlock& params) = 0;
    // Only the shape kinds draw something.
    virtual void DebugDraw(const STransform& emitter, IDbgDraw* draw) { (void)emitter, (void)draw; }
    virtual void Apply(const STransform& emitter, SParticle* particles, uint32_t count, float dt) = 0;
    virtual void Clear() {}

    int32_t GetKind() const { return m_kind; }
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    void SetKind(int32_t kind) { m_kind = kind; }

  private:
    int32_t m_kind = 0;
    bool m_loaded = false;
};

// Kind tables: the position of a name is its kind; 0 ("UNKNOW") creates nothing.
constexpr const char* kInitializerNames[] = {"UNKNOW",       "RANDOM", "RANDOM_COLOR", "CUBE",   "SPHERE",
                                             "EXPLOSION",    "RANDOM_SUBTEXTURE",      "CIRCLE", "FACING",
                                             "CONE"};
constexpr const char* kModifierNames[] = {"UNKNOW",      "UPDATE_POS", "FORCE",    "FADE_OFF", "COLOR_RAMP",
                                          "BLACK_HOLE",  "MAGIC_BOX",  "TEXTURE_ANIM", "SNOW", "SIZE_INC",
                                          "ROTATION",    "SIZE",       "LIGHT_COLOR"};
constexpr int32_t kInitializerKinds = int32_t(std::size(kInitializerNames));
constexpr int32_t kModifierKinds = int32_t(std::size(kModifierNames));

// Kind of a name (matched exactly), 0 when unknown.
int32_t FindInitializerKind(std::string_view name);
int32_t FindModifierKind(std::string_view name);
const char* GetInitializerName(int32_t kind);
const char* GetModifierName(int32_t kind);

// Made and loaded from params; null for kind 0, an unknown kind or a failed
// load. light (may be null: white) gives LIGHT_COLOR its light.
std::unique_ptr<IParticleModifier> CreateInitializer(int32_t kind, const CDefBlock& params);
std::unique_ptr<IParticleModifier> CreateModifier(int32_t kind, const CDefBlock& params, IParticleLight* light);

// Shared helpers of the kinds.
inline SVector3 Mul(SVector3 a, SVector3 b)
{
    return V3(a.x * b.x, a.y * b.y, a.z * b.z);
}
SVector3 TransformParticlePoint(const STransform& t, SVector3 p);
// A mass that was never set (or is 0) counts as 1, so forces never divide by 0.
inline float SafeMass(float mass)
{
    return (mass > 1e-6f || mass < -1e-6f) ? mass : 1.0f;
}
// A key read as a float; a non-finite value gives the default.
float ReadParam(const CDefBlock& params, std::string_view key, float defaultValue);
// PREFIX_X, PREFIX_Y and PREFIX_Z read with ReadParam.
SVector3 ReadParamVector(const CDefBlock& params, const char* prefix, SVector3 defaults);
// Euler angles in radians applied X, then Y, then Z.
SQuat ParticleEulerToQuat(SVector3 angles);

// The kind of name in a name table (0 when absent) and back.
int32_t FindParticleKind(const char* const* names, int32_t count, std::string_view name);
const char* GetParticleKindName(const char* const* names, int32_t count, int32_t kind);
// made loaded from params and marked with its kind; null when either fails.
std::unique_ptr<IParticleModifier> LoadParticleModifier(std::unique_ptr<IParticleModifier> made, int32_t kind,
                                                        const CDefBlock& params);

template <class T, class... A> std::unique_ptr<IParticleModifier> MakeParticleModifier(A... args)
{
    return std::unique_ptr<IParticleModifier>(new (std::nothrow) T(args...));
}
} // namespace Engine
