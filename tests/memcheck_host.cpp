// A host that runs the soak's first dialogs in this very process, for a
// memory checker to watch: memcheck_host [dialogs]
#include "scenario.h"

#include <stdlib.h>

int main(int argc, char **argv)
{
    int dialogs = argc > 1 ? atoi(argv[1]) : 20;
    Library lib = OpenLibrary();

    RegisterHost(lib);
    for (int i = 1; i <= dialogs; i++) {
        PlayScenario(MakeScenario(i));
        if (!OpenDialog(lib))
            return 1;
    }
    return 0;
}
