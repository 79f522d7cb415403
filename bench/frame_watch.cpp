// Watching a dialog in the process that shows it: its first frame and the
// moment it is ready, then the same for the "Input" tab.
//
// Under callgrind a dialog's counts are collected from its start
// (WatchDialogStart) and dumped at its first frame, when it settles, and
// (with the "Input" tab) when the tab settles.
#include "frame_watch.h"

#include <stdio.h>
#include <string.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

#include "clock.h"
#include "widget_lookup.h"

namespace {

gint64 dialogStartNs;  // when the current dialog's set-up began
double inputMs = -1, inputSettledMs = -1;
gint64 inputShownNs;
bool measureInputTab;

// Each dialog's first frame and ready, in ms from its start.
struct DialogFigures {
    double frameMs = -1, settledMs = -1;
};
std::vector<DialogFigures> dialogFigures;

// First the dialog's first frame, then the moment that its lists are all
// measured and the main loop has nothing left to do; then the same for the
// "Input" tab.
enum Phase { FIRST_FRAME, SETTLING, INPUT_FRAME, INPUT_SETTLING, FINISHED } phase = FIRST_FRAME;
bool drawnPending;

void Finish()
{
    GtkWidget *ok = Widget("playButton");

    phase = FINISHED;
    if (ok)
        gtk_button_clicked(GTK_BUTTON(ok));
    else
        gtk_main_quit();
}

// The moment that the X server has drawn what was asked of it so far.
gint64 DrawnNs()
{
    gdk_display_sync(gdk_display_get_default());
    return NowNs();
}

gboolean Settled(gpointer);

// Runs once the pass of exposes that drew a frame is over.
gboolean FrameDrawn(gpointer)
{
    gint64 now = DrawnNs();

    drawnPending = false;
    if (phase == FIRST_FRAME) {
        CALLGRIND_DUMP_STATS_AT("first frame");
        dialogFigures.back().frameMs = (now - dialogStartNs) / 1e6;
        phase = SETTLING;
    } else {
        inputMs = (now - inputShownNs) / 1e6;
        phase = INPUT_SETTLING;
    }
    // Below every priority that the toolkit uses, measuring rows included.
    g_idle_add_full(G_PRIORITY_LOW + 100, Settled, nullptr, nullptr);
    return FALSE;
}

gboolean Settled(gpointer)
{
    gint64 now = DrawnNs();

    if (phase == SETTLING) {
        CALLGRIND_DUMP_STATS_AT("settled");
        dialogFigures.back().settledMs = (now - dialogStartNs) / 1e6;
        if (!measureInputTab) {
            CALLGRIND_TOGGLE_COLLECT;
            Finish();
            return FALSE;
        }
        phase = INPUT_FRAME;
        inputShownNs = NowNs();
        gtk_notebook_set_current_page(GTK_NOTEBOOK(Widget("notebook1")), 1);
    } else {
        CALLGRIND_DUMP_STATS_AT("input tab settled");
        CALLGRIND_TOGGLE_COLLECT;
        inputSettledMs = (now - inputShownNs) / 1e6;
        Finish();
    }
    return FALSE;
}

gboolean NoteExpose(GSignalInvocationHint *, guint, const GValue *params, gpointer)
{
    GtkWidget *widget = GTK_WIDGET(g_value_get_object(&params[0]));
    const char *name = BuildableName(widget);
    bool wanted = phase == FIRST_FRAME ||
                  (phase == INPUT_FRAME && name && strcmp(name, "inputList") == 0);

    if (wanted && !drawnPending) {
        drawnPending = true;
        g_idle_add_full(G_PRIORITY_HIGH, FrameDrawn, nullptr, nullptr);
    }
    return TRUE;
}

}  // namespace

void WatchDialogStart(int inputTab)
{
    dialogStartNs = dialogFigures.empty() && ProcessStartNs() >= 0 ? ProcessStartNs() : NowNs();
    dialogFigures.emplace_back();
    measureInputTab = inputTab;
    phase = FIRST_FRAME;
    drawnPending = false;
    CALLGRIND_TOGGLE_COLLECT;
}

// Once per process: a later dialog is watched by the same hook.
void WatchExposes()
{
    static bool watching;

    if (!watching)
        g_signal_add_emission_hook(g_signal_lookup("expose-event", GTK_TYPE_WIDGET), 0,
                                   NoteExpose, nullptr, nullptr);
    watching = true;
}

void PrintWatchedFigures(double toOpenMs, double openMs)
{
    for (size_t i = 0; i < dialogFigures.size(); i++) {
        std::string suffix = i == 0 ? "" : "." + std::to_string(i + 1);
        printf("%sframe_ms%s=%.3f ready_ms%s=%.3f", i == 0 ? "" : " ", suffix.c_str(),
               dialogFigures[i].frameMs, suffix.c_str(), dialogFigures[i].settledMs);
    }
    printf(" input_ms=%.3f input_ready_ms=%.3f to_open_ms=%.3f open_ms=%.3f\n", inputMs,
           inputSettledMs, toOpenMs, openMs);
    fflush(stdout);
}
