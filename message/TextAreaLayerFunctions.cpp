/*
 * Registers natives through which script code changes a message window directly, each finding its
 * window by the layer id in its first argument. Every native first builds an Arguments view, which
 * checks the stack depth and the cell types before anything changes. A window id that names no
 * message window then makes the native return without effect. The natives share one Fun record,
 * captured by each lambda through a shared pointer, so it lives as long as any registered native
 * holds it. Natives 1 to 7 end with applyIfAuto, native 8 shows appended text through
 * showAppendedText, and native 10 switches the autoDisplay mode that applyIfAuto tests.
 */
#include "message/TextAreaLayerFunctions.h"

#include "layers/LayerManager.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerCmdExecutor.h"
#include "scenario/ExecSpeed.h"
#include "scenario/ExecutionContext.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Reference.h"
#include "scenario/VMException.h"
#include "scenario/Value.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <array>
#include <initializer_list>

namespace tyr {

using textarealayer::TextAreaLayer;

namespace {

using ketvm::ValueTag;

// The arguments of one of these natives: the n cells below the top, the first deepest. Every
// check happens on construction, before the native changes anything: more than n cells ("Short
// stack size."), then each cell's type ("Type mismatch."). No result is written.
class Arguments {
public:
    // The arguments sit just below the top cell, the first deepest; e.g. with 7 cells and types
    // {I, I}, n is 2, 7 >= 3 passes, m_first is 7 - 1 - 2 = 4, so the arguments are cells 4 and 5
    // and the top cell 6 is not one of them.
    Arguments(ketvm::ExecutionContext& context, std::initializer_list<ValueTag> types)
        : m_context(context)
    {
        uint32_t n = static_cast<uint32_t>(types.size());
        // n + 1 cells are needed: the n arguments plus the top cell above them.
        if (context.size() < n + 1)
            throw ketvm::VMException("Short stack size.");
        m_first = context.size() - 1 - n;
        uint32_t i = m_first;
        for (ValueTag type : types) {
            // Tags are compared in list order starting at m_first, so the first mismatching
            // argument throws before any later cell is looked at.
            if (context.cellAt(i++).tag != type)
                throw ketvm::VMException("Type mismatch.");
        }
    }

    // i counts from the deepest argument, so integer(0) is the window id in every native below.
    int32_t integer(uint32_t i) const { return m_context.cellAt(m_first + i).i32; }
    const ketvm::Object* object(uint32_t i) const { return m_context.cellAt(m_first + i).object; }
    ketvm::Reference reference(uint32_t i) const { return m_context.cellAt(m_first + i).toReference(); }

private:
    ketvm::ExecutionContext& m_context;
    uint32_t m_first { 0 };
};

// Short alias that keeps the type lists below readable.
constexpr ValueTag I = ValueTag::Int32;

// What the natives share: the layer manager, the scenario reader and the fast-forward state.
struct Fun {
    LayerManager* layers;
    VyrReader* reader;
    ExecSpeed* execSpeed;

