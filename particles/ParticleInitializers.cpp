// The initializers: each sets up a particle once, at its birth.
#include "particles/ParticleModifier.h"

#include "core/math/Quat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Engine
{
namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

// Each axis gets its own draw of ParticleUniform(-jitter, jitter) added to base. The draws are
// taken in x, y, z order, so reordering them changes which random values each axis receives for a
// given seed.
SVector3 Jitter(SVector3 base, SVector3 jitter)
{
    float x = base.x + ParticleUniform(-jitter.x, jitter.x);
    float y = base.y + ParticleUniform(-jitter.y, jitter.y);
    float z = base.z + ParticleUniform(-jitter.z, jitter.z);
    return V3(x, y, z);
}

// A radius range and an angle range, drawn angle first, then radius.
struct SRadialRange
{
    // These defaults stay in effect when Load is never called. Load falls back on the same values
    // when a key is absent.
    float small = 10, big = 10, minAngle = -kPi, maxAngle = kPi;
    // Both radius keys are shared by every user of the range. The angle keys differ per caller:
    // the sphere passes MIN_ANG1/MAX_ANG1, while the circle and cone pass MIN_ANG/MAX_ANG.
    void Load(const CDefBlock& p, const char* minKey, const char* maxKey)
    {
        small = ReadParam(p, "SMALL_RADIUS", 10);
        big = ReadParam(p, "BIG_RADIUS", 10);
        minAngle = ReadParam(p, minKey, -kPi);
        maxAngle = ReadParam(p, maxKey, kPi);
    }
};

// Fills velocity, rotation, size, mass and life for each new particle. Velocity is added to what
// the particle already has; every other field is overwritten.
class CRandomInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_velocity = ReadParamVector(p, "START_VELOCITY", V3(0, 0, 0));
        m_velocityJitter = ReadParamVector(p, "VELOCITY_JITTER", V3(0, 0, 0));
        m_localVelocity = p.GetBool("VELOCITY_IN_LOCAL_SPACE", true);
        m_rotation = ReadParamVector(p, "START_ROTATION", V3(0, 0, 0));
        m_rotationJitter = ReadParamVector(p, "ROTATION_JITTER", V3(0, 0, 0));
        // The Y and Z sizes default to the X size, so a block with only START_SIZE_X 2 gives a
        // size of (2, 2, 2). The size jitter follows the same fallback.
        float sx = ReadParam(p, "START_SIZE_X", 1);
        m_size = V3(sx, ReadParam(p, "START_SIZE_Y", sx), ReadParam(p, "START_SIZE_Z", sx));
        float jx = ReadParam(p, "SIZE_JITTER_X", 0);
        m_sizeJitter = V3(jx, ReadParam(p, "SIZE_JITTER_Y", jx), ReadParam(p, "SIZE_JITTER_Z", jx));
        m_lockAspect = p.GetBool("LOCK_ASPECT", false);
        m_mass = ReadParam(p, "MASS", 1);
        m_massJitter = ReadParam(p, "MASS_JITTER", 0);
        m_life = ReadParam(p, "LIFE", 1);
        m_lifeJitter = ReadParam(p, "LIFE_JITTER", 0);
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            SParticle& p = ps[i];
            // The jittered velocity is scaled per axis by the emitter scale. It is then turned by
            // the emitter rotation only in local-space mode. Adding it to p.velocity keeps any
            // velocity that an earlier initializer already set.
            SVector3 v = Mul(Jitter(m_velocity, m_velocityJitter), t.scale);
            if (m_localVelocity) v = Math::Rotate(t.rotation, v);
            p.velocity = p.velocity + v;
            p.rotation = Jitter(m_rotation, m_rotationJitter);
            SVector3 s;
            s.x = m_size.x + ParticleUniform(-m_sizeJitter.x, m_sizeJitter.x);
            // With the aspect locked, a single draw sizes all three axes. The Y and Z draws are
            // then not taken at all.
            if (m_lockAspect)
                s.y = s.z = s.x;
            else
            {
                s.y = m_size.y + ParticleUniform(-m_sizeJitter.y, m_sizeJitter.y);
                s.z = m_size.z + ParticleUniform(-m_sizeJitter.z, m_sizeJitter.z);
            }
            // Size takes the emitter scale but no rotation. Mass and life are jittered
            // symmetrically around their bases.
            p.size = Mul(s, t.scale);
            p.mass = m_mass + ParticleUniform(-m_massJitter, m_massJitter);
            p.life = m_life + ParticleUniform(-m_lifeJitter, m_lifeJitter);
        }
    }

  private:
    SVector3 m_velocity, m_velocityJitter, m_rotation, m_rotationJitter, m_size, m_sizeJitter;
    bool m_localVelocity = true, m_lockAspect = false;
    float m_mass = 1, m_massJitter = 0, m_life = 1, m_lifeJitter = 0;
};

class CRandomColorInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        const char* channels[4] = {"R", "G", "B", "A"};
        // 32 bytes holds the longest key built here, "COLOR_JITTER_A", with room to spare.
        char key[32];
        for (int i = 0; i < 4; ++i)
        {
            std::snprintf(key, sizeof key, "START_COLOR_%s", channels[i]);
            // Both start and jitter default to 1. With no keys at all, each channel is 1 plus a
            // ParticleUniform(-1, 1) draw before packing.
            m_start[i] = ReadParam(p, key, 1);
            std::snprintf(key, sizeof key, "COLOR_JITTER_%s", channels[i]);
            m_jitter[i] = ReadParam(p, key, 1);
        }
        return true;
    }
    void Apply(const STransform&, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = m_start[k] + ParticleUniform(-m_jitter[k], m_jitter[k]);
            ps[i].color = PackParticleColor(c[0], c[1], c[2], c[3]);
        }
    }

  private:
    float m_start[4] = {1, 1, 1, 1}, m_jitter[4] = {1, 1, 1, 1};
};

// Places each particle at a random point in a box of CUBE_SIZE centred on the emitter origin, then
// maps it into the emitter transform. The default size of zero puts every particle on the origin.
class CCubeInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_size = ReadParamVector(p, "CUBE_SIZE", V3(0, 0, 0));
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            SVector3 h = m_size * 0.5f;
            // The axes are drawn z, y, x, which is the reverse of the order V3 takes them.
            float z = ParticleUniform(-h.z, h.z);
            float y = ParticleUniform(-h.y, h.y);
            float x = ParticleUniform(-h.x, h.x);
            ps[i].position = TransformParticlePoint(t, V3(x, y, z));
        }
    }

  private:
    SVector3 m_size;
};

// The first angle turns in the X-Y plane, and the second is measured from the local +Z axis. For
// example, a1 = 0, a2 = π/2 and r = 10 give the local point (10, 0, 0). The default radii of 10
// and 10 yield a shell of radius 10.
class CSphereInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_range.Load(p, "MIN_ANG1", "MAX_ANG1");
        m_min2 = ReadParam(p, "MIN_ANG2", -kPi);
        m_max2 = ReadParam(p, "MAX_ANG2", kPi);
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float a1 = ParticleUniform(m_range.minAngle, m_range.maxAngle);
            float a2 = ParticleUniform(m_min2, m_max2);
            float r = ParticleUniform(m_range.small, m_range.big);
            SVector3 local = V3(r * std::cos(a1) * std::sin(a2), r * std::sin(a2) * std::sin(a1), r * std::cos(a2));
            ps[i].position = TransformParticlePoint(t, local);
        }
    }

  private:
    SRadialRange m_range;
    float m_min2 = -kPi, m_max2 = kPi;
};

// Replaces each particle's velocity with one that points away from RELATIVE_POS, as placed by the
// emitter transform. The speed is SCALE divided by SafeMass(mass). It reads the particle position,
// so a position initializer must run before this one.
class CExplosionInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_centre = ReadParamVector(p, "RELATIVE_POS", V3(0, 0, 0));
        m_scale = ReadParam(p, "SCALE", 100);
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float) override
    {
        SVector3 centre = TransformParticlePoint(t, m_centre);
        for (uint32_t i = 0; i < count; ++i)
        {
            SVector3 d = ps[i].position - centre;
            // The 0.001 keeps a particle born on the centre at rest.
            SVector3 dir = d * (1.0f / (Length(d) + 0.001f));
            // As a worked case, SCALE 100 with a SafeMass of 2 gives a speed near 50, which is
            // then scaled per axis by the emitter scale.
            ps[i].velocity = Mul(dir * (m_scale / SafeMass(ps[i].mass)), t.scale);
        }
    }

  private:
    SVector3 m_centre;
    float m_scale = 100;
};

