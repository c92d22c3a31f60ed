/*
 * Executes the scenario's album commands against one in-memory tree rooted at m_root. Each handler
 * reads its operand block and checks the path. It resolves the parent with splitPath and
 * findDirectory, then adds, counts or removes there. Image resource numbers become AlbumImageVyr
 * or AlbumMultipleImageVyr objects bound to the reader, so nothing is loaded until a picture is
 * asked for its image.
 */
#include "album/AlbumModelCmdExecutor.h"

#include "album/AlbumImageVyr.h"
#include "album/AlbumModel.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"
#include "scenario/VariableRef.h"

namespace tyr5album {

using namespace album;

namespace {

// Means no thumbnail was given; it is also the value kept when tag 2 is absent.
constexpr int32_t kNoImage = -1;
constexpr int32_t kDefaultLayerMode = 1;

// The operands of 0x300 and 0x301: path, title, thumbnail and (0x301 only) the picture layers.
struct ElementOperands {
    std::u16string path;
    std::u16string title;
    int32_t thumbnail { kNoImage };
    std::vector<AlbumMultipleImageVyr::Entry> layers;
};

ElementOperands readElementOperands(tyr::CodeReader& r, bool withLayers)
{
    using tyr::Operand;
    ElementOperands operands;
    // A layer's mode (tag 4) holds for the next layer (tag 3) only.
    int32_t mode = kDefaultLayerMode;
    tyr::readOperandBlock(r, {
        { 0, operands.path },
        { 1, operands.title },
        { 2, operands.thumbnail },
        Operand::onInt(3, [&](int32_t image) {
            operands.layers.push_back({ image, mode });
            mode = kDefaultLayerMode;
        }).when(withLayers),
        Operand(4, mode).when(withLayers),
    });
    return operands;
}

}

AlbumModelCmdExecutor::AlbumModelCmdExecutor(tyr::VyrReader* reader)
    : m_reader(reader)
    , m_root(AlbumDirectory::makeRoot())
{
}

// The table ends with a row whose handler is null.
const tyr::CodeCmdTableRow<AlbumModelCmdExecutor>* AlbumModelCmdExecutor::commandTable()
{
    static const tyr::CodeCmdTableRow<AlbumModelCmdExecutor> rows[] = {
        { Directory, 0, &AlbumModelCmdExecutor::execDirectory },
        { Picture, 0, &AlbumModelCmdExecutor::execPicture },
        { CountEntries, 0, &AlbumModelCmdExecutor::execCountEntries },
        { Remove, 0, &AlbumModelCmdExecutor::execRemove },
        { 0, 0, nullptr },
    };
    return rows;
}

void AlbumModelCmdExecutor::execDirectory()
{
    ElementOperands operands = readElementOperands(*reader(), false);
    if (!isAbsolutePath(operands.path))
        return;
    std::shared_ptr<AlbumImage> thumbnail;
    if (operands.thumbnail != kNoImage)
        thumbnail = std::make_shared<AlbumImageVyr>(m_reader, operands.thumbnail);
    // Example: "/a/b" adds directory b under "/a"; the parent must already exist and b must be a
    // new name in it.
    auto [directoryPath, leaf] = splitPath(operands.path);
    if (auto directory = findDirectory(m_root, directoryPath))
        directory->addChild(std::make_shared<AlbumDirectory>(leaf, operands.title, thumbnail));
}

void AlbumModelCmdExecutor::execPicture()
{
    ElementOperands operands = readElementOperands(*reader(), true);
    if (!isAbsolutePath(operands.path))
        return;
    std::shared_ptr<AlbumImage> thumbnail;
    if (operands.thumbnail != kNoImage)
        thumbnail = std::make_shared<AlbumImageVyr>(m_reader, operands.thumbnail);
    std::shared_ptr<AlbumImage> image;
    // One layer is shown as a plain resource whatever its mode; two or more keep their modes and
    // are composed; none leaves the picture without an image.
    if (operands.layers.size() == 1)
        image = std::make_shared<AlbumImageVyr>(m_reader, operands.layers.front().index); // its mode is not kept
    else if (operands.layers.size() > 1)
        image = std::make_shared<AlbumMultipleImageVyr>(m_reader, operands.layers);
    auto [directoryPath, leaf] = splitPath(operands.path);
    if (auto directory = findDirectory(m_root, directoryPath))
        directory->addChild(std::make_shared<AlbumPicture>(leaf, operands.title, thumbnail, image));
}

void AlbumModelCmdExecutor::execCountEntries()
{
    std::u16string path;
    tyr::VariableRef variable;
    tyr::readOperandBlock(*reader(), { { 0, path }, { 1, variable } });
    if (variable.isNull())
        return;
    // A non-absolute or unknown path leaves the variable unchanged, since findDirectory returns
    // null for both.
    if (auto directory = findDirectory(m_root, path))
        tyr::setVariableInt(variable, static_cast<int32_t>(directory->childCount()));
}

void AlbumModelCmdExecutor::execRemove()
{
    std::u16string path;
    tyr::readOperandBlock(*reader(), { { 0, path } });
    if (!isAbsolutePath(path))
        return;
    auto [directoryPath, leaf] = splitPath(path);
    std::shared_ptr<AlbumDirectory> directory = findDirectory(m_root, directoryPath);
    if (!directory)
        return;
    // A trailing slash empties the directory: "/a/" clears a and "/" clears the root, while "/a/b"
    // removes only b.
    if (leaf.empty())
        directory->removeAllChildren();
    else
        directory->removeChild(leaf);
}

}
