/*
 * Adapts script natives to the dynamic layer controller. Each native reads its stack arguments
 * through Arguments, which checks every argument's tag up front. It then converts ints and script
 * arrays into a DynamicLayerAnimation or into plain ids and forwards them to the controller. The
 * append helpers walk script arrays element by element and convert milliseconds to nanoseconds.
 * initDynamicLayerControllerFunctions binds each native to one controller through a capturing
 * lambda, so that controller must outlive the registrations.
 */
#include "layers/motion/DLCNativeFunctions.h"

#include "core/AnimationTaskParams.h"
#include "layers/LayerNatives.h"
#include "layers/motion/DynamicLayerController.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/PrimitiveType.h"
#include "scenario/Reference.h"

namespace tyr {

namespace {

using ruvo::animation::AnimationTaskParams;

// Nanoseconds in a millisecond.
constexpr int64_t kNsPerMs = 1000000;

// The element places of an array object; none for null.
std::vector<ketvm::Reference> elementsOf(ketvm::Object* array)
{
    std::vector<ketvm::Reference> elements;
    if (!array)
        return elements;
    // Each element reference is a copy of the whole-array reference with one index selected.
    ketvm::Reference whole = ketvm::Reference::toObject(ketvm::ObjectRef(array));
    uint32_t count = VmArrayRef(whole).getLength();
    elements.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ketvm::Reference element = whole;
        element.selectArrayElement(i);
        elements.push_back(std::move(element));
    }
    return elements;
}

int64_t msToNs(int32_t ms)
{
    // The value is widened before multiplying: 2147483647 ms becomes 2147483647000000 ns, which
    // overflows int32 but fits int64. Negative milliseconds stay negative.
    return static_cast<int64_t>(ms) * kNsPerMs;
}

// Reads the arguments of a native; every argument's tag is checked before anything happens.
class Arguments {
public:
    // Every position starts as Int32. With "567", positions 5, 6 and 7 expect Object and the rest
    // expect Int32. The default "" makes every argument an int.
    Arguments(ketvm::ExecutionContext& context, uint32_t count, const char* objects = "")
        : m_args(context, count)
    {
        for (uint32_t i = 0; i < count; ++i)
            m_args.expect(i, objects[0] != 0 && isObject(objects, i) ? ketvm::ValueTag::Object : ketvm::ValueTag::Int32);
    }
    int32_t i(uint32_t index) const { return m_args.int32At(index); }
    ketvm::Object* o(uint32_t index) const { return m_args.objectAt(index); }

private:
    // objects lists the argument positions that are arrays, as digits.
    static bool isObject(const char* objects, uint32_t index)
    {
        // Each character is one digit, so only positions 0-9 can be marked as objects.
        for (const char* p = objects; *p; ++p)
            if (static_cast<uint32_t>(*p - '0') == index)
                return true;
        return false;
    }

    NativeArgumentsNoResult m_args;
};

}

// Appends to out without clearing it, so the caller's earlier values stay.
void appendDoubleArray(ketvm::Object* array, std::vector<double>& out)
{
    for (const ketvm::Reference& element : elementsOf(array))
        out.push_back(element.asDouble().get());
}

// Int32 elements are stored as doubles, widened exactly.
void appendInt32Array(ketvm::Object* array, std::vector<double>& out)
{
    for (const ketvm::Reference& element : elementsOf(array))
        out.push_back(element.asInt32().get());
}

void appendMillisecondArray(ketvm::Object* array, std::vector<int64_t>& out)
{
    for (const ketvm::Reference& element : elementsOf(array))
        out.push_back(msToNs(element.asInt32().get()));
}

