#pragma once

namespace tyr {

class ExecSpeed;
class LayerManager;
class NativeFunctionManager;
class VyrReader;

// Registers the ten natives through which script code changes message windows directly: text
// rectangle, automatic width, writing direction, backgrounds (remove, single image, nine tiles from
// an int array), clear, add text and show it without waiting, start the display, autoDisplay. The
// first argument of each is a window's layer id; an id that names no message window does nothing.
// None of the objects is owned; the reader (string code page) and execSpeed may be null.
void initTextAreaLayerFunctions(NativeFunctionManager& natives, LayerManager& layers, VyrReader* reader,
    ExecSpeed* execSpeed);

}
