#pragma once

#include "core/ChangeListener.h"
#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"
#include "ui/UIComponentWithBG.h"

namespace ruvo::qiv {

class Panel;
class Scrollbar;

// Shows a content component through a window panel and scrolls it with a vertical and a
// horizontal scroll bar and the mouse wheel. The owner builds the content inside getWindow() and
// then calls setContent; the content is not owned here (it lives as the window's child).
class ScrollablePanel : public UIComponentWithBG,
                        public core::ChangeListener,
                        public imagecompo::RoutedMouseEventListener {
public:
    static constexpr int32_t UnitIncrement = 10;

    ScrollablePanel(imagecompo::Component* parent, std::string id, std::string styleClass);
    ~ScrollablePanel() override;

    void setContent(imagecompo::Component* content) { m_content = content; }
    imagecompo::Component* getContent() const { return m_content; }
    Panel* getWindow() const { return m_window.get(); }
    Scrollbar* getVerticalBar() const { return m_verticalBar.get(); }
    Scrollbar* getHorizontalBar() const { return m_horizontalBar.get(); }

    void afterLayout() override;
    // Scrolls the content so that rect, inside the window, shows in it where it can.
    void scrollToShow(imagecompo::Component* child, imagecompo::Rect& rect) override;
    void stateChanged(const core::ChangeEvent& event) override;
    void wheelMoved(imagecompo::RoutedEventArgs& args) override;

private:
    void moveContent();

    imagecompo::ComponentPtr<Panel> m_window;
    imagecompo::ComponentPtr<Scrollbar> m_verticalBar;
    imagecompo::ComponentPtr<Scrollbar> m_horizontalBar;
    imagecompo::Component* m_content { nullptr };
};

// The wheel step of a scroll track: unit × delta × 3 / 120, truncated toward zero.
int32_t wheelScrollStep(int32_t unitIncrement, int32_t wheelDelta);
// How far a view of viewLength at viewStart moves so that [start, start + length) shows in it: 0
// when it does, else the least move that shows its start and as much of it as fits.
int64_t scrollDeltaToShow(int64_t start, int64_t length, int64_t viewStart, int64_t viewLength);

}
