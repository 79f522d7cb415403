/*
 * ScreenSelectorDialog.cpp: the life of one dialog, from the host's call of
 * LoadScreenSelectorWindow to OK or Cancel: the toolkit's start, the
 * builder, the window and the pages set up in order, the main loop, the
 * tear-down, and the exported handlers, which act only while their dialog
 * runs.
 */
#include "ScreenSelector.h"

#include "ScreenSelectorAccess.h"
#include "ScreenSelectorBuilder.h"
#include "ScreenSelectorExports.h"
#include "ScreenSelectorHost.h"
#include "ScreenSelectorOutput.h"
#include "ScreenSelectorPages.h"
#include "ScreenSelectorProcess.h"
#include "ScreenSelectorProcessCheck.h"
#include "ScreenSelectorState.h"
#include "ScreenSelectorWindow.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

/* ------------------------------------------------------------------------
 * One dialog at a time
 * ------------------------------------------------------------------------ */

/* Where the current dialog is in its life (currentDialog.state); its
 * handlers act only while it runs. */
enum {
    DIALOG_NONE,     /* no dialog: LoadScreenSelectorWindow may start one */
    DIALOG_BUILDING, /* toolkit start, layout, pages */
    DIALOG_RUNNING,  /* on screen, its loop running */
    DIALOG_ENDING,   /* OK, Cancel or a host's exception taken: no handler acts */
};

/* How often a dialog ended by OK inside a host's nested loop looks whether
 * that loop has returned: soon enough not to be seen, rarely enough to
 * cost nothing. */
#define QUIT_POLL_MS 20

/* ------------------------------------------------------------------------
 * Set-up
 * ------------------------------------------------------------------------ */

/* Pango starts fontconfig on a thread of its own when the toolkit's font
 * map is made, and the first text measured waits for it: made before the
 * toolkit's set-up rather than at that first text, the start runs beside
 * the set-up.  Once the toolkit runs, the map is there; without a display
 * the toolkit does not start, and nor does this; with few descriptors
 * left, fontconfig starts at the first text, after the toolkit's start. */
static void
StartFontMap(void)
{
    const char *display = g_getenv("DISPLAY");

    if (display && *display && HasRoomBesideToolkitStart())
        pango_cairo_font_map_get_default();
}

static gboolean
InitializeGtk(void)
{
    int argc = 0;
    char **argv = NULL;
    gboolean started;

    PrepareToolkitStart();
    StartFontMap();
    started = gtk_init_check(&argc, &argv);
    FinishToolkitStart(started);
    return started;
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
        PrintLine("Preloaded type %s", g_type_name(types[i]()));
}

/* The library's exports as a layout may name them: the three handlers,
 * each for the signals that it can take, and the others for none. */
#define LAYOUT_HANDLER(name, signals) { #name, (void *) &name, signals },
static const LayoutHandler exports[] = { LIBRARY_EXPORTS(LAYOUT_HANDLER) };
#undef LAYOUT_HANDLER

/* One tear-down for OK, Cancel and a failed set-up: every window that the
 * layout made goes, not only the dialog's. */
static void
ShutdownGtk(void)
{
    ReleasePages();
    ReleaseBuilder();
    gdk_flush();
}

static void EndLikeCancel(void) G_GNUC_NORETURN;

/* A layout without a delete-event binding lets the toolkit destroy the
 * window on close; the dialog then ends as Cancel does instead of running
 * on with nothing on screen.  Destroyed while the dialog is built (by a
 * binding of the layout's to a signal that the set-up emits), it leaves no
 * dialog to run. */
static void
OnDialogWindowDestroyed(GtkWidget *, gpointer)
{
    if (currentDialog.state == DIALOG_RUNNING)
        EndLikeCancel();
    currentDialog.windowLost = TRUE;
}

static gboolean
WindowSurvived(void)
{
    if (currentDialog.windowLost)
        ReportWindowDestroyed();
    return !currentDialog.windowLost;
}

/* The layout's dialog, connected, dressed and filled from the host, in the
 * pages' order; false when the layout cannot make one or a callback
 * threw. */
