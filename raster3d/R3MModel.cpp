/*
 * Bone world matrices and bounds-checked index reads for the in-memory model.
 */
#include "raster3d/R3MModel.h"

#include "core/LittleEndian.h"

namespace ruvo::gl::r3m {

Matrix4 R3MBone::getWorldMatrix() const
{
    Matrix4 world = matrix;
    // Each right product applies the root's matrix last.
    for (const R3MBone* ancestor = parent.get(); ancestor; ancestor = ancestor->parent.get())
        world.setProduct(world, ancestor->matrix);
    return world;
}

uint32_t R3MIndexBuffer::getIndex(uint32_t i) const
{
    if (!data || (indexSize != 2 && indexSize != 4))
        return 0xFFFFFFFF;
    // In 64 bits so that a large i times the size cannot wrap past the check.
    uint64_t at = uint64_t(i) * uint64_t(indexSize);
    if (at + uint64_t(indexSize) > data->bytes.size())
        return 0xFFFFFFFF;
    const uint8_t* p = data->bytes.data() + at;
    return indexSize == 2 ? core::loadLe16(p) : core::loadLe32(p);
}

}
