/*
 * ScreenSelectorWrapper.cpp: the game configuration dialog.
 *
 * The host registers eight callbacks and calls LoadScreenSelectorWindow; the
 * dialog is built from the layout text, filled from the callbacks, and hands
 * the user's choices back through them when OK is pressed.  This file holds
 * the host interface and the dialog's lifecycle; ScreenSelectorPrivate.h
 * lists the others.
 */
#include "ScreenSelectorPrivate.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ScreenSelectorLayout.h" /* generated from ScreenSelector.ui */

/* ------------------------------------------------------------------------
 * Module state: one dialog at a time
 * ------------------------------------------------------------------------ */

GtkBuilder *builder;
void *module;
static gchar *hostLocale; /* the host's locale while a dialog runs */

/* Where the current dialog is in its life; its handlers act only while it
 * runs. */
static enum {
    DIALOG_NONE,     /* no dialog: LoadScreenSelectorWindow may start one */
    DIALOG_BUILDING, /* toolkit start, layout, pages */
    DIALOG_RUNNING,  /* on screen, its loop running */
    DIALOG_ENDING,   /* OK or Cancel taken: no handler acts any more */
} dialogState;
static guint dialogLevel; /* gtk_main_level() of the dialog's own loop */

/* ------------------------------------------------------------------------
 * Host interface
 * ------------------------------------------------------------------------ */

static VelquinGetAxisDescriptionFunc GetAxisDescription;
static VelquinConfigureAxisFunc ConfigureAxis;
static VelquinGetResolutionsFunc GetResolutions;
static VelquinGetSelectedResolutionFunc GetSelectedResolution;
static VelquinSetSelectedResolutionFunc SetSelectedResolution;
static VelquinGetQualityLevelsFunc GetQualityLevels;
static VelquinGetSelectedQualityLevelFunc GetSelectedQualityLevel;
static VelquinSetSelectedQualityLevelFunc SetSelectedQualityLevel;

const char *ScreenSelectorUI = screenSelectorLayout;

/* The slots are read once per call, whole: a host may re-register its
 * callbacks from another thread while a dialog runs. */
#define LOAD_SLOT(slot) __atomic_load_n(&(slot), __ATOMIC_ACQUIRE)
#define STORE_SLOT(slot, value) __atomic_store_n(&(slot), (value), __ATOMIC_RELEASE)

void
SetupVelquinCallbacks(VelquinGetAxisDescriptionFunc getAxisDescription,
                      VelquinConfigureAxisFunc configureAxis,
                      VelquinGetResolutionsFunc getResolutions,
                      VelquinGetSelectedResolutionFunc getSelectedResolution,
                      VelquinSetSelectedResolutionFunc setSelectedResolution,
                      VelquinGetQualityLevelsFunc getQualityLevels,
                      VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
                      VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel)
{
    STORE_SLOT(GetAxisDescription, getAxisDescription);
    STORE_SLOT(ConfigureAxis, configureAxis);
    STORE_SLOT(GetResolutions, getResolutions);
    STORE_SLOT(GetSelectedResolution, getSelectedResolution);
    STORE_SLOT(SetSelectedResolution, setSelectedResolution);
    STORE_SLOT(GetQualityLevels, getQualityLevels);
    STORE_SLOT(GetSelectedQualityLevel, getSelectedQualityLevel);
    STORE_SLOT(SetSelectedQualityLevel, setSelectedQualityLevel);
}

/* Calling an empty slot would jump to address zero inside the player. */
static gboolean
CallbacksAreSet(void)
{
    return LOAD_SLOT(GetAxisDescription) && LOAD_SLOT(ConfigureAxis) &&
           LOAD_SLOT(GetResolutions) && LOAD_SLOT(GetSelectedResolution) &&
           LOAD_SLOT(SetSelectedResolution) && LOAD_SLOT(GetQualityLevels) &&
           LOAD_SLOT(GetSelectedQualityLevel) && LOAD_SLOT(SetSelectedQualityLevel);
}

/* An emptied slot reads as a host without axes. */
void
CallGetAxisDescription(gint32 index, char *name, char *primary, char *secondary)
{
    VelquinGetAxisDescriptionFunc call = LOAD_SLOT(GetAxisDescription);

    if (call)
        call(index, name, primary, secondary);
    else
        name[0] = '\0';
}

gboolean
CallConfigureAxis(gint32 index, gboolean secondary)
{
    VelquinConfigureAxisFunc call = LOAD_SLOT(ConfigureAxis);

    return call && call(index, secondary ? 1 : 0) != 0;
}

const VelquinResolutionList *
CallGetResolutions(void)
{
    VelquinGetResolutionsFunc call = LOAD_SLOT(GetResolutions);

    return call ? call() : NULL;
}

