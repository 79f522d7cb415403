/* The benchmarks' host: its lists, its callbacks and its opening of the
 * library, in C, so that the host that links the toolkit (measured-run)
 * and the one that links none (toolkitless-run) serve the same data the
 * same way. */
#pragma once

#include <stddef.h>

#include "ScreenSelector.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a run shows: the list sizes (the typical host, 20 axes, 12
 * resolutions and 5 quality levels, by default), the pictures, how many
 * dialogs it opens one after the other, and the library it opens. */
struct HostOptions {
    int axes, resolutions, qualities, dialogs;
    const char *banner, *icon, *library;
};

/* Reads --axes N --resolutions N --qualities N --banner PATH --icon PATH
 * --dialogs N --library PATH from argv[first] on into `options`, which
 * starts at the defaults; false on anything else. */
int ParseHostOptions(int argc, char **argv, int first, struct HostOptions *options);
#define HOST_OPTIONS_USAGE \
    "[--axes N] [--resolutions N] [--qualities N] [--banner PATH] [--icon PATH] " \
    "[--dialogs N] [--library PATH]"

/* Makes the lists that the callbacks serve. */
void MakeHostLists(const struct HostOptions *options);

/* What the lists hold, for the toolkit baseline that shows them itself. */
int HostAxisCount(void);
void DescribeAxis(int32_t index, char *name, char *primary, char *secondary);
const VelquinResolutionList *HostResolutions(void);
VelquinResolution HostCurrentResolution(void);
void FormatResolution(VelquinResolution entry, char *text, size_t size);
const VelquinStringList *HostQualities(void);
int32_t HostCurrentQuality(void);

/* Called at the library's first axis description, which comes once the
 * toolkit runs and before the window is shown: the moment to start
 * watching for its first frame. */
extern void (*hostToolkitStarted)(void);
/* Called before each dialog's entry point, or null. */
extern void (*hostDialogStarting)(void);

/* How long the library's dlopen took, in ms, and how long from the
 * process's start to it: what loading the toolkit costs, and where. */
struct OpenFigures {
    double toOpenMs, openMs;
};

/* Opens the library as a player does (dlopen by its path), registers the
 * callbacks and opens `options->dialogs` dialogs one after the other.  0
 * after OK in each, 1 when a dialog did not open, 2 when the library did
 * not load. */
int OpenHostDialogs(const struct HostOptions *options, struct OpenFigures *figures);

#ifdef __cplusplus
}
#endif
