/*
 * Builds and runs the settings dialog and the user command that opens it.
 * UserCmdConfigQiv::execute makes a fresh ConfigWindowQiv on each run, pauses the game and listens
 * for the window's frame event. buildContents reads the scenario's "ConfigWindow" tabs and makes
 * one page for each usable entry through makePage and addPage. It wires TabHeader so that choosing
 * a tab shows its page and calls that page's pageShown. Controls write settings as they change, so
 * OK only closes, Cancel reverts every page first, and "Reset Tab" asks through a Yes/No box
 * before it resets one page.
 */
#include "windows/ConfigWindow.h"

#include "app/MessageBoxFactory.h"
#include "core/MessageCatalog.h"
#include "scenario/PauseState.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/RadioButton.h"
#include "ui/TextLabel.h"
#include "ui/UIComponent.h"
#include "ui/ScrollablePanel.h"
#include "windows/AudioConfigPanel.h"
#include "windows/GeneralConfigPanel.h"
#include "windows/KeyMapConfigPanel.h"
#include "windows/MessageBox.h"
#include "windows/SaveWindow.h"

#include <cstdio>

namespace tyr {

using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::qiv::Panel;
using ruvo::qiv::PushButton;

namespace {

// Formats one int into an id such as "tab3" or "tab3-panel". The 32-byte buffer holds any int with
// these short formats, and snprintf truncates rather than overflows.
std::string numbered(const char* format, int32_t n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(n));
    return buffer;
}

// Makes a newly created component visible and marks it for repaint, then passes it on, so creating
// and showing read as one expression.
template<typename T>
ComponentPtr<T> shown(ComponentPtr<T> component)
{
    component->setVisible(true);
    component->invalidateAll();
    return component;
}

}

ruvo::qiv::Panel* makeScrolledPageContent(Panel& page, std::vector<ComponentPtr<ruvo::imagecompo::Component>>& parts)
{
    // The scroll view is a child of the page and the content is a child of the scroll view's inner
    // window. Both go into parts, so the caller's list keeps them alive for as long as the page.
    auto scroll = shown(makeComponent<ruvo::qiv::ScrollablePanel>(&page, "", "tyr-config-page-scroll"));
    auto content = shown(makeComponent<Panel>(scroll->getWindow(), "", "tyr-config-page-content"));
    scroll->setContent(content.get());
    parts.push_back(scroll);
    parts.push_back(content);
    return content.get();
}

TabHeader::TabHeader(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass)
    : UIComponentWithBG(parent, std::move(id), std::move(styleClass), "TabHeader")
{
    setVisible(true);
    setFocusable(true);
    m_group.addChangeListener(this);
}

TabHeader::~TabHeader()
{
    m_group.removeChangeListener(this);
}

void TabHeader::addTab(const std::u16string& caption)
{
    // The id uses the count before insertion, so buttons are named tab0, tab1 and so on in the
    // order added, and each new button goes at the end of the group.
    auto button = makeComponent<ruvo::qiv::RadioButton>(this, numbered("tab%d", m_group.getButtonCount()),
        "tab-header-button");
    button->setText(caption);
    button->setVisible(true);
    button->invalidateAll();
    m_group.insertButton(m_group.getButtonCount(), button);
}

void TabHeader::showPage(int32_t index)
{
    if (!m_pageContainer)
        return;
    int32_t position = 0;
    ruvo::imagecompo::Component* page = nullptr;
    // Walks the container's children in order and makes visible only the one whose position equals
    // index. With index 1 and three children, children 0 and 2 are hidden and child 1 is shown. An
    // index past the last child hides every page, leaves page null and skips both the handler and
    // the focus step.
    for (auto* child : m_pageContainer->getChildren()) {
        const bool visible = position++ == index;
        if (child->isVisible() != visible) {
            child->setVisible(visible);
            child->invalidateAll();
        }
        if (visible)
            page = child;
    }
    // The first show (m_shownPage still -1) and a reselect of the same tab are not switches, so
    // they never move the focus.
    const bool switched = m_shownPage >= 0 && index != m_shownPage;
    m_shownPage = index;
    if (m_pageShown && page)
        m_pageShown(index);
    // After the page has brought its controls up to date: a list it rebuilt has its rows again.
    if (switched && page)
        focusShownPage(index, *page);
}

