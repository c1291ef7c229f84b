#pragma once
// Engine::IRenderable: anything the render queue can draw, mesh by mesh and
// part by part (model instances, particle emitters, electric rays).
//
// What a renderable implements
// ----------------------------
// Meshes and parts are the renderable's own numbering; the queue only passes
// back the (mesh, part) pairs the renderable submitted in its render elements.
// Operations with a body below may be left alone (they do nothing); the pure
// ones must be written.
//
//   PrepareMesh (mesh)          Per-frame preparation of a mesh (skinning).
//                               Called from CRenderQueue::Prepare, possibly more
//                               than once per frame for one mesh (once per
//                               element, consecutive repeats skipped): the work
//                               must be done at most once per engine frame
//                               (remember CEngine::GetFrameNumber).
//   DrawAll ()                  Draw everything: BeginMesh / DrawPart / EndMesh
//                               for every mesh and part. Not called by the queue.
//   DrawAllGeometry ()          Bind / DrawPartGeometry / Unbind for every mesh
//                               and part, no material state (shadow silhouettes).
//   BeginMesh (mesh)            Set the mesh's per-mesh state (world matrix,
//                               tint, ambient, lighting/fog switches, lightmap)
//                               and bind its geometry (usually by calling
//                               BindMeshGeometry). Everything it changes it
//                               records, for EndMesh to put back.
//   DrawPart (mesh, part)       Apply the part's own material (textures,
//                               generators, alpha test), draw it, restore the
//                               material. The material type and flags of the
//                               element are already applied by the queue.
//   EndMesh (mesh)              Undo what BeginMesh did.
//   BindMeshGeometry (mesh)     Set the world matrix, vertex format and vertex
//                               buffers only (no material, no colours).
//   DrawPartGeometry (mesh, part)  Draw the part's primitives only.
//   UnbindMeshGeometry (mesh)   Undo BindMeshGeometry when needed.
//   AddRef (), Release ()       Reference counting: every element and shadow
//                               caster entry of the queue holds one reference
//                               from submission until CRenderQueue::Reset at
//                               the end of the frame. A class that is also
//                               IRefCounted overrides both with one pair that
//                               forwards to IRefCounted.
//   IsMeshLit (mesh)            False for a mesh drawn without lighting: its
//                               elements then get no lights.
//   HasSpecular (mesh, part)    True when the part's material uses specular
//                               (specular lights are then considered).
//   GetWorldSphere (), GetMeshWorldSphere (mesh),
//   GetWorldBox (), GetMeshWorldBox (mesh)
//                               World bounds; the mesh sphere chooses lights,
//                               the mesh box culls projected shadows, the
//                               whole sphere frames a shadow caster.
//
// What the queue calls, and when
// ------------------------------
// During the game and GUI update (CRenderQueue::AddElement):
//   IsMeshLit (mesh) and GetMeshWorldSphere (mesh) to choose the element's
//   lights, once for consecutive elements of one (renderable, mesh) (their
//   sphere is taken not to move in between); HasSpecular (mesh, part) per
//   element of a lit mesh when the scene has specular lights; AddRef once
//   per element kept.
// CRenderQueue::AddShadowCaster: AddRef.
// CRenderQueue::Prepare: PrepareMesh (mesh) for the elements in sorted order;
//   GetWorldSphere / DrawAllGeometry of shadow casters through the shadow
//   projectors.
// CRenderQueue::DrawLayer, per group of elements sharing one material state
//   (material type applied, group lights loaded): for each run of elements of
//   one (renderable, mesh): BeginMesh (mesh), DrawPart (mesh, part) for each
//   element of the run, EndMesh (mesh). Then the rim pass does the same with
//   the rim programs bound for groups with material flag 0x20, and the
//   projected-shadow pass (layers 0 and 2) calls GetMeshWorldBox (mesh) and
//   BindMeshGeometry / DrawPartGeometry / UnbindMeshGeometry, reading the
//   world matrix BindMeshGeometry left on the device.
// CRenderQueue::Reset (end of frame): Release once per element and caster.
//
// Calls come from the main thread only and never nest: between BeginMesh and
// EndMesh of one mesh the queue calls only DrawPart of that mesh.

#include "core/math/Bounds.h"

#include <cstdint>

namespace Engine
{
class IRenderable
{
  public:
    virtual void PrepareMesh(uint32_t mesh) { (void)mesh; }
    virtual void DrawAll() = 0;
    virtual void DrawAllGeometry() = 0;
    virtual void BeginMesh(uint32_t mesh) { (void)mesh; }
    virtual void DrawPart(uint32_t mesh, uint32_t part) = 0;
    virtual void EndMesh(uint32_t mesh) { (void)mesh; }
    virtual void BindMeshGeometry(uint32_t mesh) { (void)mesh; }
    virtual void DrawPartGeometry(uint32_t mesh, uint32_t part) = 0;
    virtual void UnbindMeshGeometry(uint32_t mesh) { (void)mesh; }
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual bool IsMeshLit(uint32_t mesh) = 0;
    virtual bool HasSpecular(uint32_t mesh, uint32_t part) = 0;
    virtual SSphere GetWorldSphere() = 0;
    virtual SSphere GetMeshWorldSphere(uint32_t mesh) = 0;
    virtual SAABox GetWorldBox() = 0;
    virtual SAABox GetMeshWorldBox(uint32_t mesh) = 0;

  protected:
    // Lifetime goes through Release, never through a delete of this base.
    virtual ~IRenderable() = default;
};
} // namespace Engine
