// Model files: loading without GL, bounds, surface area, bone lookup, and the
// damaged files that must fail their load.

#include "engine/geometry/Mesh.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelInfo.h"
#include "tests/engine/models/ModelTestData.h"

#include <functional>

using namespace Engine;

// Each test loads an in-memory file through LoadModelBytes, which returns null when the read
// fails, so a test must check for null first and must Release the model before it ends.
TEST(ModelTest, LoadsTheTestModelWithoutGl)
{
    std::vector<uint8_t> bytes = BuildModelFromSource(MakeTestModelSource());
    CModel* model = LoadModelBytes(bytes);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetLinkId(), 0x600Du);
    EXPECT_EQ(model->GetBoneCount(), 4u);
    EXPECT_EQ(model->GetMeshCount(), 2u);
    ASSERT_NE(model->GetMultiMaterial(), nullptr);
    EXPECT_EQ(model->GetBone(3).parent, 2);
    // The derived child list: each bone's children in bone order.
    ASSERT_EQ(model->GetChildListLength(), 3u);
    EXPECT_EQ(model->GetBone(2).childCount, 1u);
    // firstChild indexes the shared child list, and the bone's children are the childCount entries
    // that start there.
    EXPECT_EQ(model->GetChildList()[model->GetBone(2).firstChild], 3u);
    // The model-space bind pose of "Hand" (Arm turned 90 degrees about +Z).
    ExpectNear(model->GetBone(3).bindModel.position, V3(0, 3, 0));
    model->Release();
}

TEST(ModelTest, BoundsContainTheBoneAttachedMeshInItsBindPose)
{
    std::vector<uint8_t> bytes = BuildModelFromSource(MakeTestModelSource());
    CModel* model = LoadModelBytes(bytes);
    ASSERT_NE(model, nullptr);
    SAABox skinned;
    skinned.min = model->GetMesh(0)->GetBoundsMin();
    skinned.max = model->GetMesh(0)->GetBoundsMax();
    SAABox cube;
    cube.min = model->GetMesh(1)->GetBoundsMin();
    cube.max = model->GetMesh(1)->GetBoundsMax();
    // The cube box is in mesh space; Hand's bind transform moves it up by 3, so the cube's ±0.25
    // in y becomes 2.75 to 3.25, while x and z stay at ±0.25.
    SAABox moved = TransformBox(ToMatrix(model->GetBone(3).bindModel), cube);
    ExpectNear(moved.min, V3(-0.25f, 2.75f, -0.25f));
    ExpectNear(moved.max, V3(0.25f, 3.25f, 0.25f));
    // The model box is exactly the union of the mesh boxes so placed.
    const SAABox& box = model->GetBoundingBox();
    // The strip supplies x of ±0.5 and y from 0; the placed cube supplies z of ±0.25 and the top
    // at 3.25.
    ExpectNear(box.min, V3(-0.5f, 0.0f, -0.25f));
    ExpectNear(box.max, V3(0.5f, 3.25f, 0.25f));
    EXPECT_NE(skinned.max.y, box.max.y); // the cube, not the strip, bounds the top
    model->Release();
}

TEST(ModelTest, SurfaceAreaSumsEveryTriangle)
{
    // The temporary byte vector only needs to last through the read.
    CModel* model = LoadModelBytes(BuildModelFromSource(MakeTestModelSource()));
    ASSERT_NE(model, nullptr);
    // The strip: three unit squares; the cube: six faces of 0.5 x 0.5.
    EXPECT_NEAR(model->GetSurfaceArea(), 3.0f + 1.5f, 1e-4f);
    EXPECT_NEAR(model->GetSurfaceArea(), 4.5f, 1e-4f); // cached
    model->Release();
}