void TabHeader::focusShownPage(int32_t index, ruvo::imagecompo::Component& page)
{
    ruvo::qiv::RadioButton* tab = m_group.getButton(index);
    if (tab && tab->hasFocus())
        return;
    // If the window around the header does not hold the focus, choosing a tab must not pull the
    // focus into it.
    if (ruvo::qiv::UIComponent* frame = ruvo::qiv::enclosingFrame(this); frame && !frame->hasFocus())
        return;
    auto* widget = ruvo::qiv::asUIComponent(&page);
    if (ruvo::qiv::UIComponent* first = widget ? widget->findFirstFocusable() : nullptr)
        first->requestFocus();
    else if (tab)
        tab->requestFocus();
}

void TabHeader::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // event.value is the selected button's position, which is also the page's position among the
    // container's children.
    if (event.source == &m_group)
        showPage(event.value);
}

ConfigWindowQiv::ConfigWindowQiv(ruvo::imagecompo::Component* parent, std::shared_ptr<AudioManager> audio,
    std::shared_ptr<VyrReader> reader, std::shared_ptr<UserSettingManager> settings,
    std::shared_ptr<VirtualFontNameTable> fonts, std::shared_ptr<MessageBoxFactory> boxes)
    : Frame(parent, "", "tyr-config")
    , m_audio(std::move(audio))
    , m_reader(std::move(reader))
    , m_settings(std::move(settings))
    , m_fonts(std::move(fonts))
    , m_boxes(std::move(boxes))
{
    setFocusable(true);
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    addRoutedListener(RightPressList, this);
    buildContents();
}

ConfigWindowQiv::~ConfigWindowQiv()
{
    // Undoes the constructor's registrations. The header's handler captures this, so it is cleared
    // before the members go, and a pending confirmation box is dropped.
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    removeRoutedListener(RightPressList, this);
    if (m_tabHeader)
        m_tabHeader->setPageShownHandler(nullptr);
    m_box.reset();
}

void ConfigWindowQiv::buildContents()
{
    m_header = shown(makeComponent<Panel>(this, "header", "tyr-config-header"));
    m_caption = shown(makeComponent<ruvo::qiv::TextLabel>(m_header.get(), "caption", "tyr-config-caption"));
    m_caption->setText(ruvo::core::translate("User Settings"));

    m_body = shown(makeComponent<Panel>(this, "body", "tyr-config-body"));
    // The tab body is the header's page container, so every page that makePage creates there
    // becomes one of the children that showPage switches.
    m_tabHeader = makeComponent<TabHeader>(m_body.get(), "config-tab-header", "tyr-config-tab-header");
    m_tabBody = shown(makeComponent<Panel>(m_body.get(), "config-tab-body", "tab-body-panel"));
    m_tabHeader->setPageContainer(m_tabBody.get());
    m_tabHeader->setPageShownHandler([this](int32_t index) {
        // The tab position indexes m_pages directly. This works because each tab added gets
        // exactly one entry there, in the same order.
        if (index < static_cast<int32_t>(m_pages.size()))
            m_pages[static_cast<size_t>(index)]->pageShown();
    });

    // With no reader or no "Tabs" tuple, count is 0 and the window has no tabs, only OK and
    // Cancel.
    auto config = m_reader ? m_reader->getOptionMap("ConfigWindow") : nullptr;
    auto tabs = getVyrOptionTuple(config, "Tabs");
    const size_t count = tabs ? tabs->items.size() : 0;
    for (size_t n = 0; n < count; ++n) {
        auto entry = toVyrOptionMap(tabs->items[n]);
        if (!entry)
            continue;
        const std::u16string name = getVyrOptionString(entry, "Name", u"");
        if (name.empty())
            continue;
        const std::u16string type = getVyrOptionString(entry, "Type", u"");
        // Page ids use the entry's position in the tuple, while button ids use the number of tabs
        // made so far. With the second entry skipped, the third entry makes button "tab1" and page
        // "tab2-panel".
        const std::string pageId = numbered("tab%d-panel", static_cast<int32_t>(n));
        const ConfigPage page = makePage(type, pageId, entry);
        // An unknown type makes no page. The tab is added only after its page exists, which keeps
        // tabs, pages and m_pages aligned.
        if (!page.component)
            continue;
        m_tabHeader->addTab(name);
        addPage(page.component, page.panel);
    }

    auto& group = m_tabHeader->getGroup();
    // Selecting the first tab reaches showPage through the group's change listener, and showPage
    // hides every other page.
    if (group.getButtonCount() > 0 && group.getSelectedIndex() != 0)
        group.getButton(0)->getModel().setSelected(true);

    m_footer = shown(makeComponent<Panel>(this, "footer", "tyr-config-footer"));
    m_ok = shown(makeComponent<PushButton>(m_footer.get(), "ok-button", "tyr-config-ok"));
    m_ok->setText(ruvo::core::translate("OK"));
    m_ok->setActionCommand(OkCommand, 0, 0);
    m_ok->addActionListener(this);
    m_cancel = shown(makeComponent<PushButton>(m_footer.get(), "cancel-button", "tyr-config-cancel"));
    m_cancel->setText(ruvo::core::translate("Cancel"));
    m_cancel->setActionCommand(CancelCommand, 0, 0);
    m_cancel->addActionListener(this);

    pack();
    centerInParent();
}

