#include "windows/AudioConfigPanel.h"

#include "audio/AudioManager.h"
#include "core/MessageCatalog.h"
#include "core/ScopeRestore.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "raster3d/Canvas.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"
#include "ui/ImageLabel.h"
#include "ui/ImageLoader.h"
#include "ui/Layout.h"
#include "ui/LayoutMath.h"
#include "ui/PushButton.h"
#include "ui/SliderBase.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"
#include "ui/ToggleButton.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

namespace tyr {

using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::qiv::Panel;
using ruvo::qiv::saturateLength;

namespace {

constexpr int32_t kMaxLevel = 10;

std::string classId(const char* format, int32_t audioClass)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(audioClass));
    return buffer;
}

template<typename T>
ComponentPtr<T> shown(ComponentPtr<T> component)
{
    component->setVisible(true);
    component->invalidateAll();
    return component;
}

// A row's name panel, which can be asked to be at least as wide as the page's name column.
class NamePanel final : public Panel {
public:
    using Panel::Panel;

    ruvo::qiv::Size getPreferredSize() override
    {
        ruvo::qiv::Size size = Panel::getPreferredSize();
        size.width = std::max(size.width, m_columnWidth);
        return size;
    }

    int32_t columnWidth() const { return m_columnWidth; }
    void setColumnWidth(int32_t width) { m_columnWidth = width; }
    // The width the sheet and the content ask for, within the space of the last layout.
    int32_t naturalWidth()
    {
        ruvo::core::ScopedValue<int32_t> noColumnWidth(m_columnWidth, 0);
        return computeSize(getLastAvailable()).width;
    }

private:
    int32_t m_columnWidth { 0 };
};

// What the sheet says of a children panel that would hold the root classes inside the page.
class RootChildrenStyle final : public ruvo::qiv::Styleable {
public:
    explicit RootChildrenStyle(const ruvo::qiv::Styleable* page)
        : m_page(page)
    {
    }

    const std::string& styleTypeName() const override { return m_typeName; }
    const std::string& styleId() const override { return m_id; }
    const std::string& styleClass() const override { return m_styleClass; }
    const ruvo::qiv::Styleable* styleParent() const override { return m_page; }

private:
    const ruvo::qiv::Styleable* m_page;
    std::string m_typeName { "Panel" };
    std::string m_id;
    std::string m_styleClass { "tyr-config-sound-class-children-panel" };
};

// Adds where the component lies in the page to (x, y), in 64 bits: the sheet's lengths may add up
// past the 32-bit range. False when the component is not inside the page.
bool originInPage(const ruvo::imagecompo::Component* page, const ruvo::imagecompo::Component* component, int64_t& x,
    int64_t& y)
{
    for (; component && component != page; component = component->getParent()) {
        x += component->getX();
        y += component->getY();
    }
    return component == page;
}

int32_t resourceOf(const VyrOptionMapPtr& entry, const char* key)
{
    auto resource = entry ? toVyrOptionResource(entry->find(key)) : nullptr;
    return resource ? static_cast<int32_t>(resource->index) : -1;
}

}

AudioConfigPanel::AudioConfigPanel(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass)
    : Panel(parent, std::move(id), std::move(styleClass))
{
    setVisible(true);
    // Both are plain numbers in the sheet (a colour #AARRGGBB is one).
    const auto nested = ruvo::qiv::getStyleLayoutProperty(this, "nested-class-panel", {});
    m_nested = nested.kind == ruvo::qiv::LayoutProperty::Number && nested.value != 0;
    const auto lineColor = ruvo::qiv::getStyleLayoutProperty(this, "tree-line-color", {});
    if (lineColor.kind == ruvo::qiv::LayoutProperty::Number)
        m_treeLineColor = static_cast<uint32_t>(lineColor.value);
    // The page's own layout places flat rows, a grid of one row per class. Nested, the page holds the
    // panels of the root classes as a children panel holds a class's children, one below the other,
    // and lays them out as the sheet lays out the children panels.
    if (m_nested) {
        const RootChildrenStyle rootChildren(this);
        if (auto layout = ruvo::qiv::getStyleObjectProperty<ruvo::qiv::Layout>(&rootChildren, "layout"))
            setLayout(std::move(layout));
    }
}

AudioConfigPanel::~AudioConfigPanel()
{
    if (!m_audio)
        return;
    for (const Row& row : m_rows) {
        if (row.testResource < 0)
            continue;
        m_audio->stopSound(row.testSoundId, 0);
        m_audio->setClassSoundsEnabled(row.audioClass, true);
    }
}

