// A C++ player whose callback throws, built against each C++ runtime a
// player may use (libstdc++, libc++, either linked into the player itself):
//
//   runtime_host LIBRARY WHEN
//
//   setup     the resolution getter throws while the dialog is set up
//   ok        the resolution setter throws when OK is pressed (from the
//             toolkit's signal, inside its main loop)
//   uncaught  as setup, and the player has no catch around the call
//
// Prints "#caught=<what()>" and "#uncaught=<std::uncaught_exceptions()>"
// once its catch has the exception (nothing for "uncaught"), then
// "@Result <0|1>" for a second dialog, which OK ends.  Linked with nothing
// but the loader.
#include "ScreenSelector.h"
#include "loader.h"

#include <stdio.h>
#include <string.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace {

const char *throwWhen = "";

void GetSelectedResolution(int32_t *width, int32_t *height, VelquinBool *windowed)
{
    if (strcmp(throwWhen, "ok") != 0 && throwWhen[0])
        throw std::runtime_error(std::string("thrown while set up, ") + throwWhen);
    fixed_host::GetSelectedResolution(width, height, windowed);
}

void SetSelectedResolution(int32_t width, int32_t height, VelquinBool windowed)
{
    if (strcmp(throwWhen, "ok") == 0)
        throw std::runtime_error("thrown at OK");
    fixed_host::SetSelectedResolution(width, height, windowed);
}

// The fixed host, with the two callbacks above in its place.
bool ShowDialog(void *library)
{
    auto load = (LoadScreenSelectorWindowFunc) RequireSymbol(library, "LoadScreenSelectorWindow");
    VelquinString title = { "Runtime host" }, none = { "" };

    RegisterFixedHost(library, 200, GetSelectedResolution, SetSelectedResolution);
    fflush(stdout);
    return load(library, &title, &none, &none);
}

}  // namespace

int main(int argc, char **argv)
{
    StartHost(argc, argv, 2, "LIBRARY setup|ok|uncaught");
    void *library = RequireLibrary(argv[1]);
    throwWhen = argv[2];
    if (strcmp(throwWhen, "uncaught") == 0) {
        printf("@Result %d\n", ShowDialog(library) ? 1 : 0);
    } else {
        try {
            ShowDialog(library);
            printf("#caught=nothing\n");
        } catch (const std::runtime_error &error) {
            printf("#caught=%s\n", error.what());
        }
        printf("#uncaught=%d\n", std::uncaught_exceptions());
    }
    throwWhen = "";
    printf("@Result %d\n", ShowDialog(library) ? 1 : 0);
    return 0;
}
