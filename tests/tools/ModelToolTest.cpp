// halcyra-tool model: primitives are closed and wound the engine's way,
// recipes become models the game loads (bones, parts, bounds and link id come
// back through `model info`), skin weights are normalised with at most four
// influences in runs by count, builds are byte-identical, and bad recipes and
// bad model files are refused with a message.

#include "core/defblock/DefBlock.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/MeshWriter.h"
#include "tools/assetlib/ModelRecipe.h"
#include "tools/assetlib/ModelWriter.h"
#include "tools/assetlib/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

using namespace ModelKit;

namespace
{
// Positions merged on a 1e-5 grid, so that the seams and caps of a shape meet.
std::vector<uint32_t> WeldPositions(const SPrimitiveMesh& mesh)
{
    // Keys are the coordinates scaled by 1e5 and rounded, so points closer than the rounding step
    // share a key: x = 0.4999996 and x = 0.5000004 both become 50000 and weld to one id.
    std::map<std::tuple<long, long, long>, uint32_t> ids;
    std::vector<uint32_t> out;
    for (const SVector3& p : mesh.positions)
    {
        auto key = std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
        // The new id is ids.size() taken before the insert, so ids run 0, 1, 2 in first-seen
        // order; if the key is already there, emplace keeps the old id and the offered one is
        // dropped.
        out.push_back(ids.emplace(key, uint32_t(ids.size())).first->second);
    }
    return out;
}

// Closed and consistently wound: every welded edge is walked exactly once in
// each direction.
testing::AssertionResult IsClosed(const SPrimitiveMesh& mesh)
{
    // Welding first matters because shapes repeat a position at seams and caps with other normals
    // or uvs; without it, every seam would look like an open edge.
    const std::vector<uint32_t> id = WeldPositions(mesh);
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    // Each triangle adds its three directed edges a→b, b→c and c→a, named by welded id.
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            ++edges[{id[mesh.indices[t + size_t(k)]], id[mesh.indices[t + size_t((k + 1) % 3)]]}];
    for (const auto& [edge, count] : edges)
    {
        // A directed edge seen twice means two triangles run the same way along it, so the winding
        // flips there or more than two faces share the edge.
        if (count != 1) return testing::AssertionFailure() << "edge walked " << count << " times one way";
        auto back = edges.find({edge.second, edge.first});
        // Each directed edge needs its reverse exactly once; a missing reverse is a hole along
        // that edge.
        if (back == edges.end() || back->second != 1) return testing::AssertionFailure() << "open edge";
    }
    return testing::AssertionSuccess();
}

// Sum of signed tetrahedra from the origin: the enclosed volume times the
// winding's outward sign.
double SignedVolume(const SPrimitiveMesh& mesh)
{
    // For a closed mesh the origin cancels out, so the shapes placed at (3, -2, 1) still give
    // their true volume.
    double v = 0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
    {
        SVector3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]],
                 c = mesh.positions[mesh.indices[t + 2]];
        // a · (b × c) / 6 is the signed volume of the tetrahedron from the origin to the triangle;
        // its sign follows the winding.
        v += Dot(a, Cross(b, c)) / 6.0;
    }
    return v;
}

// It uses EXPECT rather than ASSERT because it returns a value, so a failed parse is reported and
// the test goes on with whatever recipe was filled.
SModelRecipe ReadRecipe(const std::string& text)
{
    CDefBlock block;
    EXPECT_TRUE(block.LoadFromMemory("test", text.data(), text.size()));
    SModelRecipe recipe;
    std::string error;
    EXPECT_TRUE(ReadModelRecipe(block, &recipe, &error)) << error;
    return recipe;
}

// The six numbers of the model's own "bounds" line of `model info`.
bool ModelBounds(const std::string& json, float out[6])
{
    // The search text starts at a newline and two spaces of indent, which picks the model's
    // top-level bounds line rather than the mesh bounds written inline after other fields.
    size_t at = json.find("\n  \"bounds\": {\"min\": [");
    // A space in the sscanf format matches any run of white space, including the leading newline;
    // it is true only when all six floats are read, in the order min x, y, z, then max x, y, z.
    return at != std::string::npos &&
           std::sscanf(json.c_str() + at, "\n  \"bounds\": {\"min\": [%f, %f, %f], \"max\": [%f, %f, %f]}",
                       &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]) == 6;
}