TEST(ModelTest, FindBoneComparesAtMostSixtyFourCharacters)
{
    SModelSource source = MakeTestModelSource();
    std::string longName(64, 'b');
    // Lookups must stop at 64 characters and must not run past the field.
    source.bones[1].name = longName; // fills the field: no terminator in the file
    CModel* model = LoadModelBytes(BuildModelFromSource(source));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->FindBone("Hand"), 3);
    EXPECT_EQ(model->FindBone("hand"), -1);
    // A prefix of a name is not a match; the whole name must be equal.
    EXPECT_EQ(model->FindBone("Han"), -1);
    EXPECT_EQ(model->FindBone(""), -1);
    // A null name gives -1 rather than a lookup.
    EXPECT_EQ(model->FindBone(nullptr), -1);
    EXPECT_EQ(model->FindBone(longName.c_str()), 1);
    // Only the first 64 characters are compared, so the extra "tail" is ignored and bone 1 still
    // matches.
    EXPECT_EQ(model->FindBone((longName + "tail").c_str()), 1);
    model->Release();
}

TEST(ModelTest, InspectReportsWhatTheGameLoads)
{
    std::vector<uint8_t> bytes = BuildModelFromSource(MakeTestModelSource());
    SModelInfo info;
    ASSERT_TRUE(InspectModel(bytes.data(), bytes.size(), info));
    ASSERT_EQ(info.bones.size(), 4u);
    EXPECT_EQ(info.bones[3].name, "Hand");
    ASSERT_EQ(info.meshes.size(), 2u);
    EXPECT_EQ(info.meshes[0].vertexCount, 8u);
    EXPECT_TRUE(info.meshes[0].hasRanges);
    EXPECT_EQ(info.meshes[0].ranges[7], 2u);
    EXPECT_EQ(info.meshes[1].bone, 3);
    ASSERT_EQ(info.textures.size(), 1u);
    EXPECT_EQ(info.textures[0], "Textures/ModelTest.tex");
    EXPECT_NEAR(info.surfaceArea, 4.5f, 1e-4f);

    // Dropping the last 40 bytes truncates the file. The failed call must also clear what the
    // successful call above wrote into info.
    bytes.resize(bytes.size() - 40);
    EXPECT_FALSE(InspectModel(bytes.data(), bytes.size(), info));
    EXPECT_TRUE(info.bones.empty());
}

