/*
 * sample-player: a small game player that shows the game configuration
 * dialog the way a real one does.  It loads libScreenSelector.so with
 * dlopen, serves the game's settings to the dialog through the eight
 * callbacks, lets the person rebind input axes in a window of its own, and
 * after OK writes the choices back to its settings file.
 *
 * Sections follow the data: settings, the host callbacks, the rebinding
 * window, the screenshot mode, loading the library, main.
 */
#include "ScreenSelector.h"

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#define PROGRAM "sample-player"
#define GAME_TITLE "Sample Game"

/* ------------------------------------------------------------------------
 * Settings: a GLib key file
 * ------------------------------------------------------------------------ */

static const char defaultSettings[] =
    "# Settings of " GAME_TITLE ", read and written by " PROGRAM ".\n"
    "\n"
    "[Graphics]\n"
    "# The resolutions offered, WIDTHxHEIGHT, in the order shown.\n"
    "Resolutions=640x480;800x600;1024x768;1280x720;1280x1024;1366x768;1600x900;1920x1080;\n"
    "Resolution=1280x720\n"
    "Windowed=false\n"
    "# Quality levels, lowest first; Quality names the current one.\n"
    "QualityLevels=Low;Medium;High;Very High;Ultra;\n"
    "Quality=High\n"
    "\n"
    "[Input]\n"
    "# One line per axis: NAME=PRIMARY;SECONDARY; where a binding is a key\n"
    "# name as X names it (w, space, Shift_L) or \"mouse N\".\n"
    "Move Forward=w;Up;\n"
    "Move Back=s;Down;\n"
    "Strafe Left=a;Left;\n"
    "Strafe Right=d;Right;\n"
    "Jump=space;;\n"
    "Crouch=c;Control_L;\n"
    "Sprint=Shift_L;;\n"
    "Fire=mouse 1;Return;\n"
    "Aim=mouse 3;;\n"
    "Reload=r;;\n"
    "Use=e;;\n"
    "Map=m;Tab;\n";

static const char *settingsPath;   /* null: the built-in default, never saved */
static const char *settingsSource; /* how messages name the settings */
static const char *settingsText;   /* the text loaded, for line numbers */
static GKeyFile *settings;         /* comments and unknown keys survive a save */

static VelquinResolution *resolutionEntries;
static VelquinResolutionList resolutionList;
static gint32 currentWidth, currentHeight;
static gboolean windowed;

static char **qualityNames;
static VelquinString *qualityTexts;
static VelquinStringList qualityList;
static gint32 currentQuality; /* -1 when Quality names no level */

static char **axisNames;
static char **primaryBindings;
static char **secondaryBindings;
static gint32 axisCount;

/* The line on which `key` of `group` (or, with no key, the group's header)
 * stands in the settings text; 0 when it is not there. */
static int
SettingsLine(const char *group, const char *key)
{
    char **lines = g_strsplit(settingsText, "\n", -1);
    gboolean inGroup = FALSE;
    int found = 0;

    for (int i = 0; lines[i] && !found; i++) {
        char *line = g_strstrip(lines[i]);
        char *equals = strchr(line, '=');

        if (line[0] == '[') {
            inGroup = strlen(line) == strlen(group) + 2 &&
                      strncmp(line + 1, group, strlen(group)) == 0;
            if (inGroup && !key)
                found = i + 1;
        } else if (inGroup && key && line[0] != '#' && equals) {
            *equals = '\0';
            if (strcmp(g_strstrip(line), key) == 0)
                found = i + 1;
        }
    }
    g_strfreev(lines);
    return found;
}

/* The first line at which the key file parser gives up, found by parsing
 * ever longer beginnings of the text; 0 when the whole text parses. */
static int
UnparsableLine(const char *text)
{
    GKeyFile *probe = g_key_file_new();
    const char *end = text;
    int line = 0;

    for (int number = 1; !line; number++) {
        end = strchr(end, '\n');
        gsize length = end ? (gsize) (end - text) : strlen(text);

        if (!g_key_file_load_from_data(probe, text, length, G_KEY_FILE_NONE, NULL))
            line = number;
        if (!end)
            break;
        end++;
    }
    g_key_file_free(probe);
    return line;
}

/* Prints "sample-player: SOURCE:LINE: message" and returns FALSE. */
static gboolean
SettingsError(int line, const char *format, ...)
{
    va_list args;

    fprintf(stderr, "%s: %s", PROGRAM, settingsSource);
    if (line > 0)
        fprintf(stderr, ":%d", line);
    fputs(": ", stderr);
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    return FALSE;
}