    // Null when the id names no layer or a layer that is not a TextAreaLayer, because
    // dynamic_pointer_cast yields null for the wrong type.
    std::shared_ptr<TextAreaLayer> window(const Arguments& args) const
    {
        return std::dynamic_pointer_cast<TextAreaLayer>(layers->findLayer(args.integer(0)));
    }
    // Without an ExecSpeed there is never fast forward.
    bool fastForward() const { return execSpeed && execSpeed->isFastForward(); }
};

// Only autoDisplay 1 shows a change at once; with 0 the change stays pending until something
// applies it, such as native 9.
void applyIfAuto(TextAreaLayer& w)
{
    if (w.autoDisplay() == 1)
        w.applyPendingValues();
}

}

void initTextAreaLayerFunctions(NativeFunctionManager& natives, LayerManager& layers, VyrReader* reader,
    ExecSpeed* execSpeed)
{
    // One Fun shared by all ten lambdas; copying the shared pointer into each capture keeps it
    // alive while the natives are registered.
    auto fun = std::make_shared<Fun>(Fun { &layers, reader, execSpeed });

    // 1: the text rectangle.
    natives.registerFunction(0x35EDFAC4, 0x49E3, 0x4BAE, { 0xA8, 0xB7, 0xD9, 0x8D, 0x0D, 0x36, 0xEE, 0xE2 },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I, I, I, I, I });
            if (auto w = fun->window(args)) {
                // Arguments 1 to 4 go to setTextArea in order after the id.
                w->changeWithinCanvas(
                    [&] { w->setTextArea(args.integer(1), args.integer(2), args.integer(3), args.integer(4)); });
                applyIfAuto(*w);
            }
        });
    // 2: the automatic-width candidates and the short-last-line threshold.
    natives.registerFunction(0x0A74AEFC, 0xE4D1, 0x41A9, { 0x85, 0x51, 0x3F, 0xB3, 0xAD, 0xA5, 0x27, 0xBD },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I, I, I, I, I });
            if (auto w = fun->window(args)) {
                w->changeWithinCanvas(
                    [&] { w->setAutoWidthParams(args.integer(1), args.integer(2), args.integer(3), args.integer(4)); });
                applyIfAuto(*w);
            }
        });
    // 3: the writing direction; the page is emptied even when it does not change.
    natives.registerFunction(0x5375094B, 0xEDCF, 0x4077, { 0x8C, 0x2F, 0x00, 0x03, 0xAD, 0xDE, 0x85, 0xFD },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I, I });
            if (auto w = fun->window(args)) {
                // Any nonzero value selects vertical writing.
                w->setVertical(args.integer(1) != 0);
                // Both fonts get their styles again after the direction change, and the page and
                // ranges are emptied whether or not the direction changed.
                w->applyCharAtrToFont(w->mainFont(), w->charAtr());
                w->applyCharAtrToFont(w->rubyFont(), w->rubyCharAtr());
                w->clearText();
                w->clearRanges();
                applyIfAuto(*w);
            }
        });
    // 4: removes the background under one key.
    natives.registerFunction(0xD6EF4431, 0x4F43, 0x4601, { 0xB4, 0xF3, 0x2A, 0x9B, 0xBD, 0xC4, 0x39, 0x96 },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I, I });
            if (auto w = fun->window(args)) {
                // Argument 1 is the key of the background to remove.
                w->removeBackground(args.integer(1), false);
                applyIfAuto(*w);
            }
        });
    // 5: a single-image background; its parameters are attributes from the first id on when >= 0.
    natives.registerFunction(0xC74BD668, 0xFA4F, 0x4CCA, { 0x83, 0xDD, 0x9A, 0xAB, 0xD8, 0xE9, 0x2E, 0x65 },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I, I, I, I });
            if (auto w = fun->window(args)) {
                // A negative first id turns the attribute parameters off; the id is still passed
                // along.
                int32_t firstId = args.integer(3);
                w->changeWithinCanvas([&] { w->setSingleBackground(args.integer(1), firstId >= 0, firstId, args.integer(2)); });
                applyIfAuto(*w);
            }
        });
    // 6: a nine-tile background from an int array (missing elements are no image).
    natives.registerFunction(0x4431717E, 0x8B4E, 0x4E62, { 0xA3, 0x9E, 0x13, 0xC5, 0xC2, 0x3D, 0xB6, 0x4D },
        [fun](ketvm::ExecutionContext& context) {
            // Ten arguments: id, argument 1, the array reference at index 2, six ints at 3 to 8,
            // and the first attribute id at 9.
            Arguments args(context, { I, I, ValueTag::Reference, I, I, I, I, I, I, I });
            auto w = fun->window(args);
            if (!w)
                return;
            ketvm::Reference array = args.reference(2);
            uint32_t length = VmArrayRef(array).getLength();
            // Example: a 4-element array fills images 0 to 3 from the array and leaves 4 to 8 at
            // -1; elements past the ninth are ignored.
            std::array<int32_t, 9> images;
            for (uint32_t i = 0; i < images.size(); ++i) {
                images[i] = -1;
                if (i < length) {
                    ketvm::Reference element = array;
                    // A copy of the array reference is narrowed to element i, so the array
                    // reference itself stays unchanged for the next element.
                    element.selectArrayElement(i);
                    images[i] = element.asInt32().get();
                }
            }
            int32_t firstId = args.integer(9);
            w->changeWithinCanvas([&] {
                w->setTileBackground(args.integer(1), firstId >= 0, firstId, images, args.integer(3), args.integer(4),
                    args.integer(5), args.integer(6), args.integer(7), args.integer(8));
            });
            applyIfAuto(*w);
        });
    // 7: empties the page.
    natives.registerFunction(0xB4E350E4, 0x1750, 0x459E, { 0x99, 0xB5, 0x6B, 0x79, 0x6D, 0x1F, 0xD6, 0x01 },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I });
            if (auto w = fun->window(args)) {
                w->clearText();
                w->clearRanges();
                applyIfAuto(*w);
            }
        });
    // 8: appends text and starts showing it; the script does not wait.
    natives.registerFunction(0x64339DF4, 0xBA03, 0x41F4, { 0xA5, 0x26, 0x3E, 0x9B, 0x89, 0x9E, 0xAB, 0xD7 },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I, ValueTag::Object });
            auto w = fun->window(args);
            if (!w)
                return;
            // The string object is decoded with the scenario's code page, or 932 when no reader
            // was given.
            int codePage = fun->reader ? fun->reader->vmStringCodePage() : 932;
            w->addText(stringObjectToWString(args.object(1), codePage));
            // The result of showAppendedText is dropped: this native does not wait for the display
            // to end.
            showAppendedText(*w, fun->fastForward());
        });
    // 9: starts the display whatever autoDisplay is: at once, or by the typewriter.
    natives.registerFunction(0x6E963730, 0x2D4C, 0x4A3A, { 0x80, 0xA0, 0xCA, 0xC0, 0x2D, 0xA2, 0x94, 0xDE },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I, I, I });
            auto w = fun->window(args);
            if (!w)
                return;
            // Example: atOnce 0 and useSpeed 1 under fast forward show everything at once; atOnce
            // 0 and useSpeed 0 run the typewriter unscaled even under fast forward.
            bool atOnce = args.integer(1) != 0;
            bool useSpeed = args.integer(2) != 0;
            // Pending values are applied first so that either path displays the latest settings;
            // the at-once path applies again after revealing every inline.
            w->applyPendingValues();
            if (atOnce || (useSpeed && fun->fastForward())) {
                w->stopDisplay();
                w->showCharactersUpTo(w->inlines().size());
                w->applyPendingValues();
            } else {
                w->setScaleBySpeed(useSpeed);
                w->startDisplay();
            }
        });
    // 10: mode 0 shows changes at once (autoDisplay 1), mode 1 collects them (0).
    natives.registerFunction(0x99B8F473, 0x1955, 0x49B8, { 0x94, 0xA6, 0x56, 0x6C, 0xB9, 0x2E, 0xAC, 0xC6 },
        [fun](ketvm::ExecutionContext& context) {
            Arguments args(context, { I, I });
            auto w = fun->window(args);
            // The script's mode is the reverse of the window's value; any mode other than 0 or 1
            // leaves the window unchanged.
            int32_t mode = args.integer(1);
            if (w && (mode == 0 || mode == 1))
                w->setAutoDisplay(mode == 0 ? 1 : 0);
        });
}

}
