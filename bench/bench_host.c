/* The benchmarks' host: its lists, its callbacks and its opening of the
 * library.  Plain C and the C library alone, as the README's host. */
#include "bench_host.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "clock.h"

/* ---- Options ---------------------------------------------------------------- */

int ParseHostOptions(int argc, char **argv, int first, struct HostOptions *options)
{
    const struct HostOptions defaults = { 20, 12, 5, 1, "", "", SELECTOR_LIBRARY };

    *options = defaults;
    /* Words are taken in pairs, an option and its value. A last word without a partner never
       enters the loop, so the return value has to report it. */
    for (int i = first; i + 1 < argc; i += 2) {
        const char *option = argv[i], *value = argv[i + 1];
        if (strcmp(option, "--axes") == 0)
            options->axes = atoi(value);
        else if (strcmp(option, "--resolutions") == 0)
            options->resolutions = atoi(value);
        else if (strcmp(option, "--qualities") == 0)
            options->qualities = atoi(value);
        else if (strcmp(option, "--banner") == 0)
            options->banner = value;
        else if (strcmp(option, "--icon") == 0)
            options->icon = value;
        else if (strcmp(option, "--dialogs") == 0)
            options->dialogs = atoi(value) > 1 ? atoi(value) : 1;
        else if (strcmp(option, "--library") == 0)
            options->library = value;
        else
            return 0;
    }
    /* With first at 1, argc 5 is two full pairs and gives 1; argc 4 leaves an odd word and gives
       0. */
    return (argc - first) % 2 == 0;
}

/* ---- The lists ----------------------------------------------------------------- */

static int axisCount;
static VelquinResolution *resolutions;
/* Holds only pointers into the array above, which therefore has to stay allocated while the
   library may read the list. */
static VelquinResolutionList resolutionList;
static VelquinResolution currentResolution;
static char (*qualityNames)[32];
static VelquinString *qualities;
static VelquinStringList qualityList;
static int32_t currentQuality;

/* A real-looking list for the typical host; distinct generated entries for
 * the large ones, with the current entry three quarters down so that the
 * list has to scroll to it. */
static void MakeResolutions(int count)
{
    static const VelquinResolution typical[] = {
        { 640, 480 },   { 800, 600 },   { 1024, 768 },  { 1152, 864 },
        { 1280, 720 },  { 1280, 800 },  { 1280, 1024 }, { 1366, 768 },
        { 1440, 900 },  { 1600, 900 },  { 1680, 1050 }, { 1920, 1080 },
    };
    const int typicalCount = sizeof typical / sizeof typical[0];

    /* At least one entry is allocated, so a count of 0 still gives a real address with begin equal
       to end, an empty list. */
    resolutions = calloc(count > 0 ? count : 1, sizeof *resolutions);
    if (count == typicalCount) {
        memcpy(resolutions, typical, sizeof typical);
        currentResolution = typical[4];
    } else {
        for (int i = 0; i < count; i++) {
            /* Width steps through 1000 values before height moves on, so no pair repeats: entry
               1234 is 874 x 481. */
            resolutions[i].width = 640 + i % 1000;
            resolutions[i].height = 480 + i / 1000;
        }
        /* With 100 entries this is index 75, or 715 x 480. A count of 0 has no entry to read. */
        if (count > 0)
            currentResolution = resolutions[count * 3 / 4];
    }
    resolutionList.begin = resolutions;
    resolutionList.end = resolutions + count;
}

/* Each string points at its own 32-byte row of qualityNames, so both arrays must live as long as
   the list. */
static void MakeQualities(int count)
{
    static const char *const typical[] = { "Low", "Medium", "High", "Very High", "Ultra" };
    const int typicalCount = sizeof typical / sizeof typical[0];

    qualityNames = calloc(count > 0 ? count : 1, sizeof *qualityNames);
    qualities = calloc(count > 0 ? count : 1, sizeof *qualities);
    for (int i = 0; i < count; i++) {
        if (count == typicalCount)
            snprintf(qualityNames[i], sizeof qualityNames[i], "%s", typical[i]);
        else
            snprintf(qualityNames[i], sizeof qualityNames[i], "Level %d", i);
        qualities[i].chars = qualityNames[i];
    }
    qualityList.begin = qualities;
    qualityList.end = qualities + count;
    /* The typical list starts on index 2, "High"; a generated list of 8 starts on index 6, "Level
       6". */
    currentQuality = count == typicalCount ? 2 : count * 3 / 4;
}

