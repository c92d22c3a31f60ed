/*
 * Tests the scenario's text-input command. InputScene declares a string and an int game variable
 * and lets each test append its command. It then assembles the file, reads it back and starts a
 * decoder with the input executor on the fixture's screen. run drives timers and the screen until
 * the decoder is no longer scheduled, and stored reads the string variable back. The tests cover
 * closing by Enter, Escape and the OK button, length limits, reopening the window from a saved
 * game, and saving and restoring the executor's state, including every truncated state.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/windows/WindowFixture.h"
#include "ui/EditBox.h"
#include "ui/PushButton.h"
#include "ui/TextLabel.h"
#include "windows/InputStringWindow.h"

#include <gtest/gtest.h>

namespace tyr {
namespace {

using test::CommandAssembler;
using test::ExpressionAssembler;
using test::TypeNode;

// A scenario whose game variables are a string "s" (member 0) and an int "n" (member 1); the test
// writes its code, then starts a decoder with the text-input executor on the fixture's screen.
struct InputScene {
    // Binding c to the builder's code works because builder is declared before c and so is
    // constructed first.
    InputScene()
        : c(builder.code())
    {
        uint32_t game = builder.type("Game",
            TypeNode::record({ { "s", TypeNode::primitive(6) }, { "n", TypeNode::primitive(2) } }));
        uint32_t system = builder.type("System", TypeNode::record({ { "x", TypeNode::primitive(2) } }));
        // int8Type is the element type that text() uses for its 8-bit string literals.
        int8Type = builder.type("int8", TypeNode::primitive(0));
        builder.variables(int32_t(game), int32_t(system));
    }
    // The executor is destroyed first and the screen is pumped, so its window is torn down while
    // every other member still exists.
    ~InputScene()
    {
        executor.reset();
        screen.pump();
    }

    CommandAssembler::Operand text(uint8_t tag, const std::string& value) const
    {
        uint32_t type = int8Type;
        return CommandAssembler::expression(tag, [type, value](ExpressionAssembler& e) { e.pushString8(type, value); });
    }
    static CommandAssembler::Operand target(uint8_t tag = 1)
    {
        // Member 0 of preset reference 0, the same variable that stored() reads back.
        return CommandAssembler::expression(tag, [](ExpressionAssembler& e) { e.presetReference(0).member(0); });
    }

    void start()
    {
        // This is appended after the test's own command, with an int in operand 1 where a
        // reference goes. Once the test's input closes, the decoder runs on through to end.
        c.command(0x150, { text(0, "n"), CommandAssembler::intValue(1, 7) }); // no variable: nothing opens
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        testsupport::writeWholeFile(dir.file("game.vyr5"), std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(reader.readFile(dir.wideFile("game.vyr5")));
        variables = std::make_unique<VariableManager>(reader);
        decoder = std::make_unique<Decoder>(variables.get(), &natives, reader);
        executor = std::make_unique<InputStringCmdExecutorQiv>(*variables, screen.root());
        decoder->registerExecutor(executor.get());
        ASSERT_TRUE(decoder->start(0));
        run();
    }
    void run()
    {
        // The loop is capped at 1000 rounds, so a scenario that never stops waiting cannot hang
        // the test. The last pump handles whatever the final round queued.
        for (int n = 0; n < 1000 && decoder->isScheduled(); ++n) {
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            screen.pump();
        }
        screen.pump();
    }
    // Executing means the decoder is still inside a command, here the open input.
    bool waiting() const { return decoder->state() == Decoder::Executing; }
    std::u16string stored() const
    {
        // Member 0 of the game variables, converted with the scenario's code page.
        ketvm::Reference s = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
        s.selectRecordMember(0);
        return stringObjectToWString(s.asObject().get(), reader.vmStringCodePage());
    }

    test::WindowFixture screen;
    testsupport::TempDir dir;
    test::ScenarioBuilder builder;
    CommandAssembler c;
    uint32_t int8Type { 0 };
    VyrReader reader;
    NativeFunctionManager natives;
    std::unique_ptr<VariableManager> variables;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<InputStringCmdExecutorQiv> executor;
};

TEST(InputString, EnterEscapeAndOkEachStoreTheTypedText)
{
    enum class Close { Enter, Escape, Ok };
    // All three ways of closing must store the typed text, so Escape does not cancel here.
    for (Close how : { Close::Enter, Close::Escape, Close::Ok }) {
        SCOPED_TRACE(int(how));
        InputScene t;
        // A prompt, the target, a width and a limit of 5 characters.
        t.c.command(0x150, { t.text(0, "Name?"), InputScene::target(), CommandAssembler::intValue(2, 30),
                                CommandAssembler::intValue(3, 5) });
        t.start();
        ASSERT_TRUE(t.executor->isWindowOpen());
        ASSERT_TRUE(t.waiting());
        InputStringWindowQiv* w = t.executor->window();
        EXPECT_EQ(w->getPromptLabel()->getText(), u"Name?");
        EXPECT_TRUE(w->getEditBox()->hasFocus());
        // Seven characters are typed against a limit of 5, so only the two ideographs and "abc"
        // remain.
        t.screen.type(u"\u592a\u90ceabcdef"); // cut at 5 characters
        EXPECT_EQ(w->getText(), u"\u592a\u90ceabc");
        if (how == Close::Enter)
            t.screen.savePicture("input-string");
        switch (how) {
        case Close::Enter: t.screen.key(13); break;
        case Close::Escape: t.screen.key(27); break;
        case Close::Ok: t.screen.click(w->getOkButton()); break;
        }
        t.run();
        EXPECT_FALSE(t.executor->isWindowOpen());
        EXPECT_EQ(t.stored(), u"\u592a\u90ceabc");
        EXPECT_FALSE(t.waiting());
        // Closing also removes the window from the root.
        EXPECT_TRUE(t.screen.root()->getChildren().empty());
    }
}

TEST(InputString, WithoutAVariableNothingOpensAndALimitOfZeroStoresAnEmptyText)
{
    InputScene t;
    // No width operand, an empty prompt and a limit of 0.
    t.c.command(0x150, { t.text(0, ""), InputScene::target(), CommandAssembler::intValue(3, 0) });
    t.start();
    // The first command (no variable) finished at once; the second one waits.
    ASSERT_TRUE(t.executor->isWindowOpen());
    EXPECT_EQ(t.executor->window()->getPromptLabel()->getText(), u"");
    // With a limit of 0, nothing typed is kept.
    t.screen.type(u"xyz");
    EXPECT_EQ(t.executor->window()->getText(), u"");
    t.screen.savePicture("input-string-empty");
    t.screen.key(13);
    t.run();
    EXPECT_FALSE(t.executor->isWindowOpen());
    EXPECT_EQ(t.stored(), u"");
}

TEST(InputString, ASavedGameOpensTheWindowAgainEmptyWithItsPromptAndLimits)
{
    InputScene t;
    t.c.command(0x150, { t.text(0, "Who?"), InputScene::target(), CommandAssembler::intValue(2, 12), CommandAssembler::intValue(3, 3) });
    t.start();
    ASSERT_TRUE(t.executor->isWindowOpen());
    t.screen.type(u"ab");
    // Game variables go first and decoder state second, into one stream; the load below reads them
    // back in the same order.
    ruvo::io::ByteArrayOutputStream out;
    t.variables->saveGameVariables(out);
    t.decoder->save(out);
    std::vector<uint8_t> saved(out.data(), out.data() + out.length());

    // A fresh executor and decoder over the same scenario, as a load does.
    t.executor->abort();
    EXPECT_FALSE(t.executor->isWindowOpen());
    EXPECT_EQ(t.stored(), u""); // an aborted input stores nothing
    t.decoder.reset();
    t.executor.reset();
    // New variables, decoder and executor are built over the same reader. The decoder is started
    // before loading, and the window is open again after postLoad and a pump.
    t.variables = std::make_unique<VariableManager>(t.reader);
    t.decoder = std::make_unique<Decoder>(t.variables.get(), &t.natives, t.reader);
    t.executor = std::make_unique<InputStringCmdExecutorQiv>(*t.variables, t.screen.root());
    t.decoder->registerExecutor(t.executor.get());
    ASSERT_TRUE(t.decoder->start(0));
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    ASSERT_TRUE(t.variables->loadGameVariables(in));
    ASSERT_TRUE(t.decoder->load(in));
    ASSERT_TRUE(t.decoder->postLoad());
    t.screen.pump();

    ASSERT_TRUE(t.executor->isWindowOpen());
    InputStringWindowQiv* w = t.executor->window();
    EXPECT_EQ(w->getPrompt(), u"Who?");
    EXPECT_EQ(w->getWidthValue(), 12);
    EXPECT_EQ(w->getMaxLength(), 3);
    // Only the prompt, width and limit come back; the "ab" typed before saving does not.
    EXPECT_EQ(w->getText(), u"");
    EXPECT_TRUE(t.waiting());
    // Four characters against the restored limit of 3 leave "wxy".
    t.screen.type(u"wxyz");
    t.screen.key(13);
    t.run();
    EXPECT_EQ(t.stored(), u"wxy");
}

TEST(InputString, SavingWithoutAWindowAndReadingACutStateFail)
{
    InputScene t;
    // Only a prompt and a target, with no width or limit.
    t.c.command(0x150, { t.text(0, "Q"), InputScene::target() });
    t.start();
    ruvo::io::ByteArrayOutputStream block;
    t.variables->saveGameVariables(block);
    std::vector<uint8_t> game(block.data(), block.data() + block.length());
    ruvo::io::ByteArrayOutputStream out;
    // The state is taken while the window is open, and only then is the input aborted.
    t.executor->saveState(out);
    std::vector<uint8_t> state(out.data(), out.data() + out.length());
    t.executor->abort();

    ruvo::io::ByteArrayOutputStream none;
    // With no window open, saveState throws.
    EXPECT_THROW(t.executor->saveState(none), ruvo::io::IOException);
    // Every cut of the state is a format error, and no window opens; the whole state opens one.
    for (size_t cut = 1; cut <= state.size(); ++cut) {
        // The game variables are reloaded on each round, so every restore starts from the same
        // variables.
        ruvo::io::MemoryInputStream gameIn(game.data(), game.data() + game.size());
        ASSERT_TRUE(t.variables->loadGameVariables(gameIn));
        ruvo::io::MemoryInputStream in(state.data(), state.data() + cut);
        // Only the full length succeeds, opening the window with prompt "Q"; the loop stops there.
        if (cut == state.size()) {
            t.executor->restoreState(in, 0x150, nullptr, nullptr, false);
            EXPECT_TRUE(t.executor->isWindowOpen());
            EXPECT_EQ(t.executor->window()->getPrompt(), u"Q");
            break;
        }
        // Every shorter prefix, from 1 byte up, must throw a format error and leave no window
        // open.
        EXPECT_THROW(t.executor->restoreState(in, 0x150, nullptr, nullptr, false), ruvo::io::IOFormatException)
            << cut;
        EXPECT_FALSE(t.executor->isWindowOpen());
    }
}

}
}
