#pragma once

#include "ui/ComponentHandle.h"
#include "ui/InputableComponent.h"
#include "ui/StyleValue.h"
#include "ui/Styleable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::core {
class ChangeListener;
class ActionListener;
struct ChangeEvent;
struct ActionEvent;
}

namespace ruvo::qiv {

class Shape;
class ToolTip;

// A width and a height in pixels.
struct Size {
    int32_t width { 0 };
    int32_t height { 0 };
    bool operator==(const Size&) const = default;
};

// Where keyboard focus moves.
enum class FocusDirection : int32_t {
    None = 0,
    Left = 1,
    Up = 2,
    Right = 3,
    Down = 4,
    Home = 5,
    End = 6,
    Next = 7,
    Previous = 8,
};

// What a layout property resolves to against a length: px gives its value, percent value x length /
// 100 (a wrapping 32-bit product, truncated), every other kind 0.
int32_t resolveLayoutProperty(const LayoutProperty& property, int32_t length);
// px or percent: a size or edge property takes effect only then.
bool isLayoutLength(const LayoutProperty& property);

// The base of every widget and window of the kit. It carries what style selectors match on (id,
// style class, type name), reads its geometry from the style rules once when constructed (so a
// widget is styled by where it stands when it is built), sizes itself from those properties, its
// preferred size and its layout, lets the keyboard move the focus between widgets, and can show a
// tool tip.
class UIComponent : public imagecompo::InputableComponent, public Styleable {
public:
    // Adds itself to parent (when given) before the style is read.
    UIComponent(imagecompo::Component* parent, std::string id, std::string styleClass, std::string typeName);
    ~UIComponent() override;

    // Styleable.
    const std::string& styleTypeName() const override { return m_typeName; }
    const std::string& styleId() const override { return m_id; }
    const std::string& styleClass() const override { return m_styleClass; }
    const Styleable* styleParent() const override;

    const std::string& getId() const { return m_id; }
    const std::string& getTypeName() const { return m_typeName; }

    // Called after the widget was sized and its children were laid out.
    virtual void afterLayout() {}
    // The widget's own content size, without its children.
    virtual Size getPreferredSize() = 0;
    // The insets of the background or skin; a value of Shape::Unbounded or more means unbounded.
    virtual Insets getBackgroundInsets() = 0;
    // Whether the widget is a target of keyboard focus moves. Hides InputableComponent::isFocusable,
    // which tells the component's focusable flag; reach that one as InputableComponent::isFocusable.
    virtual bool isFocusable() const { return false; }
    virtual FocusDirection keyToDirection(const imagecompo::KeyEvent& event);
    virtual bool isNavigationKey(const imagecompo::KeyEvent& event);
    virtual void navigateByKey(const imagecompo::KeyEvent& event);
    // Moves the focus from this widget, when it has it, to the target in that direction.
    virtual void moveFocus(FocusDirection direction);
    virtual UIComponent* findFocusTarget(FocusDirection direction);
    // A widget whose focus targets count as one stop of the moves between widgets (a list and its
    // rows). Tab, Shift+Tab and the arrow keys enter it from outside at getFocusEntry, and every
    // such move from inside it starts at the widget itself, so it leaves for the widgets around it.
    virtual bool isOneFocusStop() const { return false; }
    // The focus target by which the focus enters a one-stop widget; none when it offers none.
    virtual UIComponent* getFocusEntry() { return nullptr; }
    // A focus target that gets the focus here is scrolled into view (scrollIntoView).
    int requestFocus() override;
    // Scrolls the widget into view within every widget around it that scrolls: the room of its
    // focus mark first, then, when an enclosing widget shows its mark, the widget itself.
    void scrollIntoView();
    // Asked while something inside child is scrolled into view; rect (own coordinates) is what is
    // to be seen. A widget that scrolls child moves it so that rect shows where it can, and moves
    // rect along. Nothing by default.
    virtual void scrollToShow(imagecompo::Component* child, imagecompo::Rect& rect);

    // Sizes the widget within its parent's size (640 x 480 without parent) and lays out its children.
    void pack();
    void packWithin(const Size& available);
    // Sizes the widget to width x height as packed within available and lays out its children; the
    // layouts place children this way (the caller positions them).
    void packToSize(const Size& available, int32_t width, int32_t height);
    void centerInParent();
    // Positions the widget in its parent: an absolutely positioned widget goes to its "left" and
    // "top", a relative one to (x, y) moved by them.
    void placeAt(int32_t x, int32_t y);

    // The sizing the layouts use for each child; available is the parent's client size.
    Size computeSize(const Size& available);
    // {left, top, width, height}.
    imagecompo::Rect computeBounds(const Size& available);
    Insets getMargins(const Size& available);
    Insets getSprings() const;
    Insets getClientInsets(const Size& available);
    bool hasBoundedBackgroundInsets();
    int32_t clampWidth(int32_t width, const Size& available) const;
    int32_t clampHeight(int32_t height, const Size& available) const;
    Size getPreferredSizeWithin(const Size& constraint);
    Size getLayoutPreferredSize(const Size& constraint);
    bool isAbsolutelyPositioned() const;
    // The rectangle shrunk by getClientInsets(lastAvailable), in own coordinates.
    imagecompo::Rect getClientArea();
    const Size& getLastAvailable() const { return m_lastAvailable; }
    // The "opacity" number, else 255.
    int32_t getOpacity() const;
    // Replaces the opacity (0-255) of the background and repaints; a later style change may set it again.
    void setOpacity(int32_t opacity);

