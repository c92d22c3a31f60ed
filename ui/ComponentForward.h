/*
 * Forward declarations of the component, listener, event, drawing, compositor and screen2d canvas
 * and window classes. They let headers name these types through pointers and references without
 * including their definitions. ComponentPtr is declared as a one-parameter template.
 */
#pragma once

// Declarations of the component tree, input and screen types.

namespace ruvo::imagecompo {
class Component;
class ComponentImplByVector;
class InputableComponent;
class ScreenComponent;
class ScreenInputComponent;
class ScreenComponentFliper;
class MouseListener;
class KeyListener;
class FocusListener;
class RoutedMouseEventListener;
struct MouseEvent;
struct KeyEvent;
struct FocusEvent;
struct RoutedMouseEvent;
struct RoutedEventArgs;
struct Point;
struct PointMapping;
template<typename T>
class ComponentPtr;
class ImageDrawComponentImpl;
class ImageDrawComponent;
class TextBoxImage;
class TextDrawComponentImpl;
class TextDrawComponent;
class ComponentCompositor;
class CompositeComponentImpl;
struct PolygonEdge;
}

namespace ruvo::screen2d {
class Canvas;
class Screen2D;
class Screen2DInput;
class Screen2DInputListener;
class Screen2DInputByWindow;
class Screen2DByWindow;
class Screen2DByWindowSdl;
class Screen2DInputByWindowSdl;
}
