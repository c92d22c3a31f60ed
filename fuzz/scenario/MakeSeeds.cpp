// Writes the starting corpus of the scenario fuzz targets with the engine's writers and the
// scenario assemblers: scenario files, saved code positions, variable blocks, decoder runs with
// their saved blocks, the general saved blocks, script bytecode and number texts.
// Usage: fuzz_scenario_seeds <corpus root>
#include "core/ByteArrayOutputStream.h"
#include "core/MemoryInputStream.h"
#include "fuzz/scenario/CodePositionScenario.h"
#include "fuzz/scenario/DecoderHarness.h"
#include "fuzz/scenario/VariableBlockScenario.h"
#include "fuzz/support/Seeds.h"
#include "scenario/CodePosition.h"
#include "scenario/RandomGenerator.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/WaitCmdExecutor.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using tyr::test::CommandAssembler;
using tyr::test::ExpressionAssembler;
using tyr::test::OptionNode;
using tyr::test::ScenarioBuilder;
using tyr::test::TypeNode;

// Copies exactly length() bytes, the ones written so far, out of the stream.
std::vector<uint8_t> bytesOf(const ruvo::io::ByteArrayOutputStream& out)
{
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// One file per code-text code page (932, 1200, 12000), each with a two-label main section, a label
// table, an exported function, options, two resources and two record types for the game and system
// variables.
void scenarioFiles(tyr::fuzz::Seeds& seeds)
{
    for (int codePage : { 932, 1200, 12000 }) {
        ScenarioBuilder builder(932, codePage, 932);
        CommandAssembler c(builder.code());
        auto start = c.newLabel();
        auto second = c.newLabel();
        // The command at start carries the address of second, a label that is not yet bound at
        // this point.
        c.bind(start).text(u"\u59CB\u307E\u308A").command(2, { CommandAssembler::codeAddress(1, second) });
        c.bind(second).text(u"end").end();
        builder.section("main", start);
        builder.labelTable("main", 1, { start, second });
        builder.exportFunction("entry", start);
        builder.option("Title", OptionNode::string(u"Fuzz"));
        builder.option("Window", OptionNode::map({ { "Width", OptionNode::integer(640) }, { "Height", OptionNode::integer(480) } }));
        builder.resources().add("bg01", "image", "iar");
        builder.resources().add("voice01", "sound", "war");
        uint32_t record = builder.type("Pair", TypeNode::record({ { "a", TypeNode::primitive(2) }, { "b", TypeNode::primitive(5) } }));
        uint32_t system = builder.type("System", TypeNode::record({ { "seen", TypeNode::array(4, TypeNode::primitive(0)) } }));
        builder.variables(static_cast<int32_t>(record), static_cast<int32_t>(system));
        const std::vector<uint8_t> file = builder.bytes();
        const std::string name = "cp" + std::to_string(codePage) + ".vyr5";
        tyr::VyrReader reader;
        ruvo::io::MemoryInputStream in(file.data(), file.data() + file.size());
        // Each file is read back with the same reader the target uses, and is refused if that read
        // fails.
        if (!reader.readStream(in))
            seeds.refuse("scenario_reader", name);
        seeds.save("scenario_reader", name, file);
    }
}

// Offsets on the section edges of the shared scenario: 0 lies before section a (which starts at
// 16), 20 is inside it, 2047 and 2048 sit on either side of the a/b border, and 4095 is the last
// code byte.
void codePositions(tyr::fuzz::Seeds& seeds)
{
    const tyr::VyrReader& reader = tyr::fuzz::codeposition::scenario();
    if (reader.sectionCount() != 2)
        seeds.refuse("scenario_code_position", "positions");
    ruvo::io::ByteArrayOutputStream out;
    for (int32_t offset : { 0, 20, 2047, 2048, 3000, 4095 })
        tyr::writeCodePosition(out, reader, offset);
    seeds.save("scenario_code_position", "positions", bytesOf(out));
}

void variableBlocks(tyr::fuzz::Seeds& seeds)
{
    using namespace tyr::fuzz::variableblock;
    tyr::VariableManager manager(scenario());
    // A scenario without game variables is reported, since the value seed below writes into them.
    if (!manager.gameVariables())
        seeds.refuse("scenario_variable_block", "game-values");
    seeds.save("scenario_variable_block", "game-empty", saveGame(manager));
    ruvo::io::ByteArrayOutputStream system;
    manager.saveSystemVariables(system);
    seeds.save("scenario_variable_block", "system", bytesOf(system));
    // Numbers in the game block: "n" (int32) first, "d" (double) last.
    ketvm::Object* game = manager.gameVariables();
    // At least 8 bytes are needed so that writing the double at size - 8 stays inside the object.
    if (game && game->size() >= 8) {
        int32_t n = 12345;
        std::memcpy(game->data(), &n, sizeof n);
        double d = 0.25;
        std::memcpy(game->data() + game->size() - sizeof d, &d, sizeof d);
    }
    seeds.save("scenario_variable_block", "game-values", saveGame(manager));
}

// Text runs sit between commands whose operands include integer, boolean and code-address values;
// label sub is referenced twice before it is bound, while back is bound first and referenced from
// inside sub.
void decoderRuns(tyr::fuzz::Seeds& seeds)
{
    tyr::test::CodeAssembler code(932);
    CommandAssembler c(code);
    auto sub = c.newLabel();
    auto back = c.newLabel();
    c.text(u"one").command(3, { CommandAssembler::codeAddress(1, sub) });
    c.bind(back).text(u"two").command(7, { CommandAssembler::intValue(0, 1), CommandAssembler::intValue(1, 5) });
    c.command(2, { CommandAssembler::boolValue(0, false), CommandAssembler::codeAddress(1, sub) }).end();
    c.bind(sub).text(u"inside").command(5, { CommandAssembler::codeAddress(0, back) }).command(6).command(4);
    std::vector<uint8_t> bytes = code.finish();
    // The block saved after a few units, inside the call, and one saved at the start.
    for (int units : { 0, 2, 5 }) {
        tyr::fuzz::DecoderHarness harness(932, bytes);
        if (!harness.decoder()) {
            seeds.refuse("scenario_decoder", "after" + std::to_string(units));
            continue;
        }
        if (units > 0)
            harness.run(units);
        ruvo::io::ByteArrayOutputStream saved;
        harness.decoder()->save(saved);
        harness.decoder()->cancel();
        // Selector 0 is index 0 of codePages, 932, the page the harness above was built with; join
        // stores the code length in two bytes, so the code must stay under 65536 bytes.
        seeds.save("scenario_decoder", "after" + std::to_string(units), tyr::fuzz::DecoderInput::join(0, bytes, bytesOf(saved)));
    }
}

void generalBlocks(tyr::fuzz::Seeds& seeds)
{
    // Saved after ten draws, the seed holds a state the generator reached by drawing.
    tyr::RandomGenerator random;
    for (int i = 0; i < 10; ++i)
        random.next();
    ruvo::io::ByteArrayOutputStream out;
    random.save(out);
    seeds.save("scenario_general_save_blocks", "random", bytesOf(out));

    // A scenario with two image resources and code that only ends; the list is reset, marked read
    // for every resource and then saved.
    ScenarioBuilder builder;
    builder.resources().add("bg01", "image", "iar");
    builder.resources().add("bg02", "image", "iar");
    builder.code().end();
    std::vector<uint8_t> file = builder.bytes();
    tyr::VyrReader reader;
    ruvo::io::MemoryInputStream in(file.data(), file.data() + file.size());
    if (reader.readStream(in)) {
        tyr::ResourceReadCheckList list(reader);
        list.reset();
        list.markAllRead();
        ruvo::io::ByteArrayOutputStream names;
        list.save(names);
        seeds.save("scenario_general_save_blocks", "read-check", bytesOf(names));
    } else {
        seeds.refuse("scenario_general_save_blocks", "read-check");
    }

    // The wait executor is saved as constructed, with no wait started.
    tyr::WaitCmdExecutor wait(nullptr);
    ruvo::io::ByteArrayOutputStream state;
    wait.saveState(state);
    seeds.save("scenario_general_save_blocks", "wait", bytesOf(state));
}

void bytecode(tyr::fuzz::Seeds& seeds)
{
    // Type ids passed to pushString8 and newArray.
    constexpr uint32_t kInt8 = 0, kInt32 = 2;
    ExpressionAssembler loop;
    auto top = loop.newLabel();
    // Counts up from 0: each pass adds 1 and jumps back while the value is below 10, so after ten
    // passes the counter reaches 10 and the code halts.
    loop.pushInt(0).bind(top).pushInt(1).addI32().dup().pushInt(10).ltI32().jumpIf(top).halt();
    seeds.save("scenario_interpreter", "loop", loop.finish());

    ExpressionAssembler arithmetic;
    arithmetic.pushI64(1LL << 40).pushI32(7).i32ToI64().divI64().pushF64(2.5).f64ToI64().mulI64().i64ToF64()
        .pushF32(0.5f).f32ToF64().addF64().f64ToI32().pushInt(3).shlI32().halt();
    seeds.save("scenario_interpreter", "arithmetic", arithmetic.finish());

    ExpressionAssembler strings;
    // Concatenates two strings, measures and drops the length, then makes an int32 array, resizes
    // it to 4 and takes its length.
    strings.pushString8(kInt8, "hello, ").pushString8(kInt8, "world").concat().dup().arrayLength().pop()
        .newArray(kInt32).pushInt(4).resize().arrayLength().halt();
    seeds.save("scenario_interpreter", "strings", strings.finish());

    ExpressionAssembler calls;
    auto sub = calls.newLabel();
    auto done = calls.newLabel();
    // The call pushes 7 and 2 as its two arguments, and on return the code jumps over the function
    // body to done.
    calls.callFunction(sub, 2, [](ExpressionAssembler& a) { a.pushInt(7).pushInt(2); }).jump(done);
    calls.function(sub).loadArgument(0, 2).loadArgument(1, 2).subI32().storeResult(2).returnFromFunction();
    calls.bind(done).halt();
    seeds.save("scenario_interpreter", "calls", calls.finish());

    ExpressionAssembler objects;
    objects.pushPreset(0).pushNull().eqObject().pushPreset(1).truthObject().andI32().halt();
    seeds.save("scenario_interpreter", "objects", objects.finish());
}

void numbers(tyr::fuzz::Seeds& seeds)
{
    // Texts with leading spaces, both signs, leading zeros, INT32_MIN, exponents, a leading dot
    // and 1e400, which lies beyond the double range; the target round-trips a real only when it is
    // normal or zero.
    const char* const texts[] = { "123", "  -2147483648", "+0042", "3.25", "-1.5e-3", " 6.02214076E23", ".5", "1e400" };
    int index = 0;
    for (const char* text : texts)
        seeds.save("scenario_number_parsers", "n" + std::to_string(index++), std::string(text));
}

}

// Each group writes into the directory of its own target.
int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);
    scenarioFiles(seeds);
    codePositions(seeds);
    variableBlocks(seeds);
    decoderRuns(seeds);
    generalBlocks(seeds);
    bytecode(seeds);
    numbers(seeds);
    return seeds.status();
}
