// halcyra-preview particles FILE.ps OUT.png [--time T] [--frames N --dir DIR] --data ROOT
#include "tools/preview/Preview.h"

#include "engine/device/Engine.h"
#include "engine/renderqueue/RenderQueue.h"
#include "engine/scene/Camera.h"
#include "particles/ParticleSystemManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
using namespace Engine;

// One simulation step of 1/30 s. Both modes advance the system only in steps of this size.
constexpr float kFrame = 1.0f / 30;
// The offscreen screen is square, kSize by kSize pixels.
constexpr uint32_t kSize = 256;

int Usage(FILE* out)
{
    std::fputs("usage: halcyra-preview particles FILE.ps OUT.png [--time T] [--frames N --dir DIR] --data ROOT\n"
               "FILE.ps is a data path (ParticleSystems/X.ps) read from the data root. The system runs at\n"
               "the origin in frames of 1/30 s, seen from 8 units in front and a little above, and the\n"
               "frame after T seconds (default 1) goes to OUT.png; with --frames, N frames go to\n"
               "DIR/frame-0000.png and on.\n",
               out);
    return out == stderr ? 1 : 0;
}

// Leaves the frame open: the caller reads it back with SaveFrame and only then calls EndFrame. The
// queue is prepared before its two passes, before and after depth of field, which run in that
// order.
void Draw(CEngine& engine, CParticleSystemManager& particles)
{
    engine.BeginFrame();
    particles.Submit();
    CRenderQueue* queue = engine.GetRenderQueue();
    queue->Prepare();
    queue->DrawBeforeDOF();
    queue->DrawAfterDOF();
}

int Run(int argc, char** argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return Usage(stdout);
    if (argc < 3) return Usage(stderr);
    std::string file = argv[1], out = argv[2], dir, data;
    float time = 1;
    long frames = 0;
    for (int i = 3; i < argc; ++i)
    {
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        if (!std::strcmp(argv[i], "--time") && (value = next()))
            time = std::strtof(value, nullptr);
        else if (!std::strcmp(argv[i], "--frames") && (value = next()))
            frames = std::strtol(value, nullptr, 10);
        else if (!std::strcmp(argv[i], "--dir") && (value = next()))
            dir = value;
        else if (!std::strcmp(argv[i], "--data") && (value = next()))
            data = value;
        else
            return Usage(stderr);
    }
    // The negated range test also rejects a NaN time, since every comparison with NaN is false. A
    // run of frames cannot proceed without --dir.
    if (!(time >= 0 && time <= 600) || frames < 0 || frames > 10000 || (frames > 0 && dir.empty()))
        return PreviewError("--time is 0 .. 600 seconds, --frames 0 .. 10000 and needs --dir");
    CPreviewSession session;
    if (!session.Start(data, kSize, kSize)) return 1;
    CEngine& engine = *session.GetEngine();
    // CreateInstance is tried only when a current manager exists. Without one, the run reports the
    // file as not loading.
    CParticleSystemManager* particles = CParticleSystemManager::GetCurrent();
    // The camera stands 8 units back on z and 1.5 up from the origin, where the system runs. It is
    // released at the end whatever the status.
    CCamera* camera = new CCamera(&engine);
    camera->SetPosition(V3(0, 1.5f, -8));
    camera->Activate();
    engine.SetClearColor(MakeColor(0.07f, 0.08f, 0.12f, 1));
    CParticleSysInst* system = particles ? particles->CreateInstance(file) : nullptr;
    int status = 0;
    if (!system)
        status = PreviewError(file + " does not load from the data root");
    else if (frames > 0)
    {
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        // Each frame advances one step before drawing, so frame 0 already shows 1/30 s of the
        // system. The loop stops at the first write that fails.
        for (long i = 0; i < frames && status == 0; ++i)
        {
            particles->Update(kFrame);
            Draw(engine, *particles);
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%04ld.png", i);
            if (!session.SaveFrame(dir + name)) status = PreviewError("cannot write " + dir + name);
            engine.EndFrame();
        }
    }
    else
    {
        // Time is covered in whole steps. With T = 0.05 the loop runs at t = 0 and t = 1/30 and
        // stops at 2/30, giving two steps. With T = 0 no step runs and the image shows the system
        // as created.
        for (float t = 0; t < time; t += kFrame)
            particles->Update(kFrame);
        Draw(engine, *particles);
        if (!session.SaveFrame(out)) status = PreviewError("cannot write " + out);
        engine.EndFrame();
    }
    // Both are released before the session goes out of scope, so they go before its destructor
    // stops the engine.
    if (system) system->Release();
    camera->Release();
    return status;
}

CPreviewRegistrar s_particles("particles", "a particle system after some time, or a run of frames", Run);
} // namespace
