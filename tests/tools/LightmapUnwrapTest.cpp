// Lightmap coordinates of built meshes: every triangle of every primitive has
// a place of its own inside the unit square, charts fold nothing over, the
// split vertices keep the geometry, and skinned meshes carry no such set.

#include "core/defblock/DefBlock.h"
#include "tools/assetlib/LightmapUnwrap.h"
#include "tools/assetlib/ModelRecipe.h"
#include "tools/assetlib/Primitives.h"

#include <gtest/gtest.h>

#include <string>

using namespace ModelKit;

namespace
{
struct SShapeCase
{
    EPrimitiveShape shape;
    uint32_t subdivisions;
    uint32_t minCharts, maxCharts;
};

class LightmapUnwrapShapes : public testing::TestWithParam<SShapeCase>
{
};

TEST_P(LightmapUnwrapShapes, CoordinatesDoNotOverlapAndStayInTheUnitSquare)
{
    const SShapeCase& c = GetParam();
    SPrimitiveDesc desc;
    desc.shape = c.shape;
    desc.subdivisions = c.subdivisions;
    desc.size = {2.0f, 0.5f, 1.0f};
    desc.rotation = QuatFromEulerDegrees({20, 35, 0});
    const SPrimitiveMesh mesh = BuildPrimitive(desc);
    const SLightmapUnwrap unwrap = UnwrapLightmap(mesh.positions, mesh.indices);

    ASSERT_EQ(unwrap.indices.size(), mesh.indices.size());
    ASSERT_EQ(unwrap.uvs.size(), unwrap.sourceVertex.size());
    EXPECT_TRUE(LightmapCoordinatesValid(unwrap.uvs, unwrap.indices));
    EXPECT_GE(unwrap.chartCount, c.minCharts);
    EXPECT_LE(unwrap.chartCount, c.maxCharts);
    EXPECT_EQ(CountLightmapCharts(uint32_t(unwrap.uvs.size()), unwrap.indices), unwrap.chartCount);
    // The split vertices still draw the same triangles.
    for (size_t i = 0; i < mesh.indices.size(); ++i)
        EXPECT_EQ(unwrap.sourceVertex[unwrap.indices[i]], mesh.indices[i]) << "corner " << i;
    // The square is used, not a corner of it: one common scale as large as fits.
    float extent = 0;
    for (const Math::SVector2& uv : unwrap.uvs)
        extent = std::max({extent, uv.x, uv.y});
    EXPECT_GT(extent, 0.5f);
}

// A box has six faces; round shapes split into at least the six directions
// (a sphere cut by the axis planes may give a few more pieces).
INSTANTIATE_TEST_SUITE_P(Shapes, LightmapUnwrapShapes,
                         testing::Values(SShapeCase{PRIMITIVE_BOX, 1, 6, 6}, SShapeCase{PRIMITIVE_BOX, 4, 6, 6},
                                         SShapeCase{PRIMITIVE_PLANE, 3, 1, 1},
                                         SShapeCase{PRIMITIVE_SPHERE, 1, 6, 64},
                                         SShapeCase{PRIMITIVE_SPHERE, 6, 6, 64},
                                         SShapeCase{PRIMITIVE_CYLINDER, 2, 4, 64},
                                         SShapeCase{PRIMITIVE_CAPSULE, 3, 6, 64}));

TEST(LightmapUnwrap, AFoldedSurfaceSplitsIntoSingleTriangles)
{
    // Two triangles facing up joined at a corner, the second lying above the
    // first: projected from above they would cover the same place.
    const std::vector<Math::SVector3> positions = {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 4, 3};
    const SLightmapUnwrap unwrap = UnwrapLightmap(positions, indices);
    EXPECT_EQ(unwrap.chartCount, 2u);
    EXPECT_TRUE(LightmapCoordinatesValid(unwrap.uvs, unwrap.indices));
}

TEST(LightmapUnwrap, IndicesOutsideTheVerticesGiveNothing)
{
    const SLightmapUnwrap unwrap = UnwrapLightmap({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7});
    EXPECT_TRUE(unwrap.uvs.empty());
    EXPECT_TRUE(unwrap.indices.empty());
}

TEST(LightmapUnwrap, TheCheckerSeesOverlapsAndCoordinatesOutsideTheSquare)
{
    const std::vector<Math::SVector2> uvs = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.1f, 0.1f}, {0.6f, 0.1f}, {0.1f, 0.6f}};
    EXPECT_FALSE(LightmapCoordinatesValid(uvs, {0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(LightmapCoordinatesValid(uvs, {0, 1, 2}));
    // Sharing an edge is fine.
    EXPECT_TRUE(LightmapCoordinatesValid({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 1, 3, 2}));
    EXPECT_FALSE(LightmapCoordinatesValid({{0, 0}, {1.5f, 0}, {0, 1}}, {0, 1, 2}));
    EXPECT_FALSE(LightmapCoordinatesValid({{0, 0}, {1, 0}}, {0, 1, 2}));
}

TEST(LightmapUnwrap, StaticMeshesOfARecipeCarrySetOneAndSkinnedMeshesDoNot)
{
    const std::string text = R"(*BONES { { *NAME "Root" } { *NAME "Tip" *PARENT "Root" *POS { *Y 1 } } }
*MATERIALS { { *NAME "m" *TEXTURES { { *NAME "Textures/Models/A.tex" } } } }
*MESHES
{
  { *NAME "rock" *MATERIAL "m" *PRIMITIVES { { *SHAPE "box" } { *SHAPE "sphere" *POS { *X 2 } } } }
  { *NAME "arm" *SKINNED 1 *MATERIAL "m" *PRIMITIVES { { *SHAPE "capsule" *POS { *Y 0.5 } } } }
})";
    CDefBlock block;
    ASSERT_TRUE(block.LoadFromMemory("test", text.data(), text.size()));
    SModelRecipe recipe;
    SBuiltModel built;
    std::string error;
    ASSERT_TRUE(ReadModelRecipe(block, &recipe, &error)) << error;
    ASSERT_TRUE(BuildModelFromRecipe(recipe, &built, &error)) << error;
    ASSERT_EQ(built.meshes.size(), 2u);

    const SVertexArrays& rock = built.meshes[0].vertices;
    ASSERT_TRUE(rock.format & (kVertexTexCoord0 << kLightmapTexCoordSet));
    std::vector<Math::SVector2> uvs;
    for (size_t i = 0; i + 1 < rock.texCoords[1].size(); i += 2)
        uvs.push_back({rock.texCoords[1][i], rock.texCoords[1][i + 1]});
    ASSERT_EQ(uvs.size(), rock.vertexCount);
    std::vector<uint32_t> indices;
    for (const SMeshPartDesc& part : built.meshes[0].parts)
        indices.insert(indices.end(), part.indices.indices.begin(), part.indices.indices.end());
    EXPECT_TRUE(LightmapCoordinatesValid(uvs, indices));
    EXPECT_GE(CountLightmapCharts(rock.vertexCount, indices), 12u); // six box faces, six or more for the sphere

    EXPECT_FALSE(built.meshes[1].vertices.format & (kVertexTexCoord0 << kLightmapTexCoordSet));
}
} // namespace
