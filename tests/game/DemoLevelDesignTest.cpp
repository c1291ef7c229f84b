// The demo's levels as the data step ships them: each loads through the world
// with every entity block made, names only models (and, for the classes that
// animate them, graphs) that the data holds, carries what its design needs
// (banners, treasures on the level's bits, the wiring between switches and
// what they drive), and can be crossed from the heroine's start to the end
// trigger by what her body can do: no ledge higher than eight flaps lift her,
// no gap wider than her glide carries her.

#include "core/defblock/DefBlock.h"
#include "core/math/Quat.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// ---------------------------------------------------------------------------
// What her body can do in the air, from the heroine's movement rules: a flap
// drives her vertical speed from a low to a high value over 0.1 s; chained
// flaps (at most 0.45 s apart) start higher; after the fifth, flaps are weak;
// eight per flight. Between flaps she climbs against -18; gliding eases her
// sink towards -0.75 while fatigue (100, spent at 32 per second) lasts; then
// she falls against -12. In the air she keeps the jump's horizontal speed.
struct SBody
{
    float runSpeed = 7.25f;
    float airSpeed = 5.5f;
    float airAccel = 3.5f, fallAccel = 3.0f;
    float flapTime = 0.1f;
    float firstLow = 0, firstHigh = 7;
    float chainLow = 4, chainHigh = 8, chainWindow = 0.45f;
    float weakRiseLow = 0, weakRiseHigh = 2, weakFallLow = -3, weakFallHigh = -1;
    float fastLow = -7, fastHigh = 1, fastFall = -12;
    int fullFlaps = 5, maxFlaps = 8;
    float flyForce = -18, fallForce = -12, minSpeed = -12, maxSpeed = 10;
    float glideSink = -0.75f, glideBlend = 3, fatigue = 100, glideDrain = 32;
};

// The farthest horizontal distance at which she can be at or above each
// height relative to where she took off, over every way of flapping.
class CReach
{
  public:
    static constexpr float kLow = -40, kHigh = 20, kBin = 0.05f;

    CReach(const SBody& body, int maxFlaps, bool glide)
    {
        m_reach.assign(size_t((kHigh - kLow) / kBin) + 1, -1.0f);
        for (int flaps = 1; flaps <= maxFlaps; ++flaps)
            for (float interval : {0.15f, 0.25f, 0.35f, 0.45f, 0.6f})
                Fly(body, flaps, interval, glide);
        // What is reachable higher up is reachable lower down.
        for (size_t i = m_reach.size() - 1; i-- > 0;)
            m_reach[i] = std::max(m_reach[i], m_reach[i + 1]);
    }
    float MaxRise() const { return m_maxRise; }
    // Horizontal reach at a height; -1 when she cannot get that high.
    float At(float rise) const
    {
        if (rise < kLow) rise = kLow;
        if (rise > kHigh) return -1;
        return m_reach[size_t(std::ceil((rise - kLow) / kBin))];
    }

  private:
    void Fly(const SBody& b, int flaps, float interval, bool glide)
    {
        constexpr float dt = 1.0f / 240;
        float x = 0, y = 0, vx = b.runSpeed, vy = 0, fatigue = b.fatigue, t = 0;
        int done = 0;
        float flapClock = -1, low = 0, high = 0, nextFlap = 0;
        bool falling = false;
        for (int step = 0; step < 240 * 20 && y > kLow; ++step, t += dt)
        {
            if (done < flaps && t >= nextFlap)
            {
                const bool first = done == 0, weak = done >= b.fullFlaps;
                if (vy <= b.fastFall)
                    low = b.fastLow, high = b.fastHigh;
                else if (weak && vy > 0)
                    low = b.weakRiseLow, high = b.weakRiseHigh;
                else if (weak)
                    low = b.weakFallLow, high = b.weakFallHigh;
                else if (first || interval > b.chainWindow)
                    low = b.firstLow, high = b.firstHigh;
                else
                    low = b.chainLow, high = b.chainHigh;
                flapClock = 0;
                ++done;
                nextFlap = t + interval;
                falling = false;
            }
            float target = b.airSpeed, accel = b.airAccel;
            if (flapClock >= 0)
            {
                flapClock = std::min(flapClock + dt, b.flapTime);
                vy = low + (high - low) * flapClock / b.flapTime;
                if (flapClock >= b.flapTime) flapClock = -1;
            }
            else if (!falling && glide && vy <= 0 && fatigue > 0 && done == flaps)
            {
                vy += dt * (-vy + b.glideSink) * b.glideBlend;
                fatigue = std::max(0.0f, fatigue - dt * b.glideDrain);
                if (fatigue <= 0) falling = true;
            }
            else if (falling)
            {
                vy += b.fallForce * dt;
                target = b.runSpeed, accel = b.fallAccel;
            }
            else
                vy += b.flyForce * dt;
            vy = std::clamp(vy, b.minSpeed, b.maxSpeed);
            vx += dt * (target - vx) * accel;
            x += vx * dt;
            y += vy * dt;
            m_maxRise = std::max(m_maxRise, y);
            if (y >= kLow && y <= kHigh)
            {
                float& slot = m_reach[size_t((y - kLow) / kBin)];
                slot = std::max(slot, x);
            }
        }
    }