/* The out-parameters keep what the caller put there when the slot is
 * empty. */
void
CallGetSelectedResolution(gint32 *width, gint32 *height, VelquinBool *windowed)
{
    VelquinGetSelectedResolutionFunc call = LOAD_SLOT(GetSelectedResolution);

    if (call)
        call(width, height, windowed);
}

void
CallSetSelectedResolution(gint32 width, gint32 height, gboolean windowed)
{
    VelquinSetSelectedResolutionFunc call = LOAD_SLOT(SetSelectedResolution);

    if (call)
        call(width, height, windowed ? 1 : 0);
}

const VelquinStringList *
CallGetQualityLevels(void)
{
    VelquinGetQualityLevelsFunc call = LOAD_SLOT(GetQualityLevels);

    return call ? call() : NULL;
}

/* -1 selects no row. */
gint32
CallGetSelectedQualityLevel(void)
{
    VelquinGetSelectedQualityLevelFunc call = LOAD_SLOT(GetSelectedQualityLevel);

    return call ? call() : -1;
}

void
CallSetSelectedQualityLevel(gint32 level)
{
    VelquinSetSelectedQualityLevelFunc call = LOAD_SLOT(SetSelectedQualityLevel);

    if (call)
        call(level);
}

const char *
TextChars(const VelquinString *text)
{
    return text && text->chars ? text->chars : "";
}

/* Each byte that is not part of a valid UTF-8 sequence becomes U+FFFD. */
static gchar *
MakeValidUtf8(const char *text)
{
    GString *valid = g_string_sized_new(strlen(text) + 3);
    const gchar *rest = text, *bad;
    gssize left = (gssize) strlen(text);

    while (left > 0 && !g_utf8_validate(rest, left, &bad)) {
        g_string_append_len(valid, rest, bad - rest);
        g_string_append(valid, "\xef\xbf\xbd");
        left -= bad - rest + 1;
        rest = bad + 1;
    }
    g_string_append_len(valid, rest, left);
    return g_string_free(valid, FALSE);
}

/* Shown texts must be UTF-8: the toolkit warns about any other text, and
 * the X library leaks while it converts a window title that is not.  The
 * host's text itself when it is valid, as nearly every one is; otherwise a
 * copy with each bad byte replaced by U+FFFD, left in *copy for the caller
 * to free. */
const char *
ShownText(const char *text, gchar **copy)
{
    *copy = g_utf8_validate(text, -1, NULL) ? NULL : MakeValidUtf8(text);
    return *copy ? *copy : text;
}

/* Swapped ends read as an empty vector rather than a huge one. */
size_t
VectorLength(const void *begin, const void *end, size_t entrySize)
{
    uintptr_t first = (uintptr_t) begin, last = (uintptr_t) end;

    return last > first ? (last - first) / entrySize : 0;
}

/* ------------------------------------------------------------------------
 * Dialog lifecycle
 * ------------------------------------------------------------------------ */

static gboolean
InitializeGtk(void)
{
    int argc = 0;
    char **argv = NULL;

    gtk_set_locale();
    return gtk_init_check(&argc, &argv);
}

/* The builder finds classes only once they are registered. */
static void
InitializeTypes(void)
{
    static GType (*const types[])(void) = {
        gtk_list_store_get_type,   gtk_window_get_type,
        gtk_vbox_get_type,         gtk_image_get_type,
        gtk_notebook_get_type,     gtk_hbox_get_type,
        gtk_frame_get_type,        gtk_alignment_get_type,
        gtk_tree_view_get_type,    gtk_label_get_type,
        gtk_check_button_get_type, gtk_scrolled_window_get_type,
    };

    for (size_t i = 0; i < G_N_ELEMENTS(types); i++)
        printf("Preloaded type %s\n", g_type_name(types[i]()));
}

/* The dialog's own loop is the one that RunDialog starts: a host callback
 * may run loops of its own inside it, or end a loop that is not its own. */
static gboolean
AtDialogLoop(void)
{
    return gtk_main_level() == dialogLevel;
}

/* OK pressed inside a host's nested loop (a ConfigureAxis that runs one)
 * must not end the host's loop: the dialog's ends once the host's has
 * returned. */
static gboolean
QuitWhenAtDialogLoop(gpointer)
{
    if (dialogState != DIALOG_ENDING)
        return FALSE;
    if (!AtDialogLoop())
        return TRUE; /* try again once the host's loop has returned */
    gtk_main_quit();
    return FALSE;
}

static void
QuitDialogLoop(void)
{
    if (QuitWhenAtDialogLoop(NULL))
        g_timeout_add(20, QuitWhenAtDialogLoop, NULL);
}

/* One tear-down for OK, Cancel and a failed set-up: every window that the
 * layout made goes, not only the dialog's. */