static gboolean
MakeDialog(void *module, const VelquinString *title, const VelquinString *iconPath,
           const VelquinString *bannerPath)
{
    size_t count;
    const DialogPage *pages = DialogPages(&count);

    if (!LoadLayout(pages, count) ||
        !ConnectLayoutSignals(exports, G_N_ELEMENTS(exports), module))
        return FALSE;
    g_signal_connect(DialogWindow(), "destroy", G_CALLBACK(OnDialogWindowDestroyed), NULL);

    SetupMainWindow(TextChars(title), TextChars(iconPath), TextChars(bannerPath));
    for (size_t i = 0; i < count && !currentDialog.windowLost; i++)
        pages[i].setup(&pages[i]);
    return !HostCallFailed();
}

/* The window manager matches the dialog with the launch that the person
 * started, and the launcher stops showing it as starting. */
static void
GiveLaunchToWindow(GtkWindow *window)
{
    gchar *id = TakeLauncherStartupId();

    if (id)
        gtk_window_set_startup_id(window, id);
    g_free(id);
}

/* Made ready for the person and shown; false when a binding of the
 * layout's destroyed the window meanwhile. */
static gboolean
ShowBuiltDialog(void)
{
    size_t count;
    const DialogPage *pages = DialogPages(&count);

    SetupAccess(pages, count);
    GiveLaunchToWindow(DialogWindow());
    FitWindowToWorkArea();
    gtk_widget_show_all(GTK_WIDGET(DialogWindow()));
    return WindowSurvived();
}

static gboolean
BuildDialog(void *module, const VelquinString *title, const VelquinString *iconPath,
            const VelquinString *bannerPath)
{
    if (!InitializeGtk()) {
        PrintLine("Error initializing Gtk+");
        return FALSE;
    }
    InitializeTypes();
    if (!CreateBuilder())
        return FALSE;
    currentDialog.windowLost = FALSE;
    if (!MakeDialog(module, title, iconPath, bannerPath) || !WindowSurvived() ||
        !ShowBuiltDialog()) {
        ShutdownGtk();
        return FALSE;
    }
    return TRUE;
}

/* ------------------------------------------------------------------------
 * Run and tear-down
 * ------------------------------------------------------------------------ */

/* The dialog's own loop is the one that RunDialog starts: a host callback
 * may run loops of its own inside it, or end a loop that is not its own. */
static gboolean
AtDialogLoop(void)
{
    return gtk_main_level() == currentDialog.loopLevel;
}

/* OK pressed inside a host's nested loop (a ConfigureAxis that runs one)
 * must not end the host's loop: the dialog's ends once the host's has
 * returned. */
static gboolean
QuitWhenAtDialogLoop(gpointer)
{
    if (currentDialog.state != DIALOG_ENDING)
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
        g_timeout_add(QUIT_POLL_MS, QuitWhenAtDialogLoop, NULL);
}

/* The dialog ends as after OK, with no further call to the host, which
 * gets its exception back from the entry point. */
static void
EndAfterHostException(void)
{
    currentDialog.state = DIALOG_ENDING;
    gtk_widget_hide(GTK_WIDGET(DialogWindow()));
    QuitDialogLoop();
}

/* A stray gtk_main_quit of a host (a window of its own wired to it) ends
 * the loop but not the dialog: only OK or Cancel do. */
static gboolean
RunDialog(void *module, const VelquinString *title, const VelquinString *iconPath,
          const VelquinString *bannerPath)
{
    gboolean built = BuildDialog(module, title, iconPath, bannerPath);

    if (built) {
        currentDialog.state = DIALOG_RUNNING;
        currentDialog.loopLevel = gtk_main_level() + 1;
        while (currentDialog.state == DIALOG_RUNNING)
            gtk_main();
        ShutdownGtk();
    }
    return built && !HostCallFailed();
}

/* ------------------------------------------------------------------------
 * The entry point
 * ------------------------------------------------------------------------ */

/* Module state holds one dialog: a call from inside a callback would pull
 * the running dialog's builder from under it, and one from another thread
 * would drive the toolkit from two threads at once. */