static gboolean
KeyError(const char *group, const char *key, GError *error)
{
    int line = SettingsLine(group, key);

    if (!line)
        line = SettingsLine(group, NULL);
    SettingsError(line, "%s", error->message);
    g_error_free(error);
    return FALSE;
}

/* A positive number that fits a signed 32-bit integer, digits only. */
static gboolean
ParseDimension(const char *text, char **end, gint32 *value)
{
    gint64 number;

    if (!g_ascii_isdigit(text[0]))
        return FALSE;
    number = g_ascii_strtoll(text, end, 10);
    *value = (gint32) number;
    return number > 0 && number <= G_MAXINT32;
}

/* "1280x720" */
static gboolean
ParseResolution(const char *text, VelquinResolution *size)
{
    char *end;

    return ParseDimension(text, &end, &size->width) && *end == 'x' &&
           ParseDimension(end + 1, &end, &size->height) && *end == '\0';
}

static gboolean
LoadResolutions(void)
{
    GError *error = NULL;
    gsize count;
    char **texts = g_key_file_get_string_list(settings, "Graphics", "Resolutions",
                                              &count, &error);
    char *current;
    VelquinResolution size;

    if (error)
        return KeyError("Graphics", "Resolutions", error);
    resolutionEntries = g_new0(VelquinResolution, count + 1);
    for (gsize i = 0; i < count; i++) {
        if (!ParseResolution(texts[i], &resolutionEntries[i])) {
            SettingsError(SettingsLine("Graphics", "Resolutions"),
                          "resolution \"%s\" is not WIDTHxHEIGHT", texts[i]);
            g_strfreev(texts);
            return FALSE;
        }
    }
    g_strfreev(texts);
    resolutionList.begin = resolutionEntries;
    resolutionList.end = resolutionEntries + count;

    current = g_key_file_get_string(settings, "Graphics", "Resolution", &error);
    if (error)
        return KeyError("Graphics", "Resolution", error);
    if (!ParseResolution(current, &size)) {
        SettingsError(SettingsLine("Graphics", "Resolution"),
                      "resolution \"%s\" is not WIDTHxHEIGHT", current);
        g_free(current);
        return FALSE;
    }
    g_free(current);
    currentWidth = size.width;
    currentHeight = size.height;

    windowed = g_key_file_get_boolean(settings, "Graphics", "Windowed", &error);
    if (error)
        return KeyError("Graphics", "Windowed", error);
    return TRUE;
}

/* A Quality that names no level leaves the dialog with nothing selected. */
static gboolean
LoadQualityLevels(void)
{
    GError *error = NULL;
    gsize count;
    char *current;

    qualityNames = g_key_file_get_string_list(settings, "Graphics", "QualityLevels",
                                              &count, &error);
    if (error)
        return KeyError("Graphics", "QualityLevels", error);
    current = g_key_file_get_string(settings, "Graphics", "Quality", &error);
    if (error)
        return KeyError("Graphics", "Quality", error);

    qualityTexts = g_new0(VelquinString, count + 1);
    currentQuality = -1;
    for (gsize i = 0; i < count; i++) {
        qualityTexts[i].chars = qualityNames[i];
        if (currentQuality < 0 && strcmp(qualityNames[i], current) == 0)
            currentQuality = (gint32) i;
    }
    g_free(current);
    qualityList.begin = qualityTexts;
    qualityList.end = qualityTexts + count;
    return TRUE;
}

/* Each key of [Input] is an axis, in the order of the file. */
static gboolean
LoadAxes(void)
{
    GError *error = NULL;
    gsize count;

    axisNames = g_key_file_get_keys(settings, "Input", &count, &error);
    if (error)
        return KeyError("Input", NULL, error);
    primaryBindings = g_new0(char *, count + 1);
    secondaryBindings = g_new0(char *, count + 1);
    for (gsize i = 0; i < count; i++) {
        gsize bindings;
        char **texts = g_key_file_get_string_list(settings, "Input", axisNames[i],
                                                  &bindings, &error);
        if (error)
            return KeyError("Input", axisNames[i], error);
        if (bindings > 2) {
            g_strfreev(texts);
            return SettingsError(SettingsLine("Input", axisNames[i]),
                                 "axis \"%s\" has more than two bindings",
                                 axisNames[i]);
        }
        primaryBindings[i] = g_strdup(bindings > 0 ? texts[0] : "");
        secondaryBindings[i] = g_strdup(bindings > 1 ? texts[1] : "");
        g_strfreev(texts);
    }
    axisCount = (gint32) MIN(count, (gsize) G_MAXINT32);
    return TRUE;
}

