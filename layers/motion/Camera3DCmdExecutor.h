#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

namespace tyr {

class Camera3DManager;
class VariableManager;

// The camera commands: 0xc0 creates or changes a camera, 0xc1 drops one and/or resets all, 0xc2 reads
// a camera's values into variables. Operand tags match the camera's values (0 id; 1-4 viewport;
// 5 fovY; 6-8 eye; 9-11 rotation; 12-14 orientation; 15-17 target; 18 autoOrientMode). Every command
// completes at once.
class Camera3DCmdExecutor final : public NoBlockCodeCmdExecutorImpl<Camera3DCmdExecutor> {
public:
    enum Code : uint32_t {
        SetCamera = 0xc0,
        RemoveCamera = 0xc1,
        GetCamera = 0xc2,
    };

    // Neither is owned; both must outlive the executor.
    Camera3DCmdExecutor(Camera3DManager& cameras, VariableManager& variables);

    static const CodeCmdTableRow<Camera3DCmdExecutor>* commandTable();

private:
    void setCamera();
    void removeCamera();
    void getCamera();

    Camera3DManager& m_cameras;
    VariableManager& m_variables;
};

}