// Returns the index of the matching name. An unknown string yields 0, the same as "NONE", and the
// comparison is case-sensitive.
int32_t ReadFlipMode(const CDefBlock& p, const char* key)
{
    const char* names[4] = {"NONE", "FLIP", "RANDOM", "ALTERNATE"};
    const char* value = p.GetString(key, "NONE");
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(value, names[i]) == 0) return i;
    return 0;
}

class CRandomSubTextureInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_first = p.GetInt("FIRST_SUB_TEXTURE", 0);
        m_count = p.GetInt("NUM_SUB_TEXTURES", 1);
        // Clamping the count to at least 1 keeps the modulo below from dividing by zero.
        // FIRST_SUB_TEXTURE is not clamped.
        if (m_count < 1) m_count = 1;
        m_flipX = ReadFlipMode(p, "FLIP_MODE_X");
        m_flipY = ReadFlipMode(p, "FLIP_MODE_Y");
        return true;
    }
    void Apply(const STransform&, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            SParticle& p = ps[i];
            // For example, first 4 and count 3 give cells 4, 5 or 6. The sum is truncated to 8
            // bits, and both the base and the current sub-texture start on that cell.
            uint8_t cell = uint8_t(m_first + int32_t(ParticleRandom() % uint32_t(m_count)));
            p.baseSubTexture = p.subTexture = cell;
            Flip(p, m_flipX, PARTICLE_FLIP_X);
            Flip(p, m_flipY, PARTICLE_FLIP_Y);
        }
    }

  private:
    static void Flip(SParticle& p, int32_t mode, uint32_t bit)
    {
        // Mode 1 always flips. Mode 2 flips on one random bit, and draws from the generator only
        // in that mode. Mode 3 flips particles with even ids. The bit is only ever set here, never
        // cleared.
        bool on = mode == 1 || (mode == 2 && (ParticleRandom() & 1)) || (mode == 3 && (p.id % 2) == 0);
        if (on) p.flags |= bit;
    }
    int32_t m_first = 0, m_count = 1, m_flipX = 0, m_flipY = 0;
};

// Spreads particles on a ring or disc in the local X-Z plane. RELATIVE_ROT, given in degrees,
// tilts the ring before the emitter transform applies. As an example, a = 0 and r = 10 give (10,
// 0, 0) before the tilt.
class CCircleInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_range.Load(p, "MIN_ANG", "MAX_ANG");
        m_rotation = ParticleEulerToQuat(ReadParamVector(p, "RELATIVE_ROT", V3(0, 0, 0)) * kDegrees);
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float a = ParticleUniform(m_range.minAngle, m_range.maxAngle);
            float r = ParticleUniform(m_range.small, m_range.big);
            SVector3 local = Math::Rotate(m_rotation, V3(r * std::cos(a), 0, r * std::sin(a)));
            ps[i].position = TransformParticlePoint(t, local);
        }
    }

  private:
    SRadialRange m_range;
    SQuat m_rotation;
};

// Only sets flags, never clears them. With the defaults of true, true and false, it changes
// nothing.
class CFacingInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_x = p.GetBool("FACING_X", true);
        m_y = p.GetBool("FACING_Y", true);
        m_velocity = p.GetBool("FACING_VELOCITY", false);
        return true;
    }
    void Apply(const STransform&, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!m_x) ps[i].flags |= PARTICLE_NOT_FACING_X;
            if (!m_y) ps[i].flags |= PARTICLE_NOT_FACING_Y;
            if (m_velocity) ps[i].flags |= PARTICLE_FACE_VELOCITY;
        }
    }

  private:
    bool m_x = true, m_y = true, m_velocity = false;
};

// Height is u² × HEIGHT, so particles bunch toward the base. The drawn radius is multiplied by the
// height still remaining, which narrows the cone to a point at y = HEIGHT. For example, with
// HEIGHT 10 and u = 0.5, h is 2.5 and k is 7.5, so r = 10 lands 75 units out.
class CConeInitializer final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_range.Load(p, "MIN_ANG", "MAX_ANG");
        m_height = ReadParam(p, "HEIGHT", 10);
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float a = ParticleUniform(m_range.minAngle, m_range.maxAngle);
            float r = ParticleUniform(m_range.small, m_range.big);
            float u = ParticleUniform(0, 1);
            float h = u * u * m_height;
            float k = m_height - h;
            ps[i].position = TransformParticlePoint(t, V3(std::cos(a) * r * k, h, r * std::sin(a) * k));
        }
    }

  private:
    SRadialRange m_range;
    float m_height = 10;
};

} // namespace

