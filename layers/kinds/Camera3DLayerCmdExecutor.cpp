/*
 * Builds the camera layer executor over a layer manager it does not own. The aliasing shared_ptr
 * with an empty owner points at the manager without keeping it alive. New layers take operand
 * values as given.
 */
#include "layers/kinds/Camera3DLayerCmdExecutor.h"

#include "layers/kinds/Camera3DLayer.h"

namespace tyr {

Camera3DLayerCmdExecutor::Camera3DLayerCmdExecutor(Camera3DManager&, LayerManager& layers)
    : LayerKindCmdExecutor(std::shared_ptr<LayerManager>(std::shared_ptr<LayerManager>(), &layers),
        Camera3DLayer::kTypeName, Create, Modify, CameraLayerAttr::Count, NewLayerValues::AsGiven)
{
}

}
