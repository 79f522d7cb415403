/*
 * sample-player: a small game player that shows the game configuration
 * dialog the way a real one does.  It loads libScreenSelector.so with
 * dlopen, serves the game's settings to the dialog through the eight
 * callbacks, lets the person rebind input axes in a window of its own, and
 * after OK writes the choices back to its settings file.
 *
 * Sections follow the data: the host callbacks, the rebinding window, the
 * screenshot mode, loading the library, the command line, main.  The
 * settings themselves are in player-settings.cpp.
 */
#include "sample-player.h"

#include <dlfcn.h>
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#ifndef PLAYER_VERSION
#define PLAYER_VERSION "1.0.0"
#endif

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

/* The window opens on the double-click that activated the row, and that
 * click's GDK_2BUTTON_PRESS (and a triple-click's GDK_3BUTTON_PRESS) come
 * after it: only a plain press is an answer. */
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

/* The dialog's window, by the role that the library gives it; never one
 * of the player's own. */
static GtkWindow *
FindDialog(void)
{
    GList *windows = gtk_window_list_toplevels();
    GtkWindow *found = NULL;

    for (GList *l = windows; l && !found; l = l->next)
        if (g_strcmp0(gtk_window_get_role(GTK_WINDOW(l->data)), "screen-selector") == 0)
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
    gtk_window_set_transient_for(GTK_WINDOW(window), FindDialog());
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(window), 24);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_container_add(GTK_CONTAINER(window), label);
    /* A screen reader announces a window by its title; the description
     * makes it read what to do as well. */
    atk_object_set_description(gtk_widget_get_accessible(window), text);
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
 * Once the dialog is up: the --tab, the --screenshot picture
 * ------------------------------------------------------------------------ */

static const char *screenshotPath;
static const char *tabName;
static gboolean screenshotFailed;

/* The first widget under `widget` (itself included) with the buildable
 * name `name`, or of the type `type` when the name is null. */
typedef struct {
    const char *name;
    GType type;
    GtkWidget *found;
} WidgetSearch;

static void
SearchWidget(GtkWidget *widget, gpointer data)
{
    WidgetSearch *search = (WidgetSearch *) data;
    const char *name = gtk_buildable_get_name(GTK_BUILDABLE(widget));

    if (search->found)
        return;
    if (search->name ? name && strcmp(name, search->name) == 0
                     : G_TYPE_CHECK_INSTANCE_TYPE(widget, search->type))
        search->found = widget;
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), SearchWidget, data);
}

static GtkWidget *
FindWidget(GtkWidget *root, const char *name, GType type)
{
    WidgetSearch search = { name, type, NULL };

    SearchWidget(root, &search);
    return search.found;
}

/* Shows the tab that `tabName` names, found by the list it holds (the
 * tab's label is in the person's language). */
static gboolean
ShowTab(GtkWindow *dialog)
{
    const char *list = g_ascii_strcasecmp(tabName, "input") == 0 ? "inputList"
                                                                   : "resolutionList";
    GtkWidget *notebook = FindWidget(GTK_WIDGET(dialog), NULL, GTK_TYPE_NOTEBOOK);
    gint pages = notebook ? gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook)) : 0;

    for (gint i = 0; i < pages; i++) {
        GtkWidget *page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), i);

        if (FindWidget(page, list, G_TYPE_INVALID)) {
            gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), i);
            return TRUE;
        }
    }
    fprintf(stderr, "%s: the dialog has no \"%s\" tab\n", PROGRAM, tabName);
    return FALSE;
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

/* Lets the dialog finish drawing, takes the picture and presses OK. */
static void
TakeScreenshot(GtkWindow *dialog)
{
    GtkWidget *ok;

    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending())
        gtk_main_iteration();
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());

    screenshotFailed = !SaveScreenshot(GTK_WIDGET(dialog)) || screenshotFailed;
    ok = FindWidget(GTK_WIDGET(dialog), "playButton", G_TYPE_INVALID);
    if (!ok) {
        fprintf(stderr, "%s: the dialog has no OK button\n", PROGRAM);
        exit(1);
    }
    gtk_button_clicked(GTK_BUTTON(ok));
}