static gboolean
ParseSettings(const char *text)
{
    GError *error = NULL;

    settingsText = text;
    settings = g_key_file_new();
    if (!g_key_file_load_from_data(settings, text, strlen(text),
                                   G_KEY_FILE_KEEP_COMMENTS, &error)) {
        SettingsError(UnparsableLine(text), "%s", error->message);
        g_error_free(error);
        return FALSE;
    }
    return LoadResolutions() && LoadQualityLevels() && LoadAxes();
}

/* A missing file starts as a copy of the default; a file that cannot be
 * read or parsed is reported and left as it is. */
static gboolean
LoadSettings(void)
{
    GError *error = NULL;
    char *text;

    if (!settingsPath) {
        settingsSource = "built-in settings";
        return ParseSettings(defaultSettings);
    }
    settingsSource = settingsPath;
    if (!g_file_test(settingsPath, G_FILE_TEST_EXISTS)) {
        if (!g_file_set_contents(settingsPath, defaultSettings, -1, &error)) {
            fprintf(stderr, "%s: %s\n", PROGRAM, error->message);
            g_error_free(error);
            return FALSE;
        }
        printf("Created %s with the default settings.\n", settingsPath);
        return ParseSettings(defaultSettings);
    }
    if (!g_file_get_contents(settingsPath, &text, NULL, &error)) {
        fprintf(stderr, "%s: %s\n", PROGRAM, error->message);
        g_error_free(error);
        return FALSE;
    }
    return ParseSettings(text);
}

/* Writes the current choices over the file, in one piece: the file either
 * keeps its old text or gets the whole new one. */
static gboolean
SaveSettings(void)
{
    GError *error = NULL;
    char *resolution = g_strdup_printf("%dx%d", currentWidth, currentHeight);

    g_key_file_set_string(settings, "Graphics", "Resolution", resolution);
    g_free(resolution);
    g_key_file_set_boolean(settings, "Graphics", "Windowed", windowed);
    if (currentQuality >= 0)
        g_key_file_set_string(settings, "Graphics", "Quality",
                              qualityNames[currentQuality]);
    for (gint32 i = 0; i < axisCount; i++) {
        const char *pair[] = { primaryBindings[i], secondaryBindings[i] };
        g_key_file_set_string_list(settings, "Input", axisNames[i], pair, 2);
    }
    if (!g_key_file_save_to_file(settings, settingsPath, &error)) {
        fprintf(stderr, "%s: %s\n", PROGRAM, error->message);
        g_error_free(error);
        return FALSE;
    }
    printf("Saved the settings to %s.\n", settingsPath);
    return TRUE;
}

static void
PrintSettings(void)
{
    printf("Resolution: %d x %d, %s\n", currentWidth, currentHeight,
           windowed ? "windowed" : "full screen");
    printf("Quality: %s\n", currentQuality >= 0 ? qualityNames[currentQuality] : "(none)");
    for (gint32 i = 0; i < axisCount; i++)
        printf("%s: %s / %s\n", axisNames[i], primaryBindings[i], secondaryBindings[i]);
}

/* ------------------------------------------------------------------------
 * Host callbacks
 * ------------------------------------------------------------------------ */

static char *AskForBinding(const char *axis, gboolean secondary);

static void
GetAxisDescription(int32_t index, char *name, char *primary, char *secondary)
{
    if (index < 0 || index >= axisCount) {
        name[0] = '\0';
        return;
    }
    g_strlcpy(name, axisNames[index], VELQUIN_AXIS_TEXT_SIZE);
    g_strlcpy(primary, primaryBindings[index], VELQUIN_AXIS_TEXT_SIZE);
    g_strlcpy(secondary, secondaryBindings[index], VELQUIN_AXIS_TEXT_SIZE);
}

static VelquinBool
ConfigureAxis(int32_t index, VelquinBool secondary)
{
    char **binding;
    char *pressed;

    if (index < 0 || index >= axisCount)
        return 0;
    binding = secondary ? &secondaryBindings[index] : &primaryBindings[index];
    pressed = AskForBinding(axisNames[index], secondary);
    if (!pressed || strcmp(pressed, *binding) == 0) {
        g_free(pressed);
        return 0;
    }
    g_free(*binding);
    *binding = pressed;
    return 1;
}

static const VelquinResolutionList *
GetResolutions(void)
{
    return &resolutionList;
}

static void
GetSelectedResolution(int32_t *width, int32_t *height, VelquinBool *isWindowed)
{
    *width = currentWidth;
    *height = currentHeight;
    *isWindowed = windowed ? 1 : 0;
}