static gboolean
ClaimDialog(void)
{
    int none = DIALOG_NONE;

    if (__atomic_compare_exchange_n(&currentDialog.state, &none, DIALOG_BUILDING, FALSE,
                                    __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
        __atomic_store_n(&currentDialog.thread, pthread_self(), __ATOMIC_RELEASE);
        return TRUE;
    }
    /* Only the claiming thread ever finds itself there. */
    if (pthread_equal(__atomic_load_n(&currentDialog.thread, __ATOMIC_ACQUIRE), pthread_self()))
        PrintLine("A dialog is already open; LoadScreenSelectorWindow cannot be called from "
                  "inside it");
    else
        PrintLine("A dialog is already open in another thread; one dialog runs at a time");
    return FALSE;
}

static void
ReleaseClaim(void)
{
    __atomic_store_n(&currentDialog.thread, (pthread_t) 0, __ATOMIC_RELEASE);
    __atomic_store_n(&currentDialog.state, DIALOG_NONE, __ATOMIC_RELEASE);
}

/* A claimed call gets its dialog where the host and its process allow one,
 * in the process as borrowed for the call. */
static gboolean
ServeCall(void *module, const VelquinString *title, const VelquinString *iconPath,
          const VelquinString *bannerPath)
{
    gboolean shown;

    if (!CallbacksAreSet()) {
        PrintLine("Host callbacks are not set up; call SetupVelquinCallbacks first");
        return FALSE;
    }
    if (!ProcessCanShowDialog() || !AcquireMainContext())
        return FALSE;
    BorrowProcess();
    shown = RunDialog(module, title, iconPath, bannerPath);
    ReturnProcess();
    ReleaseMainContext();
    return shown;
}

/* What the dialog borrowed from the host's process is back before the
 * call returns, or rethrows what a callback threw.  A cancel of the thread
 * meanwhile waits for the host's next cancellation point: acted on inside,
 * it would leave the window, the claim and the thread's locale behind. */
VelquinBool
LoadScreenSelectorWindow(void *module, const VelquinString *title,
                         const VelquinString *iconPath,
                         const VelquinString *bannerPath)
{
    BorrowedFiles files;
    gboolean claimed, shown = FALSE;
    int cancelState;

    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    BorrowStandardFiles(&files);
    claimed = ClaimDialog();
    if (claimed) {
        shown = ServeCall(module, title, iconPath, bannerPath);
        ReleaseClaim();
    }
    ReturnStandardFiles(&files);
    pthread_setcancelstate(cancelState, &cancelState);
    if (claimed)
        RethrowHostException();
    return shown;
}

/* ------------------------------------------------------------------------
 * The exported handlers
 *
 * Both ending handlers act only while their dialog runs, and only once:
 * bound to a signal that the set-up or the tear-down emits, or emitted
 * again, they do nothing.
 * ------------------------------------------------------------------------ */

/* Each page hands its choice back, in the pages' order. */
static void
SavePages(void)
{
    size_t count;
    const DialogPage *pages = DialogPages(&count);

    for (size_t i = 0; i < count; i++)
        if (pages[i].save)
            pages[i].save(&pages[i]);
}

/* The window stays on screen while the setters run; the tear-down waits
 * for the loop to end, so that no widget goes while one of its own signals
 * is still being emitted. */
void
OnScreenSelectorOK(GtkWidget *, void *)
{
    if (currentDialog.state != DIALOG_RUNNING)
        return;
    currentDialog.state = DIALOG_ENDING;
    SavePages();
    gtk_widget_hide(GTK_WIDGET(DialogWindow()));
    QuitDialogLoop();
}

static void
EndLikeCancel(void)
{
    currentDialog.state = DIALOG_ENDING;
    gtk_widget_hide(GTK_WIDGET(DialogWindow()));
    ShutdownGtk();
    ReturnProcess();
    exit(0);
}

/* TRUE: a delete-event that comes when the dialog is not running leaves
 * the window to the tear-down. */
int
OnScreenSelectorQuit(GtkWidget *, void *)
{
    if (currentDialog.state == DIALOG_RUNNING)
        EndLikeCancel();
    return TRUE;
}

/* Acts only for the dialog's own input list while the dialog runs, and
 * not again while the host rebinds: a host whose ConfigureAxis runs a loop
 * may see another activation, or OK, in the meantime, after which the row
 * is not reloaded. */
void
OnInputListRowActivated(GtkTreeView *view, GtkTreePath *path,
                        GtkTreeViewColumn *column, void *)
{
    gboolean changed;

    if (currentDialog.configuringRow || currentDialog.state != DIALOG_RUNNING)
        return;
    currentDialog.configuringRow = TRUE;
    changed = ConfigureActivatedRow(view, path, column);
    currentDialog.configuringRow = FALSE;
    if (changed && currentDialog.state == DIALOG_RUNNING)
        ReloadActivatedRow(path);
    if (HostCallFailed() && currentDialog.state == DIALOG_RUNNING)
        EndAfterHostException();
}
