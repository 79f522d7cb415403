// A host that is hostile or merely unusual: unloading and reloading the
// library, a locale of its own, callbacks that run main loops of their own
// or call back into the library, re-registration during a dialog, and
// pictures of any size or kind.  Each row runs in a child process; none may
// crash, hang, or report success for a dialog that did not end with OK.
#include "rig.h"

#include <gtest/gtest.h>

namespace {

// ---- Unloading, locale and re-registration --------------------------------

// ---- Main loops and re-entry ------------------------------------------------

// Helpers of this section stay in their own namespace.
namespace loops {

// The library as the child opened it, for callbacks that call back into it.
Library reentryLib;
// The host's rebinding window, while it is open.
GtkWidget *rebindWindow;
// A ConfigureAxis that drives the loop by hand: set while it runs, and
// what ends it.
bool configuring, configureDone;

// Activates the first input row from an idle callback, as the toolkit does
// for a double-click: the script itself then goes on ticking inside
// whatever loop ConfigureAxis runs.
void ActivateFirstInputRow()
{
    g_idle_add(
        [](gpointer) -> gboolean {
            GtkTreeView *view = View("inputList");
            GtkTreePath *path = gtk_tree_path_new_from_indices(0, -1);
            gtk_tree_view_row_activated(view, path, gtk_tree_view_get_column(view, 0));
            gtk_tree_path_free(path);
            return FALSE;
        },
        nullptr);
}

// A rebinding window without a grab, wired the common way.
void OpenRebindWindow()
{
    rebindWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(rebindWindow), "Press a key");
    g_signal_connect(rebindWindow, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(rebindWindow, "destroy", G_CALLBACK(gtk_widget_destroyed), &rebindWindow);
    gtk_widget_show(rebindWindow);
}

Step WaitForRebindWindow()
{
    return [] { return rebindWindow && gtk_widget_get_mapped(rebindWindow); };
}

Step CloseRebindWindow()
{
    return Do([] { gtk_widget_destroy(rebindWindow); });
}

Step PressOK()
{
    return Do([] { Click("playButton"); });
}

// Waits `ticks` ticks of the script, so that a loop that is about to end
// has the time to.
Step Pause(int ticks)
{
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

struct LoopRow {
    const char *what;
    std::function<VelquinBool(int32_t, VelquinBool)> configureAxis;
    std::function<void(int32_t *, int32_t *, VelquinBool *)> selectedResolution;
    std::vector<Step> steps;  // after the dialog is on screen
    Lines calls;              // every host call
    Lines output;             // after the start-up lines
};

const Lines kLoopSetupCalls = {
    "GetAxisDescription 0", "GetAxisDescription 1", "GetResolutions", "GetSelectedResolution",
    "GetQualityLevels",     "GetSelectedQualityLevel",
};
Lines AfterSetup(const Lines &more)
{
    Lines calls = kLoopSetupCalls;
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

const std::string kRefusal =
    "A dialog is already open; LoadScreenSelectorWindow cannot be called from inside it";

const std::vector<LoopRow> kLoopRows = {
    { "OK inside a ConfigureAxis that runs gtk_main",
      [](int32_t, VelquinBool) -> VelquinBool {
          OpenRebindWindow();
          gtk_main();
          return 1;
      },
      {},
      { Do(ActivateFirstInputRow), WaitForRebindWindow(), PressOK(), CloseRebindWindow() },
      AfterSetup({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      {} },
    { "OK inside a ConfigureAxis that drives the loop by hand",
      [](int32_t, VelquinBool) -> VelquinBool {
          configuring = true;
          while (!configureDone)
              g_main_context_iteration(nullptr, TRUE);
          configuring = false;
          return 1;
      },
      {},
      { Do(ActivateFirstInputRow), [] { return configuring; }, PressOK(),
        Do([] { configureDone = true; }) },
      AfterSetup({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      {} },
    { "A rebinding window wired to gtk_main_quit closes while the dialog runs",
      [](int32_t, VelquinBool) -> VelquinBool {
          OpenRebindWindow();
          return 0;
      },
      {},
      { Do(ActivateFirstInputRow), WaitForRebindWindow(), CloseRebindWindow(), Pause(20),
        Do([] {
            GtkWidget *window = Widget("screenSelectorWindow");
            Fact("stillOpen", window && gtk_widget_get_mapped(window) ? "yes" : "no");
        }),
        PressOK() },
      AfterSetup({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      {} },
    { "LoadScreenSelectorWindow from ConfigureAxis",
      [](int32_t, VelquinBool) -> VelquinBool {
          OpenDialog(reentryLib);
          return 0;
      },
      {},
      { Do(ActivateFirstInputRow), Pause(5), PressOK() },
      AfterSetup({ "ConfigureAxis 0 0", "Result 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      { kRefusal } },
    { "LoadScreenSelectorWindow from GetSelectedResolution",
      {},
      [](int32_t *width, int32_t *height, VelquinBool *windowed) {
          OpenDialog(reentryLib);
          *width = 800;
          *height = 600;
          *windowed = 0;
      },
      { PressOK() },
      { "GetAxisDescription 0", "GetAxisDescription 1", "GetResolutions", "GetSelectedResolution",
        "Result 0", "GetQualityLevels", "GetSelectedQualityLevel",
        "SetSelectedResolution 800 600 0", "Result 1" },
      { kRefusal } },
};

TEST(HostileHost, MainLoopsAndReentry)
{
    for (const LoopRow &row : kLoopRows) {
        SCOPED_TRACE(row.what);
        Transcript run = RunChild(
            [&row] {
                host.axes = { { "Fire", "Mouse 0", "" } };
                host.resolutions = { { 800, 600 } };
                host.currentWidth = 800;
                host.currentHeight = 600;
                host.qualityNames = { "Low", "High" };
                host.configureAxis = row.configureAxis;
                host.selectedResolution = row.selectedResolution;
                reentryLib = OpenLibrary();
                RegisterHost(reentryLib);
                std::vector<Step> steps = { WaitForDialog() };
                steps.insert(steps.end(), row.steps.begin(), row.steps.end());
                steps.push_back([] { return false; });  // a dialog that does not end times out
                RunScript(steps, 10);
                OpenDialog(reentryLib);
                Fact("windowGone", XWindowExists(DialogXid()) ? "no" : "yes");
                if (rebindWindow)
                    gtk_widget_destroy(rebindWindow);
            },
            30);
        ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors.substr(0, 4000);
        EXPECT_EQ(run.status, 0) << run.Fact("timeout");
        EXPECT_EQ(run.calls, row.calls);
        Lines output = PreloadedTypeLines();
        output.insert(output.end(), row.output.begin(), row.output.end());
        EXPECT_EQ(run.output, output);
        EXPECT_EQ(run.Fact("windowGone"), "yes");
        if (run.HasFact("stillOpen")) {
            EXPECT_EQ(run.Fact("stillOpen"), "yes");
        }
        // Nothing that the dialog had released was touched.
        EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors;
    }
}

}  // namespace loops

// ---- Pictures ---------------------------------------------------------------

}  // namespace
