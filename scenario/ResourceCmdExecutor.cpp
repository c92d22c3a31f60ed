/*
 * Two command executors read operand blocks from script code. One counts, branches on or marks
 * entries of the read-check list, and the other checks image resources and writes their presence
 * and dimensions into script variables. The init functions register native functions that capture
 * raw pointers, so the list and reader must outlive them.
 */
#include "scenario/ResourceCmdExecutor.h"

#include "image/Image.h"
#include "scenario/CodeReader.h"
#include "scenario/ImageResource.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VariableManager.h"

#include <optional>

namespace tyr {

ResourceCmdExecutor::ResourceCmdExecutor(VariableManager& variables, ResourceReadCheckList& readCheckList)
    : m_variables(variables)
    , m_readCheckList(readCheckList)
{
}

const CodeCmdTableRow<ResourceCmdExecutor>* ResourceCmdExecutor::commandTable()
{
    // Each row binds a command code to a member function, and a row with a null function ends the
    // table.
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
    std::optional<VariableRef> target;
    int32_t count = 0;
    // The callback runs once per integer resource operand present. If resources 5 and 9 are read
    // and 7 is not, count ends at 2.
    readOperandBlock(*reader(), {
        { 0, target },
        Operand::onInt(1, 3, [this, &count](int32_t resource) {
            if (m_readCheckList.isRead(resource))
                ++count;
        }),
    });
    // Without a target operand the count is discarded.
    if (target)
        setVariableInt(*target, count);
}

void ResourceCmdExecutor::branchOnRead()
{
    CodeReader& r = *reader();
    bool allRead = true;
    std::optional<uint32_t> allTarget;
    std::optional<uint32_t> someTarget;
    readOperandBlock(r, {
        Operand::codeAddress(0, allTarget),
        Operand::codeAddress(1, someTarget),
        Operand::onInt(2, 3, [this, &allRead](int32_t resource) {
            if (!m_readCheckList.isRead(resource))
                allRead = false;
        }),
    });
    // The branch goes to the first address when every listed resource is read and to the second
    // when any one is not. A missing address falls through to the next command.
    if (allRead && allTarget)
        r.setPosition(*allTarget);
    else if (!allRead && someTarget)
        r.setPosition(*someTarget);
}

void ResourceCmdExecutor::markRead()
{
    readOperandBlock(*reader(), {
        Operand::onInt(0, 3, [this](int32_t resource) { m_readCheckList.markResourceRead(resource); }),
        Operand::onBool(3, [this](bool all) {
            // A false flag does nothing; it never clears marks.
            if (all)
                m_readCheckList.markAllRead();
        }),
    });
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
    std::optional<uint32_t> okTarget;
    std::optional<uint32_t> failTarget;
    readOperandBlock(r, {
        Operand::onInt(0, [&](int32_t image) {
            // An image counts as a success when getImageResource returns a non-null image.
            if (getImageResource(&m_vyrReader, image))
                ++successes;
            else
                ++failures;
        }),
        { 1, successVariable },
        { 2, failureVariable },
        Operand::codeAddress(3, okTarget),
        Operand::codeAddress(4, failTarget),
    });
    setVariableInt(successVariable, successes);
    setVariableInt(failureVariable, failures);
    // With no image operands, failures stays 0, so the success branch is taken.
    if (failures == 0 && okTarget)
        r.setPosition(*okTarget);
    else if (failures > 0 && failTarget)
        r.setPosition(*failTarget);
}

void ImageResourceCmdExecutor::queryImage()
{
    // Without an index operand, -1 is passed to getImageResource.
    int32_t index = -1;
    VariableRef variables[5]; // exists, width, height, origin x, origin y
    readOperandBlock(*reader(), { { 0, index }, { 1, 5, variables } });
    std::shared_ptr<ruvo::image::Image> image = getImageResource(&m_vyrReader, index);
    // A missing image reports false and zero for every dimension and origin.
    setVariableBool(variables[0], image != nullptr);
    setVariableInt(variables[1], image ? image->width() : 0);
    setVariableInt(variables[2], image ? image->height() : 0);
    setVariableInt(variables[3], image ? image->originX() : 0);
    setVariableInt(variables[4], image ? image->originY() : 0);
}

void initResourceFunctions(NativeFunctionManager& natives, ResourceReadCheckList& readCheckList)
{
    // The list is captured by pointer, and the same function is registered under three
    // identifiers.
    NativeFunction isRead = [list = &readCheckList](ketvm::ExecutionContext& context) {
        NativeArguments arguments(context, 1);
        // The script receives 1 for read and 0 for unread.
        arguments.setInt32(list->isRead(arguments.int32At(0)) ? 1 : 0);
    };
    natives.registerFunction(0xC6649D54, 0xA341, 0x459F, { 0xBD, 0x5B, 0x9F, 0x78, 0x82, 0x5E, 0x33, 0x3A }, isRead);
    natives.registerFunction(0x8AC87D14, 0x5FC2, 0x4BB9, { 0xB4, 0x02, 0x9F, 0xB6, 0x70, 0x84, 0xF9, 0x49 }, isRead);
    natives.registerFunction(0xF481CDC6, 0xCB9D, 0x4B51, { 0x89, 0xD7, 0x03, 0xF7, 0xF6, 0xB8, 0x44, 0xD7 }, isRead);
}

void initImageResourceFunctions(NativeFunctionManager& natives, VyrReader& reader)
{
    // The reader is captured by pointer, and the function returns 1 when the image loads and 0
    // otherwise.
    natives.registerFunction(0x1C609885, 0xBA7B, 0x4B03, { 0xBA, 0xE7, 0x92, 0xFC, 0xCC, 0xE3, 0x84, 0xB3 },
        [reader = &reader](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            arguments.setInt32(getImageResource(reader, arguments.int32At(0)) ? 1 : 0);
        });
}

}