// An inline array is read in place. Any other place must be a primitive object reference, which is
// dereferenced to the array it holds.
bool readControlPoint(const ketvm::Reference& place, double (&point)[4])
{
    ketvm::Reference array = place;
    const ketvm::Type* type = place.type();
    if (!type || type->form() != ketvm::TypeForm::Array) {
        if (!type || !type->isPrimitive()
            || static_cast<const ketvm::PrimitiveType*>(type)->kind() != ketvm::PrimitiveKind::ObjectRef)
            throw ketvm::VMException("Not composition type.");
        ketvm::Object* object = place.asObject().get();
        if (!object)
            throw ketvm::VMException("Null object reference.");
        array = ketvm::Reference::toObject(ketvm::ObjectRef(object));
    }
    if (VmArrayRef(array).getLength() != 4)
        return false;
    // All four values are read into a temporary first, so an element error thrown partway leaves
    // point untouched.
    double values[4];
    for (uint32_t i = 0; i < 4; ++i) {
        ketvm::Reference element = array;
        element.selectArrayElement(i);
        values[i] = element.asDouble().get();
    }
    for (int i = 0; i < 4; ++i)
        point[i] = values[i];
    return true;
}

// Exceptions from readControlPoint propagate and end the whole append. Only a wrong length skips
// an element.
void appendControlPointArray(ketvm::Object* array, std::vector<std::array<double, 4>>& out)
{
    for (const ketvm::Reference& element : elementsOf(array)) {
        double point[4];
        if (readControlPoint(element, point))
            out.push_back({ point[0], point[1], point[2], point[3] });
    }
}

void DLCNativeFunctions::createAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 11, "567");
    DynamicLayerAnimation animation;
    AnimationTaskParams& params = animation.params;
    animation.layerId = args.i(1);
    params.property = args.i(2);
    params.delay = msToNs(args.i(3));
    // A negative duration becomes 0 instead of a negative span.
    params.duration = args.i(4) < 0 ? 0 : msToNs(args.i(4));
    appendDoubleArray(args.o(5), params.keyValues);
    appendMillisecondArray(args.o(6), params.keyTimes);
    std::vector<std::array<double, 4>> points;
    appendControlPointArray(args.o(7), points);
    for (const auto& p : points)
        params.controls.push_back({ p[0], p[1], p[2], p[3] });
    int32_t kind = args.i(8);
    // 0 gives Discrete and 1 gives Linear. Any other value, such as 2 or -1, gives Spline.
    params.kind = kind == 0 ? AnimationTaskParams::Discrete : kind == 1 ? AnimationTaskParams::Linear : AnimationTaskParams::Spline;
    // The script flag says relative, so 0 stores absolute 1 and nonzero stores 0. The hold flag
    // below is inverted the same way into endMode.
    params.absolute = args.i(9) == 0 ? 1 : 0;
    params.endMode = args.i(10) == 0 ? 1 : 0;
    // The controller may drop the animation, for example when the layer is missing. Nothing is
    // reported back to the script.
    controller.addAnimation(args.i(0), std::move(animation));
}

void DLCNativeFunctions::createIntAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 9, "56");
    DynamicLayerAnimation animation;
    AnimationTaskParams& params = animation.params;
    animation.layerId = args.i(1);
    params.property = args.i(2);
    params.delay = msToNs(args.i(3));
    params.duration = args.i(4) < 0 ? 0 : msToNs(args.i(4));
    appendInt32Array(args.o(5), params.keyValues);
    appendMillisecondArray(args.o(6), params.keyTimes);
    // Always Discrete and absolute. Integer keys do not interpolate here.
    params.kind = AnimationTaskParams::Discrete;
    params.absolute = 1;
    params.endMode = args.i(7) == 0 ? 1 : 0;
    // Only this native sets preload, which lets the controller hold image resources for the key
    // values.
    animation.preload = args.i(8) != 0;
    controller.addAnimation(args.i(0), std::move(animation));
}

void DLCNativeFunctions::removeAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 1);
    controller.removeAnimation(args.i(0));
}

void DLCNativeFunctions::removeAnimationRange(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 2);
    controller.removeAnimationRange(args.i(0), args.i(1));
}

void DLCNativeFunctions::removeAllAnimations(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 0);
    controller.removeAllAnimations();
}

