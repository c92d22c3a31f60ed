/*
 * Carries out the message window commands of the scenario code: each handler reads its operands,
 * picks the target windows (a given id or the current selection) and changes them. A command that
 * shows text may wait: windows still typing go into a pending list and are listened to, and the
 * command finishes once each has sent its end of display, or when finishNow or abort ends the
 * wait. saveState and restoreState carry the pending windows across a save by layer id. As a
 * context holder it keeps one flag, whether a new page takes a snapshot.
 */
#include "message/TextAreaLayerCmdExecutor.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/LittleEndian.h"
#include "core/OutputStream.h"
#include "core/TextEncoding.h"
#include "layers/LayerManager.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerSelector.h"
#include "scenario/CalcCmdExecutor.h"
#include "scenario/CodeReader.h"
#include "scenario/ExecSpeed.h"
#include "scenario/OperandTable.h"

#include <algorithm>
#include <optional>

namespace tyr {

using textarealayer::TextAreaLayer;

namespace {

// The decimal text of the value at least width characters long, zeros in front (after a minus
// sign), as the conversion helper pads; the helper stops at 64 characters, so wider texts are
// filled here.
std::u16string zeroPadded(int32_t value, int32_t width)
{
    std::u16string text = ruvo::util::toDecimalWString(value);
    size_t sign = value < 0 ? 1 : 0;
    // Example: value -42 with width 5 gives "-42", and two zeros go in after the sign, "-0042";
    // the sign counts toward the width.
    if (text.size() < size_t(width))
        text.insert(sign, size_t(width) - text.size(), u'0');
    return text;
}

}

TextAreaLayerCmdExecutor::TextAreaLayerCmdExecutor(VyrReader* reader, LayerManager& layers,
    TextAreaLayerSelector& selector, ExecSpeed* execSpeed, SnapshotTaker snapshot)
    : m_reader(reader)
    , m_layers(layers)
    , m_selector(selector)
    , m_execSpeed(execSpeed)
    , m_snapshot(std::move(snapshot))
{
}

TextAreaLayerCmdExecutor::~TextAreaLayerCmdExecutor()
{
    // Each pending window was given this executor as listener by addPending; the destructor takes
    // it off them.
    for (const WindowPtr& window : m_pending)
        window->removeListener(this);
}

const CodeCmdTableRow<TextAreaLayerCmdExecutor>* TextAreaLayerCmdExecutor::commandTable()
{
    using E = TextAreaLayerCmdExecutor;
    // Each row maps a command code to its handler; the style toggles all share styleStep, and the
    // zero row with a null handler ends the table.
    static const CodeCmdTableRow<E> rows[] = {
        { Text, 0, &E::text },
        { CreateWindow, 0, &E::createWindow },
        { ChangeWindow, 0, &E::changeWindow },
        { RemoveBackground, 0, &E::removeBackground },
        { SingleBackground, 0, &E::singleBackground },
        { TileBackground, 0, &E::tileBackground },
        { FormattedText, 0, &E::formattedText },
        { ClearText, 0, &E::clearText },
        { NewLine, 0, &E::newLine },
        { Ruby, 0, &E::ruby },
        { RubyStyle, 0, &E::rubyStyle },
        { SetTabStops, 0, &E::setTabStops },
        { ClearTabStops, 0, &E::clearTabStops },
        { Tab, 0, &E::tab },
        { InlineAlign, 0, &E::inlineAlign },
        { Paragraph, 0, &E::paragraph },
        { PushStyle, 0, &E::pushStyle },
        { PopStyle, 0, &E::popStyle },
        { SizeUp, 0, &E::styleStep },
        { SizeDown, 0, &E::styleStep },
        { ItalicOn, 0, &E::styleStep },
        { ItalicOff, 0, &E::styleStep },
        { BoldOn, 0, &E::styleStep },
        { BoldOff, 0, &E::styleStep },
        { Spare1On, 0, &E::styleStep },
        { Spare1Off, 0, &E::styleStep },
        { Spare2On, 0, &E::styleStep },
        { Spare2Off, 0, &E::styleStep },
        { Shadow, 0, &E::styleStep },
        { NoDecoration, 0, &E::styleStep },
        { Outline, 0, &E::styleStep },
        { NoDecoration2, 0, &E::styleStep },
        { InlineImage, 0, &E::inlineImage },
        { AutoIndent, 0, &E::autoIndent },
        { SelectWindow, 0, &E::selectWindow },
        { StartDisplay, 0, &E::startDisplay },
        { WaitDisplay, 0, &E::waitDisplay },
        { AutoDisplay, 0, &E::autoDisplay },
        { PushWait, 0, &E::pushWait },
        { PopWait, 0, &E::popWait },
        { NoWait, 0, &E::noWait },
        { History, 0, &E::history },
        { NewPage, 0, &E::newPage },
        { 0, 0, nullptr },
    };
    return rows;
}

void TextAreaLayerCmdExecutor::execute(int code, CodeReader* reader, Decoder* decoder)
{
    // Stored before dispatch, so while any handler runs m_code holds the code being executed, also
    // for the codes that share styleStep.
    m_code = code;
    CodeCmdExecutorImpl<TextAreaLayerCmdExecutor>::execute(code, reader, decoder);
}

// ---- windows ----

TextAreaLayerCmdExecutor::WindowPtr TextAreaLayerCmdExecutor::findWindow(int32_t id) const
{
    // A missing layer, or a layer of another type, gives null.
    return std::dynamic_pointer_cast<TextAreaLayer>(m_layers.findLayer(id));
}

TextAreaLayerCmdExecutor::WindowPtr TextAreaLayerCmdExecutor::target(const std::optional<int32_t>& id) const
{
    return id ? findWindow(*id) : m_selector.getCurrent();
}

std::vector<TextAreaLayerCmdExecutor::WindowPtr> TextAreaLayerCmdExecutor::windowsOf(
    const std::vector<int32_t>& ids) const
{
    std::vector<WindowPtr> windows;
    // No ids means the current selection, which may be null; listed ids that name no window give
    // null entries, which callers skip.
    if (ids.empty()) {
        windows.push_back(m_selector.getCurrent());
    } else {
        for (int32_t id : ids)
            windows.push_back(findWindow(id));
    }
    return windows;
}

TextAreaLayerCmdExecutor::WindowPtr TextAreaLayerCmdExecutor::readTargetOnly()
{
    std::optional<int32_t> id;
    readOperandBlock(*reader(), { { 0, id } });
    return target(id);
}

bool TextAreaLayerCmdExecutor::fastForward() const
{
    return m_execSpeed && m_execSpeed->isFastForward();
}

void TextAreaLayerCmdExecutor::apply(TextAreaLayer& window)
{
    // Only a window whose autoDisplay is 1 is applied at once; other windows keep the changes
    // pending.
    if (window.autoDisplay() == 1)
        window.applyPendingValues();
}

// ---- waiting ----

bool showAppendedText(TextAreaLayer& window, bool fastForward)
{
    // Returns true when there is nothing to wait for: auto display not 1, a fast-forward that
    // shows every inline at once, or a display that ended as soon as it started.
    if (window.autoDisplay() != 1)
        return true;
    window.applyPendingValues();
    window.setScaleBySpeed(true);
    if (fastForward) {
        window.stopDisplay();
        window.showCharactersUpTo(window.inlines().size());
        window.applyPendingValues();
    } else {
        window.startDisplay();
    }
    return !window.isDisplaying();
}

void TextAreaLayerCmdExecutor::showAndWait(const WindowPtr& window)
{
    if (!showAppendedText(*window, fastForward()))
        addPending(window);
    completeUnlessPending();
}

void TextAreaLayerCmdExecutor::addPending(const WindowPtr& window)
{
    // A window already waited for is not added twice, so it gets this executor as listener once
    // and one finish removes it.
    if (std::find(m_pending.begin(), m_pending.end(), window) != m_pending.end())
        return;
    m_pending.push_back(window);
    window->addListener(this);
}

void TextAreaLayerCmdExecutor::completeUnlessPending()
{
    // With nothing pending the command ends now; otherwise it ends in onTextAreaLayerEvent when
    // the last window finishes.
    if (m_pending.empty())
        finishCommand();
}

void TextAreaLayerCmdExecutor::onTextAreaLayerEvent(const textarealayer::TextAreaLayerEvent& event)
{
    auto found = std::find_if(m_pending.begin(), m_pending.end(),
        [&](const WindowPtr& w) { return static_cast<textarealayer::TextArea*>(w.get()) == event.source; });
    if (found == m_pending.end())
        return;
    // A window's end of display comes as a posted message, outside the decoder's call: the rest is
    // the waiting command's work, and what it throws fails that command.
    runCommandWork([this, found] {
        (*found)->removeListener(this);
        m_pending.erase(found);
        if (m_pending.empty())
            finishCommand();
    });
}

void TextAreaLayerCmdExecutor::pause()
{
    // Pausing stops the displays but keeps them pending and listened to; resume starts them again.
    for (const WindowPtr& window : m_pending)
        window->stopDisplay();
}

void TextAreaLayerCmdExecutor::resume()
{
    for (const WindowPtr& window : m_pending)
        window->startDisplay();
}

void TextAreaLayerCmdExecutor::finishNow()
{
    if (m_pending.empty())
        return;
    // The pending list is taken over and emptied before the windows are touched; clear is needed
    // because a moved-from vector's contents are not guaranteed.
    std::vector<WindowPtr> windows = std::move(m_pending);
    m_pending.clear();
    // Each window is run to its last inline and applied, so the command ends with all text shown.
    for (const WindowPtr& window : windows) {
        window->removeListener(this);
        window->stopDisplay();
        window->showCharactersUpTo(window->inlines().size());
        window->applyPendingValues();
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::abort()
{
    if (m_pending.empty())
        return;
    // Unlike finishNow, abort leaves the displays as they are and only drops the wait.
    for (const WindowPtr& window : m_pending)
        window->removeListener(this);
    m_pending.clear();
    finishCommand();
}

void TextAreaLayerCmdExecutor::saveState(ruvo::io::OutputStream& stream)
{
    // Saving needs a wait in progress; windows the layers no longer know are left out, so the
    // written count can be below the pending size, down to 0.
    if (m_pending.empty())
        throw ruvo::io::IOException("No text display is pending.");
    std::vector<int32_t> ids;
    for (const WindowPtr& window : m_pending) {
        LayerManager::FoundId found = m_layers.findLayerIdByLayer(window.get());
        if (found.found)
            ids.push_back(found.id);
    }
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids)
        ruvo::io::writeInt32(stream, id);
}

void TextAreaLayerCmdExecutor::restoreState(ruvo::io::InputStream& stream, int, CodeReader* reader, Decoder* decoder,
    bool paused)
{
    // A count of 0 is what saveState writes when the layers no longer know the windows waited for
    // (a layer removed while its text was typing): such a save loads, and the wait ends at once.
    uint32_t count = ruvo::io::readUInt32(stream);
    std::vector<WindowPtr> windows;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = ruvo::io::readInt32(stream);
        WindowPtr window = findWindow(id);
        // An id that names no message window fails the restore.
        if (!window)
            throw ruvo::io::IOException("A saved text wait names no message window.");
        windows.push_back(std::move(window));
    }
    begin(reader, decoder);
    // A window waits only while its display can still send a finish to this executor. The window's
    // own load may already have run its display to the end, and a wait saved while paused (from the
    // save window) comes back with its display stopped: not paused, the display starts here again;
    // paused, it stays stopped until resume restarts it. A window with nothing left to show sends
    // no finish and is not waited for. The display starts before the executor listens, so a finish
    // reached at once is no stray event for a later command.
    for (const WindowPtr& window : windows) {
        if (paused)
            window->stopDisplay();
        else
            window->startDisplay();
        // Example: paused with 40 of 50 inlines shown, the window is waited for; paused with all
        // 50 shown, it is not.
        const bool finishes = paused ? window->shownCount() < window->inlines().size() : window->isDisplaying();
        if (finishes)
            addPending(window);
    }
    completeUnlessPending();
}

// ---- context holder ----

bool TextAreaLayerCmdExecutor::reset()
{
    // A new game takes a snapshot on every new page until a command switches it off.
    m_snapshotOnClear = true;
    return true;
}

void TextAreaLayerCmdExecutor::save(ruvo::io::OutputStream& stream)
{
    // The flag is one byte; load reads it back with readBool.
    stream.writeByte(m_snapshotOnClear ? 1 : 0);
}

bool TextAreaLayerCmdExecutor::load(ruvo::io::InputStream& stream)
{
    m_snapshotOnClear = ruvo::io::readBool(stream);
    return true;
}

// ---- text and display ----

void TextAreaLayerCmdExecutor::text()
{
    std::u16string text = reader()->readText();
    WindowPtr window = m_selector.getCurrent();
    // Empty text or no selected window ends the command at once.
    if (text.empty() || !window) {
        finishCommand();
        return;
    }
    window->addText(text);
    showAndWait(window);
}

void TextAreaLayerCmdExecutor::formattedText()
{
    std::u16string buffer;
    int32_t width = 0;
    bool enabled = true;
    std::optional<int32_t> id;
    // The lambdas read width and enabled as they stand when each value is handled, so those
    // settings affect only values handled after them.
    readOperandBlock(*reader(), {
        { 0, id },
        Operand::onInt(1, [&](int32_t value) {
            if (enabled)
                buffer += zeroPadded(value, width);
        }),
        Operand::onWString(2, [&](std::u16string value) {
            if (enabled) {
                buffer += value;
                // Strings pad on the right with spaces: width 5 and "ab" give "ab   "; longer
                // strings stay whole.
                if (value.size() < size_t(width))
                    buffer.append(size_t(width) - value.size(), u' ');
            }
        }),
        Operand::onInt(3, [&](int32_t value) { width = std::clamp(value, 0, 100); }),
        { 4, enabled },
        Operand::onReal(5, [&](double value) {
            if (enabled)
                buffer += formatReal(value, width, 6, 'g', width != 0 ? '0' : ' ');
        }),
    });
    WindowPtr window = target(id);
    if (!window) {
        finishCommand();
        return;
    }
    window->addText(buffer);
    showAndWait(window);
}

void TextAreaLayerCmdExecutor::clearText()
{
    if (WindowPtr window = readTargetOnly()) {
        window->clearText();
        window->clearRanges();
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::newLine()
{
    if (WindowPtr window = readTargetOnly()) {
        window->addCharacter(10);
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::tab()
{
    if (WindowPtr window = readTargetOnly()) {
        window->addCharacter(9);
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::ruby()
{
    std::optional<int32_t> id;
    std::vector<std::u16string> bases;
    std::vector<std::u16string> rubies;
    readOperandBlock(*reader(), {
        { 0, id },
        Operand::list(1, bases, MaxRubyParts),
        Operand::list(2, rubies, MaxRubyParts),
    });
    // Only as many pairs as the shorter list holds are passed: 3 bases and 2 rubies give n = 2; no
    // pair at all ends the command.
    size_t n = std::min(bases.size(), rubies.size());
    WindowPtr window = target(id);
    if (!window || n == 0) {
        finishCommand();
        return;
    }
    window->addRuby(bases, rubies, n);
    showAndWait(window);
}

void TextAreaLayerCmdExecutor::inlineImage()
{
    std::optional<int32_t> id;
    int32_t image = -1;
    int32_t offset = 0;
    readOperandBlock(*reader(), { { 0, id }, { 1, image }, { 2, offset } });
    WindowPtr window = target(id);
    // An image of -1, the default when operand 1 is absent, adds nothing.
    if (!window || image == -1) {
        finishCommand();
        return;
    }
    window->addInlineImage(image, offset);
    showAndWait(window);
}

void TextAreaLayerCmdExecutor::autoIndent()
{
    std::optional<int32_t> id;
    std::optional<int32_t> kind2;
    std::optional<int32_t> kind1;
    int32_t extra = 0;
    readOperandBlock(*reader(), { { 0, id }, { 1, kind2 }, { 2, kind1 }, { 3, extra } });
    if (WindowPtr window = target(id)) {
        // kind2 is used when present and kind1 only when kind2 is absent; character 31 is added
        // either way.
        if (kind2)
            window->setAutoIndentKind2(*kind2, extra);
        else if (kind1)
            window->setAutoIndentKind1(*kind1, extra);
        window->addCharacter(31);
        apply(*window);
    }
    finishCommand();
}

void TextAreaLayerCmdExecutor::selectWindow()
{
    std::optional<int32_t> id;
    readOperandBlock(*reader(), { { 0, id } });
    // No id clears the selection.
    if (id)
        m_selector.select(*id);
    else
        m_selector.clear();
    finishCommand();
}

void TextAreaLayerCmdExecutor::startDisplay()
{
    std::vector<int32_t> ids;
    bool useSpeed = true;
    bool noWait = false;
    bool atOnce = false;
    readOperandBlock(*reader(), {
        Operand::list(0, ids, MaxListedWindows),
        { 1, useSpeed },
        { 2, noWait },
        { 3, atOnce },
    });
    for (const WindowPtr& window : windowsOf(ids)) {
        if (!window)
            continue;
        // At once, or a speed-using display under fast-forward, runs the window to its last
        // inline; otherwise the display starts with speed scaling as useSpeed says.
        if (atOnce || (useSpeed && fastForward())) {
            window->stopDisplay();
            window->showCharactersUpTo(window->inlines().size());
            window->applyPendingValues();
        } else {
            window->setScaleBySpeed(useSpeed);
            window->startDisplay();
        }
        // noWait skips the wait; a window whose display already ended is not waited for either.
        if (!noWait && window->isDisplaying())
            addPending(window);
    }
    completeUnlessPending();
}

void TextAreaLayerCmdExecutor::waitDisplay()
{
    std::vector<int32_t> ids;
    bool all = false;
    readOperandBlock(*reader(), { Operand::list(0, ids, MaxListedWindows), { 1, all } });
    std::vector<WindowPtr> windows;
    if (all) {
        // With all set, every layer of the message window type is waited for and the listed ids
        // are ignored.
        for (int32_t id : m_layers.findLayersByType(TextAreaLayer::TypeName))
            windows.push_back(findWindow(id));
    } else {
        windows = windowsOf(ids);
    }
    for (const WindowPtr& window : windows) {
        if (window && window->isDisplaying())
            addPending(window);
    }
    completeUnlessPending();
}

void TextAreaLayerCmdExecutor::autoDisplay()
{
    std::optional<int32_t> id;
    std::optional<int32_t> value;
    readOperandBlock(*reader(), {
        { 0, id },
        // Tag 1 true: display 0 (off); tag 2 true: display 1 (at once).
        Operand::onBool(1, 2, [&value](uint8_t tag, bool on) {
            // With neither tag true, value stays empty and the window's setting is left as it was.
            if (on)
                value = tag - 1;
        }),
    });
    WindowPtr window = target(id);
    if (window && value)
        window->setAutoDisplay(*value);
    finishCommand();
}

void TextAreaLayerCmdExecutor::pushWait()
{
    std::optional<int32_t> id;
    std::optional<int32_t> ms;
    readOperandBlock(*reader(), { { 0, id }, { 1, ms } });
    WindowPtr window = target(id);
    // Without a millisecond value nothing is pushed.
    if (window && ms)
        window->pushCharacterWait(*ms);
    finishCommand();
}

void TextAreaLayerCmdExecutor::popWait()
{
    if (WindowPtr window = readTargetOnly())
        window->popCharacterWait();
    finishCommand();
}

void TextAreaLayerCmdExecutor::noWait()
{
    // noWait pushes a wait of 0 on the same stack that pushWait uses.
    if (WindowPtr window = readTargetOnly())
        window->pushCharacterWait(0);
    finishCommand();
}

void TextAreaLayerCmdExecutor::history()
{
    std::optional<int32_t> id;
    std::optional<bool> record;
    readOperandBlock(*reader(), { { 0, id }, { 1, record } });
    WindowPtr window = target(id);
    // Without the record operand the setting is left as it was.
    if (window && record)
        window->setRecordHistory(*record);
    finishCommand();
}

void TextAreaLayerCmdExecutor::newPage()
{
    std::vector<int32_t> ids;
    std::optional<bool> snapshotSwitch;
    std::optional<bool> snapshotNow;
    readOperandBlock(*reader(), {
        Operand::list(0, ids, MaxListedWindows),
        { 1, snapshotSwitch },
        { 2, snapshotNow },
    });
    for (const WindowPtr& window : windowsOf(ids)) {
        if (!window)
            continue;
        window->clearText();
        window->clearRanges();
        apply(*window);
    }
    // The switch changes the lasting setting; snapshotNow decides for this page only. Example:
    // switch false and no snapshotNow takes none; switch absent and snapshotNow true takes one and
    // keeps the setting.
    if (snapshotSwitch)
        m_snapshotOnClear = *snapshotSwitch;
    finishCommand();
    // The snapshot is taken after finishCommand, once the pages are cleared.
    if (snapshotNow.value_or(m_snapshotOnClear) && m_snapshot)
        m_snapshot();
}

}
