// The modifiers: each changes every live particle at every step.
#include "particles/ParticleModifier.h"

#include "core/math/Quat.h"
#include "engine/fx/Noise1D.h"
#include "particles/ParticleRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Engine
{
namespace
{
// age / life, with a particle of no life counted as at its end.
float LifeFraction(const SParticle& p)
{
    // A particle with 1e-6 life or less counts as finished, so FADE_OFF gives it alpha 0 and the
    // ramps sample their end. Age 0.5 with life 2 gives 0.25.
    return p.life > 1e-6f ? p.age / p.life : 1.0f;
}

class CUpdatePosModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_acceleration = ReadParamVector(p, "GLOBAL_ACCELERATION", V3(0, 0, 0));
        m_friction = ReadParam(p, "FRICTION", 0);
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float dt) override
    {
        // Acceleration is scaled per axis by the emitter's scale and taken over one step. With dt
        // 0, neither velocity nor position changes.
        const SVector3 a = Mul(m_acceleration, t.scale) * dt;
        const float keep = 1.0f - m_friction * dt;
        for (uint32_t i = 0; i < count; ++i)
        {
            SParticle& p = ps[i];
            // Velocity is updated first, so the particle moves with this step's velocity. The
            // added acceleration is damped too: friction 2 at dt 0.016 keeps 0.968 of the sum.
            p.velocity = (p.velocity + a) * keep;
            p.position = p.position + p.velocity * dt;
        }
    }

  private:
    SVector3 m_acceleration;
    float m_friction = 0;
};

class CForceModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_force = ReadParamVector(p, "FORCE", V3(0, 0, 0));
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float dt) override
    {
        // The force over one step is divided by mass. Force (0, -10, 0), scale 1, dt 0.1 and mass
        // 2 add -0.5 to velocity y.
        const SVector3 f = Mul(m_force, t.scale) * dt;
        for (uint32_t i = 0; i < count; ++i)
            ps[i].velocity = ps[i].velocity + f * (1.0f / SafeMass(ps[i].mass));
    }

  private:
    SVector3 m_force;
};

class CFadeOffModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock&) override { return true; }
    void Apply(const STransform&, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float e = std::max(0.0f, 1.0f - LifeFraction(ps[i]));
            // Scaling by 256 and capping at 255 keeps a full life from overflowing into the next
            // bit. A fraction of 0.5 gives alpha 128, and a fraction past 1 gives 0.
            uint32_t alpha = std::min(255u, uint32_t(e * 256.0f));
            // Only the top byte changes; the three other channels keep their values.
            ps[i].color = (ps[i].color & 0x00FFFFFFu) | (alpha << 24);
        }
    }
};

class CColorRampModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        static const char* const channels[4] = {"R", "G", "B", "A"};
        // The four channels feed PackParticleColor in order. A ramp with no points makes Sample
        // fail, so the colour is left alone.
        m_ramp.Load(p, "COLOR_RAMP", channels, 4);
        return true;
    }
    void Apply(const STransform&, SParticle* ps, uint32_t count, float) override
    {
        float c[4];
        for (uint32_t i = 0; i < count; ++i)
            if (m_ramp.Sample(LifeFraction(ps[i]), c)) ps[i].color = PackParticleColor(c[0], c[1], c[2], c[3]);
    }
    void Clear() override { m_ramp.Clear(); }

  private:
    CParticleRamp m_ramp;
};

class CBlackHoleModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_centre = ReadParamVector(p, "RELATIVE_POS", V3(0, 0, 0));
        m_distanceScale = ReadParam(p, "DISTANCE_SCALE", 1);
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float dt) override
    {
        const SVector3 centre = TransformParticlePoint(t, m_centre);
        for (uint32_t i = 0; i < count; ++i)
        {
            SParticle& p = ps[i];
            // DISTANCE_SCALE multiplies the offset before its length is taken, so a larger value
            // weakens the pull at a given distance.
            SVector3 d = (centre - p.position) * m_distanceScale;
            float d2 = Dot(d, d);
            // Closer than about 0.316 scaled units, the particle stops, which also keeps the next
            // line from dividing by a near-zero distance.
            if (d2 < 0.1f)
                p.velocity = V3(0, 0, 0);
            else
            {
                // The pull is a unit direction times a constant over the squared distance. An
                // offset of (10, 0, 0) gives d2 100 and a pull of 266.8, so 2.668 is added over dt
                // 0.01.
                SVector3 pull = d * (1.0f / std::sqrt(d2)) * (26680.0f / d2);
                p.velocity = p.velocity + Mul(pull, t.scale) * dt;
            }
            // A speed above 10 after the pull stops the particle.
            if (Dot(p.velocity, p.velocity) > 100.0f) p.velocity = V3(0, 0, 0);
        }
    }

  private:
    SVector3 m_centre;
    float m_distanceScale = 1;
};

class CMagicBoxModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_size = ReadParamVector(p, "SIZE", V3(0, 0, 0));
        m_centre = ReadParamVector(p, "RELATIVE_POS", V3(0, 0, 0));
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float) override
    {
        const SVector3 size = Mul(m_size, t.scale);
        const SVector3 centre = Mul(m_centre, t.scale);
        const SQuat inverse = Math::Conjugate(t.rotation);
        for (uint32_t i = 0; i < count; ++i)
        {
            SParticle& p = ps[i];
            // Local frame without scale: size and centre are already scaled.
            SVector3 local = Math::Rotate(inverse, p.position - t.position) - centre;
            float* axis[3] = {&local.x, &local.y, &local.z};
            const float extent[3] = {size.x, size.y, size.z};
            bool moved = false;
            for (int k = 0; k < 3; ++k)
                moved |= Wrap(*axis[k], extent[k]);
            if (moved) p.position = t.position + Math::Rotate(t.rotation, local + centre);
        }
    }

  private:
    // A box side of no size cannot wrap anything: that axis is left alone.
    static bool Wrap(float& v, float extent)
    {
        // The negated test also skips NaN and negative extents.
        if (!(extent > 1e-6f)) return false;
        float half = extent * 0.5f;
        // A particle past one side comes in at the other, and fmod brings even large overshoots
        // inside. With extent 4, v 2.5 becomes -1.5 and v -3 becomes 1.
        if (v > half)
            v = -half + std::fmod(v - half, extent);
        else if (v < -half)
            v = half - std::fmod(-half - v, extent);
        else
            return false;
        return true;
    }
    SVector3 m_size, m_centre;
};

class CTextureAnimModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_first = p.GetInt("FIRST_FRAME", 0);
        m_frames = std::max(1, p.GetInt("NUM_FRAMES", 1)); // no frames still shows one
        m_fps = ReadParam(p, "FPS", 8);
        m_loop = p.GetBool("LOOP", true);
        return true;
    }
    void Apply(const STransform&, SParticle* ps, uint32_t count, float) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            SParticle& p = ps[i];
            // The clamp keeps the int64 conversion in range, and truncation goes toward zero. FPS
            // 8 at age 0.6 advances 4 frames.
            float advanced = std::clamp(m_fps * p.age, -1e6f, 1e6f);
            int64_t n = int64_t(p.baseSubTexture) + int64_t(advanced);
            // With 4 frames, looping turns frame 4 into 0 and -1 into 3. Without LOOP, frame 4
            // holds at 3.
            if (m_loop)
            {
                n %= m_frames;
                if (n < 0) n += m_frames;
            }
            else
                n = std::clamp<int64_t>(n, 0, m_frames - 1);
            p.subTexture = uint8_t(n + m_first);
        }
    }

  private:
    int32_t m_first = 0, m_frames = 1;
    float m_fps = 8;
    bool m_loop = true;
};

class CSnowModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_min = ReadParamVector(p, "MIN_VECTOR", V3(-1, 0, -1));
        m_max = ReadParamVector(p, "MAX_VECTOR", V3(1, 0, 1));
        m_frequency = ReadParamVector(p, "NOISE_FREQ", V3(0.1f, 0.1f, 0.1f));
        // Each axis applies its own frequency to the input, so the noise itself is sampled at
        // frequency 1.
        m_noise.frequency = 1;
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float dt) override
    {
        // The emitter position and the particle id shift the noise input, so particles in
        // different places do not drift in step.
        const float base = t.position.x + t.position.y + t.position.z;
        for (uint32_t i = 0; i < count; ++i)
        {
            SParticle& p = ps[i];
            float time = p.age + base + float(p.id);
            SVector3 n = V3(Noise(time * m_frequency.x), Noise(time * m_frequency.y), Noise(time * m_frequency.z));
            // Each axis blends from MIN_VECTOR to MAX_VECTOR by its noise value. With min -1, max
            // 1 and noise 0.75, the force is 0.5.
            SVector3 force = m_min + Mul(m_max - m_min, n);
            p.velocity = p.velocity + Mul(force * (1.0f / SafeMass(p.mass)), t.scale) * dt;
        }
    }

  private:
    float Noise(float x) const
    {
        float v = m_noise.Sample(SaneFloat(x, 0, 1e7f));
        return std::clamp(v, -1.0f, 1.0f) * 0.5f + 0.5f;
    }
    SVector3 m_min, m_max, m_frequency;
    CNoise1D m_noise;
};

class CLinearSizeIncModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        m_increment = ReadParamVector(p, "SIZE_INC", V3(0, 0, 0));
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float dt) override
    {
        // The growth is scaled per axis and taken over the step, so size changes linearly with
        // time.
        const SVector3 d = Mul(m_increment, t.scale) * dt;
        for (uint32_t i = 0; i < count; ++i)
            ps[i].size = ps[i].size + d;
    }

  private:
    SVector3 m_increment;
};