// Applies scale first, then rotation, then translation.
SVector3 TransformParticlePoint(const STransform& t, SVector3 p)
{
    return t.position + Math::Rotate(t.rotation, Mul(p, t.scale));
}

float ReadParam(const CDefBlock& params, std::string_view key, float defaultValue)
{
    // The default acts both as the value for a missing key and as the fallback that SaneFloat
    // receives.
    return SaneFloat(params.GetFloat(key, defaultValue), defaultValue);
}

// Builds the keys PREFIX_X, PREFIX_Y and PREFIX_Z; for example, "START_VELOCITY" gives
// START_VELOCITY_X. Each axis falls back on its own component of defaults. snprintf truncates a
// key that overflows the 64 bytes.
SVector3 ReadParamVector(const CDefBlock& params, const char* prefix, SVector3 defaults)
{
    char key[64];
    const char* suffix[3] = {"_X", "_Y", "_Z"};
    float out[3] = {defaults.x, defaults.y, defaults.z};
    for (int i = 0; i < 3; ++i)
    {
        std::snprintf(key, sizeof key, "%s%s", prefix, suffix[i]);
        out[i] = ReadParam(params, key, out[i]);
    }
    return V3(out[0], out[1], out[2]);
}

// Angles are in radians. Each factor is a half-angle rotation about one axis with the scalar part
// last, and the factors are combined as qz * (qy * qx).
SQuat ParticleEulerToQuat(SVector3 r)
{
    SQuat qx{std::sin(r.x * 0.5f), 0, 0, std::cos(r.x * 0.5f)};
    SQuat qy{0, std::sin(r.y * 0.5f), 0, std::cos(r.y * 0.5f)};
    SQuat qz{0, 0, std::sin(r.z * 0.5f), std::cos(r.z * 0.5f)};
    return qz * (qy * qx);
}

int32_t FindParticleKind(const char* const* names, int32_t count, std::string_view name)
{
    // The search starts at 1, so names[0] can never be matched by name. It is reserved as the
    // result 0 for an unknown name.
    for (int32_t i = 1; i < count; ++i)
        if (name == names[i]) return i;
    return 0;
}

const char* GetParticleKindName(const char* const* names, int32_t count, int32_t kind)
{
    // Zero, negative or too-large kinds all map to names[0].
    return kind > 0 && kind < count ? names[kind] : names[0];
}

std::unique_ptr<IParticleModifier> LoadParticleModifier(std::unique_ptr<IParticleModifier> made, int32_t kind,
                                                        const CDefBlock& params)
{
    // A null object or a failed LoadParams gives null. The kind and the loaded flag are set only
    // on success.
    if (!made || !made->LoadParams(params)) return nullptr;
    made->SetKind(kind);
    made->SetLoaded(true);
    return made;
}

int32_t FindInitializerKind(std::string_view name)
{
    return FindParticleKind(kInitializerNames, kInitializerKinds, name);
}

const char* GetInitializerName(int32_t kind)
{
    return GetParticleKindName(kInitializerNames, kInitializerKinds, kind);
}

std::unique_ptr<IParticleModifier> CreateInitializer(int32_t kind, const CDefBlock& params)
{
    std::unique_ptr<IParticleModifier> made;
    // Kinds 1 to 9 each make one initializer class. Any other kind, including 0, returns null
    // before loading.
    switch (kind)
    {
    case 1: made = MakeParticleModifier<CRandomInitializer>(); break;
    case 2: made = MakeParticleModifier<CRandomColorInitializer>(); break;
    case 3: made = MakeParticleModifier<CCubeInitializer>(); break;
    case 4: made = MakeParticleModifier<CSphereInitializer>(); break;
    case 5: made = MakeParticleModifier<CExplosionInitializer>(); break;
    case 6: made = MakeParticleModifier<CRandomSubTextureInitializer>(); break;
    case 7: made = MakeParticleModifier<CCircleInitializer>(); break;
    case 8: made = MakeParticleModifier<CFacingInitializer>(); break;
    case 9: made = MakeParticleModifier<CConeInitializer>(); break;
    default: return nullptr;
    }
    return LoadParticleModifier(std::move(made), kind, params);
}
} // namespace Engine
