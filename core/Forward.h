/*
 * Forward declarations of the engine's classes and structs in the core, animation and io
 * namespaces. A header that only names these types through pointers or references can include this
 * instead of their definitions. Declaring a type here does not define it, so a file that creates
 * one or calls its members still includes its own header.
 */
#pragma once

// Declarations of the core library's types, for headers that only pass them around.

namespace ruvo::core {

class App;
class AppHeadless;
class AppPlatformImpl;
class GlobalTimerTaskManager;
class InputWaiter;
class MainLoop;
class MainLoopTimeWaitObject;
class Message;
class MessageListener;
class MessagePump;
class TimerTask;
class TimerTaskQueue;
class ActionListener;
class ChangeListener;
struct ActionEvent;
struct ChangeEvent;
class InputWaiterSdl;
class AppSdl;
class JoyCapturer;
class JoyCapturingDeviceSdl;
class ListenerList;
class Window;
class WindowJoyToKey;
class WindowJoyToKeyImpl;
class WindowJoyToKeySdl;
class WindowKeyboard;
class WindowKeyboardImpl;
class WindowKeyboardListener;
class WindowKeyboardSdl;
class WindowMouse;
class WindowMouseHider;
class WindowMouseHiderImpl;
class WindowMouseHiderSdl;
class WindowMouseImpl;
class WindowMouseListener;
class WindowMouseSdl;
class WindowScreenSaverSuppressor;
class WindowScreenSaverSuppressorImpl;
class WindowScreenSaverSuppressorSdl;
struct WindowKeyboardEvent;
struct WindowMouseEvent;
// Declared by the platform library (platform/), used across the engine.
class WindowPlatformImpl;
class WindowSdl;
class WindowSdlFullscreenImpl;
class WindowSdlRaw;
class WindowSdlRawListener;
struct DisplayMode;
struct WindowMessage;

}

namespace ruvo::animation {

// The animation types, for headers that only refer to them.
class AnimationFunc;
class AnimationListener;
class AnimationManager;
class AnimationTargetElement;
class AnimationTask;
class AnimationTaskManager;
struct AnimationEvent;
struct AnimationTaskParams;

}

namespace ruvo::io {

// The stream and I/O exception types of ruvo::io.
class ByteArrayOutputStream;
class EasyDecryptStream;
class EasyEncryptStream;
class FileInputStream;
class FileOutputStream;
class InputStream;
class IOException;
class IOFormatException;
class LimitedSizeInputStream;
class MemoryBufferInputStream;
class MemoryInputStream;
class OutputStream;
class PosixFile;
class ReplacingFileOutputStream;

}

namespace ruvo::core {

// The core namespace is reopened here for two more of its types, LogOutput and MoFile.
class LogOutput;
class MoFile;

}
