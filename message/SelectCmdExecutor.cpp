/*
 * Carries out the scenario's choice commands inside the message window. addChoiceCommand writes a
 * choice's text into the current TextAreaLayer and records it as a Choice holding a range of that
 * window plus two code positions. selectCommand calls startSelection, which registers this object
 * for keys and mouse events on every window that holds a choice. The input handlers then drive
 * setHighlight, hitTest and confirm. confirm runs the choice's expression, moves the code reader,
 * and calls endSelection, which removes the listeners, clears the choices and finishes the
 * command. m_state moves from Idle to Selecting, and to Paused and back in between; save and load
 * keep the choices across a saved game, while saveState and restoreState keep only the mode.
 */
#include "message/SelectCmdExecutor.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerManager.h"
#include "message/CharAtr.h"
#include "message/TextAreaInline.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerSelector.h"
#include "scenario/CodePosition.h"
#include "scenario/CodeReader.h"
#include "scenario/ExecSpeed.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "ui/InputableComponent.h"
#include "ui/KeyCommandMap.h"

#include <algorithm>
#include <optional>

namespace tyr {

using textarealayer::TextAreaLayer;
using ruvo::imagecompo::InputableComponent;

namespace {

// startSelection, endSelection and the destructor all loop over this one array, so every list
// joined on a window is also left.
constexpr InputableComponent::RoutedList kMouseLists[] = { InputableComponent::LeaveList,
    InputableComponent::MoveList, InputableComponent::LeftPressList };

bool matches(const char16_t* command, const ruvo::imagecompo::KeyEvent& event)
{
    // Matching goes through the current KeyCommandMap, so rebinding a command name changes which
    // keys move the highlight.
    return ruvo::qiv::KeyCommandMap::getCurrent().matches(command, event);
}

// A position is stored relative to the scenario through writeCodePosition; with no reader the save
// fails with an IOException.
void writePosition(ruvo::io::OutputStream& out, const VyrReader* reader, uint32_t position)
{
    if (reader)
        writeCodePosition(out, *reader, static_cast<int32_t>(position));
    else
        throw ruvo::io::IOException("code positions need the scenario");
}

// Counterpart of writePosition, and it also needs the scenario to turn a stored position back into
// a number.
uint32_t readPosition(ruvo::io::InputStream& in, const VyrReader* reader)
{
    if (!reader)
        throw ruvo::io::IOException("code positions need the scenario");
    return static_cast<uint32_t>(readCodePosition(in, *reader));
}

}

SelectCmdExecutor::SelectCmdExecutor(TextAreaLayerSelector& selector, LayerManager& layers,
    InputableComponent* inputRoot, ExecSpeed* execSpeed, TextWaitMarkManager* marks, VyrReader* reader,
    VariableManager* variables)
    : m_selector(selector)
    , m_layers(layers)
    , m_inputRoot(inputRoot)
    , m_execSpeed(execSpeed)
    , m_marks(marks)
    , m_reader(reader)
    , m_variables(variables)
{
    // m_state starts as Idle, so endSelection inside reset returns at once, and only the fields
    // are cleared.
    reset();
}

SelectCmdExecutor::~SelectCmdExecutor()
{
    // Runs in any state, so an object destroyed during a selection leaves no key or mouse listener
    // pointing at it.
    if (m_inputRoot)
        m_inputRoot->removeKeyListener(this);
    for (const auto& window : m_choiceWindows)
        for (auto list : kMouseLists)
            window->removeRoutedListener(list, this);
}

const CodeCmdTableRow<SelectCmdExecutor>* SelectCmdExecutor::commandTable()
{
    // The table ends with a row whose code and handler are zero and null.
    static const CodeCmdTableRow<SelectCmdExecutor> rows[] = {
        { Select, 0, &SelectCmdExecutor::selectCommand },
        { AddChoice, 0, &SelectCmdExecutor::addChoiceCommand },
        { SetFrames, 0, &SelectCmdExecutor::setFrames },
        { SetPlacement, 0, &SelectCmdExecutor::setPlacement },
        { 0, 0, nullptr },
    };
    return rows;
}

// ---- commands ----

void SelectCmdExecutor::selectCommand()
{
    bool push = false;
    bool call = false;
    // Operand 1 sets push and operand 2 sets call; when both are set, call wins and the mode is
    // Call.
    readOperandBlock(*reader(), { { 1, push }, { 2, call } });
    if (m_choices.empty()) {
        // With no choices recorded, the command ends at once and the script goes on without
        // waiting.
        finishCommand();
        return;
    }
    startSelection(call ? Call : push ? Push : Jump);
}

void SelectCmdExecutor::addChoiceCommand()
{
    bool enabled = true;
    std::u16string text;
    std::optional<uint32_t> target;
    std::optional<uint32_t> expression;
    readOperandBlock(*reader(), {
        { 0, enabled },
        { 1, text },
        Operand::codeAddress(2, target),
        // Not evaluated now: remembered and skipped.
        Operand::unevaluated(3, expression),
        Operand::onInt(4, [this](int32_t colour) {
            // Values up to 0xFFFFFF turn colouring on; a negative operand converts to a large
            // unsigned value and turns it off (-1 becomes 0xFFFFFFFF). The flag is a member, so
            // later choices keep the colour until operand 4 appears again.
            uint32_t value = static_cast<uint32_t>(colour);
            m_colourEnabled = value <= 0xFFFFFF;
            if (m_colourEnabled)
                m_colour = value;
        }),
    });
    // Empty text reuses the previous choice's text, and non-empty text becomes the new text to
    // reuse.
    if (!text.empty())
        m_lastText = text;
    else
        text = m_lastText;
    std::shared_ptr<TextAreaLayer> window = m_selector.getCurrent();
    // A disabled choice, or one with neither a target nor an expression, adds no text and no
    // Choice; the command still finishes.
    if ((target || expression) && enabled && !text.empty() && window) {
        std::shared_ptr<const textarealayer::CharAtr> kept;
        if (m_colourEnabled) {
            textarealayer::CharAtr coloured = window->charAtr();
            kept = std::make_shared<const textarealayer::CharAtr>(coloured);
            // The top byte is set so that the window draws the body glyphs, and the low bytes take
            // the choice's colour.
            coloured.bodyColor = 0xFF000000u | m_colour;
            window->setCharAtr(coloured);
        }
        // The inline counts before and after addText bound the choice; a window holding 10 inlines
        // that receives 4 more gives the range 10 to 14.
        size_t from = window->inlines().size();
        window->addText(text);
        size_t to = window->inlines().size();
        if (window->autoDisplay() == 1) {
            window->applyPendingValues();
            window->showAll();
        }
        if (kept)
            window->setCharAtr(*kept);
        int32_t key1 = 0;
        int32_t key2 = 0;
        // The 64-bit frame id is split into two halves, and confirm passes them back to
        // selectAutoVariableFrame; the id 0x0000000500000007 gives key1 7 and key2 5.
        if (const AutoVariableFrame* frame = m_variables ? m_variables->currentFrame() : nullptr) {
            key1 = static_cast<int32_t>(frame->id & 0xFFFFFFFFu);
            key2 = static_cast<int32_t>(frame->id >> 32);
        }
        // A missing target or expression is stored as NoPosition, which confirm then skips.
        addChoice(window, int64_t(from), int64_t(to), expression.value_or(NoPosition), key1, key2,
            target.value_or(NoPosition));
    }
    finishCommand();
}

void SelectCmdExecutor::setFrames()
{
    readTextWaitMarkFrames(*reader(), m_settings);
    finishCommand();
}

void SelectCmdExecutor::setPlacement()
{
    readTextWaitMarkPlacement(*reader(), m_settings);
    finishCommand();
}

// ---- selection ----

void SelectCmdExecutor::addChoice(const std::shared_ptr<TextAreaLayer>& window, int64_t from, int64_t to,
    uint32_t expression, int32_t key1, int32_t key2, uint32_t target)
{
    Choice choice;
    choice.window = window;
    // createRange clamps from and to to the window's inline count, so bounds read by load that
    // have grown stale still yield a valid range.
    choice.range = window->createRange(from, to);
    choice.expression = expression;
    choice.key1 = key1;
    choice.key2 = key2;
    choice.target = target;
    m_choices.push_back(std::move(choice));
    // Each window is listed once, so startSelection registers it once however many choices it
    // holds.
    if (std::find(m_choiceWindows.begin(), m_choiceWindows.end(), window) == m_choiceWindows.end())
        m_choiceWindows.push_back(window);
}

void SelectCmdExecutor::startSelection(int mode)
{
    if (m_execSpeed)
        m_execSpeed->stopFastForward();
    if (m_inputRoot)
        m_inputRoot->addKeyListener(this);
    for (const auto& window : m_choiceWindows)
        for (auto list : kMouseLists)
            window->addRoutedListener(list, this);
    m_mode = mode;
    // -1 is the value for no choice highlighted.
    m_highlighted = -1;
    m_state = Selecting;
    if (m_marks)
        m_marks->show(m_settings);
}

void SelectCmdExecutor::endSelection()
{
    // The Idle check lets reset, load and abort call this when no selection is open; finishCommand
    // runs only when a selection really ends, including a paused one.
    if (m_state == Idle)
        return;
    if (m_marks)
        m_marks->hide();
    if (m_inputRoot)
        m_inputRoot->removeKeyListener(this);
    for (const auto& window : m_choiceWindows)
        for (auto list : kMouseLists)
            window->removeRoutedListener(list, this);
    m_choices.clear();
    m_choiceWindows.clear();
    m_state = Idle;
    finishCommand();
}

void SelectCmdExecutor::setHighlight(int index)
{
    // -1 or any other out-of-range index only clears the old highlight.
    auto valid = [this](int i) { return i >= 0 && size_t(i) < m_choices.size(); };
    if (valid(m_highlighted)) {
        const Choice& old = m_choices[size_t(m_highlighted)];
        old.window->removeHighlight(old.range);
        old.window->applyPendingValues();
    }
    m_highlighted = index;
    if (valid(index)) {
        const Choice& choice = m_choices[size_t(index)];
        // The window is drawn with the highlight only while the range's owner is still this
        // window; createRange sets the owner, and TextArea clears it when it clears its ranges or
        // is destroyed.
        if (choice.range->owner == static_cast<textarealayer::TextArea*>(choice.window.get())) {
            choice.window->addHighlight(choice.range);
            choice.window->invalidateRange(*choice.range);
        }
        choice.window->applyPendingValues();
    }
}

int SelectCmdExecutor::hitTest(const ruvo::imagecompo::RoutedMouseEvent& event) const
{
    if (m_state != Selecting || !event.source)
        return -1;
    // Only the choices of the window the event came from (the innermost one holding its component):
    // a window lying over another must not highlight choices of the one below.
    const TextAreaLayer* window = nullptr;
    // The walk goes up from the component that sent the event and stops at the first ancestor that
    // is one of the choice windows.
    for (const ruvo::imagecompo::Component* c = event.source; c && !window; c = c->getParent()) {
        for (const auto& w : m_choiceWindows)
            if (w.get() == c)
                window = w.get();
    }
    if (!window)
        return -1;
    int32_t x = event.x;
    int32_t y = event.y;
    // The point is turned into the window's coordinates; when that fails, no choice is hit.
    if (!window->convertPointFrom(event.source, x, y))
        return -1;
    for (size_t i = 0; i < m_choices.size(); ++i) {
        const Choice& choice = m_choices[i];
        // When choice ranges overlap, the one added first is returned.
        if (choice.window.get() == window && window->rangeContains(*choice.range, x, y))
            return int(i);
    }
    return -1;
}

void SelectCmdExecutor::confirm(int index)
{
    if (index < 0 || size_t(index) >= m_choices.size())
        return;
    // The choice is copied because endSelection clears m_choices before confirm ends.
    const Choice choice = m_choices[size_t(index)];
    CodeReader* r = reader();
    if (choice.expression != NoPosition && r) {
        // The expression runs in the frame the choice was added in; the newest frame is selected
        // again afterwards, also when the expression throws.
        struct NewestFrameAgain {
            VariableManager* variables;
            ~NewestFrameAgain()
            {
                if (!variables)
                    return;
                const auto& frames = variables->frames();
                uint64_t newest = frames.empty() ? 0 : frames.back().id;
                // With no frames left, frame id 0 is selected.
                variables->selectAutoVariableFrame(uint32_t(newest), uint32_t(newest >> 32));
            }
        } again { m_variables };
        if (m_variables)
            m_variables->selectAutoVariableFrame(uint32_t(choice.key1), uint32_t(choice.key2));
        uint32_t at = choice.expression;
        r->evaluateAt(at);
    }
    if (choice.target != NoPosition && r) {
        // Jump moves the reader, Call calls the target, and Push only pushes the target as a
        // return address without moving.
        if (m_mode == Jump)
            r->setPosition(choice.target);
        else if (m_mode == Call)
            r->call(static_cast<int32_t>(choice.target));
        else
            r->pushReturnAddress(static_cast<int32_t>(choice.target));
    }
    // endSelection comes after the reader has moved, and its finishCommand lets the script go on
    // from there.
    endSelection();
}

// ---- input ----
// The player's input while selecting is work of the 0x70 command: what it throws (a choice's
// expression, drawing the highlight) fails the command instead of leaving the choice waiting.

void SelectCmdExecutor::mouseExited(ruvo::imagecompo::RoutedEventArgs&)
{
    if (m_state == Selecting)
        runCommandWork([this] { setHighlight(-1); });
}

void SelectCmdExecutor::mouseMoved(ruvo::imagecompo::RoutedEventArgs& args)
{
    if (m_state != Selecting)
        return;
    args.handled = true;
    runCommandWork([this, &args] { setHighlight(hitTest(args.event)); });
}

void SelectCmdExecutor::leftPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    if (m_state != Selecting)
        return;
    args.handled = true;
    runCommandWork([this, &args] {
        // A click outside every choice gives -1: the highlight is cleared, confirm ignores it, and
        // the selection goes on.
        int index = hitTest(args.event);
        setHighlight(index);
        confirm(index);
    });
}

