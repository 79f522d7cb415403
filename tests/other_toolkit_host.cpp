// A host with GTK+ 3 in its process, as a player built on it is, or one
// that loads a plug-in that brings it:
//
//   other_toolkit_host LIBRARY MODE
//
//   linked         the host links GTK+ 3 (built so; OTHER_TOOLKIT_LINKED)
//   linked-started the same, and the host has started it
//   global         GTK+ 3 opened into the global scope, not started
//   local-started  GTK+ 3 opened privately, and started
//   local          GTK+ 3 opened privately, not started: no conflict
//
// Prints "@Result <0|1>" after the dialog, and "#gtk3Started=<0|1>": whether
// GTK+ 3 has a display once the call returned (not in "local" mode).  OK is pressed from the
// dialog's main loop through GLib, which both toolkits share.  Linked with
// nothing but the loader (and GTK+ 3 for the "linked" modes).
#include "ScreenSelector.h"
#include "loader.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifdef OTHER_TOOLKIT_LINKED
#include <gtk/gtk.h>
#endif

namespace {

typedef int (*InitCheckFunc)(int *argc, char ***argv);
typedef void *(*DefaultDisplayFunc)(void);

// GTK+ 3 as the mode says: the handle that reaches it.
void *BringOtherToolkit(const char *mode)
{
    void *gtk3 = RTLD_DEFAULT;
    bool start = strstr(mode, "started") != nullptr;

    if (strncmp(mode, "global", 6) == 0 || strncmp(mode, "local", 5) == 0) {
        gtk3 = dlopen("libgtk-3.so.0", RTLD_NOW | (mode[0] == 'g' ? RTLD_GLOBAL : RTLD_LOCAL));
        if (!gtk3) {
            printf("#error=%s\n", dlerror());
            exit(2);
        }
    }
    if (start) {
        int argc = 0;
        char **argv = nullptr;
        printf("#gtk3Init=%d\n", ((InitCheckFunc) RequireSymbol(gtk3, "gtk_init_check"))(&argc, &argv));
    }
    return gtk3;
}

}  // namespace

int main(int argc, char **argv)
{
    StartHost(argc, argv, 2, "LIBRARY MODE");
#ifdef OTHER_TOOLKIT_LINKED
    printf("#gtk3Major=%u\n", gtk_get_major_version());
#endif
    void *gtk3 = BringOtherToolkit(argv[2]);

    ShowFixedDialog(RequireLibrary(argv[1]), "Other toolkit host");
    // Once GTK+ 2 has registered its types, GTK+ 3 can no longer start to
    // be asked.
    if (strcmp(argv[2], "local") != 0)
        printf("#gtk3Started=%d\n",
               ((DefaultDisplayFunc) RequireSymbol(gtk3, "gdk_display_get_default"))() != nullptr);
    fflush(stdout);
    // A GTK+ 3 that the host started keeps what it allocated (its
    // accessibility bus among it) for the life of the process: the leak
    // checker at exit would report the host's toolkit, not the library.
    if (strstr(argv[2], "started"))
        _exit(0);
    return 0;
}
