// A module that defines a signal handler which the library itself does not
// export: a layout that names it can only be connected through the module
// handle that the host passes.
#include "ScreenSelector.h"

#include <dlfcn.h>
#include <stdio.h>

extern "C" __attribute__((visibility("default"))) void
HelperPlayClicked(struct _GtkWidget *button, void *userData)
{
    printf("@HelperPlayClicked\n");
    // Then do what the OK button does, so the dialog ends normally.
    void *library = dlopen(SELECTOR_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    auto ok = reinterpret_cast<decltype(&OnScreenSelectorOK)>(
        dlsym(library, "OnScreenSelectorOK"));
    ok(button, userData);
    dlclose(library);
}