/* Must run before OpenHostDialogs, because the callbacks answer from the static data filled here. */
void MakeHostLists(const struct HostOptions *options)
{
    axisCount = options->axes;
    MakeResolutions(options->resolutions);
    MakeQualities(options->qualities);
}

int HostAxisCount(void)
{
    return axisCount;
}

void DescribeAxis(int32_t index, char *name, char *primary, char *secondary)
{
    /* The empty name tells the caller that there is no such axis; primary and secondary are left
       untouched. */
    if (index >= axisCount) {
        name[0] = '\0';
        return;
    }
    snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "Axis %d", (int) index);
    /* Letters repeat every 26 axes and buttons every 20: axis 27 gets "key b" and "joystick button
       7". */
    snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "key %c", 'a' + (int) (index % 26));
    snprintf(secondary, VELQUIN_AXIS_TEXT_SIZE, "joystick button %d", (int) (index % 20));
}

const VelquinResolutionList *HostResolutions(void)
{
    return &resolutionList;
}

VelquinResolution HostCurrentResolution(void)
{
    return currentResolution;
}

void FormatResolution(VelquinResolution entry, char *text, size_t size)
{
    snprintf(text, size, "%d x %d", (int) entry.width, (int) entry.height);
}

const VelquinStringList *HostQualities(void)
{
    return &qualityList;
}

int32_t HostCurrentQuality(void)
{
    return currentQuality;
}

/* ---- Callbacks ------------------------------------------------------------------- */

void (*hostToolkitStarted)(void);
void (*hostDialogStarting)(void);

/* The library starts the toolkit before it fills the input list, so a request for axis 0 shows
   that the start is over. The hook runs at every such request, and calling DescribeAxis directly
   does not trigger it. */
static void GetAxisDescription(int32_t index, char *name, char *primary, char *secondary)
{
    if (index == 0 && hostToolkitStarted)
        hostToolkitStarted();
    DescribeAxis(index, name, primary, secondary);
}

static VelquinBool ConfigureAxis(int32_t index, VelquinBool primary)
{
    (void) index;
    (void) primary;
    return 0;
}

static void GetSelectedResolution(int32_t *width, int32_t *height, VelquinBool *windowed)
{
    *width = currentResolution.width;
    *height = currentResolution.height;
    *windowed = 0;
}

/* The choice is dropped, so that each dialog of a run opens with the same current entry. */
static void SetSelectedResolution(int32_t width, int32_t height, VelquinBool windowed)
{
    (void) width;
    (void) height;
    (void) windowed;
}

static void SetSelectedQualityLevel(int32_t level)
{
    (void) level;
}

/* ---- Opening the library ------------------------------------------------------------ */

int OpenHostDialogs(const struct HostOptions *options, struct OpenFigures *figures)
{
    /* Read before dlopen, so that toOpenMs ends where the library's loading begins and openMs
       covers the loading. */
    long long start = NowNs();
    /* RTLD_NOW resolves the library's undefined functions during this call, so that work counts in
       openMs and not in the first dialog. */
    void *library = dlopen(options->library, RTLD_NOW | RTLD_LOCAL);
    SetupVelquinCallbacksFunc setup = NULL;
    LoadScreenSelectorWindowFunc load = NULL;

    /* A negative process start means it is not known, and -1 then stands for the figure.
       Nanoseconds divided by 1e6 are milliseconds. */
    figures->toOpenMs = ProcessStartNs() >= 0 ? (start - ProcessStartNs()) / 1e6 : -1;
    figures->openMs = (NowNs() - start) / 1e6;
    if (library) {
        setup = (SetupVelquinCallbacksFunc) dlsym(library, "SetupVelquinCallbacks");
        load = (LoadScreenSelectorWindowFunc) dlsym(library, "LoadScreenSelectorWindow");
    }
    /* The result 2 means the library or an entry point was not found, 1 that a dialog did not
       open, 0 that every dialog ended with OK. */
    if (!setup || !load) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    /* Has to come before the first load, which refuses to open a dialog while any of the eight
       slots is empty. */
    setup(GetAxisDescription, ConfigureAxis, HostResolutions, GetSelectedResolution,
          SetSelectedResolution, HostQualities, HostCurrentQuality, SetSelectedQualityLevel);

    VelquinString title = { "Benchmark Game" }, icon = { options->icon },
                  banner = { options->banner };
    /* Each load returns only when its dialog has ended, so the dialogs run one after another.
       Cancel calls exit inside the library, and the rest of the loop is then not reached. */
    for (int i = 0; i < options->dialogs; i++) {
        if (hostDialogStarting)
            hostDialogStarting();
        if (!load(library, &title, &icon, &banner))
            return 1;
    }
    return 0;
}