/* Polled from the dialog's main loop until the dialog is on screen. */
static gboolean
WatchForDialog(gpointer)
{
    GtkWindow *dialog = FindDialog();

    if (!dialog || !gtk_widget_get_mapped(GTK_WIDGET(dialog)))
        return TRUE;
    if (tabName && !ShowTab(dialog))
        screenshotFailed = TRUE;
    if (screenshotPath)
        TakeScreenshot(dialog);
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

/* `word` as a shell reads it back: quoted when it holds anything but
 * letters, digits and ./_-+=:, */
static void
AppendShellWord(GString *command, const char *word)
{
    char *quoted = g_shell_quote(word);
    gboolean plain = word[0] != '\0';

    for (const char *c = word; *c && plain; c++)
        plain = g_ascii_isalnum(*c) || strchr("./_-+=:,", *c);
    g_string_append_c(command, ' ');
    g_string_append(command, plain ? word : quoted);
    g_free(quoted);
}

/* The command that takes a picture of this same dialog in a private X
 * server: this program by its full path, with the same settings and
 * library, so that it runs as printed from the same directory. */
static char *
ScreenshotCommand(void)
{
    GString *command = g_string_new("xvfb-run -a");
    char *self = g_file_read_link("/proc/self/exe", NULL);

    AppendShellWord(command, self ? self : PROGRAM);
    if (settingsPath) {
        AppendShellWord(command, "--settings");
        AppendShellWord(command, settingsPath);
    }
    if (strcmp(libraryPath, DEFAULT_LIBRARY) != 0) {
        AppendShellWord(command, "--library");
        AppendShellWord(command, libraryPath);
    }
    g_string_append(command, " --screenshot dialog.png");
    g_free(self);
    return g_string_free(command, FALSE);
}

static void
ExplainNoDialog(void)
{
    const char *display = gdk_get_display_arg_name();
    char *command = ScreenshotCommand();
    char *xvfbRun = g_find_program_in_path("xvfb-run");

    if (!display)
        display = g_getenv("DISPLAY");
    if (display && display[0])
        fprintf(stderr, "%s: the dialog could not be opened on display %s.\n",
                PROGRAM, display);
    else
        fprintf(stderr, "%s: there is no display (DISPLAY is not set), so the "
                        "dialog cannot be shown.\n", PROGRAM);
    fprintf(stderr, "To see it without a display, take a picture of it in a private "
                    "X server:\n  %s\n", command);
    if (!xvfbRun)
        fprintf(stderr, "(xvfb-run comes with the packages xvfb and xauth: "
                        "apt-get install xvfb xauth)\n");
    g_free(xvfbRun);
    g_free(command);
}

/* ------------------------------------------------------------------------
 * The command line
 * ------------------------------------------------------------------------ */

static gboolean showVersion;

/* Prints a command-line mistake with the way to the help; returns 2, the
 * status of a usage error. */
static int G_GNUC_PRINTF(2, 3)
UsageError(const char *invokedAs, const char *format, ...)
{
    va_list args;

    fprintf(stderr, "%s: ", PROGRAM);
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fprintf(stderr, "\nTry \"%s --help\" for more information.\n", invokedAs);
    return 2;
}

static gboolean
IsPngName(const char *path)
{
    size_t length = strlen(path);

    return length > 4 && g_ascii_strcasecmp(path + length - 4, ".png") == 0;
}

/* Options, then what they must hold; 0 when the player can go on. */
static int
ParseCommandLine(int *argc, char ***argv)
{
    const GOptionEntry options[] = {
        { "settings", 's', 0, G_OPTION_ARG_FILENAME, &settingsPath,
          "Read and write the settings in FILE (made from the default when missing)",
          "FILE" },
        { "library", 'l', 0, G_OPTION_ARG_FILENAME, &libraryPath,
          "Load the dialog from PATH instead of this build's library", "PATH" },
        { "screenshot", 0, 0, G_OPTION_ARG_FILENAME, &screenshotPath,
          "Save a picture of the dialog to FILE (a .png), then press OK; the "
          "settings file is not written", "FILE" },
        { "tab", 0, 0, G_OPTION_ARG_STRING, &tabName,
          "Open the dialog on the tab TAB: graphics or input", "TAB" },
        { "version", 0, 0, G_OPTION_ARG_NONE, &showVersion,
          "Print the version and stop", NULL },
        { NULL, 0, 0, G_OPTION_ARG_NONE, NULL, NULL, NULL },
    };
    const char *invokedAs = (*argv)[0];
    GOptionContext *context = g_option_context_new("- show the game configuration dialog");
    GError *error = NULL;
    gboolean parsed;

    g_option_context_add_main_entries(context, options, NULL);
    /* --display and the rest; the display opens when the dialog starts. */
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    parsed = g_option_context_parse(context, argc, argv, &error);
    g_option_context_free(context);
    if (!parsed) {
        int status = UsageError(invokedAs, "%s", error->message);
        g_error_free(error);
        return status;
    }
    if (*argc > 1)
        return UsageError(invokedAs, "unexpected argument \"%s\"", (*argv)[1]);
    if (settingsPath && !settingsPath[0])
        return UsageError(invokedAs, "--settings needs a file name");
    if (screenshotPath && !IsPngName(screenshotPath))
        return UsageError(invokedAs, "--screenshot saves PNG pictures only: \"%s\" "
                          "does not end in .png", screenshotPath);
    if (tabName && g_ascii_strcasecmp(tabName, "graphics") != 0 &&
        g_ascii_strcasecmp(tabName, "input") != 0)
        return UsageError(invokedAs, "--tab takes graphics or input, not \"%s\"",
                          tabName);
    return 0;
}

/* ------------------------------------------------------------------------
 * main
 * ------------------------------------------------------------------------ */

int
main(int argc, char **argv)
{
    void *library;
    int status;

    setlocale(LC_ALL, "");
    status = ParseCommandLine(&argc, &argv);
    if (status)
        return status;
    if (showVersion) {
        printf("%s %s\n", PROGRAM, PLAYER_VERSION);
        return 0;
    }

    if (!LoadSettings(screenshotPath != NULL))
        return 1;
    library = LoadLibrary(libraryPath);
    if (!library)
        return 1;

    setupCallbacks(GetAxisDescription, ConfigureAxis, GetResolutions,
                   GetSelectedResolution, SetSelectedResolution, GetQualityLevels,
                   GetSelectedQualityLevel, SetSelectedQualityLevel);
    if (screenshotPath || tabName)
        g_timeout_add(100, WatchForDialog, NULL);

    /* Cancel and closing the window end the process inside this call. */
    VelquinString title = { GAME_TITLE };
    VelquinString icon = { ARTWORK_DIR "/icon.png" };
    VelquinString banner = { ARTWORK_DIR "/banner.png" };
    if (!loadWindow(library, &title, &icon, &banner)) {
        ExplainNoDialog();
        return 1;
    }

    PrintSettings();
    if (screenshotPath && settingsPath)
        printf("Screenshot mode: %s was left as it is.\n", settingsPath);
    else if (settingsPath && !SaveSettings())
        return 1;
    if (screenshotFailed)
        return 1;
    printf("Starting %s.\n", GAME_TITLE);
    return 0;
}
