// The model body: bone records, child list and mesh slots, checked so that
// pose evaluation and layer masks stay inside the tables.

#include "engine/models/Model.h"

#include <cstring>

namespace Engine
{
bool CModel::ParseBody()
{
    CStreamInMem& s = m_stream;
    uint32_t boneCount = 0;
    if (!s.ReadValue(boneCount)) return false;
    if (uint64_t(boneCount) * sizeof(SBoneRecord) > s.GetRemaining()) return false;
    const SBoneRecord* bones = reinterpret_cast<const SBoneRecord*>(s.GetCurrent());
    if (!s.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(boneCount) * int64_t(sizeof(SBoneRecord))))
        return false;
    uint32_t childCount = 0;
    if (!s.ReadValue(childCount)) return false;
    if (uint64_t(childCount) * 4 > s.GetRemaining()) return false;
    const uint32_t* children = reinterpret_cast<const uint32_t*>(s.GetCurrent());
    if (!s.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(childCount) * 4)) return false;
    uint32_t meshCount = 0;
    if (!s.ReadValue(meshCount)) return false;
    // The mesh slots are placeholders; every mesh is a nested record of at
    // least a header, which bounds how many there can be in a sane file.
    if (uint64_t(meshCount) * 4 > s.GetRemaining()) return false;
    if (!s.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(meshCount) * 4)) return false;

    // Parents come before their children: pose evaluation walks the bones in
    // index order and reads the parent's world transform.
    for (uint32_t b = 0; b < boneCount; ++b)
    {
        int32_t parent = bones[b].parent;
        if (parent < -1 || (parent >= 0 && uint32_t(parent) >= b)) return false;
    }
    // Each bone's child range lies inside the list and names existing bones:
    // the layer masks walk these ranges. An empty range reads nothing.
    for (uint32_t b = 0; b < boneCount; ++b)
    {
        if (bones[b].childCount == 0) continue;
        uint64_t end = uint64_t(bones[b].firstChild) + bones[b].childCount;
        if (end > childCount) return false;
        for (uint32_t i = bones[b].firstChild; i < end; ++i)
            if (children[i] >= boneCount) return false;
    }

    m_boneCount = boneCount;
    m_bones = boneCount ? bones : nullptr;
    m_childCount = childCount;
    m_children = childCount ? children : nullptr;
    m_meshCount = meshCount;
    m_inverseBind.assign(boneCount, SMatrix());
    for (uint32_t b = 0; b < boneCount; ++b)
        Invert(ToMatrix(bones[b].bindModel), m_inverseBind[b]);
    return true;
}

int32_t CModel::FindBone(const char* name) const
{
    if (!name) return -1;
    for (uint32_t b = 0; b < m_boneCount; ++b)
        if (std::strncmp(m_bones[b].name, name, kBoneNameLength) == 0) return int32_t(b);
    return -1;
}
} // namespace Engine
