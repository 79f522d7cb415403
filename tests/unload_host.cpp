// A host as a game player is one: it does not link the toolkit, it opens the
// library, shows a dialog, closes the library, and does it again.
//
//   unload_host LIBRARY ROUNDS
//
// Each round prints "@Result <0|1>" after the dialog and "#closed=<dlclose
// result>"; OK is pressed from the dialog's main loop through the toolkit
// that the library brought in.  Linked with nothing but the loader.
#include "ScreenSelector.h"
#include "loader.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

typedef unsigned (*TimeoutAddFunc)(unsigned interval, int (*function)(void *), void *data);
typedef void (*PressFunc)(struct _GtkWidget *, void *);

void GetAxisDescription(int32_t, char *name, char *, char *)
{
    name[0] = '\0';
}

VelquinBool ConfigureAxis(int32_t, VelquinBool)
{
    return 0;
}

const VelquinResolutionList *GetResolutions()
{
    static const VelquinResolution entries[] = { { 800, 600 }, { 1024, 768 } };
    static const VelquinResolutionList list = { entries, entries + 2 };
    return &list;
}

void GetSelectedResolution(int32_t *width, int32_t *height, VelquinBool *windowed)
{
    *width = 1024;
    *height = 768;
    *windowed = 1;
}

void SetSelectedResolution(int32_t width, int32_t height, VelquinBool windowed)
{
    printf("@SetSelectedResolution %d %d %d\n", width, height, windowed);
}

const VelquinStringList *GetQualityLevels()
{
    static const VelquinString names[] = { { "Low" }, { "High" } };
    static const VelquinStringList list = { names, names + 2 };
    return &list;
}

int32_t GetSelectedQualityLevel()
{
    return 1;
}

void SetSelectedQualityLevel(int32_t level)
{
    printf("@SetSelectedQualityLevel %d\n", level);
}

PressFunc pressOK;

int PressOK(void *)
{
    pressOK(nullptr, nullptr);
    return 0;  // once
}

bool ShowOneDialog(const char *path)
{
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        printf("#error=%s\n", dlerror());
        exit(2);
    }
    auto setup = (decltype(&SetupVelquinCallbacks)) RequireSymbol(library, "SetupVelquinCallbacks");
    auto load = (decltype(&LoadScreenSelectorWindow)) RequireSymbol(library, "LoadScreenSelectorWindow");
    // The handle reaches the library's own dependencies, the toolkit among
    // them.
    auto timeoutAdd = (TimeoutAddFunc) RequireSymbol(library, "g_timeout_add");
    pressOK = (PressFunc) RequireSymbol(library, "OnScreenSelectorOK");

    setup(GetAxisDescription, ConfigureAxis, GetResolutions, GetSelectedResolution,
          SetSelectedResolution, GetQualityLevels, GetSelectedQualityLevel,
          SetSelectedQualityLevel);
    timeoutAdd(200, PressOK, nullptr);
    VelquinString title = { "Unloading host" }, none = { "" };
    fflush(stdout);
    bool result = load(library, &title, &none, &none);
    printf("@Result %d\n", result ? 1 : 0);
    printf("#closed=%d\n", dlclose(library));
    fflush(stdout);
    return result;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY ROUNDS\n", argv[0]);
        return 2;
    }
    alarm(60);  // a dialog that never ends must not hang the suite
    for (int round = atoi(argv[2]); round > 0; round--)
        ShowOneDialog(argv[1]);
    return 0;
}
