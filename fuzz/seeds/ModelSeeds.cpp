// Seeds for the model fuzzer: whole `.mdl` files made by our own writers, a
// skinned character-like model and a few smaller shapes of the format.

#include "fuzz/seeds/Seeds.h"
#include "tools/assetlib/ModelWriter.h"

namespace
{
void WriteModelSeeds(CSeedWriter& out)
{
    SModelSource full = MakeTestModelSource();
    out.Add("skinned-and-rigid.mdl", BuildModelFromSource(full));

    // Every bind pose at the origin: skinning moves the vertices.
    SModelSource offset = full;
    for (SModelBone& bone : offset.bones)
        bone.hasBindModel = true;
    out.Add("offset-bind.mdl", BuildModelFromSource(offset));

    // Only the rigid cube, with 8-bit indices.
    SModelSource rigid = full;
    rigid.meshes.erase(rigid.meshes.begin());
    rigid.meshes[0].parts[0].indices.indexFormat = 0;
    out.Add("rigid-8bit.mdl", BuildModelFromSource(rigid));

    // No bones, one static mesh.
    SModelSource flat = rigid;
    flat.bones.clear();
    flat.meshes[0].materialSlot = -1;
    out.Add("no-bones.mdl", BuildModelFromSource(flat));

    // A skinned mesh that asks for full quality, with a branching skeleton.
    SModelSource branch = full;
    branch.meshes[0].flags |= 0x10;
    SModelBone extra;
    extra.name = "Tail";
    extra.parent = 0;
    extra.bindLocal.position[1] = -1;
    branch.bones.push_back(extra);
    out.Add("branching.mdl", BuildModelFromSource(branch));

    // Bones only.
    SModelSource skeleton = full;
    skeleton.meshes.clear();
    out.Add("skeleton-only.mdl", BuildModelFromSource(skeleton));
}
} // namespace

HALCYRA_FUZZ_SEEDS("model_fuzz", WriteModelSeeds);
