#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ketvm {
class ExecutionContext;
class Object;
class Reference;
}

namespace tyr {

class DynamicLayerController;
class NativeFunctionManager;

// The animation natives over the dynamic layer controller. Each takes its arguments in the cells below
// the top cell (integers as int32 cells, arrays as object cells, else "Type mismatch."; too few cells
// "Short stack size.") and returns nothing. Times are milliseconds.
class DLCNativeFunctions {
public:
    // id, layer id, property, delay, duration, key values (doubles), key times (int32), control points
    // (arrays of 4 doubles), kind, relative, hold.
    static void createAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    // id, layer id, property, delay, duration, key values (int32), key times (int32), hold, preload.
    static void createIntAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void removeAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void removeAnimationRange(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void removeAllAnimations(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void removeLayerAnimations(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void restartAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void restartAnimationRange(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void chainAnimations(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void unchainAnimations(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void stopAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context);
    static void stopAnimationRange(DynamicLayerController& controller, ketvm::ExecutionContext& context);
};

// Registers the twelve natives under their ids.
void initDynamicLayerControllerFunctions(NativeFunctionManager& natives, DynamicLayerController& controller);

// Script arrays as key lists, shared by the natives and the animation commands. A null array adds
// nothing; an object that is not an array throws ketvm::VMException "Not composition type."; elements
// of the wrong kind throw the VM's element errors ("Null object reference.", "Not primitive type.",
// "Primitive type mismatch.").
void appendDoubleArray(ketvm::Object* array, std::vector<double>& out);
void appendInt32Array(ketvm::Object* array, std::vector<double>& out);
// Nanoseconds from an array of int32 milliseconds.
void appendMillisecondArray(ketvm::Object* array, std::vector<int64_t>& out);
// The array of 4 doubles at the place: an inline array, or an object slot holding one (a null object
// throws "Null object reference."). False, with point untouched, when the array has another length.
bool readControlPoint(const ketvm::Reference& place, double (&point)[4]);
// Every element of an array of arrays of 4 doubles that has 4 elements; others are skipped.
void appendControlPointArray(ketvm::Object* array, std::vector<std::array<double, 4>>& out);

}
