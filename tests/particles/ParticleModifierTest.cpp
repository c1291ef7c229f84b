// Initializers and modifiers against values worked out by hand.
#include "particles/ParticleModifier.h"
#include "particles/ParticlePool.h"
#include "particles/ParticleRamp.h"
#include "tests/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Engine;
using namespace ParticleTest;

namespace
{
// A particle with the pool's birth values.
SParticle Fresh(uint16_t id = 0)
{
    // A one-slot pool gives a particle with the birth values that Spawn fills in. The copy is
    // returned, and the pool is destroyed when the function returns. The id is set afterwards, so
    // tests that depend on a particle's id can pass one.
    CParticlePool pool;
    EXPECT_TRUE(pool.Create(1));
    SParticle p = *pool.Spawn();
    p.id = id;
    return p;
}

std::unique_ptr<IParticleModifier> Init(const char* name, const std::string& params)
{
    // The name becomes a kind and the PARAMS text becomes a block. An unknown name gives kind 0,
    // for which no initializer is made.
    return CreateInitializer(FindInitializerKind(name), Parse(params));
}

std::unique_ptr<IParticleModifier> Mod(const char* name, const std::string& params)
{
    return CreateModifier(FindModifierKind(name), Parse(params), nullptr);
}

uint32_t Alpha(const SParticle& p)
{
    // Colour packs red in the low byte and alpha in the high byte, so alpha is the top 8 bits.
    return p.color >> 24;
}

TEST(ParticleRandom, IsTheSharedLinearCongruentialGenerator)
{
    SetParticleSeed(0);
    // 0 * 214013 + 2531011 = 2531011; then 2531011 * 214013 + 2531011 mod 2^32.
    EXPECT_EQ(ParticleRandom(), 2531011u);
    // The multiply is done in 64 bits and then cut to 32 bits, which is the mod 2^32 step. The
    // generator's result keeps only the low 31 bits.
    uint32_t second = uint32_t(uint64_t(2531011u) * 214013u + 2531011u);
    EXPECT_EQ(ParticleRandom(), second & 0x7FFFFFFFu);
    SetParticleSeed(0);
    float u = ParticleUniform(2, 4);
    // ParticleUniform(2, 4) is 2 + r * (4 - 2) / 2^31, where r is the first value after seed 0.
    EXPECT_FLOAT_EQ(u, 2 + 2531011.0f * 2 / 2147483648.0f);
}

TEST(ParticleInitializers, NamesAndKinds)
{
    // Kinds are numbered from 1, and 0 means unknown. Lowercase names are not matched.
    EXPECT_EQ(FindInitializerKind("CONE"), 9);
    EXPECT_EQ(FindInitializerKind("UNKNOW"), 0);
    EXPECT_EQ(FindModifierKind("LIGHT_COLOR"), 12);
    EXPECT_EQ(FindModifierKind("update_pos"), 0);
    EXPECT_EQ(Init("UNKNOW", ""), nullptr);
    EXPECT_EQ(Mod("NOPE", ""), nullptr);
    // Every kind from 1 up must build from an empty block, taking all its parameters from
    // defaults.
    for (int32_t k = 1; k < kInitializerKinds; ++k)
        EXPECT_NE(CreateInitializer(k, CDefBlock()), nullptr) << k; // absent PARAMS: the defaults
    for (int32_t k = 1; k < kModifierKinds; ++k)
        EXPECT_NE(CreateModifier(k, CDefBlock(), nullptr), nullptr) << k;
}

TEST(ParticleInitializers, RandomSizeFollowsStartSizeX)
{
    auto random = Init("RANDOM", "*START_SIZE_X 2 *LIFE 3 *MASS 5");
    ASSERT_NE(random, nullptr);
    SParticle p = Fresh();
    STransform t;
    // START_SIZE_X sets all three size axes, while LIFE and MASS are copied as given.
    random->Apply(t, &p, 1, 0.1f);
    EXPECT_EQ(p.size.x, 2.0f);
    EXPECT_EQ(p.size.y, 2.0f);
    EXPECT_EQ(p.size.z, 2.0f);
    EXPECT_EQ(p.life, 3.0f);
    EXPECT_EQ(p.mass, 5.0f);
    // Scaled and rotated by the emitter: 90 degrees about Z turns +X into +Y.
    auto velocity = Init("RANDOM", "*START_VELOCITY_X 1");
    t.scale = V3(2, 2, 2);
    // A quaternion holds half the angle, so sin and cos of 0.785398 (45 degrees) turn 90 degrees
    // about Z. Velocity (1, 0, 0) is scaled by 2 and turned, giving (0, 2, 0).
    t.rotation = SQuat{0, 0, std::sin(0.785398f), std::cos(0.785398f)};
    SParticle q = Fresh();
    velocity->Apply(t, &q, 1, 0);
    EXPECT_NEAR(q.velocity.x, 0, 1e-5f);
    EXPECT_NEAR(q.velocity.y, 2, 1e-5f);
    EXPECT_EQ(q.size.x, 2.0f); // the default size 1, scaled
}

TEST(ParticleInitializers, ColorPacksRedLowAlphaHigh)
{
    auto color = Init("RANDOM_COLOR",
                      "*START_COLOR_R 1 *START_COLOR_G 0.5 *START_COLOR_B 0 *START_COLOR_A 2 "
                      "*COLOR_JITTER_R 0 *COLOR_JITTER_G 0 *COLOR_JITTER_B 0 *COLOR_JITTER_A 0");
    SParticle p = Fresh();
    color->Apply(STransform(), &p, 1, 0);
    // R 1 gives 0xFF in the low byte. G 0.5 gives 127, since 127.5 is truncated. B 0 gives 0. A 2
    // is clamped to 0xFF in the top byte. Together: 0xFF007FFF.
    EXPECT_EQ(p.color, 0xFF0000FFu | (127u << 8));
}

TEST(ParticleInitializers, ShapesPlaceParticlesWhereTheySay)
{
    // A fixed seed makes the 200 random placements the same on every run.
    SetParticleSeed(7);
    STransform t;
    t.position = V3(10, 0, 0);
    auto cube = Init("CUBE", "*CUBE_SIZE_X 2 *CUBE_SIZE_Y 0 *CUBE_SIZE_Z 4");
    auto cone = Init("CONE", "*SMALL_RADIUS 1 *BIG_RADIUS 1 *HEIGHT 2");
    auto circle = Init("CIRCLE", "*SMALL_RADIUS 3 *BIG_RADIUS 3");
    int nearBase = 0;
    for (int i = 0; i < 200; ++i)
    {
        SParticle p = Fresh();
        cube->Apply(t, &p, 1, 0);
        // CUBE_SIZE_X 2 and CUBE_SIZE_Z 4 keep the particle within half those sizes around the
        // emitter at x = 10. Size 0 on Y keeps it at y = 0.
        EXPECT_LE(std::fabs(p.position.x - 10), 1.0f);
        EXPECT_EQ(p.position.y, 0.0f);
        EXPECT_LE(std::fabs(p.position.z), 2.0f);
        // Each shape overwrites the position the previous one set, so one particle serves all
        // three checks.
        cone->Apply(t, &p, 1, 0);
        // Radius r * (HEIGHT - h) at height h: the apex (h = HEIGHT) has none.
        float h = p.position.y;
        float radius = std::hypot(p.position.x - 10, p.position.z);
        // With both radii 1 and HEIGHT 2, the radius 1 * (2 - h) shrinks to 0 at the apex.
        EXPECT_NEAR(radius, 2 - h, 1e-4f);
        nearBase += h < 1.0f;
        circle->Apply(t, &p, 1, 0);
        EXPECT_NEAR(std::hypot(p.position.x - 10, p.position.z), 3, 1e-4f);
        EXPECT_EQ(p.position.y, 0.0f);
    }
    // About 70 % of 200 is 140, so a threshold of 120 leaves room for random spread.
    EXPECT_GT(nearBase, 120); // h = u^2 * HEIGHT < 1 for u < 0.707: about 70 %
}

TEST(ParticleInitializers, ExplosionPushesAwayFromItsCentreAndNeverDividesByZeroMass)
{
    auto explosion = Init("EXPLOSION", "*SCALE 10");
    SParticle p = Fresh();
    p.position = V3(0, 3, 0);
    p.mass = 2;
    explosion->Apply(STransform(), &p, 1, 0);
    // The centre is at the origin, 3 units below the particle. The expected speed is 3 / 3.001 *
    // SCALE 10 / mass 2, about 5.0, pointing along +y.
    EXPECT_NEAR(p.velocity.y, 3 / 3.001f * 10 / 2, 1e-4f);
    SParticle still = Fresh();
    still.mass = 0;
    explosion->Apply(STransform(), &still, 1, 0);
    EXPECT_EQ(still.velocity.x, 0.0f); // on the centre: at rest, no NaN
    EXPECT_EQ(still.velocity.y, 0.0f);
}

TEST(ParticleInitializers, SubTextureAndFacingFlags)
{
    auto sub = Init("RANDOM_SUBTEXTURE", "*FIRST_SUB_TEXTURE 4 *NUM_SUB_TEXTURES 0 *FLIP_MODE_X \"FLIP\" "
                                         "*FLIP_MODE_Y \"ALTERNATE\"");
    // Ids 2 and 3 test ALTERNATE on Y: the even id is flipped and the odd one is not. FLIP on X
    // flips both.
    SParticle even = Fresh(2), odd = Fresh(3);
    sub->Apply(STransform(), &even, 1, 0);
    sub->Apply(STransform(), &odd, 1, 0);
    EXPECT_EQ(even.subTexture, 4); // a count of 0 counts as 1
    EXPECT_EQ(even.baseSubTexture, 4);
    EXPECT_EQ(even.flags, uint32_t(PARTICLE_FLIP_X | PARTICLE_FLIP_Y));
    EXPECT_EQ(odd.flags, uint32_t(PARTICLE_FLIP_X));
    auto facing = Init("FACING", "*FACING_X 0 *FACING_VELOCITY 1");
    SParticle f = Fresh();
    facing->Apply(STransform(), &f, 1, 0);
    // FACING_X 0 sets NOT_FACING_X, and FACING_VELOCITY 1 sets FACE_VELOCITY, each as its own flag
    // bit.
    EXPECT_EQ(f.flags, uint32_t(PARTICLE_NOT_FACING_X | PARTICLE_FACE_VELOCITY));
}

TEST(ParticleModifiers, FadeOffTable)
{
    auto fade = Mod("FADE_OFF", "");
    struct SCase
    {
        float age, life;
        uint32_t alpha;
    } cases[] = {{0, 2, 255}, {1, 2, 128}, {2, 2, 0}, {3, 2, 0}, {0.5f, 0, 0}};
    for (const SCase& c : cases)
    {
        SParticle p = Fresh();
        p.color = 0x00123456u;
        p.age = c.age;
        p.life = c.life;
        fade->Apply(STransform(), &p, 1, 0.1f);
        EXPECT_EQ(Alpha(p), c.alpha) << c.age << "/" << c.life;
        // Only the top byte changes; the RGB bits are kept.
        EXPECT_EQ(p.color & 0xFFFFFFu, 0x123456u);
    }
}

TEST(ParticleModifiers, TextureAnimTable)
{
    auto once = Mod("TEXTURE_ANIM", "*FPS 8 *NUM_FRAMES 4 *LOOP 0 *FIRST_FRAME 10");
    auto loop = Mod("TEXTURE_ANIM", "*FPS 8 *NUM_FRAMES 4 *LOOP 1");
    auto none = Mod("TEXTURE_ANIM", "*FPS 8 *NUM_FRAMES 0 *LOOP 0 *FIRST_FRAME 3");
    // At 8 FPS a frame lasts 0.125 s. The once animation counts 10, 11, 12, 13 and then holds 13.
    // The loop animation takes age * 8 mod 4, so 0.5 s gives 4 mod 4 = 0 and 2 s gives 16 mod 4 =
    // 0. With NUM_FRAMES 0, the none animation stays on FIRST_FRAME 3.
    struct SCase
    {
        float age;
        int once, loop, none;
    } cases[] = {{0, 10, 0, 3}, {0.125f, 11, 1, 3}, {0.25f, 12, 2, 3}, {0.375f, 13, 3, 3},
                 {0.5f, 13, 0, 3},  {2.0f, 13, 0, 3}};
    for (const SCase& c : cases)
    {
        SParticle p = Fresh();
        p.age = c.age;
        // The three modifiers run on the same particle in turn, each overwriting subTexture before
        // its own check.
        once->Apply(STransform(), &p, 1, 0);
        EXPECT_EQ(p.subTexture, c.once) << c.age;
        loop->Apply(STransform(), &p, 1, 0);
        EXPECT_EQ(p.subTexture, c.loop) << c.age;
        none->Apply(STransform(), &p, 1, 0);
        EXPECT_EQ(p.subTexture, c.none) << c.age;
    }
}

TEST(ParticleModifiers, UpdatePosForceAndSize)
{
    auto update = Mod("UPDATE_POS", "*GLOBAL_ACCELERATION_Y -10 *FRICTION 0.5");
    SParticle p = Fresh();
    p.velocity = V3(2, 0, 0);
    update->Apply(STransform(), &p, 1, 0.1f);
    // v = (v + a dt) (1 - f dt) = (2, -1) * 0.95; x += v dt.
    EXPECT_FLOAT_EQ(p.velocity.x, 1.9f);
    EXPECT_FLOAT_EQ(p.velocity.y, -0.95f);
    // The position starts at 0 and moves by the new velocity: 1.9 * 0.1 = 0.19.
    EXPECT_FLOAT_EQ(p.position.x, 0.19f);

    auto force = Mod("FORCE", "*FORCE_X 4");
    SParticle heavy = Fresh(), massless = Fresh();
    heavy.mass = 2;
    massless.mass = 0;
    force->Apply(STransform(), &heavy, 1, 0.5f);
    force->Apply(STransform(), &massless, 1, 0.5f);
    // The velocity change is F / m * dt: 4 / 2 * 0.5 = 1 for the heavy particle, and 4 / 1 * 0.5 =
    // 2 when mass 0 counts as 1.
    EXPECT_FLOAT_EQ(heavy.velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(massless.velocity.x, 2.0f); // no mass set: counts as 1

    auto grow = Mod("SIZE_INC", "*SIZE_INC_X 1 *SIZE_INC_Y 2");
    SParticle s = Fresh();
    grow->Apply(STransform(), &s, 1, 0.5f);
    // Size grows from 1 by rate * dt: 1 + 1 * 0.5 = 1.5 on X, and 1 + 2 * 0.5 = 2 on Y.
    EXPECT_FLOAT_EQ(s.size.x, 1.5f);
    EXPECT_FLOAT_EQ(s.size.y, 2.0f);
}

TEST(ParticleModifiers, BlackHoleStopsParticlesAtItsCentre)
{
    auto hole = Mod("BLACK_HOLE", "*DISTANCE_SCALE 1");
    struct SCase
    {
        float distance;
        bool stopped;
    } cases[] = {{0.3f, true}, {0.31f, true}, {0.32f, false}, {100, false}};
    for (const SCase& c : cases)
    {
        SParticle p = Fresh();
        p.position = V3(c.distance, 0, 0);
        p.velocity = V3(0, 1, 0);
        // A dt of 1e-7 makes the pull too small to matter, so only the stop at the centre changes
        // the velocity. With DISTANCE_SCALE 1, the stop radius lies between 0.31 and 0.32.
        hole->Apply(STransform(), &p, 1, 1e-7f);
        EXPECT_EQ(p.velocity.x == 0 && p.velocity.y == 0, c.stopped) << c.distance;
    }
    // Far away: pulled by 26680 / d^2 towards the centre.
    SParticle far = Fresh();
    far.position = V3(100, 0, 0);
    hole->Apply(STransform(), &far, 1, 0.1f);
    // 26680 / 100^2 = 2.668 per second. Times dt 0.1 this gives 0.2668, towards the centre, so
    // negative on x.
    EXPECT_NEAR(far.velocity.x, -0.2668f, 1e-5f);
}

TEST(ParticleModifiers, MagicBoxWrapsAndIgnoresAxesOfNoSize)
{
    auto box = Mod("MAGIC_BOX", "*SIZE_X 4 *SIZE_Y 0 *SIZE_Z 4");
    SParticle p = Fresh();
    p.position = V3(2.5f, 50, -3);
    box->Apply(STransform(), &p, 1, 0.1f);
    // SIZE_X 4 spans -2 to 2, so x 2.5 wraps to 2.5 - 4 = -1.5, and z -3 wraps to -3 + 4 = 1. Y
    // keeps 50 because SIZE_Y is 0.
    EXPECT_FLOAT_EQ(p.position.x, -1.5f);
    EXPECT_FLOAT_EQ(p.position.y, 50.0f);
    EXPECT_FLOAT_EQ(p.position.z, 1.0f);
}

TEST(ParticleModifiers, RotationIsTheSameEveryStepForAParticle)
{
    auto spin = Mod("ROTATION", "*ANGULAR_VEL_Z 1 *ANGULAR_VEL_JITTER_Z 0.5");
    SParticle a = Fresh(5), b = Fresh(5);
    spin->Apply(STransform(), &a, 1, 0.1f);
    float first = a.rotation.z;
    spin->Apply(STransform(), &a, 1, 0.1f);
    spin->Apply(STransform(), &b, 1, 0.2f);
    // Both particles have id 5 and get the same speed on every call, so two steps of 0.1 s equal
    // one step of 0.2 s.
    EXPECT_NEAR(a.rotation.z, 2 * first, 1e-6f);
    EXPECT_NEAR(b.rotation.z, a.rotation.z, 1e-6f);
    // The speed lies in 1 +/- 0.5, so 0.1 s turns the particle by 0.05 to 0.15.
    EXPECT_GE(first, 0.05f);
    EXPECT_LE(first, 0.15f);
}

TEST(ParticleModifiers, SnowStaysInsideItsVectors)
{
    auto snow = Mod("SNOW", "*MIN_VECTOR_X -1 *MAX_VECTOR_X 1 *MIN_VECTOR_Y -2 *MAX_VECTOR_Y -2");
    for (uint16_t id = 0; id < 50; ++id)
    {
        SParticle p = Fresh(id);
        p.age = id * 0.37f;
        snow->Apply(STransform(), &p, 1, 1.0f);
        EXPECT_LE(std::fabs(p.velocity.x), 1.0f);
        // MIN and MAX on Y are equal, so the y velocity is exactly -2 whatever the id and age,
        // while x stays within -1 to 1.
        EXPECT_FLOAT_EQ(p.velocity.y, -2.0f);
    }
}

TEST(ParticleModifiers, LightColorModulatesEachChannel)
{
    auto light = Mod("LIGHT_COLOR", "");
    SParticle p = Fresh();
    p.color = 0x80FF4010u;
    light->Apply(STransform(), &p, 1, 0); // no engine: white light, c * 256 / 256
    EXPECT_EQ(p.color, 0x80FF4010u);
}

TEST(ParticleRamp, SamplesClampsAndGuardsEqualPositions)
{
    // The ramp has one channel, read from each point's X key.
    static const char* const channels[1] = {"X"};
    // Sampling is linear between points: 0.25 of the way from 0 to 10 is 2.5. Past the last point
    // the value clamps to 10. Below the first point it follows the first segment: 4 - 0.25 * (8 -
    // 4) / 0.5 = 2. Equal positions give the first value. Points out of order are sorted first.
    // With no points, Sample returns false.
    struct SCase
    {
        const char* points;
        float x;
        float value;
        bool defined;
    } cases[] = {
        {"{ *POS 0 *X 0 } { *POS 1 *X 10 }", 0.25f, 2.5f, true},
        {"{ *POS 0 *X 0 } { *POS 1 *X 10 }", 2.0f, 10.0f, true},
        {"{ *POS 0.5 *X 4 } { *POS 1 *X 8 }", 0.25f, 2.0f, true}, // below the first: extrapolated
        {"{ *POS 0.5 *X 4 } { *POS 0.5 *X 8 }", 0.25f, 4.0f, true}, // equal positions: no division by 0
        {"{ *POS 1 *X 10 } { *POS 0 *X 0 }", 0.5f, 5.0f, true},     // out of order: sorted
        {"", 0.5f, 0.0f, false},
    };
    for (const SCase& c : cases)
    {
        CParticleRamp ramp;
        // The points are wrapped in a block under key R, the name passed to Load.
        ramp.Load(Parse(std::string("*R { ") + c.points + " }"), "R", channels, 1);
        float out[4] = {};
        EXPECT_EQ(ramp.Sample(c.x, out), c.defined) << c.points;
        if (c.defined)
        {
            EXPECT_FLOAT_EQ(out[0], c.value) << c.points << " at " << c.x;
        }
    }
}

TEST(ParticleModifiers, RampModifiersFollowAgeOverLife)
{
    auto color = Mod("COLOR_RAMP", "*COLOR_RAMP { { *POS 0 *R 1 *G 0 *B 0 *A 1 } { *POS 1 *R 0 *G 0 *B 1 *A 0 } }");
    auto size = Mod("SIZE", "*SIZE_RAMP { { *POS 0 *X 1 *Y 1 *Z 1 } { *POS 1 *X 3 *Y 5 *Z 1 } }");
    auto empty = Mod("SIZE", "");
    SParticle p = Fresh();
    p.age = 1;
    p.life = 2;
    color->Apply(STransform(), &p, 1, 0);
    // Age 1 of life 2 samples both ramps at 0.5. Colour halfway from (1, 0, 0, 1) to (0, 0, 1, 0)
    // is (0.5, 0, 0.5, 0.5), and size halfway from (1, 1) to (3, 5) is (2, 3).
    EXPECT_EQ(p.color, PackParticleColor(0.5f, 0, 0.5f, 0.5f));
    size->Apply(STransform(), &p, 1, 0);
    EXPECT_FLOAT_EQ(p.size.x, 2.0f);
    EXPECT_FLOAT_EQ(p.size.y, 3.0f);
    empty->Apply(STransform(), &p, 1, 0); // no points: the particle keeps its size
    EXPECT_FLOAT_EQ(p.size.y, 3.0f);
}
} // namespace
