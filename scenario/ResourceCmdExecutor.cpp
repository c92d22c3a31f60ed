#include "scenario/ResourceCmdExecutor.h"

#include "image/Image.h"
#include "scenario/CodeReader.h"
#include "scenario/ImageResource.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VariableManager.h"

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;

}

ResourceCmdExecutor::ResourceCmdExecutor(VariableManager& variables, ResourceReadCheckList& readCheckList)
    : m_variables(variables)
    , m_readCheckList(readCheckList)
{
}

const CodeCmdTableRow<ResourceCmdExecutor>* ResourceCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<ResourceCmdExecutor> rows[] = {
        { CountRead, 0, &ResourceCmdExecutor::countRead },
        { BranchOnRead, 0, &ResourceCmdExecutor::branchOnRead },
        { MarkRead, 0, &ResourceCmdExecutor::markRead },
        { 0, 0, nullptr },
    };
    return rows;
}

void ResourceCmdExecutor::countRead()
{
    CodeReader& r = *reader();
    VariableRef target;
    int32_t count = 0;
    bool hasTarget = false;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            target = r.readVariable();
            hasTarget = true;
        } else if (tag >= 1 && tag <= 3) {
            if (m_readCheckList.isRead(r.readInt()))
                ++count;
        } else {
            r.evaluate();
        }
    }
    if (hasTarget)
        setVariableInt(target, count);
}

void ResourceCmdExecutor::branchOnRead()
{
    CodeReader& r = *reader();
    bool allRead = true;
    bool hasAllTarget = false;
    bool hasSomeTarget = false;
    uint32_t allTarget = 0;
    uint32_t someTarget = 0;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            allTarget = r.readCodeAddress();
            hasAllTarget = true;
        } else if (tag == 1) {
            someTarget = r.readCodeAddress();
            hasSomeTarget = true;
        } else if (tag >= 2 && tag <= 4) {
            if (!m_readCheckList.isRead(r.readInt()))
                allRead = false;
        } else {
            r.evaluate();
        }
    }
    if (allRead && hasAllTarget)
        r.setPosition(allTarget);
    else if (!allRead && hasSomeTarget)
        r.setPosition(someTarget);
}

void ResourceCmdExecutor::markRead()
{
    CodeReader& r = *reader();
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag <= 2) {
            m_readCheckList.markResourceRead(r.readInt());
        } else if (tag == 3) {
            if (r.readBool())
                m_readCheckList.markAllRead();
        } else {
            r.evaluate();
        }
    }
}

ImageResourceCmdExecutor::ImageResourceCmdExecutor(VyrReader& reader, VariableManager& variables)
    : m_vyrReader(reader)
    , m_variables(variables)
{
}

const CodeCmdTableRow<ImageResourceCmdExecutor>* ImageResourceCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<ImageResourceCmdExecutor> rows[] = {
        { CheckImages, 0, &ImageResourceCmdExecutor::checkImages },
        { QueryImage, 0, &ImageResourceCmdExecutor::queryImage },
        { 0, 0, nullptr },
    };
    return rows;
}

void ImageResourceCmdExecutor::checkImages()
{
    CodeReader& r = *reader();
    int32_t successes = 0;
    int32_t failures = 0;
    VariableRef successVariable;
    VariableRef failureVariable;
    bool hasOkTarget = false;
    bool hasFailTarget = false;
    uint32_t okTarget = 0;
    uint32_t failTarget = 0;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        switch (tag) {
        case 0:
            if (getImageResource(&m_vyrReader, r.readInt()))
                ++successes;
            else
                ++failures;
            break;
        case 1:
            successVariable = r.readVariable();
            break;
        case 2:
            failureVariable = r.readVariable();
            break;
        case 3:
            okTarget = r.readCodeAddress();
            hasOkTarget = true;
            break;
        case 4:
            failTarget = r.readCodeAddress();
            hasFailTarget = true;
            break;
        default:
            r.evaluate();
            break;
        }
    }
    setVariableInt(successVariable, successes);
    setVariableInt(failureVariable, failures);
    if (failures == 0 && hasOkTarget)
        r.setPosition(okTarget);
    else if (failures > 0 && hasFailTarget)
        r.setPosition(failTarget);
}

void ImageResourceCmdExecutor::queryImage()
{
    CodeReader& r = *reader();
    int32_t index = -1;
    VariableRef variables[5]; // exists, width, height, origin x, origin y
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            index = r.readInt();
        else if (tag >= 1 && tag <= 5)
            variables[tag - 1] = r.readVariable();
        else
            r.evaluate();
    }
    std::shared_ptr<ruvo::image::Image> image = getImageResource(&m_vyrReader, index);
    setVariableBool(variables[0], image != nullptr);
    setVariableInt(variables[1], image ? image->width() : 0);
    setVariableInt(variables[2], image ? image->height() : 0);
    setVariableInt(variables[3], image ? image->originX() : 0);
    setVariableInt(variables[4], image ? image->originY() : 0);
}

void initResourceFunctions(NativeFunctionManager& natives, ResourceReadCheckList& readCheckList)
{
    NativeFunction isRead = [list = &readCheckList](ketvm::ExecutionContext& context) {
        NativeArguments arguments(context, 1);
        arguments.setInt32(list->isRead(arguments.int32At(0)) ? 1 : 0);
    };
    natives.registerFunction(0xC6649D54, 0xA341, 0x459F, { 0xBD, 0x5B, 0x9F, 0x78, 0x82, 0x5E, 0x33, 0x3A }, isRead);
    natives.registerFunction(0x8AC87D14, 0x5FC2, 0x4BB9, { 0xB4, 0x02, 0x9F, 0xB6, 0x70, 0x84, 0xF9, 0x49 }, isRead);
    natives.registerFunction(0xF481CDC6, 0xCB9D, 0x4B51, { 0x89, 0xD7, 0x03, 0xF7, 0xF6, 0xB8, 0x44, 0xD7 }, isRead);
}

void initImageResourceFunctions(NativeFunctionManager& natives, VyrReader& reader)
{
    natives.registerFunction(0x1C609885, 0xBA7B, 0x4B03, { 0xBA, 0xE7, 0x92, 0xFC, 0xCC, 0xE3, 0x84, 0xB3 },
        [reader = &reader](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            arguments.setInt32(getImageResource(reader, arguments.int32At(0)) ? 1 : 0);
        });
}

}