    void setLayout(std::shared_ptr<Layout> layout) { m_layout = std::move(layout); }
    const std::shared_ptr<Layout>& getLayout() const { return m_layout; }

    // Creates a tool tip at the root of the tree for this widget with that text.
    void setToolTipText(const std::u16string& text);
    // Detaches the current tip (taking it out of the tree) and attaches tip.
    void setToolTip(imagecompo::ComponentPtr<ToolTip> tip);
    ToolTip* getToolTip() const { return m_toolTip.get(); }

    // A UIComponent that isFocusable, has the focusable flag and is visible.
    bool isFocusTarget() const;
    // While the widget is a focus target holding the keyboard focus, its focus mark shows around
    // it, so a player using keys sees where they are. The mark is the style's "focus-shape", else
    // the built-in one (white, navy and white rings of one pixel): a sheet that gives none keeps
    // it. The shape is drawn into the widget's rectangle grown by the shape's insets, so a mark
    // whose insets are as wide as its rings lies wholly outside the widget and leaves every pixel
    // of the widget as it is. The room around the widget is its parent's to leave (padding, gaps):
    // the parent's clip cuts off what does not fit.
    // A part that fills its widget edge to edge (a list's row, a drop-down's arrow) has no room
    // around it: the style's "focus-mark-on" names the type of the enclosing widget that shows the
    // mark in its place, around itself, while the part holds the focus; the part shows none.
    bool showsFocusMark();
    // The widget that shows this widget's mark: the nearest enclosing widget of the type that
    // "focus-mark-on" names, else (no such property or no such widget) this widget.
    UIComponent* getFocusMarkHolder();
    const std::shared_ptr<Shape>& getFocusShape() const;
    // Replaces the style's focus shape (null: the built-in mark) and repaints the widget.
    void setFocusShape(std::shared_ptr<Shape> shape);
    // The widget's rectangle grown by the focus shape's insets (own coordinates).
    imagecompo::Rect getFocusMarkRect() const;
    // The rectangle, and the focus mark's room around it while the widget can show the mark or
    // still shows it on the screen.
    imagecompo::Rect getPaintArea() const override;
    // Repaints the widget that shows this widget's mark when that is another one, mark room and
    // all; the widget calls it when it gains or loses the focus.
    void repaintFocusMarkHolder();
    // Paints the widget and its subtree, then the focus mark around them.
    void paint(screen2d::Canvas& canvas, imagecompo::Component** startMarker) override;
    // The first (last) focus target in this widget's subtree in child order; none unless this widget
    // has the focusable flag and is visible.
    UIComponent* findFirstFocusable();
    UIComponent* findLastFocusable();
    static UIComponent* findNextFocus(imagecompo::Component* start);
    static UIComponent* findPreviousFocus(imagecompo::Component* start);
    UIComponent* findInDirection(double dx, double dy);

    // The property values read at construction.
    const LayoutProperty& widthProperty() const { return m_width; }
    const LayoutProperty& heightProperty() const { return m_height; }
    const LayoutProperty& positionProperty() const { return m_position; }

private:
    struct SearchResult {
        UIComponent* widget { nullptr };
        double score { 0 };
    };
    static SearchResult searchDirection(UIComponent* container, const imagecompo::Rect& r, double dx, double dy);
    void readStyle();

    std::string m_id;
    std::string m_styleClass;
    std::string m_typeName;
    std::shared_ptr<Layout> m_layout;
    Size m_lastAvailable;
    LayoutProperty m_width { LayoutProperty::Auto, 0 };
    LayoutProperty m_minWidth;
    LayoutProperty m_maxWidth;
    LayoutProperty m_height { LayoutProperty::Auto, 0 };
    LayoutProperty m_minHeight;
    LayoutProperty m_maxHeight;
    LayoutProperty m_zIndex { LayoutProperty::Number, 0 };
    LayoutProperty m_position { LayoutProperty::Position, 0 };
    LayoutProperty m_left { LayoutProperty::Pixels, 0 };
    LayoutProperty m_top { LayoutProperty::Pixels, 0 };
    LayoutProperty m_margins[4];
    LayoutProperty m_paddings[4];
    LayoutProperty m_springs[4];
    LayoutProperty m_opacity { LayoutProperty::Number, 255 };
    imagecompo::ComponentPtr<ToolTip> m_toolTip;
    std::shared_ptr<Shape> m_focusShape;
    // The "focus-mark-on" type name, empty when the widget shows its own mark.
    std::string m_focusMarkOn;
    // Whether the last paint that reached the widget drew its focus mark.
    bool m_focusMarkPainted { false };
    // Whether a widget inside this one has shown its mark here: its room then counts as well.
    bool m_holdsFocusMarks { false };
};

// The parent of component as a widget, or null.
UIComponent* asUIComponent(imagecompo::Component* component);
// The nearest kit window (type name "Frame") around component, component excluded; null when none.
UIComponent* enclosingFrame(imagecompo::Component* component);

// True when the event matches one of the strokes that the current key command map binds to name.
bool matchesKeyCommand(const std::u16string& name, const imagecompo::KeyEvent& event);
// Posts one message with a copy of the event to each non-null listener, in list order.
void postChangeEvent(const std::vector<core::ChangeListener*>& listeners, const core::ChangeEvent& event);
void postActionEvent(const std::vector<core::ActionListener*>& listeners, const core::ActionEvent& event);

}