bool SelectCmdExecutor::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // While selecting, every key is claimed; in Paused and Idle no key is.
    return m_state == Selecting;
}

void SelectCmdExecutor::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (m_state != Selecting || m_choices.empty())
        return;
    runCommandWork([this, &event] {
        // Moving wraps around: with 3 choices, up from choice 0 gives 2 and down from 2 gives 0;
        // with nothing highlighted, up gives the last choice and down the first.
        int last = int(m_choices.size()) - 1;
        if (matches(u"Basic.DirLeft", event) || matches(u"Basic.DirUp", event))
            setHighlight(m_highlighted <= 0 ? last : m_highlighted - 1);
        else if (matches(u"Basic.DirRight", event) || matches(u"Basic.DirDown", event))
            setHighlight(m_highlighted < 0 || m_highlighted >= last ? 0 : m_highlighted + 1);
        else if (matches(u"Basic.Enter", event))
            confirm(m_highlighted);
    });
}

void SelectCmdExecutor::pause()
{
    // The listeners stay registered while paused; the handlers ignore input because they act only
    // in Selecting.
    if (m_state == Selecting)
        m_state = Paused;
}

void SelectCmdExecutor::resume()
{
    if (m_state == Paused)
        m_state = Selecting;
}

void SelectCmdExecutor::abort()
{
    endSelection();
}

