/* The public header as a host's compiler takes it, in C or C++: it stands
 * alone, and each of its pointer types fits the function it is for (a
 * mismatch is an error in C++ and, under -Werror, in C). */
#include "ScreenSelector.h"

SetupVelquinCallbacksFunc setupVelquinCallbacks = SetupVelquinCallbacks;
LoadScreenSelectorWindowFunc loadScreenSelectorWindow = LoadScreenSelectorWindow;
