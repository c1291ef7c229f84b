// The drawing side of mesh access, apart from the readers: programs that only
// read models (the tool) then never link the device.

#include "engine/models/MeshAccess.h"

#include "engine/geometry/MultiMaterial.h"

namespace Engine
{
namespace MeshAccess
{
void ApplyMaterial(CMultiMaterial* materials, uint32_t index)
{
    if (materials) materials->ApplyMaterial(index);
}

void RestoreMaterial(CMultiMaterial* materials)
{
    if (materials) materials->RestoreMaterial();
}
} // namespace MeshAccess
} // namespace Engine
