#pragma once

// Forward declarations of the layer library's types, for headers that only pass them around.
namespace tyr {

class Camera3D;
class Camera3DCmdExecutor;
class Camera3DEntry;
class Camera3DListener;
class Camera3DManager;
class ImageLayerBase;
class ImageTransform3D;
class ImageTransformAffine;
class ImageTransformBase;
class ImageTransformFree;
class LayerAttributeSet;
class LayerFilterChain;
class LayerManager;
class ManagedGlobalLayer;
class ManagedLayer;
class ManagedLayerDeleteListener;
class ManagedLayerType;
class SmallLayerAttributeSet;
struct Camera3DUpdate;
struct LayerAttributeDescriptor;

}