    std::vector<float> m_reach;
    float m_maxRise = 0;
};

// ---------------------------------------------------------------------------
// Where she can stand: the walkable tops of the level's solid boxes, sampled
// every half unit along X, leaving out points buried in another box.
struct SSpot
{
    float x, y;
};

struct SBox
{
    Math::SVector3 center, half;
    Math::SQuat rotation;
    bool Contains(Math::SVector3 p, float margin = 0) const
    {
        const Math::SVector3 l = Math::Rotate(Math::Conjugate(rotation), p - center);
        return std::fabs(l.x) < half.x - margin && std::fabs(l.y) < half.y - margin && std::fabs(l.z) < half.z - margin;
    }
};

std::vector<SBox> SolidBoxes(const CWorld& world)
{
    std::vector<SBox> boxes;
    for (const SVolumeRecord& v : world.GetVolumes())
        if (v.ownerId == 0 && v.kind == Physics::VOLUME_SOLID)
            boxes.push_back({v.box.center, v.box.halfExtents, v.box.rotation});
    return boxes;
}

std::vector<SSpot> Spots(const std::vector<SBox>& boxes)
{
    std::vector<SSpot> spots;
    for (const SBox& box : boxes)
    {
        // The face whose outward normal points most nearly up is the top.
        Math::SVector3 best{}, along{};
        float bestUp = -2;
        const Math::SVector3 axes[2] = {Math::V3(1, 0, 0), Math::V3(0, 1, 0)};
        for (int a = 0; a < 2; ++a)
            for (float sign : {1.0f, -1.0f})
            {
                const Math::SVector3 normal = Math::Rotate(box.rotation, axes[a] * sign);
                if (normal.y > bestUp)
                {
                    bestUp = normal.y;
                    best = axes[a] * sign;
                    along = axes[1 - a];
                }
            }
        if (bestUp < 0.7f) continue; // steeper than 45 degrees: she slides off
        const float halfOut = best.x != 0 ? box.half.x : box.half.y;
        const float halfAlong = along.x != 0 ? box.half.x : box.half.y;
        const Math::SVector3 a = box.center + Math::Rotate(box.rotation, best * halfOut - along * halfAlong);
        const Math::SVector3 b = box.center + Math::Rotate(box.rotation, best * halfOut + along * halfAlong);
        const int count = std::max(2, int(std::fabs(b.x - a.x) / 0.5f) + 1);
        for (int i = 0; i < count; ++i)
        {
            const float t = float(i) / float(count - 1);
            const SSpot s{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            bool buried = false;
            for (const SBox& other : boxes)
                buried |= &other != &box && other.Contains(Math::V3(s.x, s.y + 0.05f, 0));
            if (!buried) spots.push_back(s);
        }
    }
    return spots;
}

// A hop clears the scenery when her body (a unit above her feet) can rise
// over the start, cross at the higher of the two heights and come down.
bool Clear(const std::vector<SBox>& boxes, SSpot from, SSpot to)
{
    const float top = std::max(from.y, to.y) + 1;
    auto segmentClear = [&](float x0, float y0, float x1, float y1) {
        const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) / 0.1f) + 1;
        for (int i = 0; i <= steps; ++i)
        {
            const float t = float(i) / float(steps);
            for (const SBox& box : boxes)
                if (box.Contains(Math::V3(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0), 0.01f)) return false;
        }
        return true;
    };
    return segmentClear(from.x, from.y + 1, from.x, top) && segmentClear(from.x, top, to.x, top) &&
           segmentClear(to.x, top, to.x, to.y + 1);
}