uint64_t AudioConfigPanel::treeKey(AudioManager* audio, int32_t audioClass)
{
    uint64_t key = 0;
    int32_t current = audioClass;
    for (int32_t steps = 0; steps < AudioClass::Count && AudioClass::isClass(current); ++steps) {
        key = (key >> 8) | (static_cast<uint64_t>(current) << 56);
        const AudioClass* c = audio ? audio->audioClass(current) : nullptr;
        current = c ? c->parent : -1;
    }
    return key;
}

void AudioConfigPanel::setup(std::shared_ptr<AudioManager> audio, const VyrReader* reader)
{
    m_audio = std::move(audio);
    auto list = reader ? reader->getOptionTuple("AudioClasses") : nullptr;
    if (list) {
        for (const auto& node : list->items) {
            auto entry = toVyrOptionMap(node);
            auto id = entry ? toVyrOptionInteger(entry->find("Id")) : nullptr;
            auto name = entry ? toVyrOptionString(entry->find("Name")) : nullptr;
            if (!id || !name)
                continue;
            Row row;
            row.audioClass = id->value;
            const AudioClass* c = m_audio ? m_audio->audioClass(row.audioClass) : nullptr;
            row.parent = c ? c->parent : -1;
            row.icon = resourceOf(entry, "Icon");
            row.name = name->value;
            row.testSoundId = getVyrOptionInt(entry, "TestAudioId", 0);
            row.testResource = resourceOf(entry, "TestResource");
            row.testVolume = getVyrOptionInt(entry, "TestVolume", 10000);
            row.enabledAtBuild = classEnabled(row.audioClass) ? 1 : 0;
            row.volumeAtBuild = classVolume(row.audioClass);
            int32_t level = 0;
            for (int32_t p = row.parent; AudioClass::isClass(p) && level < AudioClass::Count; ++level) {
                const AudioClass* pc = m_audio->audioClass(p);
                p = pc ? pc->parent : -1;
            }
            row.level = std::min(level, kMaxLevel);
            m_rows.push_back(std::move(row));
        }
    }
    std::sort(m_rows.begin(), m_rows.end(), [this](const Row& a, const Row& b) {
        return treeKey(m_audio.get(), a.audioClass) < treeKey(m_audio.get(), b.audioClass);
    });

    std::map<int32_t, Panel*> childrenPanels;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        if (!m_nested) {
            buildRow(row, this);
            continue;
        }
        auto found = childrenPanels.find(row.parent);
        ruvo::imagecompo::Component* container = found != childrenPanels.end() ? found->second : this;
        auto classPanel = shown(makeComponent<Panel>(container, classId("sound-class%d-panel", row.audioClass),
            "tyr-config-sound-class-panel"));
        auto control = shown(makeComponent<Panel>(classPanel.get(), classId("sound-class%d-control", row.audioClass),
            "tyr-config-sound-class-control-panel"));
        m_parts.push_back(classPanel);
        m_parts.push_back(control);
        if (i + 1 < m_rows.size() && m_rows[i + 1].parent == row.audioClass) {
            auto children = shown(makeComponent<Panel>(classPanel.get(),
                classId("sound-class%d-children", row.audioClass), "tyr-config-sound-class-children-panel"));
            m_parts.push_back(children);
            childrenPanels[row.audioClass] = children.get();
        }
        buildRow(row, control.get());
    }
}

