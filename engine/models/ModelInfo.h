#pragma once
// Reads a `.mdl` file from memory exactly as the game loads it, without a GL
// context or a texture manager, and describes what it holds. Used by the
// tool's `model info` and by tests.
//
//   Engine::SModelInfo info;
//   if (!Engine::InspectModel(bytes.data(), bytes.size(), info)) -> the game refuses the file
//   info.bones[i].name, info.meshes[j].vertexCount, info.box, info.surfaceArea, ...

#include "core/math/Bounds.h"
#include "core/math/Transform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
class CModel;

struct SModelInfo
{
    struct SBone
    {
        std::string name;
        int32_t parent = -1;
        uint32_t firstChild = 0, childCount = 0;
        STransform bindLocal, bindModel;
    };
    struct SPart
    {
        uint32_t material = 0;
        uint32_t indexFormat = 0;
        uint32_t primitive = 0;
        uint32_t indexCount = 0;
    };
    struct SMesh
    {
        int32_t bone = -1;
        uint32_t flags = 0;
        uint32_t format = 0;
        uint32_t vertexCount = 0;
        SAABox box;
        bool hasRanges = false;
        uint32_t ranges[8] = {}; // (first, count) for 1 .. 4 influences
        std::vector<SPart> parts;
    };
    struct SMaterial
    {
        uint32_t type = 0, blendSource = 1, blendDestination = 0, renderFlags = 0, drawOrder = 0;
        int32_t firstTexture = 0;
        uint32_t textureCount = 0;
    };

    uint32_t linkId = 0;
    std::vector<SBone> bones;
    std::vector<uint32_t> childList;
    std::vector<SMesh> meshes;
    std::vector<SMaterial> materials;
    std::vector<std::string> textures;
    SAABox box;
    float surfaceArea = 0;
};

// Fills info from a loaded model.
void DescribeModel(const CModel& model, SModelInfo& info);
// False when the game would refuse the file (info is then left empty).
bool InspectModel(const uint8_t* data, size_t size, SModelInfo& info);
} // namespace Engine