// Every case would let pose evaluation, layer masks or skinning read outside
// a table; the model must fail its load instead.
TEST(ModelTest, RefusesModelsWhoseTablesPointOutside)
{
    // damage edits the source before MakeModelDesc builds the description. damageDesc edits the
    // built description, which can set fields that MakeModelDesc would otherwise fill in, such as
    // the child list or the mesh count.
    struct SCase
    {
        const char* name;
        std::function<void(SModelSource&)> damage;
        std::function<void(SModelDesc&)> damageDesc;
    };
    const std::vector<SCase> cases = {
        {"parent is the bone itself", [](SModelSource& s) { s.bones[2].parent = 2; }, nullptr},
        {"parent comes after the bone", [](SModelSource& s) { s.bones[1].parent = 3; }, nullptr},
        {"parent beyond the bones", [](SModelSource& s) { s.bones[3].parent = 40; }, nullptr},
        {"parent below -1", [](SModelSource& s) { s.bones[1].parent = -2; }, nullptr},
        {"child range past the list",
         [](SModelSource& s)
         {
             s.bones[0].overrideChildren = true;
             s.bones[0].firstChild = 1;
             // Entries 1 to 3 would be needed, but the child list has only three entries (0 to 2).
             s.bones[0].childCount = 3;
         },
         nullptr},
        {"child range wrapping around",
         [](SModelSource& s)
         {
             s.bones[0].overrideChildren = true;
             // In 32-bit unsigned arithmetic, 0xFFFFFFFF + 2 wraps to 1, which is inside the list,
             // so the range must be refused even though its end looks small.
             s.bones[0].firstChild = 0xFFFFFFFFu;
             s.bones[0].childCount = 2;
         },
         nullptr},
        {"child list entry beyond the bones", nullptr,
         [](SModelDesc& d)
         {
             d.overrideChildList = true;
             // Entry 4 equals the bone count, one past the last valid bone index.
             d.childList = {1, 2, 4};
         }},
        {"mesh bone equal to the bone count", [](SModelSource& s) { s.meshes[1].materialSlot = 4; }, nullptr},
        {"mesh bone below -1", [](SModelSource& s) { s.meshes[1].materialSlot = -2; }, nullptr},
        {"first bone of a vertex beyond the bones",
         [](SModelSource& s) { s.meshes[0].vertices.boneIndices[1 * 4 + 0] = 4; }, nullptr},
        {"fourth bone of a four-influence vertex beyond the bones",
         [](SModelSource& s) { s.meshes[0].vertices.boneIndices[7 * 4 + 3] = 200; }, nullptr},
        {"second bone of a two-influence vertex beyond the bones",
         [](SModelSource& s) { s.meshes[0].vertices.boneIndices[2 * 4 + 1] = 4; }, nullptr},
        {"influence range past the vertices", [](SModelSource& s) { s.meshes[0].extra[7] = 3; }, nullptr},
        {"influence range start past the vertices", [](SModelSource& s) { s.meshes[0].extra[0] = 9; },
         nullptr},
        {"part material beyond the materials",
         [](SModelSource& s) { s.meshes[0].parts[0].materialIndex = 2; }, nullptr},
        {"more meshes announced than stored", nullptr,
         [](SModelDesc& d)
         {
             d.overrideMeshCount = true;
             // The header claims three meshes, but the body holds only two, so reading the third
             // would run past the data.
             d.meshCount = 3;
         }},
        {"no multi-material", nullptr, [](SModelDesc& d) { d.multiMaterial.clear(); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SModelSource source = MakeTestModelSource();
        if (c.damage) c.damage(source);
        SModelDesc desc = MakeModelDesc(source);
        if (c.damageDesc) c.damageDesc(desc);
        std::vector<uint8_t> bytes = BuildModel(desc);
        CModel* model = LoadModelBytes(bytes);
        EXPECT_EQ(model, nullptr);
        // A load that wrongly succeeds is still released, so a failing case does not leak into the
        // next one.
        if (model) model->Release();
        SModelInfo info;
        // The inspector must refuse the same bytes that the loader refuses.
        EXPECT_FALSE(InspectModel(bytes.data(), bytes.size(), info));
    }
}

TEST(ModelTest, AcceptsUnreadBoneSlotsAndEmptyChildRanges)
{
    SModelSource source = MakeTestModelSource();
    // A one-influence vertex never reads its other bone slots; a leaf's empty
    // child range reads nothing wherever it starts.
    source.meshes[0].vertices.boneIndices[0 * 4 + 1] = 255;
    // Vertex 3 is one-influence as well, since the case below puts a four-influence vertex at
    // index 7.
    source.meshes[0].vertices.boneIndices[3 * 4 + 3] = 255;
    source.bones[3].overrideChildren = true;
    // 1000 is far past the child list, but a count of 0 reads no entries.
    source.bones[3].firstChild = 1000;
    source.bones[3].childCount = 0;
    CModel* model = LoadModelBytes(BuildModelFromSource(source));
    ASSERT_NE(model, nullptr);
    model->Release();
}

TEST(ModelTest, WriterValidationNamesTheProblem)
{
    SModelDesc desc = MakeModelDesc(MakeTestModelSource());
    // An empty message means the description is valid.
    EXPECT_EQ(ValidateModelDesc(desc), "");
    // A bone whose parent is itself must be refused, and the message must name the parent.
    desc.bones[1].parent = 1;
    EXPECT_NE(ValidateModelDesc(desc).find("parent 1"), std::string::npos);
    // Restoring a valid parent means the next message can only come from the child list.
    desc.bones[1].parent = 0;
    desc.overrideChildList = true;
    // Entry 7 is past the four bones.
    desc.childList = {1, 7, 3};
    EXPECT_NE(ValidateModelDesc(desc).find("child list entry 7"), std::string::npos);
}

TEST(ModelTest, ManagerCreatesNothingForAnUnknownModel)
{
    CEngine engine(std::make_unique<CEngineManagers>());
    // A manager over a fresh engine, with no file system and no registered bytes.
    CModelManager manager(&engine);
    ASSERT_TRUE(manager.Init());
    EXPECT_EQ(manager.CreateInstance("Models/DoesNotExist.mdl"), nullptr);
    // A null name is refused the same way as an unknown one: no instance is listed and no model is
    // loaded.
    EXPECT_EQ(manager.CreateInstance(nullptr), nullptr);
    EXPECT_TRUE(manager.GetInstances().empty());
    EXPECT_EQ(manager.GetLoadedCount(), 0u);
}