// Her feet must clear the landing's edge by this much.
constexpr float kClearance = 0.3f;

bool CanHop(const CReach& reach, SSpot from, SSpot to)
{
    const float d = std::fabs(to.x - from.x);
    return d <= reach.At(to.y - from.y + kClearance);
}

// Whether some chain of hops leads from the spot nearest below `start` to a
// spot inside [goalMinX, goalMaxX] no lower than goalMinY.
bool Reachable(const std::vector<SBox>& boxes, const CReach& reach, Math::SVector3 start, float goalMinX,
               float goalMaxX, float goalMinY)
{
    const std::vector<SSpot> spots = Spots(boxes);
    int first = -1;
    for (size_t i = 0; i < spots.size(); ++i)
        if (std::fabs(spots[i].x - start.x) <= 0.5f && spots[i].y <= start.y + 0.1f &&
            (first < 0 || spots[i].y > spots[size_t(first)].y))
            first = int(i);
    if (first < 0) return false;
    std::vector<bool> seen(spots.size(), false);
    std::deque<size_t> open{size_t(first)};
    seen[size_t(first)] = true;
    while (!open.empty())
    {
        const SSpot here = spots[open.front()];
        open.pop_front();
        if (here.x >= goalMinX && here.x <= goalMaxX && here.y >= goalMinY) return true;
        for (size_t j = 0; j < spots.size(); ++j)
            if (!seen[j] && CanHop(reach, here, spots[j]) && Clear(boxes, here, spots[j]))
            {
                seen[j] = true;
                open.push_back(j);
            }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The data contract: each level's treasures are these bits of the saved
// game's mask (treasure n is bit n - 1; 99 is a bonus that sets none).
const std::map<std::string, uint32_t> kLevelTreasureBits = {{"L1", 0x2u}, {"L2", 0x80000u}};

// The model a class loads for itself, beyond its MODELS block.
std::vector<std::string> ClassModels(const CDefBlock& entity)
{
    const std::string type = entity.GetString("TYPE", "");
    if (type == "CORVANE") return {"Vael"};
    if (type == "ALTARFAVOR") return {"BraseroCheckpoint"};
    if (type == "PUERTA") return {"CompuertaA_simbolo"};
    if (type == "PINCHO") return {"Pincho"};
    if (type == "POWERUP")
    {
        if (std::string(entity.GetString("POWERUP_TYPE", "")) == "SALUD") return {"Corazon"};
        const int32_t id = entity.GetInt("TESOROID", 0);
        return {std::string("Tesoro") + char(id >= 1 && id <= 20 ? 'A' + id - 1 : 'A')};
    }
    return {};
}

// Classes that play animation nodes on their models.
bool Animates(const CDefBlock& entity)
{
    static const std::set<std::string> kAnimated = {"CORVANE", "ESTANDARTE", "INTERRUPTOR", "PINCHO", "PUERTA", "BLOQUE"};
    return kAnimated.count(entity.GetString("TYPE", "")) || entity.GetBool("ANIMATED", false);
}

std::vector<std::string> Targets(const CDefBlock& entity)
{
    std::vector<std::string> names;
    const CDefBlock targets = entity.GetChild("EVENT_TARGETS");
    for (uint32_t i = 0; i < targets.GetChildCount(); ++i)
        names.push_back(targets.GetChildAt(i).GetString("TARGET", ""));
    return names;
}

const char* const kLevels[] = {"L1", "L2"};

class DemoLevelDesign : public CGameTest
{
  protected:
    // Builds the models, their clips and graphs, the particle systems the
    // levels name and the levels as the data step does, into this test's
    // own folder.
    void BuildData()
    {
        const std::string source = HALCYRA_SOURCE_DIR;
        for (const char* step : {"models", "anims", "particles", "levels"})
        {
            const std::string command = "bash '" + source + "/scripts/build-data-" + step + ".sh' '" +
                                        HALCYRA_TOOL_PATH + "' '" + source + "/data-src' '" + m_data.Path() +
                                        "' > '" + (m_data / "log") + "' 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << step << ":\n" << ReadTestFile(m_data / "log");
        }
    }

    void SetUp() override
    {
        // Every class is made as a probe: the loader's work is what is
        // checked here, not the classes' behaviour.
        UseProbes();
    }

    static std::string PathOf(const std::string& level) { return "Levels/E1/" + level + ".txt"; }

    // Parses the level into root; its text lives as long as the test.
    const std::string& Parse(const std::string& level, CDefBlock& root)
    {
        // The data step copies levels as they are.
        m_texts.push_back(ReadTestFile(std::string(HALCYRA_SOURCE_DIR) + "/data-src/levels/E1/" + level + ".txt"));
        const std::string& text = m_texts.back();
        EXPECT_FALSE(text.empty()) << level;
        EXPECT_TRUE(root.LoadFromMemory(PathOf(level), text.data(), text.size())) << level;
        return text;
    }

    // Parses the built level and loads it into the world to the loader's end.
    void Load(const std::string& level, CDefBlock& root, CWorld& world)
    {
        const std::string& text = Parse(level, root);
        ASSERT_GT(LoadWorld(world, text, PathOf(level).c_str()), 0) << level;
    }

    // Runs check on each demo level, loaded into a fresh world of its own.
    void ForEachLevel(const std::function<void(const std::string&, const CDefBlock&, CWorld&)>& check)
    {
        for (const char* level : kLevels)
        {
            SCOPED_TRACE(level);
            CWorld world(&m_factory);
            world.Init(SWorldServices());
            CDefBlock root;
            Load(level, root, world);
            if (HasFatalFailure()) return;
            check(level, root, world);
        }
    }

    bool HaveFile(const std::string& path) const { return TestFileExists(m_data / ("DataPC/" + path)); }

    CTempDir m_data;
    std::deque<std::string> m_texts;
};

} // namespace

TEST_F(DemoLevelDesign, EveryEntityBlockBecomesAnEntityOfItsType)
{
    ForEachLevel([](const std::string&, const CDefBlock& root, CWorld& world) {
        std::map<int32_t, int> inFile, inWorld;
        const CDefBlock entities = root.GetChild("ENTITIES");
        for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        {
            const int32_t type = CEntityFactory::GetTypeId(entities.GetChildAt(i).GetString("TYPE", ""));
            EXPECT_NE(type, 0) << "block " << i << " has no known TYPE";
            ++inFile[type];
        }
        for (const CEntity* entity : world.GetEntities())
            ++inWorld[entity->GetType()];
        EXPECT_EQ(inWorld, inFile);
        EXPECT_EQ(inWorld[ENTITY_CORVANE], 1);
        ASSERT_NE(world.GetPlayerCharacter(), nullptr);
        EXPECT_EQ(world.GetPlayerCharacter()->GetName(), "Corvane");
        EXPECT_GE(world.GetCameraVolumes().size(), 3u);
    });
}

TEST_F(DemoLevelDesign, EveryModelAndGraphTheLevelsNameIsBuilt)
{
    BuildData();
    if (HasFatalFailure()) return;
    for (const char* level : kLevels)
    {
        SCOPED_TRACE(level);
        CDefBlock root;
        Parse(level, root);
        const CDefBlock meshes = root.GetChild("MESHES");
        for (uint32_t i = 0; i < meshes.GetChildCount(); ++i)
            EXPECT_TRUE(HaveFile(std::string("Models/") + meshes.GetChildAt(i).GetString("FILE", "") + ".mdl"))
                << "MESHES[" << i << "]";
        const CDefBlock entities = root.GetChild("ENTITIES");
        for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        {
            const CDefBlock entity = entities.GetChildAt(i);
            SCOPED_TRACE(entity.GetString("NAME", ""));
            std::vector<std::string> models = ClassModels(entity);
            const CDefBlock list = entity.GetChild("MODELS");
            for (uint32_t m = 0; m < list.GetChildCount(); ++m)
                models.push_back(list.GetChildAt(m).GetString("FILE", ""));
            for (const std::string& model : models)
            {
                EXPECT_TRUE(HaveFile("Models/" + model + ".mdl")) << model;
                if (Animates(entity))
                {
                    EXPECT_TRUE(HaveFile("AnimGraphs/" + model + ".ang")) << model;
                }
            }
        }
    }
}

TEST_F(DemoLevelDesign, FirstLevelTeachesHerBodyAndEndsAtAPortal)
{
    CDefBlock root;
    Load("L1", root, m_world);
    std::multiset<std::string> banners, events;
    int hearts = 0, treasures = 0, altars = 0, spikes = 0, portals = 0;
    const CDefBlock entities = root.GetChild("ENTITIES");
    for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
    {
        const CDefBlock e = entities.GetChildAt(i);
        const std::string type = e.GetString("TYPE", "");
        if (type == "ESTANDARTE") banners.insert(e.GetString("ESTANDARTE_INFO", ""));
        if (type == "TRIGGER") events.insert(e.GetString("EVENT", ""));
        if (type == "POWERUP") ++(std::string(e.GetString("POWERUP_TYPE", "")) == "SALUD" ? hearts : treasures);
        altars += type == "ALTARFAVOR";
        spikes += type == "PINCHO";
        portals += type == "PORTAL";
    }
    for (const char* banner : {"AYUDA_L1", "AYUDA_SALTO", "AYUDA_PLANEO", "AYUDA_CHECKPOINT"})
        EXPECT_EQ(banners.count(banner), 1u) << banner;
    EXPECT_EQ(events.count("NEXT_LEVEL"), 1u);
    EXPECT_GE(events.count("PLAY_LIST"), 1u);
    EXPECT_GE(treasures, 2);
    EXPECT_GE(hearts, 1);
    EXPECT_GE(altars, 1);
    EXPECT_GE(spikes, 1);
    EXPECT_GE(portals, 1);
    std::set<int32_t> kinds;
    for (const SVolumeRecord& v : m_world.GetVolumes())
        kinds.insert(v.kind);
    EXPECT_EQ(kinds.count(Physics::VOLUME_ARENAS), 1u);
    EXPECT_EQ(kinds.count(Physics::VOLUME_MUERTE), 1u);
}

TEST_F(DemoLevelDesign, SecondLevelWiresBlockLockGateSwitchesAndShooter)
{
    CDefBlock root;
    Load("L2", root, m_world);
    std::map<std::string, CDefBlock> byName;
    const CDefBlock entities = root.GetChild("ENTITIES");
    for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        byName[entities.GetChildAt(i).GetString("NAME", "")] = entities.GetChildAt(i);
    auto typeOf = [&](const std::string& name) {
        auto it = byName.find(name);
        return it == byName.end() ? std::string() : std::string(it->second.GetString("TYPE", ""));
    };
    bool blockOpensGate = false, restoreSwitch = false, switchedShooter = false;
    int nextLevel = 0;
    for (const auto& [name, e] : byName)
    {
        const std::string type = e.GetString("TYPE", "");
        for (const std::string& target : Targets(e))
            EXPECT_FALSE(typeOf(target).empty()) << name << " names a missing '" << target << "'";
        if (type == "PIEDRA_CERRADURA")
        {
            // A block of the lock's id exists, and the lock opens a one-lock gate.
            const int32_t id = e.GetInt("BLOCKID", 0);
            bool block = false;
            for (const auto& [other, o] : byName)
                block |= std::string(o.GetString("TYPE", "")) == "BLOQUE" && o.GetInt("BLOCKID", 0) == id;
            for (const std::string& target : Targets(e))
                blockOpensGate |= block && id != 0 && typeOf(target) == "PUERTA" &&
                                  byName[target].GetInt("LOCKS", 0) == 1;
        }
        if (type == "INTERRUPTOR")
        {
            restoreSwitch |= std::string(e.GetString("INTERRUPTOR_TYPE", "")) == "RESTORE";
            for (const std::string& target : Targets(e))
                switchedShooter |= typeOf(target) == "DISPARADOR";
        }
        nextLevel += type == "TRIGGER" && std::string(e.GetString("EVENT", "")) == "NEXT_LEVEL";
    }
    EXPECT_TRUE(blockOpensGate);
    EXPECT_TRUE(restoreSwitch);
    EXPECT_TRUE(switchedShooter);
    EXPECT_EQ(nextLevel, 1);
}

TEST_F(DemoLevelDesign, TreasuresAreTheLevelsOwnBits)
{
    for (const char* level : kLevels)
    {
        SCOPED_TRACE(level);
        CDefBlock root;
        Parse(level, root);
        uint32_t found = 0;
        const CDefBlock entities = root.GetChild("ENTITIES");
        for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        {
            const CDefBlock e = entities.GetChildAt(i);
            if (std::string(e.GetString("TYPE", "")) != "POWERUP" ||
                std::string(e.GetString("POWERUP_TYPE", "")) != "TESORO")
                continue;
            const int32_t id = e.GetInt("TESOROID", 0);
            ASSERT_TRUE((id >= 1 && id <= 20) || id == 99) << e.GetString("NAME", "") << ": " << id;
            if (id == 99) continue;
            const uint32_t bit = 1u << (id - 1);
            EXPECT_NE(bit & kLevelTreasureBits.at(level), 0u) << e.GetString("NAME", "") << " is another level's";
            EXPECT_EQ(found & bit, 0u) << "treasure " << id << " placed twice";
            found |= bit;
        }
        EXPECT_EQ(found, kLevelTreasureBits.at(level)) << "every treasure of the level is placed";
    }
}

// The checker itself: a step just within her rise and a gap just within her
// glide are crossed; just beyond either is not.
TEST_F(DemoLevelDesign, ReachCheckerHoldsHerToHerLimits)
{
    const SBody body;
    const CReach full(body, body.maxFlaps, true), jumpOnly(body, 1, false);
    EXPECT_GT(full.MaxRise(), jumpOnly.MaxRise());
    EXPECT_GT(full.At(0), jumpOnly.At(0));
    auto floorAt = [](float x0, float x1, float top) {
        return SBox{Math::V3((x0 + x1) / 2, top - 1, 0), Math::V3((x1 - x0) / 2, 1, 2), Math::SQuat{}};
    };
    struct SCase
    {
        const char* what;
        float nextX0, nextTop;
        bool reachable;
    };
    const float rise = full.MaxRise() - kClearance, gap = full.At(kClearance);
    const SCase cases[] = {
        {"a step within her rise", 10, rise - 0.5f, true},
        {"a step above her rise", 10, rise + 0.5f, false},
        {"a gap within her glide", 10 + gap - 0.5f, 0, true},
        {"a gap beyond her glide", 10 + gap + 0.5f, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<SBox> boxes = {floorAt(0, 10, 0), floorAt(c.nextX0, c.nextX0 + 10, c.nextTop)};
        EXPECT_EQ(Reachable(boxes, full, Math::V3(1, 1, 0), c.nextX0 + 1, c.nextX0 + 9, c.nextTop - 0.01f),
                  c.reachable);
    }
    // A wall in the way is not flown through.
    const std::vector<SBox> walled = {floorAt(0, 10, 0), floorAt(12, 22, 0),
                                      SBox{Math::V3(11, 20, 0), Math::V3(0.5f, 30, 2), Math::SQuat{}}};
    EXPECT_FALSE(Reachable(walled, full, Math::V3(1, 1, 0), 13, 21, -0.01f));
}

TEST_F(DemoLevelDesign, EachLevelIsCrossedByFlapsAndGlidesFromStartToEnd)
{
    const SBody body;
    const CReach full(body, body.maxFlaps, true), noGlide(body, body.maxFlaps, false), oneJump(body, 1, false);
    ForEachLevel([&](const std::string& level, const CDefBlock& root, CWorld& world) {
        ASSERT_NE(world.GetPlayerCharacter(), nullptr);
        const Math::SVector3 start = world.GetPlayerCharacter()->GetPosition();
        // The end is the floor under the level's NEXT_LEVEL trigger.
        float goalX = 0, goalY = 0, goalHalf = 0;
        const CDefBlock entities = root.GetChild("ENTITIES");
        for (uint32_t i = 0; i < entities.GetChildCount(); ++i)
        {
            const CDefBlock e = entities.GetChildAt(i);
            if (std::string(e.GetString("EVENT", "")) != "NEXT_LEVEL") continue;
            goalX = e.GetChild("POS").GetFloat("X", 0);
            goalY = e.GetChild("POS").GetFloat("Y", 0) - e.GetChild("TRIGGER_BOX_SCALE").GetFloat("Y", 0) / 2 - 1;
            goalHalf = e.GetChild("TRIGGER_BOX_SCALE").GetFloat("X", 0) / 2;
        }
        ASSERT_GT(goalHalf, 0) << "no NEXT_LEVEL trigger";
        const std::vector<SBox> boxes = SolidBoxes(world);
        EXPECT_TRUE(Reachable(boxes, full, start, goalX - goalHalf, goalX + goalHalf, goalY));
        // Her body is what the level asks of her: single jumps never get
        // through (there is flapping to do).
        EXPECT_FALSE(Reachable(boxes, oneJump, start, goalX - goalHalf, goalX + goalHalf, goalY));
        if (level == "L1")
        {
            // The first level holds a gap that only a glide crosses.
            EXPECT_FALSE(Reachable(boxes, noGlide, start, goalX - goalHalf, goalX + goalHalf, goalY));
        }
    });
}