// Shared by the command tests: its link id, bone chain, generated image and two meshes (one
// skinned over all bones, one rigid on "Arm") are what they look for in the `model info` output.
const char kArmRecipe[] = R"(
// A root with an arm turned a quarter round Z, a skinned body over both
// bones and a rigid box on the arm.
*LINK_ID 4242
*BONES
{
  { *NAME "Root" *POS { *Y 1 } }
  { *NAME "Arm" *PARENT "Root" *POS { *Y 1 } *ANGLES { *Z 90 } }
  { *NAME "Hand" *PARENT "Arm" *POS { *X 1 } }
}
*IMAGES { { *NAME "Textures/T/Check.tex" *PATTERN "checker" *WIDTH 16 *HEIGHT 8 *CELLS 2 } }
*MATERIALS
{
  { *NAME "skin" *TYPE 1 *TEXTURES { { *NAME "Textures/T/Check.tex" *TEXGEN { *SET 0 *KIND "scroll" *P0 0.5 } } } }
  { *NAME "metal" *TYPE 3 *BLEND "add" *SPECULAR { *R 1 *G 1 *B 1 }
    *TEXTURES { { *NAME "Textures/T/Check.tex" } { *NAME "Textures/T/Other.tex" *TEXGEN { *SET 1 } } } }
}
*MESHES
{
  { *NAME "body" *SKINNED 1 *MATERIAL "skin"
    *PRIMITIVES
    {
      { *SHAPE "capsule" *POS { *Y 1.5 } *SIZE { *X 0.5 *Y 2 *Z 0.5 } }
      { *SHAPE "sphere" *POS { *Y 2.6 } *SIZE { *X 0.5 *Y 0.5 *Z 0.5 } *MATERIAL "metal" *BONES "Arm Hand" }
    }
  }
  { *NAME "blade" *BONE "Arm" *MATERIAL "metal"
    *PRIMITIVES { { *SHAPE "box" *SIZE { *X 2 *Y 1 *Z 1 } *SUBDIVISIONS 1 } } }
}
)";
} // namespace

// Each shape is built at subdivisions 1 to 3, off the origin, and checked against its predicted
// counts, unit normals, convexity, extents, closure and volume.
TEST(ModelPrimitives, ClosedUnitNormalsOutwardWinding)
{
    const float pi = 3.14159265f;
    const struct
    {
        EPrimitiveShape shape;
        SVector3 size;
        // Worked values: the box is 2·1·0.5 = 1; the sphere of size (1, 2, 1) is an ellipsoid with
        // half-axes 0.5, 1, 0.5, so 4/3·π·0.25 = π/3; the cylinder is π·0.5²·3; the capsule is a
        // cylinder of height 3 − 1 = 2 plus a ball of radius 0.5.
        double volume; // of the ideal solid
        bool closed;
    } cases[] = {
        {PRIMITIVE_BOX, {2, 1, 0.5f}, 1.0, true},
        {PRIMITIVE_SPHERE, {1, 2, 1}, pi / 6 * 2, true},
        {PRIMITIVE_CYLINDER, {1, 3, 1}, pi / 4 * 3, true},
        {PRIMITIVE_CAPSULE, {1, 3, 1}, pi * 0.25 * 2 + 4.0 / 3 * pi * 0.125, true},
        {PRIMITIVE_PLANE, {2, 1, 3}, 0.0, false},
    };
    for (const auto& c : cases)
        for (uint32_t n = 1; n <= 3; ++n)
        {
            SCOPED_TRACE(std::string(GetPrimitiveShapeName(c.shape)) + " subdivisions " + std::to_string(n));
            SPrimitiveDesc desc;
            desc.shape = c.shape;
            desc.size = c.size;
            desc.subdivisions = n;
            // The offset position shows that the mesh is moved there, and it is the centre the
            // convexity and z-centre checks measure from.
            desc.position = V3(3, -2, 1);
            const SPrimitiveMesh mesh = BuildPrimitive(desc);
            uint32_t vertices = 0, triangles = 0;
            // GetPrimitiveCounts must predict the built sizes exactly, since callers can size
            // buffers from it.
            GetPrimitiveCounts(c.shape, n, &vertices, &triangles);
            EXPECT_EQ(mesh.positions.size(), vertices);
            EXPECT_EQ(mesh.indices.size(), triangles * 3);
            ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
            ASSERT_EQ(mesh.uvs.size(), mesh.positions.size());
            // Bounds start from the first vertex, so the mesh must not be empty.
            SVector3 low = mesh.positions[0], high = low;
            for (size_t i = 0; i < mesh.positions.size(); ++i)
            {
                EXPECT_NEAR(Length(mesh.normals[i]), 1.0f, 1e-5f);
                // Every solid here is convex around its position.
                EXPECT_GE(Dot(mesh.normals[i], mesh.positions[i] - desc.position), -1e-5f);
                low = V3(std::min(low.x, mesh.positions[i].x), std::min(low.y, mesh.positions[i].y),
                         std::min(low.z, mesh.positions[i].z));
                high = V3(std::max(high.x, mesh.positions[i].x), std::max(high.y, mesh.positions[i].y),
                          std::max(high.z, mesh.positions[i].z));
            }
            // An index past the positions would make IsClosed and SignedVolume read out of range,
            // so it stops the case.
            for (uint32_t index : mesh.indices)
                ASSERT_LT(index, mesh.positions.size());
            // The full extents along the shape's axes.
            EXPECT_NEAR(high.y - low.y, c.shape == PRIMITIVE_PLANE ? 0.0f : c.size.y, 1e-5f);
            // Round shapes are polygons, so their width can fall short of the full diameter; up to
            // 8% short is allowed, and never wider.
            EXPECT_LE(high.x - low.x, c.size.x + 1e-5f);
            EXPECT_GE(high.x - low.x, c.size.x * 0.92f);
            // The z extent is checked only through its centre, which must sit on the requested
            // position.
            EXPECT_NEAR((high.z + low.z) / 2, desc.position.z, 1e-5f);
            // The plane has no inside, so closure and volume don't apply.
            if (!c.closed) continue;
            EXPECT_TRUE(IsClosed(mesh));
            // GetOutwardSign turns the signed volume positive when triangles wind outward the
            // engine's way; a flipped winding gives a negative volume and fails below.
            const double volume = SignedVolume(mesh) * GetOutwardSign();
            // Faceted shapes lie inside the ideal solid, so the volume can't exceed it; the box
            // must match, and the round shapes keep at least 75% even at one subdivision.
            EXPECT_LE(volume, c.volume * 1.0001);
            EXPECT_GE(volume, c.volume * (c.shape == PRIMITIVE_BOX ? 0.9999 : 0.75));
        }
}