void AudioConfigPanel::buildRow(Row& row, ruvo::imagecompo::Component* container)
{
    const int32_t n = row.audioClass;
    auto name = shown(makeComponent<NamePanel>(container, classId("sound-class%d-name", n),
        classId("tyr-config-sound-class-name-l%d", row.level)));
    // The icon is a scenario image resource; the kit's image loader reads those by index.
    if (row.icon >= 0) {
        auto icon = shown(makeComponent<ruvo::qiv::ImageLabel>(name.get(), classId("sound-class%d-icon", n),
            "tyr-config-sound-class-icon"));
        icon->setImage(ruvo::qiv::loadImage(row.icon));
        m_parts.push_back(icon);
    }
    auto text = shown(makeComponent<ruvo::qiv::TextLabel>(name.get(), classId("sound-class%d-text", n),
        "tyr-config-sound-class-text"));
    text->setText(row.name);
    auto check = shown(makeComponent<ruvo::qiv::ToggleButton>(container, classId("sound-class%d-enabled", n),
        "tyr-config-sound-class-enabled"));
    check->setSelected(classEnabled(n));
    check->addChangeListener(this);

    auto button = [&](const char* idFormat, const char* styleClass, const std::u16string& caption, int32_t action) {
        auto b = shown(makeComponent<ruvo::qiv::PushButton>(container, classId(idFormat, n), styleClass));
        b->setText(caption);
        b->setActionCommand(action, n, 0);
        b->addActionListener(this);
        m_parts.push_back(b);
        return b;
    };
    button("sound-class%d-down", "tyr-config-sound-class-down", u"-", Down);
    button("sound-class%d-min", "tyr-config-sound-class-min", ruvo::core::translate("Min"), Min);
    auto slider = shown(makeComponent<ruvo::qiv::Slider>(container, classId("sound-class%d-volume", n),
        "tyr-config-sound-class-volume"));
    slider->setMinimum(0);
    slider->setMaximum(100);
    slider->setUnitIncrement(2);
    slider->setBlockIncrement(4);
    slider->setValue(classVolume(n) / 100, true);
    slider->addChangeListener(this);
    button("sound-class%d-max", "tyr-config-sound-class-max", ruvo::core::translate("Max"), Max);
    button("sound-class%d-up", "tyr-config-sound-class-up", u"+", Up);
    auto test = button("sound-class%d-test", "tyr-config-sound-class-test", ruvo::core::translate("Sound"), Test);
    if (row.testResource < 0)
        test->setEnabled(false);

    row.namePanel = name.get();
    row.checkBox = check.get();
    row.slider = slider.get();
    m_parts.push_back(name);
    m_parts.push_back(text);
    m_parts.push_back(check);
    m_parts.push_back(slider);
}

AudioConfigPanel::Row* AudioConfigPanel::findRow(int32_t audioClass)
{
    for (Row& row : m_rows) {
        if (row.audioClass == audioClass)
            return &row;
    }
    return nullptr;
}

bool AudioConfigPanel::classEnabled(int32_t audioClass) const
{
    const AudioClass* c = m_audio ? m_audio->audioClass(audioClass) : nullptr;
    return c ? c->enabled != 0 : true;
}

int32_t AudioConfigPanel::classVolume(int32_t audioClass) const
{
    const AudioClass* c = m_audio ? m_audio->audioClass(audioClass) : nullptr;
    return c ? c->volume : 10000;
}

void AudioConfigPanel::setClassEnabled(int32_t audioClass, bool enabled)
{
    AudioClass* c = m_audio ? m_audio->audioClass(audioClass) : nullptr;
    if (!c)
        return;
    c->enabled = enabled ? 1 : 0;
    m_audio->updateAudibility();
}

void AudioConfigPanel::revertChanges()
{
    for (const Row& row : m_rows) {
        setClassEnabled(row.audioClass, row.enabledAtBuild != 0);
        if (m_audio)
            m_audio->setClassVolume(row.audioClass, row.volumeAtBuild);
    }
}

void AudioConfigPanel::resetToDefaults()
{
    for (const Row& row : m_rows) {
        const AudioClass* c = m_audio ? m_audio->audioClass(row.audioClass) : nullptr;
        setClassEnabled(row.audioClass, c ? c->storedEnabled != 0 : true);
        if (m_audio)
            m_audio->setClassVolume(row.audioClass, c ? c->storedVolume : 10000);
    }
}

void AudioConfigPanel::updateFromSettings()
{
    for (const Row& row : m_rows) {
        const bool enabled = classEnabled(row.audioClass);
        if (row.checkBox->getModel().isSelected() != enabled)
            row.checkBox->setSelected(enabled);
        row.slider->setValue(classVolume(row.audioClass) / 100, true);
    }
}

