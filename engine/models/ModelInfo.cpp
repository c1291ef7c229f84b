/*
 * Turns a loaded CModel into a plain SModelInfo value and checks raw bytes through the same load
 * path. DescribeModel copies the bones, the child list, each mesh with its parts, the materials
 * and the texture names, then the model box and surface area. InspectModel wraps the bytes in a
 * memory file and reads them into a model that has no engine and no manager. It describes that
 * model only when the read succeeds, then releases it.
 */
#include "engine/models/ModelInfo.h"

#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/MultiMaterial.h"
#include "engine/geometry/VertexBuffer.h"
#include "engine/models/MemoryFile.h"
#include "engine/models/Model.h"

#include <cstring>

namespace Engine
{
void DescribeModel(const CModel& model, SModelInfo& info)
{
    // The reset keeps a reused info from keeping vectors filled by an earlier call.
    info = SModelInfo();
    info.linkId = model.GetLinkId();
    for (uint32_t b = 0; b < model.GetBoneCount(); ++b)
    {
        const SBoneRecord& r = model.GetBone(b);
        SModelInfo::SBone bone;
        // Bone names need not end in a NUL within 64 bytes; strnlen stops at the array size.
        bone.name.assign(r.name, strnlen(r.name, sizeof r.name));
        bone.parent = r.parent;
        bone.firstChild = r.firstChild;
        bone.childCount = r.childCount;
        bone.bindLocal = r.bindLocal;
        bone.bindModel = r.bindModel;
        info.bones.push_back(bone);
    }
    info.childList.assign(model.GetChildList(), model.GetChildList() + model.GetChildListLength());
    for (uint32_t i = 0; i < model.GetMeshCount(); ++i)
    {
        const CMesh* mesh = model.GetMesh(i);
        SModelInfo::SMesh m;
        m.bone = mesh->GetMaterialSlot();
        m.flags = mesh->GetFlags();
        // A mesh without a vertex buffer keeps format and vertexCount at 0.
        if (const CVertexBuffer* vb = mesh->GetVertexBuffer())
        {
            m.format = vb->GetFormat();
            m.vertexCount = vb->GetVertexCount();
        }
        m.box.min = mesh->GetBoundsMin();
        m.box.max = mesh->GetBoundsMax();
        // The extra block is copied as eight uint32 values (32 bytes), the influence ranges.
        if (const uint8_t* extra = mesh->GetExtraBlock())
        {
            m.hasRanges = true;
            std::memcpy(m.ranges, extra, sizeof m.ranges);
        }
        for (uint32_t p = 0; p < mesh->GetPartCount(); ++p)
        {
            SModelInfo::SPart part;
            part.material = mesh->GetPartMaterial(p);
            // A part without an index buffer keeps its index fields at 0.
            if (const CIndexBuffer* ib = mesh->GetPartIndexBuffer(p))
            {
                part.indexFormat = ib->GetIndexFormat();
                part.primitive = ib->GetPrimitive();
                part.indexCount = ib->GetIndexCount();
            }
            m.parts.push_back(part);
        }
        info.meshes.push_back(m);
    }
    // Without a multi-material, the materials and textures lists stay empty.
    if (const CMultiMaterial* materials = model.GetMultiMaterial())
    {
        for (uint32_t i = 0; i < materials->GetMaterialCount(); ++i)
        {
            const SMaterialRecord* r = materials->GetMaterial(i);
            SModelInfo::SMaterial m;
            m.type = r->type;
            m.blendSource = r->blendSource;
            m.blendDestination = r->blendDestination;
            m.renderFlags = r->renderFlags;
            m.drawOrder = r->drawOrder;
            m.firstTexture = r->firstTexture;
            m.textureCount = r->textureCount;
            info.materials.push_back(m);
        }
        for (uint32_t i = 0; i < materials->GetTextureCount(); ++i)
        {
            const STextureRecord* t = materials->GetTextureRecord(i);
            info.textures.emplace_back(t->name, strnlen(t->name, sizeof t->name));
        }
    }
    info.box = model.GetBoundingBox();
    // The area is computed here on first request if no earlier call computed it.
    info.surfaceArea = model.GetSurfaceArea();
}

bool InspectModel(const uint8_t* data, size_t size, SModelInfo& info)
{
    info = SModelInfo();
    CMemoryFile file(data, size);
    // With no engine, no manager and handle -1, the read touches no GL, as Model.h states.
    CModel* model = new CModel(nullptr, nullptr, -1);
    bool ok = model->ReadFile(&file);
    // The model is described only on success, so on failure info stays in the empty state set
    // above.
    if (ok) DescribeModel(*model, info);
    model->Release();
    return ok;
}
} // namespace Engine