ConfigWindowQiv::ConfigPage ConfigWindowQiv::makePage(const std::u16string& type, const std::string& pageId,
    const std::shared_ptr<VyrOptionMap>& entry)
{
    if (type == u"General") {
        auto page = makeComponent<GeneralConfigPanel>(m_tabBody.get(), pageId, "tyr-config-general-panel");
        page->buildItems(m_reader.get(), m_settings, m_audio, m_fonts, entry);
        m_parts.push_back(page);
        return { page.get(), page.get() };
    }
    if (type == u"Audio") {
        // An Audio tab wraps the audio panel in a plain page and a scroll view. The page is the
        // tab's component, while the inner audio panel is what Cancel and Reset drive.
        auto page = shown(makeComponent<Panel>(m_tabBody.get(), pageId, "tyr-config-audio-type-panel"));
        auto scroll = shown(makeComponent<ruvo::qiv::ScrollablePanel>(page.get(), "", "tyr-config-audio-panel"));
        auto audio = makeComponent<AudioConfigPanel>(scroll->getWindow(), "", "tyr-config-audio-panel-content");
        scroll->setContent(audio.get());
        audio->setup(m_audio, m_reader.get());
        m_parts.push_back(page);
        m_parts.push_back(scroll);
        m_parts.push_back(audio);
        return { page.get(), audio.get() };
    }
    if (type == u"Key") {
        auto page = makeComponent<KeyMapConfigPanel>(m_tabBody.get(), pageId, "tyr-config-key-map-panel");
        m_parts.push_back(page);
        return { page.get(), page.get() };
    }
    return {};
}

void ConfigWindowQiv::addPage(ruvo::imagecompo::Component* page, ConfigPanel* panel)
{
    auto footer = shown(makeComponent<Panel>(page, "", "tyr-config-tab-footer"));
    auto reset = shown(makeComponent<PushButton>(footer.get(), "reset-button", "tyr-config-reset"));
    reset->setText(ruvo::core::translate("Reset Tab"));
    // The second command value is m_pages.size(), read before the push_back below. That is the
    // position this panel is about to take, so the button resets its own page.
    reset->setActionCommand(ResetCommand, static_cast<int32_t>(m_pages.size()), 0);
    reset->addActionListener(this);
    m_parts.push_back(footer);
    m_parts.push_back(reset);
    if (panel)
        m_pages.push_back(panel);
}

void ConfigWindowQiv::activate(bool takeFocus)
{
    setVisible(true);
    invalidateAll();
    // The base activation runs without taking the focus. The window requests the focus itself only
    // when asked, then captures input as a modal.
    Frame::activate(false);
    if (takeFocus)
        requestFocus();
    MessageBoxQivImpl::captureModal(*this);
}

void ConfigWindowQiv::close()
{
    MessageBoxQivImpl::closeModal(*this);
}

void ConfigWindowQiv::revertAllPages()
{
    for (auto* page : m_pages)
        page->revertChanges();
}

void ConfigWindowQiv::actionPerformed(const ruvo::core::ActionEvent& event)
{
    if (!isOpen())
        return;
    switch (event.command[0]) {
    // Controls have already written their settings, so OK only closes the window.
    case OkCommand:
        close();
        break;
    case CancelCommand:
        // The pages are reverted before closing, and the flag is set before close, so anything the
        // close notifies already sees wasCancelled as true.
        revertAllPages();
        m_cancelled = true;
        close();
        break;
    case ResetCommand: {
        const int32_t page = event.command[1];
        // A page out of range, or a confirmation that is still pending, makes the click do
        // nothing, so two boxes can never be open at once.
        if (page < 0 || page >= static_cast<int32_t>(m_pages.size()) || m_resetPending)
            return;
        m_box.reset();
        if (!m_boxes)
            return;
        m_box = m_boxes->create(getParent(),
            ruvo::core::translate("Are you sure you want to reset the settings on the current tab?"), MessageBoxYesNo);
        if (!m_box)
            return;
        m_box->addResultListener(boxListener(this, &ConfigWindowQiv::onResetAnswered));
        m_box->show();
        // Input stays disabled and m_resetPending stays at 1 until onResetAnswered. If there is no
        // factory or no box was made, nothing is pending and input stays enabled.
        setInputEnabled(false);
        m_resetPending = 1;
        m_resetPage = page;
        break;
    }
    default:
        break;
    }
}

