/* One measured opening of the dialog by a host that links no toolkit, as
 * the README's host: the C library alone, the library opened by its path,
 * so that the toolkit's loading (its libraries, at the library's dlopen)
 * is in the time from the process's start to the first frame.
 *
 *   toolkitless-run [OPTIONS]   OPTIONS as measured-run's (bench_host.h)
 *
 * It watches the dialog with the driver's figures (frame_watch.h), loaded
 * as a module once the library has started the toolkit: a host that linked
 * the watch would load the toolkit at its start. */
#include <dlfcn.h>
#include <stdio.h>

#include "bench_host.h"
#include "frame_watch.h"

static void *watch;

static void WatchOnceStarted(void)
{
    watch = dlopen(SELECTOR_BENCH_WATCH, RTLD_LAZY | RTLD_LOCAL);
    if (!watch) {
        fprintf(stderr, "%s\n", dlerror());
        return;
    }
    ((WatchDialogStartFunc) dlsym(watch, "WatchDialogStart"))(1);
    ((WatchExposesFunc) dlsym(watch, "WatchExposes"))();
}

int main(int argc, char **argv)
{
    struct HostOptions options;
    struct OpenFigures open;

    if (!ParseHostOptions(argc, argv, 1, &options) || options.dialogs != 1) {
        fprintf(stderr, "usage: %s %s (one dialog)\n", argv[0], HOST_OPTIONS_USAGE);
        return 2;
    }
    MakeHostLists(&options);
    hostToolkitStarted = WatchOnceStarted;
    int status = OpenHostDialogs(&options, &open);
    if (!watch)
        return 2;
    ((PrintWatchedFiguresFunc) dlsym(watch, "PrintWatchedFigures"))(open.toOpenMs, open.openMs);
    return status;
}
