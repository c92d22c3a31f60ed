#pragma once

namespace ruvo::platform {

// Starts SDL's video and event subsystems once, with the hints the engine relies on: the window is
// not minimized by SDL when it loses the focus in fullscreen (the fullscreen handling decides), and
// closing the last window does not queue a quit of its own (WM_CLOSE does), and the window surface
// is presented without an OpenGL texture unless the environment asks for one. False when no video
// driver can start; later calls retry.
bool initSdlVideo();
bool isSdlVideoStarted();

// Starts SDL's joystick subsystem once (on the main thread). False when it cannot start.
bool initSdlJoystick();

}