static void
SetSelectedResolution(int32_t width, int32_t height, VelquinBool isWindowed)
{
    currentWidth = width;
    currentHeight = height;
    windowed = isWindowed != 0;
}

static const VelquinStringList *
GetQualityLevels(void)
{
    return &qualityList;
}

static int32_t
GetSelectedQualityLevel(void)
{
    return currentQuality;
}

static void
SetSelectedQualityLevel(int32_t level)
{
    if (level >= 0 && level < qualityList.end - qualityList.begin)
        currentQuality = level;
}

/* ------------------------------------------------------------------------
 * Rebinding window
 * ------------------------------------------------------------------------ */

static gboolean waitingForBinding;
static char *pressedBinding; /* null: left as it was */

/* The first answer ends the wait; the window's own destruction afterwards
 * must not end the dialog's main loop too. */
static void
StopWaiting(char *binding)
{
    if (!waitingForBinding) {
        g_free(binding);
        return;
    }
    waitingForBinding = FALSE;
    pressedBinding = binding;
    gtk_main_quit();
}

static gboolean
OnBindingKeyPress(GtkWidget *, GdkEventKey *event, gpointer)
{
    const char *name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));

    if (event->keyval == GDK_KEY_Escape)
        StopWaiting(NULL);
    else if (name)
        StopWaiting(g_strdup(name));
    return TRUE;
}

static gboolean
OnBindingButtonPress(GtkWidget *, GdkEventButton *event, gpointer)
{
    if (event->type == GDK_BUTTON_PRESS)
        StopWaiting(g_strdup_printf("mouse %u", event->button));
    return TRUE;
}

static gboolean
OnBindingDelete(GtkWidget *, GdkEvent *, gpointer)
{
    StopWaiting(NULL);
    return TRUE;
}

/* The dialog's window: the shown toplevel that is not the rebinding one. */
static GtkWindow *
FindDialog(GtkWidget *except)
{
    GList *windows = gtk_window_list_toplevels();
    GtkWindow *found = NULL;

    for (GList *l = windows; l && !found; l = l->next)
        if (l->data != except && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            found = GTK_WINDOW(l->data);
    g_list_free(windows);
    return found;
}

/* Shows a modal window over the dialog and waits for a key or a mouse
 * button; returns its name, or null for Escape or closing the window. */
static char *
AskForBinding(const char *axis, gboolean secondary)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    char *title = g_strdup_printf("Bind %s", axis);
    char *text = g_strdup_printf("Press a key or a mouse button for the %s\n"
                                 "binding of \"%s\".\n\nEscape leaves it as it is.",
                                 secondary ? "secondary" : "primary", axis);
    GtkWidget *label = gtk_label_new(text);

    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_transient_for(GTK_WINDOW(window), FindDialog(window));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(window), 24);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_container_add(GTK_CONTAINER(window), label);
    gtk_widget_add_events(window, GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnBindingKeyPress), NULL);
    g_signal_connect(window, "button-press-event", G_CALLBACK(OnBindingButtonPress), NULL);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnBindingDelete), NULL);
    g_free(title);
    g_free(text);

    pressedBinding = NULL;
    waitingForBinding = TRUE;
    gtk_widget_show_all(window);
    gtk_main();
    gtk_widget_destroy(window);
    return pressedBinding;
}

/* ------------------------------------------------------------------------
 * Screenshot mode: a picture of the dialog, then OK
 * ------------------------------------------------------------------------ */

static const char *screenshotPath;
static gboolean screenshotFailed;

static void
FindWidget(GtkWidget *widget, gpointer data)
{
    GtkWidget **found = (GtkWidget **) data;
    const char *name = gtk_buildable_get_name(GTK_BUILDABLE(widget));

    if (*found)
        return;
    if (name && strcmp(name, "playButton") == 0)
        *found = widget;
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), FindWidget, data);
}

static gboolean
SaveScreenshot(GtkWidget *dialog)
{
    GError *error = NULL;
    GdkPixbuf *picture = gdk_pixbuf_get_from_drawable(
        NULL, dialog->window, NULL, 0, 0, 0, 0, dialog->allocation.width,
        dialog->allocation.height);

    if (!picture) {
        fprintf(stderr, "%s: could not read the dialog's picture\n", PROGRAM);
        return FALSE;
    }
    if (!gdk_pixbuf_save(picture, screenshotPath, "png", &error, NULL)) {
        fprintf(stderr, "%s: %s\n", PROGRAM, error->message);
        g_error_free(error);
        g_object_unref(picture);
        return FALSE;
    }
    g_object_unref(picture);
    printf("Saved a picture of the dialog to %s.\n", screenshotPath);
    return TRUE;
}

