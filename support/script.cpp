// Scripts that the child runs from the dialog's main loop, and the wait for
// the dialog to be drawn.
#include "host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gdk/gdkx.h>

#include <memory>

// ---- Running the steps --------------------------------------------------------

static std::vector<Step> scriptSteps;
// Index of the step to run next, counted from 0; the timeout line names the step that never
// finished by it.
static size_t scriptNext;
static gint64 scriptDeadline;

// Runs steps until one returns false, and tries that same step again at the next tick, so finished
// steps follow each other within one tick. Past the last step it returns false, which removes the
// timer.
static gboolean ScriptTick(gpointer)
{
    // One deadline covers the whole script, not each step. It is looked at only between ticks: a
    // step that blocks is not cut short.
    if (g_get_monotonic_time() > scriptDeadline) {
        printf("#timeout=step %zu\n", scriptNext);
        fflush(stdout);
        exit(3);
    }
    while (scriptNext < scriptSteps.size() && scriptSteps[scriptNext]())
        scriptNext++;
    return scriptNext < scriptSteps.size();
}

// Returns at once; the steps run later, from the main loop. There is one script at a time, as its
// state is static: a new call replaces the steps.
void RunScript(std::vector<Step> steps, int seconds)
{
    scriptSteps = std::move(steps);
    scriptNext = 0;
    scriptDeadline = g_get_monotonic_time() + (gint64) seconds * G_USEC_PER_SEC;
    g_timeout_add(10, ScriptTick, nullptr);
}

Step Do(std::function<void()> action)
{
    return [action] {
        action();
        return true;
    };
}

// Pause(3) returns false twice and true at the third call, so it holds the script for two ticks,
// about 20 ms; Pause(1) passes at once.
Step Pause(int ticks)
{
    // The count is shared by the copies that std::function makes of the step.
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

bool Forever()
{
    return false;
}

void Fact(const std::string &key, const std::string &value)
{
    printf("#%s=%s\n", key.c_str(), value.c_str());
}

// ---- Waiting for the dialog ------------------------------------------------------

// The dialog's window once it has been drawn; cleared when it goes.
static GtkWidget *exposedDialog;
static unsigned long dialogXid;

static void ForgetDialog(GtkWidget *, gpointer)
{
    exposedDialog = nullptr;
}

static gboolean NoteExpose(GSignalInvocationHint *, guint, const GValue *params,
                           gpointer)
{
    GtkWidget *widget = GTK_WIDGET(g_value_get_object(&params[0]));
    GtkWidget *toplevel = gtk_widget_get_toplevel(widget);
    const char *name = BuildableName(toplevel);

    // A window draws many times; the comparison keeps it from getting a "destroy" handler at each
    // expose.
    if (toplevel != exposedDialog && name && strcmp(name, WINDOW_ID) == 0) {
        exposedDialog = toplevel;
        g_signal_connect(toplevel, "destroy", G_CALLBACK(ForgetDialog), nullptr);
    }
    // TRUE keeps the hook installed, for the dialogs that follow.
    return TRUE;
}

// Called by the host's first callback of each dialog: the toolkit runs by
// then, and the window is not shown yet.
void InstallExposeHook()
{
    static bool installed;

    if (installed)
        return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("expose-event", GTK_TYPE_WIDGET), 0,
                               NoteExpose, nullptr, nullptr);
}

Step WaitForDialog()
{
    return [] {
        GtkWidget *window = Widget(WINDOW_ID);
        if (!window || window != exposedDialog || !gtk_widget_get_mapped(window))
            return false;
        // Kept as a plain number, so that it can still be asked about once the window is gone.
        dialogXid = GDK_WINDOW_XID(window->window);
        return true;
    };
}

unsigned long DialogXid()
{
    return dialogXid;
}

// ---- The usual run ----------------------------------------------------------------

bool ShowDialogThenOK(const Library &lib, int tab, const std::function<void()> &atDialog,
                      const std::string &title, const std::string &icon,
                      const std::string &banner)
{
    std::vector<Step> steps = { WaitForDialog() };
    if (tab == 1)
        steps.insert(steps.end(), { Do([] { ShowTab(1); }), [] { return ListDrawn(INPUT_LIST_ID); } });
    steps.push_back(Do([atDialog] {
        if (atDialog)
            atDialog();
        Click(OK_BUTTON_ID);
    }));
    // Started before the dialog opens: the first step returns false until the dialog is drawn.
    RunScript(steps);
    return OpenDialog(lib, title, icon, banner);
}
