/*
 * Builds a small scenario for album tests. It declares a four-member Game record, a System record,
 * an int8 type and four image resources taken from entries 0 to 3 of one archive. load() writes
 * the scenario and that archive to a temporary directory, reads them back, and creates the
 * variables and the decoder. The helpers then assemble command operands, run the code through the
 * global timer, and read or write the Game members. load() must come before run(), intAt() and
 * setIntAt().
 */
#include "tests/album/AlbumTestScene.h"

#include "core/GlobalTimerTaskManager.h"
#include "image/ImageBARGB.h"
#include "image/ImageFactories.h"
#include "scenario/ImageResource.h"
#include "scenario/Reference.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/scenario/ExpressionAssembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace tyr5album::test {

using tyr::test::CommandAssembler;
using tyr::test::ExpressionAssembler;
using tyr::test::TypeNode;

namespace {

void fillImage(ruvo::image::Image& image, uint32_t colour)
{
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x)
            std::memcpy(image.pixelAddress(x, y), &colour, 4);
    }
}

}

AlbumTestScene::AlbumTestScene()
    : c(builder.code())
{
    std::vector<TypeNode::Member> game;
    for (int i = 0; i < 4; ++i) {
        const std::string index = std::to_string(i);
        game.push_back({ "n" + index, TypeNode::primitive(2) });
    }
    uint32_t gameType = builder.type("Game", TypeNode::record(game));
    uint32_t systemType = builder.type("System", TypeNode::record({ { "s", TypeNode::primitive(2) } }));
    int8Type = builder.type("int8", TypeNode::primitive(0));
    builder.variables(int32_t(gameType), int32_t(systemType));
    auto& resources = builder.resources();
    for (int i = 0; i < 4; ++i)
        resources.add("pic" + std::to_string(i), "image", "file-iar",
            { { "path", std::string("img\\album.iar") }, { "arc-index", i } });
    resources.add("sound", "audio", "file-wav");
}

std::unique_ptr<ruvo::image::Image> AlbumTestScene::picture(int index)
{
    struct Spec {
        int32_t w, h, ox, oy;
        uint32_t colour;
    };
    // Picture 1 has a negative origin and picture 2 a half-transparent colour; index must be 0 to
    // 3, since the array is not bounds-checked.
    const Spec specs[] = { { 6, 4, 0, 0, 0xFFFF0000u }, { 2, 2, -3, -1, 0xFF00FF00u }, { 6, 4, 0, 0, 0x800000FFu },
        { 4, 4, 0, 0, 0xFFFFFFFFu } };
    const Spec& s = specs[index];
    std::unique_ptr<ruvo::image::Image> image = ruvo::image::createImageBARGB(s.w, s.h, true);
    fillImage(*image, s.colour);
    image->setOrigin(s.ox, s.oy);
    return image;
}

uint32_t AlbumTestScene::pixel(const ruvo::image::Image& image, int32_t x, int32_t y)
{
    uint32_t value = 0;
    // The origin is added to x and y: for picture 1, pixel(3, 1) reads the stored top-left pixel.
    std::memcpy(&value, image.pixelAddress(x + image.originX(), y + image.originY()), 4);
    return value;
}

CommandAssembler::Operand AlbumTestScene::text(uint8_t tag, const std::string& value) const
{
    uint32_t type = int8Type;
    // The lambda keeps copies of the type and the string, so it does not refer back to the scene.
    return CommandAssembler::expression(tag, [type, value](ExpressionAssembler& e) { e.pushString8(type, value); });
}

CommandAssembler::Operand AlbumTestScene::integer(uint8_t tag, int32_t value)
{
    return CommandAssembler::intValue(tag, value);
}

CommandAssembler::Operand AlbumTestScene::variable(uint8_t tag, uint8_t member)
{
    return CommandAssembler::expression(tag, [member](ExpressionAssembler& e) { e.presetReference(0).member(member); });
}

void AlbumTestScene::load()
{
    // The code is ended here, so every command has to be added before load().
    c.end();
    std::vector<uint8_t> bytes = builder.bytes();
    tyr::testsupport::writeWholeFile(dir.file("game.vyr5"), std::string(bytes.begin(), bytes.end()));
    std::filesystem::create_directory(dir.file("img"));
    ruvo::test::IarArchive archive;
    for (int i = 0; i < 4; ++i)
        archive.entries.push_back(ruvo::test::makePlainEntry(*picture(i)));
    std::vector<uint8_t> iar = ruvo::test::writeIar(archive);
    tyr::testsupport::writeWholeFile(dir.file("img/album.iar"), std::string(iar.begin(), iar.end()));
    ASSERT_TRUE(reader.readFile(dir.wideFile("game.vyr5")));
    // Cached images from an earlier load would otherwise be served in place of this archive's
    // pictures.
    tyr::clearImageResourceCache();
    // The variables and the decoder need the reader, so they can only be made after it has read
    // the file.
    variables = std::make_unique<tyr::VariableManager>(reader);
    decoder = std::make_unique<tyr::Decoder>(variables.get(), &natives, reader);
}

void AlbumTestScene::run(tyr::CodeCmdExecutor& executor)
{
    decoder->registerExecutor(&executor);
    ASSERT_TRUE(decoder->start(0));
    // The 1000-step cap stops a script that never finishes from hanging the test; the check below
    // then fails.
    for (int n = 0; n < 1000 && decoder->isScheduled(); ++n)
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    EXPECT_FALSE(decoder->isScheduled());
}

int32_t AlbumTestScene::intAt(uint8_t member) const
{
    ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
    reference.selectRecordMember(member);
    return reference.asInt32().get();
}

void AlbumTestScene::setIntAt(uint8_t member, int32_t value)
{
    ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
    reference.selectRecordMember(member);
    tyr::setVariableInt(reference, value);
}

}
