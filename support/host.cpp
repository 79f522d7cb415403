// The stand-in host's callbacks, which record every call and serve `host`,
// and the library as the child opens it.
#include "host.h"

#include "loader.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#ifndef SELECTOR_LIBRARY
#error "SELECTOR_LIBRARY must name the library under test"
#endif

Host host;

void UseTypicalHost()
{
    host.resolutions = { { 640, 480 }, { 800, 600 }, { 1024, 768 }, { 1280, 720 }, { 1920, 1080 } };
    host.currentWidth = 800;
    host.currentHeight = 600;
    host.windowed = false;
    host.qualityNames = { "Low", "Medium", "High" };
    host.currentQuality = 1;
    host.axes = { { "Horizontal", "a", "left" }, { "Vertical", "w", "up" }, { "Jump", "space", "" } };
}

// ---- The recording callbacks -------------------------------------------------

static VelquinResolutionList resolutionList;
// The list handed out by HostGetQualityLevels points into this vector, which is static so that the
// entries outlive the callback's return.
static std::vector<VelquinString> qualityEntries;
static VelquinStringList qualityList;

// In script.cpp: notes when the dialog has been drawn.
void ReportNumbers(const std::string &prefix)
{
    // Under a locale with a decimal comma this writes "1,5", and atof stops at the point of "2.5",
    // giving 2 and so the fact 20 instead of 25.
    char number[32];
    snprintf(number, sizeof number, "%.1f", 1.5);
    Fact(prefix + "Number", number);
    Fact(prefix + "Atof", std::to_string((int) (atof("2.5") * 10)));
    // A null locale only queries the current setting and changes nothing.
    Fact(prefix + "Locale", setlocale(LC_ALL, nullptr));
    fflush(stdout);
}

void InstallExposeHook();

static void CopyText(char *buffer, const std::string &text)
{
    // Cuts a longer text to fit, its terminating zero included; the buffer must hold
    // VELQUIN_AXIS_TEXT_SIZE bytes.
    snprintf(buffer, VELQUIN_AXIS_TEXT_SIZE, "%s", text.c_str());
}

static void HostGetAxisDescription(int32_t index, char *name, char *primary,
                                   char *secondary)
{
    printf("@GetAxisDescription %d\n", index);
    InstallExposeHook();  // the toolkit runs by now, the window is not shown yet
    // An override gets the index unchecked, so it has to deal with indices past the last axis
    // itself.
    if (host.describeAxis) {
        host.describeAxis(index, name, primary, secondary);
    } else if (index >= 0 && (size_t) index < host.axes.size()) {
        CopyText(name, host.axes[index].name);
        CopyText(primary, host.axes[index].primary);
        CopyText(secondary, host.axes[index].secondary);
    } else {
        // No such axis, as index 3 with the typical host: only the name is emptied, and the other
        // two buffers stay as the caller passed them.
        name[0] = '\0';
    }
}

static VelquinBool HostConfigureAxis(int32_t index, VelquinBool secondary)
{
    // Printed before an override runs, so this line precedes the facts that the override records.
    printf("@ConfigureAxis %d %d\n", index, secondary);
    return host.configureAxis ? host.configureAxis(index, secondary) : 0;
}

static const VelquinResolutionList *HostGetResolutions()
{
    printf("@GetResolutions\n");
    // A half-open range straight into the host's own vector: it holds until `resolutions` is
    // changed, and an empty vector gives begin equal to end.
    resolutionList.begin = host.resolutions.data();
    resolutionList.end = host.resolutions.data() + host.resolutions.size();
    return &resolutionList;
}

static void HostGetSelectedResolution(int32_t *width, int32_t *height,
                                      VelquinBool *windowed)
{
    printf("@GetSelectedResolution\n");
    if (host.selectedResolution)
        return host.selectedResolution(width, height, windowed);
    *width = host.currentWidth;
    *height = host.currentHeight;
    *windowed = host.windowed;
}

// Records whether the dialog was still on screen, as the host sees it.
static void NoteDialogVisible(const char *key)
{
    // A window that can't be found counts as "no", the same as a hidden one.
    GtkWidget *window = Widget(WINDOW_ID);
    Fact(key, window && gtk_widget_get_visible(window) ? "yes" : "no");
}

static void HostSetSelectedResolution(int32_t width, int32_t height,
                                      VelquinBool windowed)
{
    // The choice is only recorded: `host` keeps its current size and mode, so a later dialog is
    // served the same selection as before.
    printf("@SetSelectedResolution %d %d %d\n", width, height, windowed);
    NoteDialogVisible("visibleAtSetResolution");
}

static const VelquinStringList *HostGetQualityLevels()
{
    printf("@GetQualityLevels\n");
    // Rebuilt on each call, which ends the use of a list returned earlier.
    qualityEntries.clear();
    // The loop takes references because each entry borrows the characters of the string in `host`;
    // a copy would be gone after its turn.
    for (const std::string &name : host.qualityNames)
        qualityEntries.push_back(VelquinString{ name.c_str() });
    // Taken only after the loop, since push_back may move the entries.
    qualityList.begin = qualityEntries.data();
    qualityList.end = qualityEntries.data() + qualityEntries.size();
    return &qualityList;
}

static int32_t HostGetSelectedQualityLevel()
{
    printf("@GetSelectedQualityLevel\n");
    // Counts from zero into `qualityNames`: the typical host's 1 is Medium.
    return host.currentQuality;
}

static void HostSetSelectedQualityLevel(int32_t level)
{
    printf("@SetSelectedQualityLevel %d\n", level);
    NoteDialogVisible("visibleAtSetQuality");
}

// ---- The library ------------------------------------------------------------------

Library OpenLibraryFile(const char *path, int flags)
{
    Library lib;

    lib.handle = RequireLibrary(path, flags);
    // The symbol is the address of a pointer variable, hence the double pointer: reading through
    // it gives the layout set at that moment.
    lib.ui = (const char **) RequireSymbol(lib.handle, "ScreenSelectorUI");
    lib.setup = (decltype(lib.setup)) RequireSymbol(lib.handle, "SetupVelquinCallbacks");
    lib.load = (decltype(lib.load)) RequireSymbol(lib.handle, "LoadScreenSelectorWindow");
    return lib;
}

Library OpenLibrary(int flags)
{
    return OpenLibraryFile(SELECTOR_LIBRARY, flags);
}

void RegisterHost(const Library &lib)
{
    lib.setup(HostGetAxisDescription, HostConfigureAxis, HostGetResolutions,
              HostGetSelectedResolution, HostSetSelectedResolution,
              HostGetQualityLevels, HostGetSelectedQualityLevel,
              HostSetSelectedQualityLevel);
}

bool OpenDialog(const Library &lib, const std::string &title,
                const std::string &icon, const std::string &banner, void *module)
{
    // These borrow the arguments' characters, which last until this function returns.
    VelquinString titleText{ title.c_str() }, iconText{ icon.c_str() },
        bannerText{ banner.c_str() };

    // Empties the buffer before the library takes over, so that lines recorded so far are not lost
    // if the process ends abruptly in there.
    fflush(stdout);
    bool result = lib.load(module ? module : lib.handle, &titleText, &iconText,
                           &bannerText);
    printf("@Result %d\n", result ? 1 : 0);
    fflush(stdout);
    return result;
}