void DLCNativeFunctions::removeLayerAnimations(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 1);
    controller.removeLayerAnimations(args.i(0));
}

void DLCNativeFunctions::restartAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 1);
    controller.restartAnimation(args.i(0));
}

void DLCNativeFunctions::restartAnimationRange(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 2);
    controller.restartAnimationRange(args.i(0), args.i(1));
}

void DLCNativeFunctions::chainAnimations(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 2);
    controller.chainAnimations(args.i(0), args.i(1));
}

void DLCNativeFunctions::unchainAnimations(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 2);
    controller.unchainAnimations(args.i(0), args.i(1));
}

void DLCNativeFunctions::stopAnimation(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    // Argument 1 is the jump-to-end flag and argument 2 the flag for starting follow-ups. Any
    // nonzero int counts as true.
    Arguments args(context, 3);
    controller.stopAnimation(args.i(0), args.i(1) != 0, args.i(2) != 0);
}

void DLCNativeFunctions::stopAnimationRange(DynamicLayerController& controller, ketvm::ExecutionContext& context)
{
    Arguments args(context, 4);
    int32_t first = args.i(0);
    int32_t last = args.i(1);
    bool jumpToEnd = args.i(2) != 0;
    bool startFollowUps = args.i(3) != 0;
    // An inverted range stops nothing.
    if (last < first)
        return;
    std::vector<int32_t> ids;
    const auto& tasks = controller.animationManager().getTasks();
    // lower_bound visits only ids that have a task, so a range of -2147483648 to 2147483647 costs
    // one step per task, not per id. The ids are gathered before any stop runs.
    for (auto it = tasks.lower_bound(first); it != tasks.end() && it->first <= last; ++it)
        ids.push_back(it->first);
    for (int32_t id : ids)
        controller.stopAnimation(id, jumpToEnd, startFollowUps);
}

void initDynamicLayerControllerFunctions(NativeFunctionManager& natives, DynamicLayerController& controller)
{
    using Function = void (*)(DynamicLayerController&, ketvm::ExecutionContext&);
    // Each id is kept as 32 hex characters plus the terminator. nativeIdFromHex turns it into the
    // registered id.
    struct Entry {
        char hex[33];
        Function function;
    };
    static const Entry entries[] = {
        { "a7449236e9f78c438495a95bfce846b9", &DLCNativeFunctions::createAnimation },
        { "706e8f5ee03be94b9f2addab0cb0dcbb", &DLCNativeFunctions::createIntAnimation },
        { "0607084dedb6ff4c8d5027246f50681e", &DLCNativeFunctions::removeAnimation },
        { "7ec5d782caafc844ae42c64e5428c943", &DLCNativeFunctions::removeAnimationRange },
        { "d36d988cc056aa4d9dd2d53037094574", &DLCNativeFunctions::removeAllAnimations },
        { "f513729c337d41408f713a8892bc4eea", &DLCNativeFunctions::removeLayerAnimations },
        { "a12b384b617c744ea513735d61241ea1", &DLCNativeFunctions::restartAnimation },
        { "7c741f4439946247808c16bf75fea618", &DLCNativeFunctions::restartAnimationRange },
        { "f6f8376cd75a8846814b27804c91ae5b", &DLCNativeFunctions::chainAnimations },
        { "fdb1cd68308ed049b0f984c63dd45f51", &DLCNativeFunctions::unchainAnimations },
        { "a60684a92b0c34498277e54c1c0ca0d5", &DLCNativeFunctions::stopAnimation },
        { "b6327ea7d115e141823720bc13416478", &DLCNativeFunctions::stopAnimationRange },
    };
    // Captured by pointer and not copied, so the controller must stay alive as long as natives may
    // be called.
    DynamicLayerController* target = &controller;
    for (const Entry& entry : entries) {
        Function function = entry.function;
        natives.registerFunction(nativeIdFromHex(entry.hex), [target, function](ketvm::ExecutionContext& c) { function(*target, c); });
    }
}

}
