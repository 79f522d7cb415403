// Host callbacks that run main loops of their own (a rebinding window) or
// call the entry point again while its dialog runs.
#include "rig.h"

#include <gtest/gtest.h>

namespace {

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
            ActivateRow(INPUT_LIST_ID, 0, 0);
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
    return Do([] { Click(OK_BUTTON_ID); });
}

struct LoopRow {
    const char *what;
    std::function<VelquinBool(int32_t, VelquinBool)> configureAxis;
    std::function<void(int32_t *, int32_t *, VelquinBool *)> selectedResolution;
    std::vector<Step> steps;  // after the dialog is on screen
    Lines calls;              // every host call
    Lines output;             // after the start-up lines
};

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
      TypicalSetupCalls({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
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
      TypicalSetupCalls({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      {} },
    { "A rebinding window wired to gtk_main_quit closes while the dialog runs",
      [](int32_t, VelquinBool) -> VelquinBool {
          OpenRebindWindow();
          return 0;
      },
      {},
      { Do(ActivateFirstInputRow), WaitForRebindWindow(), CloseRebindWindow(), Pause(20),
        Do([] {
            GtkWidget *window = Widget(WINDOW_ID);
            Fact("stillOpen", window && gtk_widget_get_mapped(window) ? "yes" : "no");
        }),
        PressOK() },
      TypicalSetupCalls({ "ConfigureAxis 0 0", "SetSelectedResolution 800 600 0", "Result 1" }),
      {} },
    { "LoadScreenSelectorWindow from ConfigureAxis",
      [](int32_t, VelquinBool) -> VelquinBool {
          OpenDialog(reentryLib);
          return 0;
      },
      {},
      { Do(ActivateFirstInputRow), Pause(5), PressOK() },
      TypicalSetupCalls({ "ConfigureAxis 0 0", "Result 0", "SetSelectedResolution 800 600 0", "Result 1" }),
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
      { "GetAxisDescription 0", "GetAxisDescription 1", "GetAxisDescription 2",
        "GetAxisDescription 3", "GetResolutions", "GetSelectedResolution", "Result 0",
        "GetQualityLevels", "GetSelectedQualityLevel", "SetSelectedResolution 800 600 0",
        "Result 1" },
      { kRefusal } },
};

// Whatever loop a callback runs, or whatever call it makes into the library,
// there is one dialog, and OK ends it.
class LoopOrCallInACallback : public ::testing::TestWithParam<LoopRow> {};

TEST_P(LoopOrCallInACallback, LeavesOneDialogThatEndsAtOk)
{
    const LoopRow &row = GetParam();
    Transcript run = RunChild(
        [&row] {
            UseTypicalHost();
            host.configureAxis = row.configureAxis;
            host.selectedResolution = row.selectedResolution;
            reentryLib = OpenLibrary();
            RegisterHost(reentryLib);
            std::vector<Step> steps = { WaitForDialog() };
            steps.insert(steps.end(), row.steps.begin(), row.steps.end());
            steps.push_back(Forever);  // a dialog that does not end times out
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
    EXPECT_EQ(run.output, WithPreloaded(row.output));
    EXPECT_EQ(run.Fact("windowGone"), "yes");
    if (run.HasFact("stillOpen")) {
        EXPECT_EQ(run.Fact("stillOpen"), "yes");
    }
    // Nothing that the dialog had released was touched.
    EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Reentry, LoopOrCallInACallback, ::testing::ValuesIn(kLoopRows),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
