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

}

namespace ruvo::animation {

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

class LogOutput;
class MoFile;

}
