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

namespace {

bool ShowOneDialog(const char *path)
{
    void *library = RequireLibrary(path);
    bool result = ShowFixedDialog(library, "Unloading host");
    printf("#closed=%d\n", dlclose(library));
    fflush(stdout);
    return result;
}

}  // namespace

int main(int argc, char **argv)
{
    StartHost(argc, argv, 2, "LIBRARY ROUNDS");
    for (int round = atoi(argv[2]); round > 0; round--)
        ShowOneDialog(argv[1]);
    return 0;
}