/* Polled from the dialog's main loop until the dialog is on screen; then
 * lets it finish drawing, takes the picture and presses OK. */
static gboolean
TakeScreenshot(gpointer)
{
    GtkWindow *dialog = FindDialog(NULL);
    GtkWidget *ok = NULL;

    if (!dialog)
        return TRUE;
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending())
        gtk_main_iteration();
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());

    screenshotFailed = !SaveScreenshot(GTK_WIDGET(dialog));
    FindWidget(GTK_WIDGET(dialog), &ok);
    if (!ok) {
        fprintf(stderr, "%s: the dialog has no OK button\n", PROGRAM);
        exit(1);
    }
    gtk_button_clicked(GTK_BUTTON(ok));
    return FALSE;
}

/* ------------------------------------------------------------------------
 * The library
 * ------------------------------------------------------------------------ */

static const char *libraryPath = DEFAULT_LIBRARY;
static decltype(&SetupVelquinCallbacks) setupCallbacks;
static decltype(&LoadScreenSelectorWindow) loadWindow;

static void *
LoadLibrary(const char *path)
{
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);

    if (!library) {
        fprintf(stderr, "%s: cannot load the dialog library: %s\n", PROGRAM, dlerror());
        return NULL;
    }
    setupCallbacks = (decltype(setupCallbacks)) dlsym(library, "SetupVelquinCallbacks");
    loadWindow = (decltype(loadWindow)) dlsym(library, "LoadScreenSelectorWindow");
    if (!setupCallbacks || !loadWindow) {
        fprintf(stderr, "%s: %s is not the dialog library: it has no %s\n", PROGRAM,
                path, setupCallbacks ? "LoadScreenSelectorWindow" : "SetupVelquinCallbacks");
        dlclose(library);
        return NULL;
    }
    return library;
}

static void
ExplainNoDialog(void)
{
    const char *display = g_getenv("DISPLAY");

    if (display && display[0])
        fprintf(stderr, "%s: the dialog could not be opened on display %s.\n",
                PROGRAM, display);
    else
        fprintf(stderr, "%s: there is no display (DISPLAY is not set), so the "
                        "dialog cannot be shown.\n", PROGRAM);
    fprintf(stderr, "To see it without a display, take a picture of it in a private "
                    "X server:\n  xvfb-run -a %s --screenshot dialog.png\n", PROGRAM);
}

/* ------------------------------------------------------------------------
 * main
 * ------------------------------------------------------------------------ */

int
main(int argc, char **argv)
{
    const GOptionEntry options[] = {
        { "settings", 's', 0, G_OPTION_ARG_FILENAME, &settingsPath,
          "Read and write the settings in FILE (made from the default when missing)",
          "FILE" },
        { "library", 'l', 0, G_OPTION_ARG_FILENAME, &libraryPath,
          "Load the dialog from PATH instead of this build's library", "PATH" },
        { "screenshot", 0, 0, G_OPTION_ARG_FILENAME, &screenshotPath,
          "Save a PNG picture of the dialog to FILE, then press OK", "FILE" },
        { NULL, 0, 0, G_OPTION_ARG_NONE, NULL, NULL, NULL },
    };
    GOptionContext *context = g_option_context_new("- show the game configuration dialog");
    GError *error = NULL;
    void *library;

    g_option_context_add_main_entries(context, options, NULL);
    if (!g_option_context_parse(context, &argc, &argv, &error)) {
        fprintf(stderr, "%s: %s\n", PROGRAM, error->message);
        return 2;
    }
    g_option_context_free(context);

    if (!LoadSettings())
        return 1;
    library = LoadLibrary(libraryPath);
    if (!library)
        return 1;

    setupCallbacks(GetAxisDescription, ConfigureAxis, GetResolutions,
                   GetSelectedResolution, SetSelectedResolution, GetQualityLevels,
                   GetSelectedQualityLevel, SetSelectedQualityLevel);
    if (screenshotPath)
        g_timeout_add(100, TakeScreenshot, NULL);

    /* Cancel and closing the window end the process inside this call. */
    VelquinString title = { GAME_TITLE };
    VelquinString icon = { ARTWORK_DIR "/icon.png" };
    VelquinString banner = { ARTWORK_DIR "/banner.png" };
    if (!loadWindow(library, &title, &icon, &banner)) {
        ExplainNoDialog();
        return 1;
    }

    PrintSettings();
    if (settingsPath && !SaveSettings())
        return 1;
    if (screenshotFailed)
        return 1;
    printf("Starting %s.\n", GAME_TITLE);
    return 0;
}