// ---- saving ----

void SelectCmdExecutor::saveState(ruvo::io::OutputStream& stream)
{
    // Only the mode is written; the choices come back through the holder's save and load.
    if (m_state == Idle)
        throw ruvo::io::IOException("No choice is being made.");
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_mode));
}

void SelectCmdExecutor::restoreState(ruvo::io::InputStream& stream, int, CodeReader* reader, Decoder* decoder,
    bool paused)
{
    // load must have filled the choices and left the state Idle before this is called.
    if (m_state != Idle || m_choices.empty())
        throw ruvo::io::IOException("No choices to select from.");
    uint32_t mode = ruvo::io::readUInt32(stream);
    // Modes 0 to 2 are Jump, Call and Push.
    if (mode > 2)
        throw ruvo::io::IOException("Unknown choice mode.");
    begin(reader, decoder);
    startSelection(int(mode));
    // Pausing comes after startSelection, so the listeners and wait marks are in place first and
    // resume needs only the state change.
    if (paused)
        pause();
}

bool SelectCmdExecutor::reset()
{
    // The selection is ended first, so listeners are removed before the choices they refer to are
    // cleared.
    endSelection();
    m_choices.clear();
    m_choiceWindows.clear();
    m_lastText.clear();
    m_colourEnabled = false;
    m_colour = 0;
    m_settings = TextWaitMarkSettings();
    return true;
}

