/*
 * Each test wires one or more fakes to the render queue through MakeElem and then checks the
 * expected call order against the shared log, or how often a mesh was prepared or begun in the
 * per-mesh counters. Several fakes may share one Log, so their calls interleave in a single
 * sequence. A hook runs after its log entry is written, so what it sees already includes that
 * call. AddRef and Release only move a counter, which lets a test check that the queue gives back
 * each reference it took.
 */
#pragma once
// A renderable that draws nothing by itself and writes every call the render
// queue makes into a shared log ("A.Begin 0", "A.Draw 0/1", ...), with hooks
// that let GL tests look at the device at the moment of a draw.

#include "engine/renderqueue/RenderQueue.h"
#include "engine/renderqueue/Renderable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CFakeRenderable : public Engine::IRenderable
{
  public:
    using Log = std::vector<std::string>;

    // The log is not owned and may be null, in which case Write records nothing; a non-null log
    // must outlive the fake.
    CFakeRenderable(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    // Copying is deleted, so each fake is a single object and the address the queue's elements
    // hold refers to that object alone.
    CFakeRenderable(const CFakeRenderable&) = delete;
    CFakeRenderable& operator=(const CFakeRenderable&) = delete;
    // Owned by the test: the references only count.
    ~CFakeRenderable() override = default;

    void PrepareMesh(uint32_t mesh) override
    {
        // operator[] starts a missing mesh at 0, so the first call for mesh 3 leaves prepared[3]
        // at 1.
        ++prepared[mesh];
        Write("Prepare " + std::to_string(mesh));
    }
    void DrawAll() override { Write("DrawAll"); }
    void DrawAllGeometry() override { Write("DrawAllGeometry"); }
    void BeginMesh(uint32_t mesh) override
    {
        ++begun[mesh];
        Write("Begin " + std::to_string(mesh));
        // The hook runs only when set and after the log entry, so a GL test inspects the device
        // from inside the queue's Begin.
        if (onBegin) onBegin(mesh);
    }
    void DrawPart(uint32_t mesh, uint32_t part) override
    {
        Write("Draw " + std::to_string(mesh) + "/" + std::to_string(part));
        if (onDrawPart) onDrawPart(mesh, part);
    }
    void EndMesh(uint32_t mesh) override { Write("End " + std::to_string(mesh)); }
    void BindMeshGeometry(uint32_t mesh) override
    {
        Write("Bind " + std::to_string(mesh));
        if (onBind) onBind(mesh);
    }
    void DrawPartGeometry(uint32_t mesh, uint32_t part) override
    {
        Write("Geometry " + std::to_string(mesh) + "/" + std::to_string(part));
        if (onDrawGeometry) onDrawGeometry(mesh, part);
    }
    void UnbindMeshGeometry(uint32_t mesh) override { Write("Unbind " + std::to_string(mesh)); }
    // Both return the new count: from 0, AddRef gives 1 and Release gives -1; the object is never
    // deleted.
    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    // A mesh counts as unlit as soon as it is a key, because count checks only presence:
    // unlitMeshes[2] = false still makes mesh 2 unlit.
    bool IsMeshLit(uint32_t mesh) override { return !unlitMeshes.count(mesh); }
    bool HasSpecular(uint32_t, uint32_t) override { return specular; }
    Engine::SSphere GetWorldSphere() override { return sphere; }
    // Every mesh reports the whole object's sphere; GetMeshWorldBox below does the same with the
    // box.
    Engine::SSphere GetMeshWorldSphere(uint32_t) override { return sphere; }
    Engine::SAABox GetWorldBox() override { return box; }
    Engine::SAABox GetMeshWorldBox(uint32_t) override { return box; }

    const std::string& GetName() const { return m_name; }

    int32_t references = 0;
    std::map<uint32_t, int> prepared, begun;
    std::map<uint32_t, bool> unlitMeshes;
    bool specular = false;
    // A unit sphere and a box from -1 to 1 around the origin; a test moves box to place a fake
    // outside a region.
    Engine::SSphere sphere{Engine::V3(0, 0, 0), 1.0f};
    Engine::SAABox box{Engine::V3(-1, -1, -1), Engine::V3(1, 1, 1)};
    std::function<void(uint32_t)> onBegin, onBind;
    std::function<void(uint32_t, uint32_t)> onDrawPart, onDrawGeometry;

  private:
    void Write(const std::string& call)
    {
        // Entries take the form "name.call", e.g. "A.Draw 0/1" for DrawPart(0, 1) on a fake named
        // A.
        if (m_log) m_log->push_back(m_name + "." + call);
    }

    std::string m_name;
    Log* m_log;
};

// An element with the state fields most tests vary.
inline Engine::SRenderElem MakeElem(Engine::IRenderable* renderable, uint32_t mesh, uint32_t part,
                                    uint32_t drawOrder = 0, float depth = 0, uint32_t materialType = 1,
                                    int32_t materialFlags = 0, uint32_t renderFlags = 0,
                                    int32_t blendSource = 1, uint32_t blendDestination = 0)
{
    // The constructor takes only these five values; the remaining state goes into properties,
    // where the defaults are material type 1 and blend 1/0.
    Engine::SRenderElem e(renderable, mesh, part, drawOrder, depth);
    e.properties.materialType = materialType;
    e.properties.materialFlags = materialFlags;
    e.properties.renderFlags = renderFlags;
    e.properties.blendSource = blendSource;
    e.properties.blendDestination = blendDestination;
    return e;
}