void ConfigWindowQiv::onResetAnswered(const MessageBoxEvent& event)
{
    if (!isOpen() || m_resetPending != 1)
        return;
    if (event.result == MessageBoxResultYes && m_resetPage >= 0 && m_resetPage < static_cast<int32_t>(m_pages.size())) {
        // resetToDefaults writes the settings without touching the controls, so updateFromSettings
        // follows to make them show the defaults. Any answer other than Yes changes nothing, but
        // input is enabled again either way.
        m_pages[m_resetPage]->resetToDefaults();
        m_pages[m_resetPage]->updateFromSettings();
    }
    m_resetPending = 0;
    setInputEnabled(true);
}

void ConfigWindowQiv::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (isOpen() && ruvo::qiv::matchesKeyCommand(u"Basic.Escape", event))
        close();
}

bool ConfigWindowQiv::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // Nothing behind the window sees a key that reached it.
    return true;
}

void ConfigWindowQiv::rightPressed(ruvo::imagecompo::RoutedEventArgs& args)
{
    if (!isOpen())
        return;
    // The right button closes and keeps the settings, and marks the event handled so nothing
    // behind the window reacts to it.
    close();
    args.handled = true;
}

// Font sample defaults, read by the general page's font lists and replaced for each scenario by
// readFontSampleOptions.
std::u16string fontSampleText = u"\u3042\u30a2Aa01";
int32_t fontSampleHeight = 16;

UserCmdConfigQiv::UserCmdConfigQiv(std::shared_ptr<UserSettingManager> settings, ruvo::imagecompo::Component* parent,
    std::shared_ptr<PauseState> pause, std::shared_ptr<AudioManager> audio, std::shared_ptr<VirtualFontNameTable> fonts,
    std::shared_ptr<VyrReader> reader, std::shared_ptr<MessageBoxFactory> boxes)
    : UserCmd(u"Config")
    , m_settings(std::move(settings))
    , m_parent(parent)
    , m_pause(std::move(pause))
    , m_audio(std::move(audio))
    , m_fonts(std::move(fonts))
    , m_reader(std::move(reader))
    , m_boxes(std::move(boxes))
{
    readFontSampleOptions(m_reader.get());
}

UserCmdConfigQiv::~UserCmdConfigQiv()
{
    if (m_window)
        detachFrame(m_window.get());
}

void UserCmdConfigQiv::readFontSampleOptions(const VyrReader* reader)
{
    auto config = reader ? reader->getOptionMap("ConfigWindow") : nullptr;
    const std::u16string text = getVyrOptionString(config, "FontSampleText", u"");
    if (!text.empty())
        fontSampleText = text;
    const int32_t height = getVyrOptionInt(config, "FontSampleHeight", 0);
    // A missing or non-positive height reads as 0 and keeps the current value, as does any height
    // above 1023. An empty text keeps the current text.
    if (height >= 1 && height <= 1023)
        fontSampleHeight = height;
}

void UserCmdConfigQiv::execute()
{
    // Each run makes a new window, so the values Cancel goes back to are those of this opening. A
    // window left over from an earlier run is detached first.
    if (m_window)
        detachFrame(m_window.get());
    m_window = makeComponent<ConfigWindowQiv>(m_parent, m_audio, m_reader, m_settings, m_fonts, m_boxes);
    m_window->addFrameEventListener(frameListener(this, &UserCmdConfigQiv::onFrameEvent));
    m_window->activate(true);
    if (m_pause)
        m_pause->pause();
}

void UserCmdConfigQiv::onFrameEvent(const ruvo::qiv::FrameEvent& event)
{
    if (!m_window || event.frame != m_window.get())
        return;
    if (m_pause)
        m_pause->resume();
    // wasCancelled is read before finish and before m_window is cleared, because the window is
    // released here. The kept handler runs last, after the command has finished.
    bool kept = !m_window->wasCancelled();
    finish(true);
    m_window = nullptr;
    if (kept && m_settingsKept)
        m_settingsKept();
}

}
