#pragma once

namespace ruvo::platform {

// True on the process's main (first) thread: the one that runs the main loop, owns SDL's video and
// its windows, and may show a message box.
bool isMainThread();

}
