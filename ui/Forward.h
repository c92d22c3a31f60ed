/*
 * Names the key-input, style, layout, widget, shape, view and style-sheet parser types without
 * defining them, so headers can refer to them by pointer or reference without including each
 * other's definitions.
 */
#pragma once

// Forward declarations of the screen, component and widget-kit types.

namespace ruvo::imagecompo {
class InputableComponent;
struct KeyEvent;
}

namespace ruvo::qiv {
struct KeyStroke;
struct KeyBinding;
class KeyCommand;
class KeyCommandMap;
class KeyCommandRegistry;

struct LayoutProperty;
struct Insets;
class StyleValue;
struct SimpleSelector;
class Selector;
struct StyleRule;
class StyleRuleStore;
class Styleable;

class Layout;
class FlowLayout;
class GridLayout;
class OverLayout;
class UIComponent;
class UIComponentWithBG;
class Panel;
class TextLabel;
class ToolTip;
struct Size;
class ButtonModel;
class AbstractButton;
class PushButton;
class ToggleButton;
class RadioButton;
class ButtonGroup;
class ButtonRepeater;
class Frame;
struct FrameEvent;
class Shape;
class FilledRectShape;
class RoundRectShape;
class CheckedRectShape;
class DoubleCircleShape;
struct DoubleCircleColors;
class TriangleInFilledRectShape;
class CompositeShape;
class SingleImageShape;
class TiledImageShape;
struct RectColors;
struct TriangleParams;
class StyleSheetObjectFactory;
class StringImageIdTranslator;
class ImageLoader;
class ImageLoaderHolder;
class ButtonView;
class EditBoxView;
class FrameView;
class SliderViewBase;
class TextRenderer;
}

namespace ruvo::qiv::lsty {
// The style-sheet parser's types live in a nested namespace of their own.
struct Token;
class Lexer;
class ParseError;
struct ParseResult;
class ParserObjectFactory;
class StyleSheetParser;
}
