// Opening the library and looking up its exports, for every host of the
// tests, those that link nothing but the loader included; and the fixed
// settings of such a host.  Header only.
#pragma once

#include "ScreenSelector.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// The address of `name` in `handle`; when there is none, prints
// "#error=missing symbol NAME" and ends the process with status 2.
static inline void *RequireSymbol(void *handle, const char *name)
{
    void *address = dlsym(handle, name);
    if (!address) {
        printf("#error=missing symbol %s\n", name);
        exit(2);
    }
    return address;
}

// The handle of the library file `path`, dlopen()ed with `flags`; when it
// does not open, prints "#error=..." and ends the process with status 2.
static inline void *RequireLibrary(const char *path, int flags = RTLD_NOW | RTLD_LOCAL)
{
    void *library = dlopen(path, flags);
    if (!library) {
        printf("#error=%s\n", dlerror());
        exit(2);
    }
    return library;
}

// The start of a host's main(): with other than `arguments` arguments,
// prints "usage: HOST USAGE" and ends the process with status 2.  The host
// ends after a minute whatever happens, since a dialog that never ends must
// not hang the suite.
static inline void StartHost(int argc, char **argv, int arguments, const char *usage)
{
    if (argc != arguments + 1) {
        fprintf(stderr, "usage: %s %s\n", argv[0], usage);
        exit(2);
    }
    alarm(60);
}

// ---- A host of fixed settings that links nothing but the loader ------------
//
// No axes; the resolutions 800 x 600 and 1024 x 768 (current, windowed);
// the quality levels Low and High (current).  The setters print "@" lines
// as the test host's do.

namespace fixed_host {

static inline void GetAxisDescription(int32_t, char *name, char *, char *)
{
    name[0] = '\0';
}

static inline VelquinBool ConfigureAxis(int32_t, VelquinBool)
{
    return 0;
}

static inline const VelquinResolutionList *GetResolutions()
{
    static const VelquinResolution entries[] = { { 800, 600 }, { 1024, 768 } };
    static const VelquinResolutionList list = { entries, entries + 2 };
    return &list;
}

static inline void GetSelectedResolution(int32_t *width, int32_t *height, VelquinBool *windowed)
{
    *width = 1024;
    *height = 768;
    *windowed = 1;
}

static inline void SetSelectedResolution(int32_t width, int32_t height, VelquinBool windowed)
{
    printf("@SetSelectedResolution %d %d %d\n", width, height, windowed);
}

static inline const VelquinStringList *GetQualityLevels()
{
    static const VelquinString names[] = { { "Low" }, { "High" } };
    static const VelquinStringList list = { names, names + 2 };
    return &list;
}

static inline int32_t GetSelectedQualityLevel()
{
    return 1;
}

static inline void SetSelectedQualityLevel(int32_t level)
{
    printf("@SetSelectedQualityLevel %d\n", level);
}

typedef void (*PressFunc)(struct _GtkWidget *, void *);
typedef unsigned (*TimeoutAddFunc)(unsigned interval, int (*function)(void *), void *data);

static PressFunc pressOK;

static inline int PressOK(void *)
{
    pressOK(nullptr, nullptr);
    return 0;  // once
}

}  // namespace fixed_host

// Registers the fixed host's callbacks with the library at `library` (a
// player of its own may put its resolution getter or setter in their
// place), and has OK pressed once the next dialog's main loop has run for
// `ms` milliseconds, through GLib, which the library brought in.
static inline void RegisterFixedHost(
    void *library, unsigned ms,
    VelquinGetSelectedResolutionFunc getSelectedResolution = fixed_host::GetSelectedResolution,
    VelquinSetSelectedResolutionFunc setSelectedResolution = fixed_host::SetSelectedResolution)
{
    using namespace fixed_host;
    auto setup = (decltype(&SetupVelquinCallbacks)) RequireSymbol(library, "SetupVelquinCallbacks");
    // The handle reaches the library's own dependencies, GLib among them.
    auto timeoutAdd = (TimeoutAddFunc) RequireSymbol(library, "g_timeout_add");
    pressOK = (PressFunc) RequireSymbol(library, "OnScreenSelectorOK");
    setup(GetAxisDescription, ConfigureAxis, GetResolutions, getSelectedResolution,
          setSelectedResolution, GetQualityLevels, GetSelectedQualityLevel,
          SetSelectedQualityLevel);
    timeoutAdd(ms, PressOK, nullptr);
}

// One dialog titled `title` for the fixed host, which OK ends after 200
// ms; prints "@Result <0|1>" and returns the entry point's result.
static inline bool ShowFixedDialog(void *library, const char *title)
{
    auto load = (decltype(&LoadScreenSelectorWindow)) RequireSymbol(library, "LoadScreenSelectorWindow");
    VelquinString titleText = { title }, none = { "" };

    RegisterFixedHost(library, 200);
    fflush(stdout);
    bool result = load(library, &titleText, &none, &none);
    fflush(stdout);
    printf("@Result %d\n", result ? 1 : 0);
    return result;
}