void AudioConfigPanel::paintContent(ruvo::screen2d::Canvas& canvas)
{
    Panel::paintContent(canvas);
    ruvo::image::Image* target = canvas.getImage().get();
    if (!target || (m_treeLineColor >> 24) == 0)
        return;
    // Each row's name panel sets where its children's lines start: 7 px into its content and 3 px
    // below it. A row of level L draws down from the last start of its level to the middle of its
    // name panel, then across to 2 px before the name; the next row of that level starts there.
    // In the page's own coordinates, those of the canvas image here; in 64 bits, as the sheet's
    // lengths may reach the ends of the 32-bit range.
    int64_t startX[kMaxLevel + 2] {};
    int64_t startY[kMaxLevel + 2] {};
    auto line = [&](int64_t x, int64_t y, int64_t width, int64_t height) {
        if (width > 0 && height > 0)
            ruvo::image::fillRect(target, saturateLength(x), saturateLength(y), saturateLength(width),
                saturateLength(height), m_treeLineColor);
    };
    for (const Row& row : m_rows) {
        if (!row.namePanel || row.level < 0 || row.level > kMaxLevel)
            continue;
        const ruvo::imagecompo::Rect content = row.namePanel->getClientArea();
        int64_t x = 0;
        int64_t y = 0;
        if (!originInPage(this, row.namePanel, x, y))
            continue;
        const int64_t left = x + content.x;
        const int64_t top = y + content.y;
        const int64_t bottom = top + content.height;
        const int64_t mid = (top + bottom) / 2;
        const int32_t level = row.level;
        if (level >= 1) {
            line(startX[level], startY[level], 1, mid - startY[level]);
            line(startX[level] + 1, mid, left - 2 - (startX[level] + 1), 1);
            startY[level] = mid;
        }
        startX[level + 1] = left + 7;
        startY[level + 1] = bottom + 3;
    }
}

void AudioConfigPanel::afterLayout()
{
    Panel::afterLayout();
    if (!m_nested || !getLayout())
        return;
    // A widened name panel may move what follows it (a centring sheet); a few rounds settle that.
    for (int32_t round = 0; round < 3 && alignNameColumn(); ++round)
        getLayout()->layoutChildren(*this);
}

// Flat rows share the page's grid, whose first column fits the widest name panel. Nested rows lie
// each in its own panels, so nothing lines their controls up: the name panels make the column
// themselves. Each one is made wide enough to end where the widest ends, counted from the page's
// left edge; a row that its parents' panels indent gets a name panel narrower by that indent, and
// every row's controls start at the same x. True when a width changed and the rows need a new layout.
bool AudioConfigPanel::alignNameColumn()
{
    struct Cell {
        NamePanel* panel;
        int64_t left;
    };
    std::vector<Cell> cells;
    int64_t columnEnd = std::numeric_limits<int64_t>::min();
    for (const Row& row : m_rows) {
        auto* panel = static_cast<NamePanel*>(row.namePanel);
        if (!panel)
            continue;
        int64_t x = panel->getRect().x;
        int64_t y = panel->getRect().y;
        if (!originInPage(this, panel, x, y))
            continue;
        cells.push_back({ panel, x });
        columnEnd = std::max(columnEnd, x + panel->naturalWidth());
    }
    bool changed = false;
    for (const Cell& cell : cells) {
        const int32_t width = saturateLength(columnEnd - cell.left);
        if (cell.panel->columnWidth() != width) {
            cell.panel->setColumnWidth(width);
            changed = true;
        }
    }
    return changed;
}

void AudioConfigPanel::stateChanged(const ruvo::core::ChangeEvent& event)
{
    for (const Row& row : m_rows) {
        if (event.source == static_cast<ruvo::qiv::AbstractButton*>(row.checkBox) && (event.what & ruvo::qiv::ButtonModel::Selected)) {
            setClassEnabled(row.audioClass, (event.value & ruvo::qiv::ButtonModel::Selected) != 0);
            return;
        }
        if (event.source == static_cast<ruvo::qiv::SliderBase*>(row.slider) && event.what == ruvo::qiv::SliderBase::ValueChanged) {
            if (m_audio)
                m_audio->setClassVolume(row.audioClass, row.slider->getValue() * 100);
            return;
        }
    }
}

void AudioConfigPanel::actionPerformed(const ruvo::core::ActionEvent& event)
{
    Row* row = findRow(event.command[1]);
    if (!row)
        return;
    ruvo::qiv::Slider& slider = *row->slider;
    switch (event.command[0]) {
    case Test:
        if (row->testResource < 0 || !m_audio)
            return;
        m_audio->removeSound(row->testSoundId);
        m_audio->setClassSoundsEnabled(row->audioClass, false);
        m_audio->createSound(row->testSoundId, row->audioClass, row->testResource, row->testVolume, 0, 0);
        m_audio->playSoundChannel(row->testSoundId, true, true);
        break;
    case Down: slider.setValue(slider.getValue() - slider.getBlockIncrement(), true); break;
    case Up: slider.setValue(slider.getValue() + slider.getBlockIncrement(), true); break;
    case Min: slider.setValue(slider.getMinimum(), true); break;
    case Max: slider.setValue(slider.getMaximum(), true); break;
    default: break;
    }
}

}
