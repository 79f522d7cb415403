/* Watching a dialog in the process that shows it: its first frame and the
 * moment it is ready, then the same for the "Input" tab.  The toolkit's
 * calls and containers alone, no C++ runtime, so that loading it into a
 * host that links no toolkit loads nothing that the library has not
 * loaded already.
 *
 * Under callgrind a dialog's counts are collected from its start
 * (WatchDialogStart) and dumped at its first frame, when it settles, and
 * (with the "Input" tab) when the tab settles. */
#include "frame_watch.h"

#include <stdio.h>
#include <string.h>

#include <gtk/gtk.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

#include "clock.h"
#include "ScreenSelectorLayoutIds.h"
#include "widget_lookup.h"

static gint64 dialogStartNs; /* when the current dialog's set-up began */
static double inputMs = -1, inputSettledMs = -1;
static gint64 inputShownNs;
static gboolean measureInputTab;

/* Each dialog's first frame and ready, in ms from its start. */
typedef struct {
    double frameMs, settledMs;
} DialogFigures;
static GArray *dialogFigures;

static DialogFigures *CurrentFigures(void)
{
    return &g_array_index(dialogFigures, DialogFigures, dialogFigures->len - 1);
}

/* First the dialog's first frame, then the moment that its lists are all
 * measured and the main loop has nothing left to do; then the same for the
 * "Input" tab. */
static enum { FIRST_FRAME, SETTLING, INPUT_FRAME, INPUT_SETTLING, FINISHED } phase = FIRST_FRAME;
static gboolean drawnPending;

static void Finish(void)
{
    GtkWidget *ok = Widget(OK_BUTTON_ID);

    phase = FINISHED;
    if (ok)
        gtk_button_clicked(GTK_BUTTON(ok));
    else
        gtk_main_quit();
}

/* The moment that the X server has drawn what was asked of it so far. */
static gint64 DrawnNs(void)
{
    gdk_display_sync(gdk_display_get_default());
    return NowNs();
}

static gboolean Settled(gpointer data);

/* Runs once the pass of exposes that drew a frame is over. */
static gboolean FrameDrawn(gpointer data)
{
    gint64 now = DrawnNs();

    (void) data;
    drawnPending = FALSE;
    if (phase == FIRST_FRAME) {
        CALLGRIND_DUMP_STATS_AT("first frame");
        CurrentFigures()->frameMs = (now - dialogStartNs) / 1e6;
        phase = SETTLING;
    } else {
        inputMs = (now - inputShownNs) / 1e6;
        phase = INPUT_SETTLING;
    }
    /* Below every priority that the toolkit uses, measuring rows included. */
    g_idle_add_full(G_PRIORITY_LOW + 100, Settled, NULL, NULL);
    return FALSE;
}

static gboolean Settled(gpointer data)
{
    gint64 now = DrawnNs();

    (void) data;
    if (phase == SETTLING) {
        CALLGRIND_DUMP_STATS_AT("settled");
        CurrentFigures()->settledMs = (now - dialogStartNs) / 1e6;
        if (!measureInputTab) {
            CALLGRIND_TOGGLE_COLLECT;
            Finish();
            return FALSE;
        }
        phase = INPUT_FRAME;
        inputShownNs = NowNs();
        gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget(NOTEBOOK_ID)), 1);
    } else {
        CALLGRIND_DUMP_STATS_AT("input tab settled");
        CALLGRIND_TOGGLE_COLLECT;
        inputSettledMs = (now - inputShownNs) / 1e6;
        Finish();
    }
    return FALSE;
}

static gboolean NoteExpose(GSignalInvocationHint *hint, guint count, const GValue *params,
                           gpointer data)
{
    GtkWidget *widget = GTK_WIDGET(g_value_get_object(&params[0]));
    const char *name = BuildableName(widget);
    gboolean wanted = phase == FIRST_FRAME ||
                      (phase == INPUT_FRAME && name && strcmp(name, INPUT_LIST_ID) == 0);

    (void) hint;
    (void) count;
    (void) data;
    if (wanted && !drawnPending) {
        drawnPending = TRUE;
        g_idle_add_full(G_PRIORITY_HIGH, FrameDrawn, NULL, NULL);
    }
    return TRUE;
}

void WatchDialogStart(int inputTab)
{
    const DialogFigures unmeasured = { -1, -1 };

    if (!dialogFigures)
        dialogFigures = g_array_new(FALSE, FALSE, sizeof(DialogFigures));
    dialogStartNs = dialogFigures->len == 0 && ProcessStartNs() >= 0 ? ProcessStartNs() : NowNs();
    g_array_append_val(dialogFigures, unmeasured);
    measureInputTab = inputTab;
    phase = FIRST_FRAME;
    drawnPending = FALSE;
    CALLGRIND_TOGGLE_COLLECT;
}

/* Once per process: a later dialog is watched by the same hook. */
void WatchExposes(void)
{
    static gboolean watching;

    if (!watching)
        g_signal_add_emission_hook(g_signal_lookup("expose-event", GTK_TYPE_WIDGET), 0,
                                   NoteExpose, NULL, NULL);
    watching = TRUE;
}

void PrintWatchedFigures(double toOpenMs, double openMs)
{
    for (guint i = 0; dialogFigures && i < dialogFigures->len; i++) {
        const DialogFigures *figures = &g_array_index(dialogFigures, DialogFigures, i);
        char suffix[16] = "";
        if (i > 0)
            snprintf(suffix, sizeof suffix, ".%u", i + 1);
        printf("%sframe_ms%s=%.3f ready_ms%s=%.3f", i == 0 ? "" : " ", suffix, figures->frameMs,
               suffix, figures->settledMs);
    }
    printf(" input_ms=%.3f input_ready_ms=%.3f to_open_ms=%.3f open_ms=%.3f\n", inputMs,
           inputSettledMs, toOpenMs, openMs);
    fflush(stdout);
}
