#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

namespace tyr {

class NativeFunctionManager;
class ResourceReadCheckList;
class VariableManager;
class VyrReader;

// Commands on the read marks of resources: 0x30 counts read resources into a variable, 0x31
// branches on whether all listed resources are read, 0x32 marks resources read. Bad indexes never
// fail: they count as not read and are not marked. Every command completes at once.
class ResourceCmdExecutor final : public NoBlockCodeCmdExecutorImpl<ResourceCmdExecutor> {
public:
    enum Code : uint32_t {
        CountRead = 0x30,
        BranchOnRead = 0x31,
        MarkRead = 0x32,
    };

    // Neither is owned; both must outlive the executor.
    ResourceCmdExecutor(VariableManager& variables, ResourceReadCheckList& readCheckList);

    static const CodeCmdTableRow<ResourceCmdExecutor>* commandTable();

private:
    void countRead();
    void branchOnRead();
    void markRead();

    VariableManager& m_variables;
    ResourceReadCheckList& m_readCheckList;
};

// Commands on image resources: 0x34 checks that images load (success and failure counts, a
// branch on failures), 0x35 reports whether an image exists and its size and origin. Images go
// through the shared image resource cache and are released at once. Every command completes at once.
class ImageResourceCmdExecutor final : public NoBlockCodeCmdExecutorImpl<ImageResourceCmdExecutor> {
public:
    enum Code : uint32_t {
        CheckImages = 0x34,
        QueryImage = 0x35,
    };

    ImageResourceCmdExecutor(VyrReader& reader, VariableManager& variables);

    static const CodeCmdTableRow<ImageResourceCmdExecutor>* commandTable();

private:
    void checkImages();
    void queryImage();

    VyrReader& m_vyrReader;
    VariableManager& m_variables;
};

// Registers the read-mark native under its three ids ({C6649D54-...}, {8AC87D14-...},
// {F481CDC6-...}): int32 resource index -> int32 1 when the resource is read, else 0.
void initResourceFunctions(NativeFunctionManager& natives, ResourceReadCheckList& readCheckList);
// Registers {1C609885-...}: int32 image resource index -> int32 1 when the image loads, else 0.
void initImageResourceFunctions(NativeFunctionManager& natives, VyrReader& reader);

}
