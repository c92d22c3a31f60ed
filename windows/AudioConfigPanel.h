#pragma once

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "ui/ComponentHandle.h"
#include "ui/Panel.h"
#include "windows/ConfigWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::qiv {
class PushButton;
class Slider;
class ToggleButton;
}

namespace tyr {

class AudioManager;
class VyrReader;

// The sound page: a row per sound class the scenario names under "AudioClasses", in class-tree
// order, with an on/off box, a volume slider (0 to 100) with -, +, Min and Max, and a test button
// playing the class's sample. Every change reaches the audio manager at once. A test sound mutes
// the other sounds of its class until the page goes. Tree lines join each class to its parent, in the
// sheet's "tree-line-color" (0xFFAAAAAA when the sheet gives none; a transparent colour draws none).
// Rows are flat (laid out by the page) or, when the sheet sets "nested-class-panel", each class in a
// panel inside its parent's; either way the controls of every row start at the same x.
class AudioConfigPanel final : public ruvo::qiv::Panel,
                               public ruvo::core::ChangeListener,
                               public ruvo::core::ActionListener,
                               public ConfigPanel {
public:
    enum Action : int32_t { Test = 1, Down = 2, Up = 3, Min = 4, Max = 5 };

    struct Row {
        int32_t audioClass { 0 };
        int32_t parent { -1 };
        int32_t icon { -1 };
        std::u16string name;
        int32_t testSoundId { 0 };
        int32_t testResource { -1 };
        int32_t testVolume { 10000 };
        int32_t enabledAtBuild { 1 };
        int32_t volumeAtBuild { 10000 };
        int32_t level { 0 };
        ruvo::qiv::Panel* namePanel { nullptr };
        ruvo::qiv::ToggleButton* checkBox { nullptr };
        ruvo::qiv::Slider* slider { nullptr };
    };

    AudioConfigPanel(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass);
    ~AudioConfigPanel() override;

    // Reads the rows of the scenario's "AudioClasses" and builds their widgets.
    void setup(std::shared_ptr<AudioManager> audio, const VyrReader* reader);

    // Back to the switches and volumes of the moment the page was built.
    void revertChanges() override;
    // To the stored user-setting values of the classes.
    void resetToDefaults() override;
    void updateFromSettings() override;

    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    void actionPerformed(const ruvo::core::ActionEvent& event) override;

    // The panel's background, then the tree lines.
    void paintContent(ruvo::screen2d::Canvas& canvas) override;
    // Nested rows: lines the name panels up into one column (see alignNameColumn).
    void afterLayout() override;

    const std::vector<Row>& rows() const { return m_rows; }
    uint32_t getTreeLineColor() const { return m_treeLineColor; }

    // The rows' tree-order key: the class path from the root, one byte per level, root first.
    static uint64_t treeKey(AudioManager* audio, int32_t audioClass);

private:
    void buildRow(Row& row, ruvo::imagecompo::Component* container);
    bool alignNameColumn();
    Row* findRow(int32_t audioClass);
    bool classEnabled(int32_t audioClass) const;
    int32_t classVolume(int32_t audioClass) const;
    void setClassEnabled(int32_t audioClass, bool enabled);

    std::shared_ptr<AudioManager> m_audio;
    std::vector<Row> m_rows;
    std::vector<ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component>> m_parts;
    uint32_t m_treeLineColor { 0xFFAAAAAAu };
    bool m_nested { false };
};

}