static void
ReleaseDialog(void)
{
    g_list_free(listColumns);
    listColumns = NULL;
    ReleaseBuilder();
    gdk_flush();
}

static GtkWidget *
DialogWindow(void)
{
    return GTK_WIDGET(gtk_builder_get_object(builder, "screenSelectorWindow"));
}

static void EndLikeCancel(void) G_GNUC_NORETURN;

/* A layout without a delete-event binding lets the toolkit destroy the
 * window on close; the dialog then ends as Cancel does instead of running
 * on with nothing on screen. */
static void
OnDialogWindowDestroyed(GtkWidget *, gpointer)
{
    if (dialogState == DIALOG_RUNNING)
        EndLikeCancel();
}

static gboolean
BuildDialog(const VelquinString *title, const VelquinString *iconPath,
            const VelquinString *bannerPath)
{
    if (!InitializeGtk()) {
        puts("Error initializing Gtk+");
        return FALSE;
    }
    InitializeTypes();

    builder = gtk_builder_new();
    if (!builder) {
        puts("Error creating ui builder");
        return FALSE;
    }
    UseLibraryTranslations();
    if (!LoadLayout() || !ConnectLayoutSignals())
        return FALSE;
    g_signal_connect(DialogWindow(), "destroy", G_CALLBACK(OnDialogWindowDestroyed), NULL);

    SetupMainWindow(TextChars(title), TextChars(iconPath), TextChars(bannerPath));
    SetupInputList();
    LoadInputList();
    SetupResolutions();
    SetupQualityLevels();
    SetupAccess();

    gtk_widget_show_all(DialogWindow());
    return TRUE;
}

/* A stray gtk_main_quit of a host (a window of its own wired to it) ends
 * the loop but not the dialog: only OK or Cancel do. */
static gboolean
RunDialog(const VelquinString *title, const VelquinString *iconPath,
          const VelquinString *bannerPath)
{
    gboolean built;

    dialogState = DIALOG_BUILDING;
    built = BuildDialog(title, iconPath, bannerPath);
    if (built) {
        dialogState = DIALOG_RUNNING;
        dialogLevel = gtk_main_level() + 1;
        while (dialogState == DIALOG_RUNNING)
            gtk_main();
        ReleaseDialog();
    }
    dialogState = DIALOG_NONE;
    return built;
}

gboolean
DialogIsRunning(void)
{
    return dialogState == DIALOG_RUNNING;
}

/* The dialog runs in the person's locale; the host gets its own back,
 * so that its number formatting after the call, or in its exit handlers
 * after Cancel, is what it was before. */
static void
RestoreHostLocale(void)
{
    if (hostLocale)
        setlocale(LC_ALL, hostLocale);
    g_free(hostLocale);
    hostLocale = NULL;
}

VelquinBool
LoadScreenSelectorWindow(void *handle, const VelquinString *title,
                         const VelquinString *iconPath,
                         const VelquinString *bannerPath)
{
    gboolean shown;

    /* Module state holds one dialog: a call from inside a callback would
     * pull the running dialog's builder from under it. */
    if (dialogState != DIALOG_NONE) {
        puts("A dialog is already open; LoadScreenSelectorWindow cannot be called from inside it");
        return FALSE;
    }
    if (!CallbacksAreSet()) {
        puts("Host callbacks are not set up; call SetupVelquinCallbacks first");
        return FALSE;
    }

    module = handle;
    hostLocale = g_strdup(setlocale(LC_ALL, NULL));
    shown = RunDialog(title, iconPath, bannerPath);
    RestoreHostLocale();
    return shown;
}

/* Both ending handlers act only while their dialog runs, and only once:
 * bound to a signal that the set-up or the tear-down emits, or emitted
 * again, they do nothing.  The window stays on screen while the setters
 * run; the tear-down waits for the loop to end, so that no widget goes
 * while one of its own signals is still being emitted. */
void
OnScreenSelectorOK(GtkWidget *, void *)
{
    if (dialogState != DIALOG_RUNNING)
        return;
    dialogState = DIALOG_ENDING;
    SaveResolution();
    SaveQuality();
    gtk_widget_hide(DialogWindow());
    QuitDialogLoop();
}

static void
EndLikeCancel(void)
{
    dialogState = DIALOG_ENDING;
    gtk_widget_hide(DialogWindow());
    ReleaseDialog();
    RestoreHostLocale();
    exit(0);
}

/* TRUE: a delete-event that comes when the dialog is not running leaves
 * the window to the tear-down. */
int
OnScreenSelectorQuit(GtkWidget *, void *)
{
    if (dialogState == DIALOG_RUNNING)
        EndLikeCancel();
    return TRUE;
}
