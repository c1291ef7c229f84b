// The demo content as the game draws it: the models, clips and animation
// graph that make data builds from data-src (made here with halcyra-tool),
// the heroine walking through her graph (caught half-way through the
// cross-fade into the sprint) and the props around her, lit and drawn
// through the engine's render queue at a fixed time. Golden image:
// tests/golden/demo-content.png.

#include "core/refcount/RefPtr.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimGraphInstance.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"

#include <cmath>
#include <filesystem>
#include <memory>

using namespace Engine;

namespace
{
constexpr uint32_t kWidth = 320, kHeight = 240;

using InstancePtr = TRefPtr<CModelInstance>;

class DemoContentGl : public CEngineFixture
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        options.width = kWidth;
        options.height = kHeight;
        return options;
    }

    // Builds a model of data-src/models and, when it has a folder in
    // data-src/anims, its clips, the way make data lays them out.
    void BuildModel(const std::string& name)
    {
        const std::string src = std::string(HALCYRA_SOURCE_DIR) + "/data-src";
        const std::string mdl = m_env.DataPath("Models/" + name + ".mdl");
        SToolResult built = RunTool({"model", "build", src + "/models/" + name + ".txt", mdl, "--textures",
                                     m_env.DataPath("")});
        ASSERT_EQ(built.status, 0) << built.err;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(src + "/anims/" + name, ec))
        {
            const std::string clip = m_env.DataPath("Anims/" + name + "/" + entry.path().stem().string() + ".anm");
            SToolResult anim = RunTool({"anim", "build", entry.path().string(), clip, "--model", mdl});
            ASSERT_EQ(anim.status, 0) << entry.path() << ": " << anim.err;
        }
        const std::string graph = src + "/animgraphs/" + name + ".ang";
        if (std::filesystem::exists(graph))
        {
            std::filesystem::create_directories(m_env.DataPath("AnimGraphs"));
            std::filesystem::copy_file(graph, m_env.DataPath("AnimGraphs/" + name + ".ang"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    InstancePtr Place(const char* name, SVector3 position, float yaw)
    {
        InstancePtr instance = InstancePtr::Adopt(E().GetModelManager()->CreateInstance(name));
        if (!instance) return instance;
        instance->SetPosition(position);
        SQuat rotation;
        rotation.y = std::sin(yaw * 0.5f);
        rotation.w = std::cos(yaw * 0.5f);
        instance->SetRotation(rotation);
        return instance;
    }
};

TEST_F(DemoContentGl, HeroineWalksThroughHerGraphAmongTheProps)
{
    for (const char* name : {"Vael", "TesoroA", "PiedraBloque", "RocaPlataforma", "Error"})
        ASSERT_NO_FATAL_FAILURE(BuildModel(name));

    InstancePtr vael = Place("Models/Vael.mdl", V3(0, 0, 0), 0.5f);
    InstancePtr treasure = Place("Models/TesoroA.mdl", V3(1.3f, 0, 0.4f), 0);
    InstancePtr block = Place("Models/PiedraBloque.mdl", V3(-2.4f, 0, 1.5f), 0.3f);
    InstancePtr rock = Place("Models/RocaPlataforma.mdl", V3(0, 0, 1), 0);
    InstancePtr marker = Place("Models/Error.mdl", V3(2.6f, 1.6f, 2), 0.6f);
    ASSERT_TRUE(vael && treasure && block && rock && marker);

    TRefPtr<CAnimGraphInstance> graph =
        TRefPtr<CAnimGraphInstance>::Adopt(E().GetAnimGraphManager()->CreateInstance("AnimGraphs/Vael.ang"));
    ASSERT_TRUE(graph);
    graph->Attach(vael.Get());
    ASSERT_TRUE(graph->RequestNode("Andar"));
    auto step = [&](int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            E().Update(1.0f / 60);
            graph->Update(1.0f / 60);
            vael->Update(1.0f / 60);
        }
    };
    // A third of a second of walking at 60 frames per second, then half-way
    // through the in-phase cross-fade into the sprint: a blended pose.
    step(20);
    EXPECT_TRUE(graph->IsPlaying("Andar"));
    ASSERT_TRUE(graph->RequestNode("Sprint"));
    step(6);
    EXPECT_TRUE(graph->IsPlaying("Sprint"));
    for (CModelInstance* prop : {treasure.Get(), block.Get(), rock.Get(), marker.Get()})
        prop->Update(1.0f / 60);

    CDirectionalLight* sun = E().GetLightManager()->CreateDirectionalLight();
    sun->SetDirection(V3(0.4f, -0.7f, 0.6f));
    sun->SetColor(MakeColor(1, 0.95f, 0.85f, 1));
    CCamera* camera = new CCamera(&E());
    camera->SetPosition(V3(0, 1.3f, -4.5f));

    E().SetClearColor(MakeColor(0.35f, 0.5f, 0.7f, 1));
    E().BeginFrame();
    camera->Activate();
    for (CModelInstance* instance : {vael.Get(), treasure.Get(), block.Get(), rock.Get(), marker.Get()})
        instance->SubmitIfVisible();
    CRenderQueue* queue = E().GetRenderQueue();
    queue->Prepare();
    queue->DrawBeforeDOF();
    queue->DrawAfterDOF();
    std::vector<uint8_t> frame;
    ASSERT_TRUE(E().ReadBackBuffer(frame));
    EXPECT_TRUE(MatchesGolden("demo-content", kWidth, kHeight, frame));
    E().EndFrame();

    graph->Attach(nullptr);
    camera->Release();
    sun->Release();
}
} // namespace
