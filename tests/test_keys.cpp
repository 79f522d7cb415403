// The dialog from the keyboard: keys sent through the X server, with the
// focus wherever a person can put it.
#include "rig.h"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

namespace {

enum Ending { Cancelled, Ok, StaysOpen };

struct KeyCase {
    const char *what;
    int tab;
    const char *focus;  // null: where the dialog puts it when it opens
    const char *keys;
    Ending ending;
    Lines resolution, quality, configure;  // the host calls
};

const std::vector<KeyCase> kKeyCases = {
    { "Escape as the dialog opens", 0, nullptr, "Escape", Cancelled, {}, {}, {} },
    { "Escape in a list", 0, RESOLUTION_LIST_ID, "Down Escape", Cancelled, {}, {}, {} },
    { "Escape in the input list", 1, INPUT_LIST_ID, "Escape", Cancelled, {}, {}, {} },
    { "Escape on OK", 0, OK_BUTTON_ID, "Escape", Cancelled, {}, {}, {} },
    { "Return as the dialog opens", 0, nullptr, "Return", Ok, { "800 600 0" }, {}, {} },
    { "keypad Enter as the dialog opens", 0, nullptr, "KP_Enter", Ok, { "800 600 0" }, {}, {} },
    { "Return on the Windowed box presses OK and leaves the box", 0,
      WINDOWED_BUTTON_ID, "Return", Ok, { "800 600 0" }, {}, {} },
    { "Space on the Windowed box still ticks it", 0, WINDOWED_BUTTON_ID,
      "space Return", Ok, { "800 600 1" }, {}, {} },
    { "Return after choosing a resolution", 0, RESOLUTION_LIST_ID, "Down Return", Ok,
      { "1024 768 0" }, {}, {} },
    { "Return after choosing a quality level", 0, QUALITY_LIST_ID, "Up Return", Ok,
      { "800 600 0" }, { "0" }, {} },
    { "Return on Cancel is Cancel", 0, CANCEL_BUTTON_ID, "Return", Cancelled, {}, {}, {} },
    { "Return in the input list rebinds, the dialog stays", 1, INPUT_LIST_ID, "Down Down Return",
      StaysOpen, { "800 600 0" }, {}, { "1 0" } },
};

class Keyboard : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keyboard, EscapeCancelsAndReturnPressesOkWhereItMeansNothingElse)
{
    const KeyCase &c = GetParam();
    Transcript run = RunChild([&c] {
        UseTypicalHost();
        static bool configured;
        host.configureAxis = [](int32_t, VelquinBool) -> VelquinBool {
            configured = true;
            return 0;
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([&c] {
                        ShowTab(c.tab);
                        if (c.focus)
                            gtk_widget_grab_focus(Widget(c.focus));
                        SendKeys(c.keys);
                    }),
                    c.ending == StaysOpen ? Step([] { return configured; }) : Step(Forever),
                    Do([] {
                        Fact("stayedOpen", "yes");
                        Click(OK_BUTTON_ID);
                    }) });
        OpenDialog(lib);
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), c.ending == Cancelled ? Lines{} : Lines{ "1" });
    EXPECT_EQ(run.HasFact("stayedOpen"), c.ending == StaysOpen);
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), c.resolution);
    EXPECT_EQ(run.CallsOf("SetSelectedQualityLevel"), c.quality);
    EXPECT_EQ(run.CallsOf("ConfigureAxis"), c.configure);
}

