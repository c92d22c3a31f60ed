/*
 * Executes the three camera commands by reading an operand block from the reader, then acting on
 * the camera manager. setCamera collects only the operands that are present into a Camera3DUpdate
 * and applies it, creating the camera first when the id has none. removeCamera drops one id and/or
 * resets every camera. getCamera writes a camera's values, or zeros, into the referenced
 * variables, and can also report whether the camera exists.
 */
#include "layers/motion/Camera3DCmdExecutor.h"

#include "layers/LayerAttributes.h"
#include "layers/motion/Camera3DManager.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"
#include "scenario/VariableRef.h"

#include <array>
#include <cmath>
#include <optional>

namespace tyr {

namespace {

// Operand tag of the variable that receives whether the camera exists. It lies outside the value
// tags 1-18.
constexpr uint8_t kExistsTag = 32;

}

Camera3DCmdExecutor::Camera3DCmdExecutor(Camera3DManager& cameras, VariableManager& variables)
    : m_cameras(cameras)
    , m_variables(variables)
{
}

const CodeCmdTableRow<Camera3DCmdExecutor>* Camera3DCmdExecutor::commandTable()
{
    // The row list ends with a zero row that has a null handler.
    static const CodeCmdTableRow<Camera3DCmdExecutor> rows[] = {
        { SetCamera, 0, &Camera3DCmdExecutor::setCamera },
        { RemoveCamera, 0, &Camera3DCmdExecutor::removeCamera },
        { GetCamera, 0, &Camera3DCmdExecutor::getCamera },
        { 0, 0, nullptr },
    };
    return rows;
}

void Camera3DCmdExecutor::setCamera()
{
    bool hasId = false;
    int32_t id = 0;
    Camera3DUpdate update;
    // Real operands are mapped by tag - 5, so tag 5 stores fovY and tag 6 stores eyeX.
    Camera3DUpdate::Field<float>* floats[] = { &update.fovY, &update.eyeX, &update.eyeY, &update.eyeZ, &update.rx,
        &update.ry, &update.rz, &update.orx, &update.ory, &update.orz, &update.targetX, &update.targetY,
        &update.targetZ };
    // Int operands are mapped by tag - 1, so tag 1 stores left and tag 4 stores height.
    Camera3DUpdate::Field<int32_t>* viewport[] = { &update.left, &update.top, &update.width, &update.height };
    readOperandBlock(*reader(), {
        { 0, id, hasId },
        Operand::onInt(1, 4, [&viewport](uint8_t tag, int32_t value) { viewport[tag - 1]->set(value); }),
        Operand::onReal(5, 13, [&floats](uint8_t tag, double value) { floats[tag - 5]->set(floatValue(value)); }),
        Operand::onInt(18, [&update](int32_t mode) { update.autoOrientMode.set(mode); }),
    });
    if (!hasId)
        return;
    // A new camera starts at 0,0 with the default size, so update values that are absent keep
    // those defaults.
    if (!m_cameras.findCamera(id))
        m_cameras.createCamera(id, 0, 0, m_cameras.getDefaultWidth(), m_cameras.getDefaultHeight());
    m_cameras.updateCamera(id, update);
}

void Camera3DCmdExecutor::removeCamera()
{
    bool hasId = false;
    int32_t id = 0;
    bool resetAll = false;
    // When both operands are given, the single id is dropped first and the reset then runs.
    readOperandBlock(*reader(), { { 0, id, hasId }, { 1, resetAll } });
    if (hasId)
        m_cameras.clearCamera(id);
    if (resetAll)
        m_cameras.resetCameras();
}

void Camera3DCmdExecutor::getCamera()
{
    bool hasId = false;
    int32_t id = 0;
    // Indexed directly by tag, so slot 0 stays unused.
    std::array<std::optional<VariableRef>, 19> targets;
    std::optional<VariableRef> exists;
    readOperandBlock(*reader(), {
        { 0, id, hasId },
        Operand::onReference(1, 18, [&targets](uint8_t tag, VariableRef target) { targets[tag] = target; }),
        { kExistsTag, exists },
    });
    if (!hasId)
        return;
    std::shared_ptr<Camera3D> camera = m_cameras.findCamera(id);
    // Lets c stay a valid reference when there is no camera; every value written is still zero in
    // that case.
    const Camera3D none {};
    const Camera3D& c = camera ? *camera : none;
    const int32_t ints[] = { c.left, c.top, c.width, c.height };
    const float floats[] = { c.fovY, c.eyeX, c.eyeY, c.eyeZ, c.rx, c.ry, c.rz, c.orx, c.ory, c.orz, c.targetX,
        c.targetY, c.targetZ };
    for (int tag = 1; tag <= 18; ++tag) {
        if (!targets[tag])
            continue;
        const ketvm::Reference& target = targets[tag]->reference();
        if (tag <= 4)
            setVariableInt(target, camera ? ints[tag - 1] : 0);
        else if (tag <= 17)
            setVariableReal(target, camera ? floats[tag - 5] : 0.0);
        else
            setVariableInt(target, camera ? c.autoOrientMode : 0);
    }
    if (exists)
        setVariableBool(exists->reference(), camera != nullptr);
}

}
