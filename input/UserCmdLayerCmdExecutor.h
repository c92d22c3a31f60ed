#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>

namespace tyr {

class LayerManager;

// Script commands 0x140 (create a user-command button layer) and 0x141 (remove layers by id, or
// every button layer). Both complete at once.
class UserCmdLayerCmdExecutor final : public NoBlockCodeCmdExecutorImpl<UserCmdLayerCmdExecutor> {
public:
    enum Code : uint32_t {
        Create = 0x140,
        Remove = 0x141,
    };
    // The parent of a button layer created without tag 1: the message window layer.
    static constexpr int32_t DefaultParent = -2;

    explicit UserCmdLayerCmdExecutor(LayerManager& layers);

    static const CodeCmdTableRow<UserCmdLayerCmdExecutor>* commandTable();

private:
    void create();
    void remove();

    LayerManager& m_layers;
};

}