TEST(ModelPrimitives, PlaneFacesUpAndRotationTurnsEverything)
{
    SPrimitiveDesc plane;
    plane.shape = PRIMITIVE_PLANE;
    const SPrimitiveMesh flat = BuildPrimitive(plane);
    for (size_t t = 0; t < flat.indices.size(); t += 3)
    {
        SVector3 a = flat.positions[flat.indices[t]], b = flat.positions[flat.indices[t + 1]],
                 c = flat.positions[flat.indices[t + 2]];
        // Edges b − a and c − a crossed give the face normal by winding; times the outward sign,
        // its Y must be positive on every triangle.
        EXPECT_GT(Cross(b - a, c - a).y * GetOutwardSign(), 0.0f) << "drawn side faces +Y";
    }
    // A quarter turn about Z takes the long X side of a box onto Y.
    SPrimitiveDesc box;
    // The length 2 along X, turned a quarter round Z, lies along Y, so the top reaches half of it,
    // y = 1.
    box.size = V3(2, 0.5f, 0.5f);
    box.rotation = QuatFromEulerDegrees(V3(0, 0, 90));
    const SPrimitiveMesh turned = BuildPrimitive(box);
    // Starting at −10 keeps the running maximum below any vertex of a shape this small.
    float top = -10;
    for (size_t i = 0; i < turned.positions.size(); ++i)
    {
        top = std::max(top, turned.positions[i].y);
        EXPECT_NEAR(Length(turned.normals[i]), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(top, 1.0f, 1e-5f);
    // Rotation must turn positions and normals together and keep the winding closed.
    EXPECT_TRUE(IsClosed(turned));
}

TEST(ModelSkinning, WeightsAreNormalisedInRunsOfOneToFourInfluences)
{
    // Six bones and FALLOFF 2; the capsule names no bones and is given four subdivisions, and the
    // test expects it to land in the four-influence run.
    SModelRecipe recipe = ReadRecipe(R"(
*BONES
{
  { *NAME "A" } { *NAME "B" *PARENT "A" *POS { *Y 0.5 } } { *NAME "C" *PARENT "B" *POS { *Y 0.5 } }
  { *NAME "D" *PARENT "C" *POS { *Y 0.5 } } { *NAME "E" *PARENT "D" *POS { *Y 0.5 } }
  { *NAME "F" *PARENT "A" *POS { *X 0.3 } }
}
*MATERIALS { { *NAME "m" } }
*MESHES
{
  // No weight is dropped, so the number of candidates decides the count.
  { *SKINNED 1 *MATERIAL "m" *FALLOFF 2 *MIN_WEIGHT 0
    *PRIMITIVES
    {
      { *SHAPE "sphere" *POS { *Y 1 } *BONES "C" }
      { *SHAPE "box" *POS { *Y 1 } *BONES "B C" }
      { *SHAPE "cylinder" *POS { *Y 1 } *BONES "B C D" }
      { *SHAPE "capsule" *POS { *Y 1 } *SIZE { *X 0.8 *Y 2.4 *Z 0.8 } *SUBDIVISIONS 4 }
    }
  }
}
)");
    SBuiltModel built;
    std::string error;
    ASSERT_TRUE(BuildModelFromRecipe(recipe, &built, &error)) << error;
    ASSERT_EQ(built.meshes.size(), 1u);
    const SMeshDesc& mesh = built.meshes[0];
    // A skinned mesh must carry the skinned flag and both bone arrays, four slots per vertex.
    EXPECT_EQ(mesh.flags & kMeshSkinned, kMeshSkinned);
    const SVertexArrays& v = mesh.vertices;
    ASSERT_EQ(v.format & (kVertexBoneIndices | kVertexBoneWeights), kVertexBoneIndices | kVertexBoneWeights);
    ASSERT_EQ(v.boneWeights.size(), size_t(v.vertexCount) * 4);
    // seen is indexed by influence count 1 to 4; slot 0 stays unused.
    uint32_t runEnd = 0, seen[5] = {};
    for (uint32_t count = 1; count <= 4; ++count)
    {
        // extra holds a (start, length) pair for each influence count 1 to 4; each start must
        // equal the end of the run before, e.g. a one-influence run of 50 vertices makes the next
        // start at 50.
        EXPECT_EQ(mesh.extra[(count - 1) * 2], runEnd) << "runs follow each other";
        for (uint32_t i = runEnd; i < runEnd + mesh.extra[(count - 1) * 2 + 1]; ++i)
        {
            float sum = 0;
            for (uint32_t k = 0; k < 4; ++k)
            {
                const float w = v.boneWeights[i * 4 + k];
                // The first count slots must be positive, name a real bone and not grow from slot
                // to slot; the rest must be exactly zero.
                if (k < count)
                {
                    EXPECT_GT(w, 0.0f);
                    EXPECT_LT(v.boneIndices[i * 4 + k], recipe.bones.size());
                    if (k > 0)
                    {
                        EXPECT_LE(w, v.boneWeights[i * 4 + k - 1]) << "strongest first";
                    }
                }
                else
                    EXPECT_EQ(w, 0.0f);
                sum += w;
            }
            // Weights sum to 1 within 1e-6, so renormalising after dropping nothing still holds.
            EXPECT_NEAR(sum, 1.0f, 1e-6f) << "vertex " << i;
            ++seen[count];
        }
        runEnd += mesh.extra[(count - 1) * 2 + 1];
    }
    // The four runs together must cover every vertex once.
    EXPECT_EQ(runEnd, v.vertexCount);
    // One, two, three and four candidates: the sphere, box, cylinder and capsule.
    uint32_t expected[5] = {};
    // Other primitives use subdivisions 2 here, matching the recipe leaving them unset; nullptr
    // skips the triangle count.
    GetPrimitiveCounts(PRIMITIVE_SPHERE, 2, &expected[1], nullptr);
    GetPrimitiveCounts(PRIMITIVE_BOX, 2, &expected[2], nullptr);
    GetPrimitiveCounts(PRIMITIVE_CYLINDER, 2, &expected[3], nullptr);
    GetPrimitiveCounts(PRIMITIVE_CAPSULE, 4, &expected[4], nullptr);
    for (uint32_t count = 1; count <= 4; ++count)
        EXPECT_EQ(seen[count], expected[count]) << count << " influences";
}

TEST(ModelSkinning, InfluencesFollowBoneDistanceAndCandidates)
{
    // Two bones side by side, both points (no children).
    std::vector<SPose> poses(3);
    poses[1].position = V3(-1, 0, 0);
    poses[2].position = V3(1, 0, 0);
    // Parents {-1, 0, 0}: bone 0 is the root of two leaf bones at x = −1 and x = 1.
    const std::vector<SSkinSegment> segments = ComputeSkinSegments(poses, {-1, 0, 0});
    // The root's segment runs to the mean of its children, the origin itself.
    EXPECT_NEAR(Length(segments[0].tail - segments[0].head), 0.0f, 1e-6f);

    // (0, 5, 0) is the same distance from both leaves, so with candidates {1, 2}, falloff 4 and
    // minimum weight 0.05 they split 0.5 each.
    const SSkinInfluence middle = ComputeSkinInfluence(V3(0, 5, 0), segments, {1, 2}, 4.0f, 0.05f);
    ASSERT_EQ(middle.count, 2u);
    EXPECT_EQ(middle.bones[0], 1) << "equal weights keep bone order";
    EXPECT_EQ(middle.bones[1], 2);
    EXPECT_NEAR(middle.weights[0], 0.5f, 1e-6f);

    // An empty candidate list lets every bone compete; a point 0.01 from bone 2 leaves the others
    // under 0.05, and after they are dropped bone 2 is renormalised to exactly 1.
    const SSkinInfluence near = ComputeSkinInfluence(V3(1, 0.01f, 0), segments, {}, 4.0f, 0.05f);
    ASSERT_EQ(near.count, 1u) << "far bones fall under the minimum weight";
    EXPECT_EQ(near.bones[0], 2);
    EXPECT_EQ(near.weights[0], 1.0f);

    // The point sits on bone 2, yet with candidates {1} only bone 1 can be chosen.
    const SSkinInfluence only = ComputeSkinInfluence(V3(1, 0, 0), segments, {1}, 4.0f, 0.05f);
    ASSERT_EQ(only.count, 1u);
    EXPECT_EQ(only.bones[0], 1) << "candidates limit the choice";
}

TEST(ModelSkinning, RigidMeshesLiveInTheirBonesSpace)
{
    // The hand sits one unit along the arm, which is turned a quarter round Z:
    // at (0, 3, 0) in model space. A box given in model space around it is
    // stored around the hand's origin, turned back by the arm's rotation; one
    // given in bone space is stored as written.
    SModelRecipe recipe = ReadRecipe(R"(
*BONES
{
  { *NAME "Root" *POS { *Y 1 } }
  { *NAME "Arm" *PARENT "Root" *POS { *Y 1 } *ANGLES { *Z 90 } }
  { *NAME "Hand" *PARENT "Arm" *POS { *X 1 } }
}
*MATERIALS { { *NAME "m" } }
*MESHES
{
  { *BONE "Hand" *SPACE "model" *MATERIAL "m"
    *PRIMITIVES { { *SHAPE "box" *POS { *X 0.1 *Y 3 } *SIZE { *X 0.5 *Y 0.2 *Z 0.5 } } } }
  { *BONE "Hand" *MATERIAL "m" *PRIMITIVES { { *SHAPE "box" *POS { *X 0.1 } *SIZE { *X 0.5 *Y 0.2 *Z 0.5 } } } }
}
)");
    // Worked pose: Root at y 1, Arm at y 2 turned 90° about Z, so the hand's local (1, 0, 0)
    // becomes (0, 1, 0) and the hand lands at (0, 3, 0).
    const std::vector<SPose> poses = ComputeModelPoses(recipe.bones);
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_NEAR(poses[2].position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(poses[2].position.y, 3.0f, 1e-6f);
    SBuiltModel built;
    std::string error;
    ASSERT_TRUE(BuildModelFromRecipe(recipe, &built, &error)) << error;
    ASSERT_EQ(built.meshes.size(), 2u);
    // Model x 0.1 lies along the hand's -Y (its +Y points along model -X).
    const float inModel[6] = {-0.1f, -0.35f, -0.25f, 0.1f, 0.15f, 0.25f};
    // The bone-space box is stored as written: centre x 0.1, half sizes 0.25, 0.1, 0.25.
    const float inBone[6] = {-0.15f, -0.1f, -0.25f, 0.35f, 0.1f, 0.25f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(built.meshes[0].boundsMin[i], inModel[i], 1e-5f) << i;
        EXPECT_NEAR(built.meshes[0].boundsMax[i], inModel[i + 3], 1e-5f) << i;
        EXPECT_NEAR(built.meshes[1].boundsMin[i], inBone[i], 1e-5f) << i;
        EXPECT_NEAR(built.meshes[1].boundsMax[i], inBone[i + 3], 1e-5f) << i;
    }
    EXPECT_EQ(built.meshes[0].materialSlot, 2);
    // A mesh on a single bone is rigid, so it carries neither the skinned flag nor bone weights.
    EXPECT_EQ(built.meshes[0].flags & kMeshSkinned, 0u);
    EXPECT_EQ(built.meshes[0].vertices.format & kVertexBoneWeights, 0u);
}

TEST(ModelCommand, RecipeRoundTripsThroughModelInfo)
{
    CTempDir dir;
    // Generated images go under the --textures folder at the relative path named in *IMAGES.
    WriteTestFile(dir / "arm.txt", std::string(kArmRecipe));
    SToolResult build =
        RunTool({"model", "build", dir / "arm.txt", dir / "out/Arm.mdl", "--textures", dir / "data"});
    ASSERT_EQ(build.status, 0) << build.err;
    ASSERT_TRUE(TestFileExists(dir / "data/Textures/T/Check.tex"));
    SToolResult tex = RunTool({"tex", "info", dir / "data/Textures/T/Check.tex"});
    ASSERT_EQ(tex.status, 0) << tex.err;
    // Width and height come from the recipe's *WIDTH 16 and *HEIGHT 8.
    EXPECT_NE(tex.out.find("\"width\": 16"), std::string::npos) << tex.out;
    EXPECT_NE(tex.out.find("\"height\": 8"), std::string::npos) << tex.out;
    EXPECT_NE(tex.out.find("\"mipmaps\": true"), std::string::npos) << tex.out;

    SToolResult info = RunTool({"model", "info", dir / "out/Arm.mdl"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string& j = info.out;
    EXPECT_NE(j.find("\"link_id\": 4242"), std::string::npos) << j;
    // Bone positions are reported in model space: the arm's local Y 1 on top of the root's Y 1
    // gives [0, 2, 0].
    EXPECT_NE(j.find("{\"name\": \"Root\", \"parent\": null, \"children\": 1, \"position\": [0, 1, 0]}"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("{\"name\": \"Arm\", \"parent\": \"Root\", \"children\": 1, \"position\": [0, 2, 0]}"),
              std::string::npos)
        << j;
    EXPECT_NE(j.find("\"name\": \"Hand\", \"parent\": \"Arm\""), std::string::npos) << j;
    // The body has a part per material in first-use order; the blade follows
    // its bone and its box is kept in the bone's space.
    EXPECT_NE(j.find("\"skinned\": true"), std::string::npos) << j;
    // Capsule uses "skin", met first, then the sphere's "metal", so the parts are materials 0 then
    // 1.
    EXPECT_NE(j.find("\"parts\": [{\"material\": 0, "), std::string::npos) << j;
    EXPECT_NE(j.find("}, {\"material\": 1, "), std::string::npos) << j;
    EXPECT_NE(j.find("{\"bone\": \"Arm\", \"skinned\": false"), std::string::npos) << j;
    // Blade bounds stay in the bone's space: the 2×1×1 box is −1..1 by −0.5..0.5 by −0.5..0.5, and
    // one subdivision gives 12 triangles, 36 indices.
    EXPECT_NE(
        j.find("\"bounds\": {\"min\": [-1, -0.5, -0.5], \"max\": [1, 0.5, 0.5]}, \"parts\": [{\"material\": "
               "1, \"indices\": 36, \"triangles\": 12}]"),
        std::string::npos)
        << j;
    EXPECT_NE(j.find("{\"type\": 3, \"blend\": [1, 1], \"render_flags\": 48"), std::string::npos) << j;
    EXPECT_NE(j.find("\"textures\": [\"Textures/T/Check.tex\"]"), std::string::npos) << j;
    EXPECT_NE(j.find("\"textures\": [\"Textures/T/Check.tex\", \"Textures/T/Other.tex\"]"), std::string::npos)
        << j;
    // A generator reading set 1 gives every mesh a second coordinate set.
    EXPECT_NE(j.find("\"skinned\": true, \"flags\": 1, \"format\": 798,"), std::string::npos) << j;
    EXPECT_NE(j.find("\"skinned\": false, \"flags\": 0, \"format\": 786,"), std::string::npos) << j;
    // Model bounds: the capsule (x, z in -0.25..0.25, y in 0.5..2.5), the
    // sphere up to 2.85, and the blade turned upright on the arm at y = 2:
    // x in -0.5..0.5, y in 1..3.
    float b[6];
    ASSERT_TRUE(ModelBounds(j, b)) << j;
    // In z the blade's half depth 0.5 is widest, since the body is only 0.25 and the sphere's
    // radius is 0.25.
    const float expected[6] = {-0.5f, 0.5f, -0.5f, 0.5f, 3.0f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(b[i], expected[i], 1e-5f) << i;
}

TEST(ModelCommand, BuildsAreByteIdentical)
{
    CTempDir dir;
    WriteTestFile(dir / "arm.txt", std::string(kArmRecipe));
    // The two builds write to different output names and texture folders, so the bytes must not
    // depend on paths either.
    for (const char* sub : {"a", "b"})
        ASSERT_EQ(RunTool({"model", "build", dir / "arm.txt", dir / (std::string(sub) + ".mdl"), "--textures",
                           dir / sub})
                      .status,
                  0);
    const std::string a = ReadTestFile(dir / "a.mdl");
    // Non-empty first, so two failed reads can't compare equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, ReadTestFile(dir / "b.mdl"));
    EXPECT_EQ(ReadTestFile(dir / "a/Textures/T/Check.tex"), ReadTestFile(dir / "b/Textures/T/Check.tex"));
}

TEST(ModelCommand, RefusesBadRecipesWithAMessage)
{
    const std::string bones = "*BONES { { *NAME \"A\" } { *NAME \"B\" *PARENT \"A\" } }\n";
    const std::string materials = "*MATERIALS { { *NAME \"m\" } }\n";
    // Wraps one primitive in one mesh using material "m", with extra mesh keys placed before
    // *PRIMITIVES.
    auto mesh = [](const std::string& meshKeys, const std::string& primitive)
    { return "*MESHES { { *MATERIAL \"m\" " + meshKeys + " *PRIMITIVES { { " + primitive + " } } } }\n"; };
    const std::string box = "*SHAPE \"box\"";
    // Eight spheres at 16 subdivisions in one mesh are built to pass the per-mesh vertex limit
    // that the last case expects.
    std::string tooMany = "*MESHES { { *MATERIAL \"m\" *PRIMITIVES {";
    for (int i = 0; i < 8; ++i)
        tooMany += " { *SHAPE \"sphere\" *SUBDIVISIONS 16 }";
    tooMany += " } } }";
    const struct
    {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "*MATERIALS { ... } is missing"},
        {"no meshes", materials, "*MESHES { ... } is missing"},
        {"unknown key", bones + materials + mesh("", box + " *SIZ 1"), "unknown key *SIZ"},
        {"value for a block", bones + materials + mesh("", box + " *POS 3"), "*POS must be a block"},
        {"text for a number", bones + materials + mesh("", box + " *SUBDIVISIONS \"two\""),
         "must be a number"},
        {"bad shape", materials + mesh("", "*SHAPE \"cone\""), "SHAPE \"cone\""},
        {"subdivisions", materials + mesh("", box + " *SUBDIVISIONS 17"), "SUBDIVISIONS 17 is outside"},
        {"flat size", materials + mesh("", box + " *SIZE { *X 0 }"), "X 0 is outside"},
        {"unknown material", materials + mesh("", box + " *MATERIAL \"gold\""), "MATERIAL \"gold\""},
        {"parent after child",
         "*BONES { { *NAME \"B\" *PARENT \"A\" } { *NAME \"A\" } }" + materials + mesh("", box),
         "PARENT \"A\" is not a bone defined before"},
        {"twin bones", "*BONES { { *NAME \"A\" } { *NAME \"A\" } }" + materials + mesh("", box),
         "another bone is named"},
        {"long bone name",
         "*BONES { { *NAME \"" + std::string(64, 'b') + "\" } }" + materials + mesh("", box),
         "longer than 63 bytes"},
        {"skinned without bones", materials + mesh("*SKINNED 1", box), "a skinned mesh needs bones"},
        {"skinned on a bone", bones + materials + mesh("*SKINNED 1 *BONE \"A\"", box), "no single BONE"},
        {"unknown bone", bones + materials + mesh("*BONE \"Z\"", box), "BONE \"Z\""},
        {"bones of a rigid primitive", bones + materials + mesh("", box + " *BONES \"A\""),
         "BONES is for primitives of skinned meshes"},
        {"unknown flag", bones + materials + mesh("*FLAGS \"unlit shiny\"", box), "\"shiny\" is not one of"},
        {"blend twice", "*MATERIALS { { *NAME \"m\" *BLEND \"add\" *BLEND_SRC 4 } }" + mesh("", box),
         "not both"},
        {"material type", "*MATERIALS { { *NAME \"m\" *TYPE 36 } }" + mesh("", box), "TYPE 36 is outside"},
        {"generator kind",
         "*MATERIALS { { *NAME \"m\" *TEXTURES { { *NAME \"T.tex\" *TEXGEN { *KIND \"spin\" } } } } }" +
             mesh("", box),
         "KIND \"spin\""},
        {"image size",
         "*IMAGES { { *NAME \"T.tex\" *PATTERN \"solid\" *WIDTH 48 } }" + materials + mesh("", box),
         "powers of two"},
        {"image name", "*IMAGES { { *NAME \"T.png\" *PATTERN \"solid\" } }" + materials + mesh("", box),
         "must end in \".tex\""},
        {"image outside",
         "*IMAGES { { *NAME \"../../T.tex\" *PATTERN \"solid\" } }" + materials + mesh("", box),
         "relative path inside the data folder"},
        {"texture outside",
         "*MATERIALS { { *NAME \"m\" *TEXTURES { { *NAME \"/etc/T.tex\" } } } }" + mesh("", box),
         "relative path inside the data folder"},
        {"image pattern", "*IMAGES { { *NAME \"T.tex\" } }" + materials + mesh("", box),
         "*PATTERN is missing"},
        {"too many vertices", materials + tooMany, "more than 65535"},
    };
    CTempDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteTestFile(dir / "r.txt", c.text);
        // No --textures folder is given; each case must fail before any output is written.
        SToolResult r = RunTool({"model", "build", dir / "r.txt", dir / "r.mdl"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused build leaves no model file behind.
        EXPECT_FALSE(TestFileExists(dir / "r.mdl"));
    }
    SToolResult missing = RunTool({"model", "build", dir / "none.txt", dir / "r.mdl"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
    // A build with no output path, and one with an unknown option, also fail with status 1.
    EXPECT_EQ(RunTool({"model", "build", dir / "r.txt"}).status, 1);
    EXPECT_EQ(RunTool({"model", "build", dir / "r.txt", dir / "r.mdl", "--fast"}).status, 1);
}

TEST(ModelCommand, RefusesModelsTheGameRefuses)
{
    CTempDir dir;
    WriteTestFile(dir / "arm.txt", std::string(kArmRecipe));
    ASSERT_EQ(RunTool({"model", "build", dir / "arm.txt", dir / "good.mdl"}).status, 0);
    // The full build output supplies the truncated cases below.
    const std::string good = ReadTestFile(dir / "good.mdl");

    // Small models made directly with the writers, each with one fault.
    auto model = [](int32_t parent, uint32_t index, uint8_t skinBone)
    {
        SModelDesc desc;
        SModelBone root;
        root.name = "Root";
        root.parent = parent;
        desc.bones = {root};
        SMultiMaterialDesc materials;
        materials.materials.resize(1);
        AppendMultiMaterial(desc.multiMaterial, materials);
        SMeshDesc mesh;
        mesh.vertices.format = kVertexPosition | kVertexNormal;
        mesh.vertices.vertexCount = 3;
        mesh.vertices.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        if (skinBone)
        {
            // Flags 1 matches the value `model info` shows for a skinned mesh in the round-trip
            // test.
            mesh.flags = 1;
            mesh.vertices.format |= kVertexBoneIndices | kVertexBoneWeights;
            mesh.vertices.boneIndices = {skinBone, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            mesh.vertices.boneWeights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
            // Runs as (start, length) per influence count: all three vertices in the one-influence
            // run at 0, the other three runs empty, starting at 3.
            mesh.extra = {0, 3, 3, 0, 3, 0, 3, 0};
        }
        SMeshPartDesc part;
        part.indices.indices = {0, 1, index};
        mesh.parts = {part};
        // Bounds must be computed before AppendMesh serialises the mesh.
        ComputeMeshBounds(mesh);
        desc.meshes.emplace_back();
        AppendMesh(desc.meshes.back(), mesh);
        return BuildModel(desc);
    };
    const std::vector<uint8_t> sound = model(-1, 2, 0);
    WriteTestFile(dir / "sound.mdl", sound);
    // Checking the sound fixture first means each bad case below fails only through its one
    // change.
    ASSERT_EQ(RunTool({"model", "info", dir / "sound.mdl"}).status, 0) << "the fixture itself is sound";

    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "just some words, not a model"},
        {"empty", ""},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"header only", good.substr(0, 32)},
        {"bone is its own parent",
         [&]
         {
             // Parent 0 makes the only bone its own parent.
             auto b = model(0, 2, 0);
             return std::string(b.begin(), b.end());
         }()},
        {"index past the vertices",
         [&]
         {
             // Index 3 names a fourth vertex of a three-vertex mesh.
             auto b = model(-1, 3, 0);
             return std::string(b.begin(), b.end());
         }()},
        {"skin bone past the bones",
         [&]
         {
             // Skin bone 7 points past the single bone.
             auto b = model(-1, 2, 7);
             return std::string(b.begin(), b.end());
         }()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteTestFile(dir / "bad.mdl", c.bytes);
        SToolResult r = RunTool({"model", "info", dir / "bad.mdl"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is not a model the game can load"), std::string::npos) << r.err;
        // A refused model prints nothing to standard output, only the message on error.
        EXPECT_TRUE(r.out.empty());
    }
    SToolResult missing = RunTool({"model", "info", dir / "none.mdl"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

TEST(ModelCommand, DemoModelsBuildFromTheirRecipes)
{
    CTempDir dir;
    // Both paths come from build-time macros, and each argument is single-quoted for the shell.
    const std::string script = std::string(HALCYRA_SOURCE_DIR) + "/scripts/build-data-models.sh";
    const std::string command = "bash '" + script + "' '" + HALCYRA_TOOL_PATH + "' '" + HALCYRA_SOURCE_DIR +
                                "/data-src' '" + dir.Path() + "' > /dev/null";
    // std::system returns 0 only when bash exits with 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"Error", "Vael", "VaelEvasion", "MenuCielo", "TesoroA", "TesoroT", "PiedraBloque",
                             "RocaPlataforma", "Corazon", "BraseroCheckpoint", "CompuertaA_simbolo", "Interruptor",
                             "PiedraCerradura", "Disparador", "Pincho", "Estandarte", "Portal"})
    {
        SCOPED_TRACE(name);
        SToolResult info = RunTool({"model", "info", dir / ("DataPC/Models/" + std::string(name) + ".mdl")});
        ASSERT_EQ(info.status, 0) << info.err;
        // Every texture a model names was made beside it.
        size_t at = info.out.find("\n  \"textures\": [");
        ASSERT_NE(at, std::string::npos);
        for (size_t q = info.out.find("\"Textures/", at); q != std::string::npos;
             q = info.out.find("\"Textures/", q + 1))
        {
            // q + 1 skips the opening quote; the name runs to the next quote.
            const std::string texture = info.out.substr(q + 1, info.out.find('"', q + 1) - q - 1);
            EXPECT_TRUE(TestFileExists(dir / ("DataPC/" + texture))) << texture;
        }
    }
    SToolResult vael = RunTool({"model", "info", dir / "DataPC/Models/Vael.mdl"});
    // These bones are among those the skinned model is expected to list.
    for (const char* bone : {"\"Bone05\"", "\"Bone09\"", "\"Bone19\""})
        EXPECT_NE(vael.out.find(std::string("{\"name\": ") + bone), std::string::npos) << bone;
    EXPECT_NE(vael.out.find("\"skinned\": true"), std::string::npos);
}

TEST(ModelCommand, AVariantWearsItsOwnMaterialsOnItsBasesBody)
{
    CTempDir dir;
    // The base recipe is written beside the variant, where *LIKE "arm" is looked up.
    WriteTestFile(dir / "arm.txt", std::string(kArmRecipe));
    // The metal turns into a ghostly light; the skin and everything else stay.
    WriteTestFile(dir / "ghost.txt",
                  "*LIKE \"arm\"\n"
                  "*IMAGES { { *NAME \"Textures/T/Ghost.tex\" *PATTERN \"solid\" *WIDTH 8 *HEIGHT 8 } }\n"
                  "*MATERIALS { { *NAME \"metal\" *TYPE 2 *BLEND \"add_alpha\" *FLAGS \"no_depth_write\"\n"
                  "               *TEXTURES { { *NAME \"Textures/T/Ghost.tex\" } } } }\n");
    ASSERT_EQ(RunTool({"model", "build", dir / "arm.txt", dir / "Arm.mdl"}).status, 0);
    SToolResult build =
        RunTool({"model", "build", dir / "ghost.txt", dir / "Ghost.mdl", "--textures", dir / "data"});
    ASSERT_EQ(build.status, 0) << build.err;
    // Only the variant's own picture is written.
    EXPECT_TRUE(TestFileExists(dir / "data/Textures/T/Ghost.tex"));
    // A variant writes only the images it declares itself, not those of its base.
    EXPECT_FALSE(TestFileExists(dir / "data/Textures/T/Check.tex"));
    const std::string arm = RunTool({"model", "info", dir / "Arm.mdl"}).out;
    const std::string ghost = RunTool({"model", "info", dir / "Ghost.mdl"}).out;
    // Same link id, bones and shapes: the base's clips fit the variant.
    for (const char* key : {"\"link_id\"", "{\"name\": \"Root\"", "{\"name\": \"Arm\"", "\"bounds\""})
    {
        // Each key's text up to the next '}' must match, so link id, bone entries and bounds are
        // the same.
        const size_t a = arm.find(key), g = ghost.find(key);
        ASSERT_NE(a, std::string::npos) << key;
        ASSERT_NE(g, std::string::npos) << key;
        EXPECT_EQ(arm.substr(a, arm.find('}', a) - a), ghost.substr(g, ghost.find('}', g) - g)) << key;
    }
    // The variant's "metal" now has type 2 and blend [4, 1], and no type 3 material with blend [1,
    // 1] remains.
    EXPECT_NE(ghost.find("{\"type\": 2, \"blend\": [4, 1]"), std::string::npos) << ghost;
    EXPECT_EQ(ghost.find("{\"type\": 3, \"blend\": [1, 1]"), std::string::npos) << ghost;
    EXPECT_NE(ghost.find("\"textures\": [\"Textures/T/Ghost.tex\"]"), std::string::npos) << ghost;

    const struct
    {
        const char* what;
        const char* text;
    } bad[] = {
        {"a material the base lacks", "*LIKE \"arm\" *MATERIALS { { *NAME \"glass\" } }"},
        {"a base that is not there", "*LIKE \"leg\" *MATERIALS { { *NAME \"skin\" } }"},
        {"a base outside the folder", "*LIKE \"../arm\" *MATERIALS { { *NAME \"skin\" } }"},
        {"meshes of its own", "*LIKE \"arm\" *MATERIALS { { *NAME \"skin\" } } *MESHES { }"},
        {"a variant of a variant", "*LIKE \"ghost\" *MATERIALS { { *NAME \"skin\" } }"},
    };
    // Each bad variant must fail with a message and leave no model; "ghost" is itself a variant,
    // so basing on it is refused.
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.what);
        WriteTestFile(dir / "bad.txt", c.text);
        SToolResult result = RunTool({"model", "build", dir / "bad.txt", dir / "Bad.mdl"});
        EXPECT_NE(result.status, 0);
        EXPECT_FALSE(result.err.empty());
        EXPECT_FALSE(TestFileExists(dir / "Bad.mdl"));
    }
}