void SelectCmdExecutor::save(ruvo::io::OutputStream& out)
{
    // Layout: text length and UTF-16 units, colour flag byte, colour, wait-mark settings, choice
    // count, then seven fields per choice; load reads them in the same order.
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(m_lastText.size()));
    for (char16_t unit : m_lastText)
        ruvo::io::writeUInt16(out, unit);
    out.writeByte(m_colourEnabled ? 1 : 0);
    ruvo::io::writeUInt32(out, m_colour);
    writeTextWaitMarkSettings(out, m_settings, m_reader);
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(m_choices.size()));
    for (const Choice& choice : m_choices) {
        LayerManager::FoundId found = m_layers.findLayerIdByLayer(choice.window.get());
        // A window the layer manager cannot find is written as UnknownWindow.
        ruvo::io::writeInt32(out, found.found ? found.id : UnknownWindow);
        ruvo::io::writeInt32(out, static_cast<int32_t>(choice.range->from));
        ruvo::io::writeInt32(out, static_cast<int32_t>(choice.range->to));
        writePosition(out, m_reader, choice.expression);
        ruvo::io::writeInt32(out, choice.key1);
        ruvo::io::writeInt32(out, choice.key2);
        writePosition(out, m_reader, choice.target);
    }
}

bool SelectCmdExecutor::load(ruvo::io::InputStream& in)
{
    // Any open selection is ended before the choices are replaced.
    endSelection();
    m_choices.clear();
    m_choiceWindows.clear();
    m_lastText = ruvo::io::readWString(in, 0x100000);
    m_colourEnabled = ruvo::io::readBool(in);
    m_colour = ruvo::io::readUInt32(in);
    m_settings = readTextWaitMarkSettings(in, m_reader);
    uint32_t count = ruvo::io::readUInt32(in);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = ruvo::io::readInt32(in);
        int32_t from = ruvo::io::readInt32(in);
        int32_t to = ruvo::io::readInt32(in);
        uint32_t expression = readPosition(in, m_reader);
        int32_t key1 = ruvo::io::readInt32(in);
        int32_t key2 = ruvo::io::readInt32(in);
        uint32_t target = readPosition(in, m_reader);
        // A record whose id finds no TextAreaLayer is dropped, but its fields have already been
        // read, so the stream stays aligned for the next record.
        auto window = std::dynamic_pointer_cast<TextAreaLayer>(m_layers.findLayer(id));
        if (window)
            addChoice(window, from, to, expression, key1, key2, target);
    }
    return true;
}

}