INSTANTIATE_TEST_SUITE_P(Keys, Keyboard, ::testing::ValuesIn(kKeyCases),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace

namespace {

// F12 means nothing to the dialog: once it arrives, the keys before it
// have been handled.
bool keysHandled;

gboolean OnMarkerKey(GtkWidget *, GdkEventKey *event, gpointer)
{
    if (event->keyval == GDK_F12)
        keysHandled = true;
    return FALSE;
}

struct CursorKeyCase {
    const char *what;
    const char *focus;
    const char *keys;
    int tab;                       // shown once the keys are handled
    const char *resolutionRows;    // selected: the highlight
    const char *qualityRows;
    Lines resolution, quality;     // handed over on OK
};

// The host's lists: 640 x 480, 800 x 600 (current), 1024 x 768, 1280 x 720,
// 1920 x 1080; Low, Medium (current), High.  Tab into a list puts the
// cursor on its highlighted row; the Ctrl keys then move the cursor alone,
// as far as the toolkit goes.
const std::vector<CursorKeyCase> kCursorKeys = {
    { "Ctrl+Down in the resolution list", RESOLUTION_LIST_ID, "ctrl+Down", 0, "2", "1",
      { "1024 768 0" }, {} },
    { "Ctrl+Up in the resolution list", RESOLUTION_LIST_ID, "ctrl+Up", 0, "0", "1",
      { "640 480 0" }, {} },
    { "Ctrl+End in the resolution list", RESOLUTION_LIST_ID, "ctrl+End", 0, "4", "1",
      { "1920 1080 0" }, {} },
    { "Ctrl+Down in the quality list", QUALITY_LIST_ID, "ctrl+Down", 0, "1", "2",
      { "800 600 0" }, { "2" } },
    { "Ctrl+Up twice in the quality list", QUALITY_LIST_ID, "ctrl+Up ctrl+Up", 0, "1", "0",
      { "800 600 0" }, { "0" } },
    // The tab changes, and no list's cursor moves (a list that had the
    // focus has its cursor on its highlighted row, which is then handed
    // over).
    { "Ctrl+Page_Down in the resolution list", RESOLUTION_LIST_ID, "ctrl+Page_Down", 1, "1", "1",
      { "800 600 0" }, {} },
    { "Ctrl+Page_Down in the quality list", QUALITY_LIST_ID, "ctrl+Page_Down", 1, "1", "1",
      { "800 600 0" }, { "1" } },
    { "Ctrl+Page_Up in the quality list", QUALITY_LIST_ID, "ctrl+Page_Up", 1, "1", "1",
      { "800 600 0" }, { "1" } },
    { "keypad Ctrl+Page_Down on the Windowed box", WINDOWED_BUTTON_ID, "ctrl+KP_Next", 1,
      "1", "1", { "800 600 0" }, {} },
    { "Ctrl+Page_Down, Ctrl+Page_Up and Down in the quality list", QUALITY_LIST_ID,
      "ctrl+Page_Down ctrl+Page_Up Down", 0, "1", "2", { "800 600 0" }, { "2" } },
    // The person cleared the highlight: the cursor moves alone, and is
    // still the choice.
    { "Ctrl+Space, then Ctrl+Down in the resolution list", RESOLUTION_LIST_ID,
      "ctrl+Up ctrl+Down ctrl+space ctrl+Down", 0, "", "1", { "1024 768 0" }, {} },
    // The toolkit's Ctrl+Space toggles the cursor's row; on another row
    // than the highlighted one it would highlight two, but there the
    // highlight has come along already.
    { "Ctrl+Down, Ctrl+Space in the quality list", QUALITY_LIST_ID, "ctrl+Down ctrl+space", 0,
      "1", "", { "800 600 0" }, { "2" } },
};

class CursorKeys : public ::testing::TestWithParam<CursorKeyCase> {};

TEST_P(CursorKeys, HandOverTheHighlightedRow)
{
    const CursorKeyCase &c = GetParam();
    Transcript run = RunChild([&c] {
        UseTypicalHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([&c] {
                        g_signal_connect(Widget(WINDOW_ID), "key-press-event",
                                         G_CALLBACK(OnMarkerKey), NULL);
                        gtk_widget_grab_focus(Widget(c.focus));
                        SendKeys(std::string(c.keys) + " F12");
                    }),
                    [] { return keysHandled; },
                    Do([] {
                        GtkNotebook *tabs = GTK_NOTEBOOK(Widget(NOTEBOOK_ID));
                        Fact("tab", std::to_string(gtk_notebook_get_current_page(tabs)));
                        for (const char *list : { RESOLUTION_LIST_ID, QUALITY_LIST_ID }) {
                            GtkTreeView *view = View(list);
                            std::string rows = SelectedRows(view);
                            Fact(std::string(list) + ".selected", rows);
                            // A list the keys moved in has its cursor on
                            // what it highlights (an untouched one has no
                            // cursor, and the host's value highlighted).
                            int cursor = CursorRow(view);
                            if (cursor >= 0 && !rows.empty() && std::to_string(cursor) != rows)
                                Fact("error", std::string(list) + " has its cursor on row " +
                                                  std::to_string(cursor) +
                                                  ", its highlight on " + rows);
                        }
                        Click(OK_BUTTON_ID);
                    }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_FALSE(run.HasFact("error")) << run.Fact("error");
    EXPECT_EQ(run.Fact("tab"), std::to_string(c.tab));
    EXPECT_EQ(run.Fact("resolutionList.selected"), c.resolutionRows);
    EXPECT_EQ(run.Fact("qualityList.selected"), c.qualityRows);
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), c.resolution);
    EXPECT_EQ(run.CallsOf("SetSelectedQualityLevel"), c.quality);
}

INSTANTIATE_TEST_SUITE_P(Keys, CursorKeys, ::testing::ValuesIn(kCursorKeys),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