class CRandRotationModifier final : public IParticleModifier
{
  public:
    // The seed is drawn once per modifier, so two ROTATION modifiers spin the same particle
    // differently.
    CRandRotationModifier() : m_seed(ParticleRandom()) {}
    bool LoadParams(const CDefBlock& p) override
    {
        m_velocity = ReadParamVector(p, "ANGULAR_VEL", V3(0, 0, 0));
        m_jitter = ReadParamVector(p, "ANGULAR_VEL_JITTER", V3(0, 0, 0));
        return true;
    }
    void Apply(const STransform&, SParticle* ps, uint32_t count, float dt) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // The same particle draws the same spin every step.
            uint32_t seed = uint32_t(ps[i].id) + m_seed;
            // Three successive draws from the particle's seed give the x, y and z jitter, each
            // added to ANGULAR_VEL.
            SVector3 w = V3(m_velocity.x + Draw(seed, m_jitter.x), m_velocity.y + Draw(seed, m_jitter.y),
                            m_velocity.z + Draw(seed, m_jitter.z));
            ps[i].rotation = ps[i].rotation + w * dt;
        }
    }

  private:
    static float Draw(uint32_t& seed, float jitter)
    {
        seed = seed * 214013u + 2531011u;
        // Each call advances the seed. The low 31 bits over 2^31 lie in [0, 1) and are mapped to
        // [-jitter, jitter), so jitter 0 always gives 0.
        return -jitter + float(seed & 0x7FFFFFFFu) * (2 * jitter) * (1.0f / 2147483648.0f);
    }
    uint32_t m_seed;
    SVector3 m_velocity, m_jitter;
};

class CSizeModifier final : public IParticleModifier
{
  public:
    bool LoadParams(const CDefBlock& p) override
    {
        static const char* const channels[3] = {"X", "Y", "Z"};
        m_ramp.Load(p, "SIZE_RAMP", channels, 3);
        return true;
    }
    void Apply(const STransform& t, SParticle* ps, uint32_t count, float) override
    {
        // Sample writes all four of the ramp's channels, so the buffer needs four floats.
        float s[4];
        // The ramp sets the size outright rather than adding to it, scaled per axis by the
        // emitter.
        for (uint32_t i = 0; i < count; ++i)
            if (m_ramp.Sample(LifeFraction(ps[i]), s))
                ps[i].size = Mul(V3(SaneFloat(s[0]), SaneFloat(s[1]), SaneFloat(s[2])), t.scale);
    }
    void Clear() override { m_ramp.Clear(); }

  private:
    CParticleRamp m_ramp;
};

class CLightColorModifier final : public IParticleModifier
{
  public:
    explicit CLightColorModifier(IParticleLight* light) : m_light(light) {}
    bool LoadParams(const CDefBlock&) override { return true; }
    void Apply(const STransform&, SParticle* ps, uint32_t count, float) override
    {
        // Without a light, the colour is multiplied by white.
        const uint32_t light = m_light ? m_light->GetParticleLightColor() : 0xFFFFFFFFu;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                uint32_t c = (ps[i].color >> shift) & 0xFF, l = (light >> shift) & 0xFF;
                // Each byte, alpha included, is multiplied by the light's byte. The +1 makes 255
                // an identity, and colour 200 with light 128 gives 200 * 129 >> 8 = 100.
                out |= ((c * (l + 1)) >> 8) << shift;
            }
            ps[i].color = out;
        }
    }

  private:
    IParticleLight* m_light;
};

} // namespace

int32_t FindModifierKind(std::string_view name)
{
    return FindParticleKind(kModifierNames, kModifierKinds, name);
}

const char* GetModifierName(int32_t kind)
{
    return GetParticleKindName(kModifierNames, kModifierKinds, kind);
}

std::unique_ptr<IParticleModifier> CreateModifier(int32_t kind, const CDefBlock& params, IParticleLight* light)
{
    std::unique_ptr<IParticleModifier> made;
    // Each case number is the position of that class's name in kModifierNames. Only LIGHT_COLOR
    // takes the light.
    switch (kind)
    {
    case 1: made = MakeParticleModifier<CUpdatePosModifier>(); break;
    case 2: made = MakeParticleModifier<CForceModifier>(); break;
    case 3: made = MakeParticleModifier<CFadeOffModifier>(); break;
    case 4: made = MakeParticleModifier<CColorRampModifier>(); break;
    case 5: made = MakeParticleModifier<CBlackHoleModifier>(); break;
    case 6: made = MakeParticleModifier<CMagicBoxModifier>(); break;
    case 7: made = MakeParticleModifier<CTextureAnimModifier>(); break;
    case 8: made = MakeParticleModifier<CSnowModifier>(); break;
    case 9: made = MakeParticleModifier<CLinearSizeIncModifier>(); break;
    case 10: made = MakeParticleModifier<CRandRotationModifier>(); break;
    case 11: made = MakeParticleModifier<CSizeModifier>(); break;
    case 12: made = MakeParticleModifier<CLightColorModifier>(light); break;
    default: return nullptr;
    }
    return LoadParticleModifier(std::move(made), kind, params);
}
} // namespace Engine
