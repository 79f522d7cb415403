// A row chosen through the selection alone, as a screen reader, switch
// access or any other program chooses it, is what OK hands over; the
// host's own value, highlighted while loading, still has no cursor, and
// the keyboard saves what it always saved.
#include "rig.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

void ThreeOfEach()
{
    host.resolutions = { { 640, 480 }, { 800, 600 }, { 1024, 768 } };
    host.currentWidth = 800;
    host.currentHeight = 600;
    host.qualityNames = { "Low", "Medium", "High" };
    host.currentQuality = 1;
    host.axes = { { "Horizontal", "a", "left" }, { "Vertical", "w", "up" }, { "Jump", "space", "" } };
}

// As an assistive technology does it, through the toolkit's accessibility
// module (GTK_MODULES=gail in the child).
void SelectRowThroughAtk(const char *list, int row)
{
    AtkObject *table = gtk_widget_get_accessible(GTK_WIDGET(View(list)));
    if (!ATK_IS_TABLE(table) || !atk_table_add_row_selection(ATK_TABLE(table), row))
        Fact("error", std::string("no row selection through ATK in ") + list);
}

void ReportChoice(const char *list)
{
    Fact(std::string(list) + ".selected", SelectedRows(View(list)));
    Fact(std::string(list) + ".cursor", std::to_string(CursorRow(View(list))));
}

struct SelectionCase {
    const char *what;
    std::function<void()> choose;
    const char *resolutionCursor, *qualityCursor;  // at OK
    Lines resolution, quality;                     // the host calls
};

const std::vector<SelectionCase> kSelections = {
    { "a program selects rows of lists without a cursor",
      [] {
          SelectRow(View(RESOLUTION_LIST_ID), 0);
          SelectRow(View(QUALITY_LIST_ID), 2);
      },
      "0", "2", { "640 480 0" }, { "2" } },
    { "a program selects other rows than the cursor's",
      [] {
          SetCursor(View(RESOLUTION_LIST_ID), 2);
          SelectRow(View(RESOLUTION_LIST_ID), 0);
          SetCursor(View(QUALITY_LIST_ID), 0);
          SelectRow(View(QUALITY_LIST_ID), 2);
      },
      "0", "2", { "640 480 0" }, { "2" } },
    { "a screen reader selects through ATK's table interface",
      [] {
          SelectRowThroughAtk(RESOLUTION_LIST_ID, 2);
          SelectRowThroughAtk(QUALITY_LIST_ID, 0);
      },
      "2", "0", { "1024 768 0" }, { "0" } },
    // No change of the selection: the lists keep no cursor, and the
    // fallbacks hand over the host's own values.
    { "the highlighted rows selected again",
      [] {
          SelectRow(View(RESOLUTION_LIST_ID), 1);
          SelectRow(View(QUALITY_LIST_ID), 1);
      },
      "-1", "-1", { "800 600 0" }, {} },
};

class SelectedRow : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectedRow, IsHandedOver)
{
    const SelectionCase &c = GetParam();
    Transcript run = RunOneDialog(
        [] {
            setenv("GTK_MODULES", "gail", 1);
            ThreeOfEach();
        },
        0,
        [&c] {
            Fact("loaded.cursors", std::to_string(CursorRow(View(RESOLUTION_LIST_ID))) + " " +
                                       std::to_string(CursorRow(View(QUALITY_LIST_ID))));
            c.choose();
            ReportChoice(RESOLUTION_LIST_ID);
            ReportChoice(QUALITY_LIST_ID);
        });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_FALSE(run.HasFact("error")) << run.Fact("error");
    EXPECT_EQ(run.Fact("loaded.cursors"), "-1 -1");
    EXPECT_EQ(run.Fact("resolutionList.cursor"), c.resolutionCursor);
    EXPECT_EQ(run.Fact("qualityList.cursor"), c.qualityCursor);
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), c.resolution);
    EXPECT_EQ(run.CallsOf("SetSelectedQualityLevel"), c.quality);
}

INSTANTIATE_TEST_SUITE_P(Selection, SelectedRow, ::testing::ValuesIn(kSelections),
                         [](const auto &row) { return CaseName(row.param.what); });

// The input list's cursor is the row that Return rebinds: a row selected
// through ATK after the person had moved the cursor elsewhere is the one.
TEST(Selection, ReturnRebindsTheInputRowSelectedThroughAtk)
{
    Transcript run = RunChild([] {
        setenv("GTK_MODULES", "gail", 1);
        ThreeOfEach();
        static int rebound = -1;
        host.configureAxis = [](int32_t axis, VelquinBool) -> VelquinBool {
            rebound = axis;
            return 0;  // no new binding
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] {
                        ShowTab(1);
                        SetCursor(View(INPUT_LIST_ID), 0, 0);
                        SelectRowThroughAtk(INPUT_LIST_ID, 2);
                        gtk_widget_grab_focus(Widget(INPUT_LIST_ID));
                        SendKeys("Return");
                    }),
                    [] { return rebound >= 0; }, Do([] { Click(OK_BUTTON_ID); }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_FALSE(run.HasFact("error")) << run.Fact("error");
    EXPECT_EQ(run.CallsOf("ConfigureAxis"), Lines{ "2 0" });
}

struct KeyboardCase {
    const char *keys;
    Lines resolution, quality;
};

const std::vector<KeyboardCase> kKeyboardRuns = {
    { "Return", { "800 600 0" }, {} },
    { "Tab Down Tab space Tab Down Return", { "1024 768 1" }, { "2" } },
    { "Tab Up Up Tab Tab Return", { "640 480 0" }, { "1" } },
    { "Tab Tab Tab Up Return", { "800 600 0" }, { "0" } },
    { "Tab Tab space space Return", { "800 600 0" }, {} },
    { "Tab Down ctrl+space Tab Tab Down ctrl+space Return", { "1024 768 0" }, { "2" } },
};

// The keyboard alone, from the moment the dialog opens: Tab into each list
// (the toolkit puts the cursor on its highlighted row and selects it),
// arrows, Space on the box, Ctrl+Space to unselect the cursor's row (which
// keeps the cursor, and so stays the choice), Return for OK.
class KeyboardOnlyRun : public ::testing::TestWithParam<KeyboardCase> {};

TEST_P(KeyboardOnlyRun, SavesWhatTheKeysChose)
{
    const KeyboardCase &c = GetParam();
    Transcript run = RunChild([&c] {
        ThreeOfEach();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([&c] { SendKeys(c.keys); }), [] { return false; } });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), c.resolution);
    EXPECT_EQ(run.CallsOf("SetSelectedQualityLevel"), c.quality);
}

INSTANTIATE_TEST_SUITE_P(Selection, KeyboardOnlyRun, ::testing::ValuesIn(kKeyboardRuns),
                         [](const auto &row) { return CaseName(row.param.keys); });

}  // namespace
