// The "Graphics" tab: the resolution list with its "Windowed" box, and the
// quality list; what they show and what OK hands back.
#include "rig.h"

#include <gtest/gtest.h>

namespace {

// Neighbouring entries share a height or a width, so a match on one dimension alone picks the
// wrong row. A current size of 960 x 480, for instance, has the width of two entries and must
// still highlight neither.
const std::vector<VelquinResolution> kThree = { { 800, 600 }, { 960, 600 }, { 960, 720 } };
// The rows of kThree as RowTexts joins them, with "|" between rows. It is compared as it stands,
// so a change to kThree has to be made here too.
const char *const kThreeRows = "800 x 600|960 x 600|960 x 720";

bool WindowedTicked()
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget(WINDOWED_BUTTON_ID)));
}

// GTK emits "toggled" here as it does for a click, but only if the state really changes; setting
// the state the box already has does nothing.
void SetWindowed(bool on)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Widget(WINDOWED_BUTTON_ID)), on);
}

// Selection and cursor are reported apart because the dialog treats them apart: a row can be
// highlighted at opening while there is no cursor (-1), and a cursor outranks the highlight when
// OK hands back the choice.
void ReportList(const char *name, GtkTreeView *view)
{
    Fact(std::string(name) + ".rows", RowTexts(view));
    Fact(std::string(name) + ".count", std::to_string(RowCount(view)));
    Fact(std::string(name) + ".selected", SelectedRows(view));
    Fact(std::string(name) + ".cursor", std::to_string(CursorRow(view)));
}

// What the tab shows: both lists and the box.
void ReportGraphicsTab()
{
    ReportList("resolution", View(RESOLUTION_LIST_ID));
    ReportList("quality", View(QUALITY_LIST_ID));
    Fact("windowed", WindowedTicked() ? "ticked" : "unticked");
}

// One dialog with the host as `prepare` sets it up: reports what the tab
// shows, lets `person` act, then presses OK.
Transcript OneDialog(const std::function<void()> &prepare, const std::function<void()> &person = {})
{
    // The report runs before `person`, so the facts describe the dialog as it opened, and what the
    // person changed shows only in the setters' arguments. The check on `person` is needed because
    // calling an empty std::function throws.
    return RunOneDialog(prepare, 0, [person] {
        ReportGraphicsTab();
        if (person)
            person();
    });
}

// `rows`, `selected` and `box` are what the tab shows before `person` acts, and `handedOver` is
// what OK passes on afterwards. `selected` is the row number as text, empty when no row is
// highlighted.
struct ResolutionCase {
    const char *what;
    std::vector<VelquinResolution> list;
    VelquinResolution current;
    bool windowed;
    std::function<void()> person;
    const char *rows, *selected, *box;
    Lines handedOver;  // arguments of SetSelectedResolution
};

// OK hands back the cursor's row, without a cursor the highlighted row, and without either the
// first entry: 960 x 480 is not in kThree, so 800 x 600 goes back. Where the current size is
// listed twice, at rows 1 and 3, the highlight ends on 3. The lowest int is written as a
// subtraction because its positive counterpart does not fit an int.
const std::vector<ResolutionCase> kResolutionCases = {
    { "current in the list, no cursor", kThree, { 960, 720 }, true, {},
      kThreeRows, "2", "ticked", { "960 720 1" } },
    { "current not in the list: first entry", kThree, { 960, 480 }, true, {},
      kThreeRows, "", "ticked", { "800 600 1" } },
    { "person picks the first row and unticks the box", kThree, { 960, 720 }, true,
      [] {
          // The expected row and box of this case are still "2" and "ticked", since they are
          // reported before these two actions; only the handed over "800 600 0" reflects them.
          SetCursor(View(RESOLUTION_LIST_ID), 0);
          SetWindowed(false);
      },
      kThreeRows, "2", "ticked", { "800 600 0" } },
    { "only the box changed", kThree, { 960, 720 }, false, [] { SetWindowed(true); },
      kThreeRows, "2", "unticked", { "960 720 1" } },
    { "two entries equal to the current one: the later stays highlighted",
      { { 1024, 768 }, { 800, 600 }, { 640, 480 }, { 800, 600 } }, { 800, 600 }, false, {},
      "1024 x 768|800 x 600|640 x 480|800 x 600", "3", "unticked", { "800 600 0" } },
    { "the cursor wins over the selection: its row unselected", kThree, { 960, 720 }, false,
      [] {
          GtkTreeView *view = View(RESOLUTION_LIST_ID);
          SetCursor(view, 1);
          // This has to follow the cursor move, because moving a tree view's cursor also selects
          // its row. It leaves row 1 with the cursor but no highlight, so "960 600 0" can only
          // come from the cursor.
          gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
          // ReportList ran before this action, so the selection is recorded once more to show that
          // it really is empty when OK is pressed.
          Fact("resolution.selectedAtOK", SelectedRows(view));
      },
      kThreeRows, "2", "unticked", { "960 600 0" } },
    { "negative and odd sizes are shown as signed numbers",
      { { -1, 0 }, { 2147483647, -2147483647 - 1 } }, { 0, 0 }, false, {},
      "-1 x 0|2147483647 x -2147483648", "", "unticked", { "-1 0 0" } },
};

class ResolutionList : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ResolutionList, ShowsTheEntriesAndHandsBackTheChoice)
{
    const ResolutionCase &c = GetParam();
    Transcript run = OneDialog(
        [&c] {
            host.resolutions = c.list;
            host.currentWidth = c.current.width;
            host.currentHeight = c.current.height;
            host.windowed = c.windowed;
        },
        c.person);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("resolution.rows"), c.rows);
    EXPECT_EQ(run.Fact("resolution.count"), std::to_string(c.list.size()));
    EXPECT_EQ(run.Fact("resolution.selected"), c.selected);
    // Highlighting the current entry must not place the cursor, even where a row is selected;
    // otherwise the dialog could not tell the preset row from one that the person chose.
    EXPECT_EQ(run.Fact("resolution.cursor"), "-1");
    EXPECT_EQ(run.Fact("windowed"), c.box);
    EXPECT_EQ(run.CallsOf("GetSelectedResolution").size(), 1u);
    // The whole list of calls is compared, so a setter called twice fails as well as one with
    // wrong arguments.
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), c.handedOver);
    // Only the case that clears the selection records this fact; the others skip the check.
    if (run.HasFact("resolution.selectedAtOK")) {
        EXPECT_EQ(run.Fact("resolution.selectedAtOK"), "");
    }
}

// The prefix is also the suite name of the plain tests below, so a filter of GraphicsTab* runs
// both kinds. GoogleTest needs distinct names within a suite, so each `what` must stay distinct
// once CaseName has converted it.
INSTANTIATE_TEST_SUITE_P(GraphicsTab, ResolutionList, ::testing::ValuesIn(kResolutionCases),
                         [](const auto &row) { return CaseName(row.param.what); });

// The whole path through the X server: a click on a row, a click on the
// box, a click on OK.
TEST(GraphicsTab, RealClicksPickAResolutionAndUntickTheBox)
{
    Transcript run = RunChild([] {
        host.resolutions = kThree;
        host.currentWidth = 960;
        host.currentHeight = 720;
        host.windowed = true;
        Library lib = OpenLibrary();
        RegisterHost(lib);
        // Events sent through the X server arrive some time later, so each click is followed by a
        // step that waits for its effect before the next click. Neither wait is met beforehand:
        // the list opens without a cursor and the box opens ticked.
        RunScript({ WaitForDialog(), Do([] {
                        int x, y;
                        CellCentre(View(RESOLUTION_LIST_ID), 0, 0, &x, &y);
                        RealClick(x, y);
                    }),
                    [] { return CursorRow(View(RESOLUTION_LIST_ID)) == 0; },
                    Do([] { RealClickWidget(Widget(WINDOWED_BUTTON_ID)); }),
                    [] { return !WindowedTicked(); },
                    Do([] { RealClickWidget(Widget(OK_BUTTON_ID)); }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{ "800 600 0" });
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
}

struct HighlightCase {
    const char *what;
    int current;  // of 60 resolutions and quality levels, -1 for none
};

const HighlightCase kHighlights[] = { { "the last", 59 }, { "the first", 0 }, { "none", -1 } };

class HighlightedRow : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightedRow, OfALongListIsScrolledIntoViewOnlyAsFarAsNeeded)
{
    const int current = GetParam().current;
    Transcript run = RunOneDialog(
        [current] {
            for (int i = 0; i < 60; i++) {
                host.resolutions.push_back({ 640 + i, 480 });
                host.qualityNames.push_back("Level " + std::to_string(i));
            }
            // The widths run from 640 to 699, so row 59 is found by 640 + 59 = 699, while a width
            // of 1 matches no entry and leaves the list without a highlight.
            host.currentWidth = current < 0 ? 1 : 640 + current;
            host.currentHeight = 480;
            host.currentQuality = current;
        },
        0, [] {
            for (const char *list : { RESOLUTION_LIST_ID, QUALITY_LIST_ID }) {
                GtkTreeView *view = View(list);
                Fact(std::string(list) + ".first", RowVisible(view, 0) ? "shown" : "hidden");
                Fact(std::string(list) + ".last", RowVisible(view, 59) ? "shown" : "hidden");
            }
        });
    ASSERT_EQ(run.status, 0);
    // Only as far as needed: a top row stays where it is.
    for (const char *list : { RESOLUTION_LIST_ID, QUALITY_LIST_ID }) {
        // The lists are too short for 60 rows, so the first and the last row are not in view
        // together. Only a highlight on row 59 scrolls the list; with the first row or none
        // highlighted it stays at the top.
        EXPECT_EQ(run.Fact(std::string(list) + ".last"), current == 59 ? "shown" : "hidden") << list;
        EXPECT_EQ(run.Fact(std::string(list) + ".first"), current == 59 ? "hidden" : "shown") << list;
    }
}

INSTANTIATE_TEST_SUITE_P(GraphicsTab, HighlightedRow, ::testing::ValuesIn(kHighlights),
                         [](const auto &row) { return CaseName(row.param.what); });

// The library keeps the last resolution between dialogs of one process, so the two halves need
// separate runs: one whose first dialog already has an empty list, and one where an earlier dialog
// has left 800 x 600 behind.
TEST(GraphicsTab, EmptyResolutionListFallsBackOnTheLastDialogsResolution)
{
    // First dialog of a process: the built-in fallback.
    Transcript first = OneDialog([] {}, [] { SetWindowed(true); });
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.Fact("resolution.count"), "0");
    EXPECT_EQ(first.Fact("windowed"), "unticked");
    EXPECT_TRUE(first.CallsOf("GetSelectedResolution").empty());
    // The size is the fallback, but the windowed flag still follows the box that the person
    // ticked.
    EXPECT_EQ(first.CallsOf("SetSelectedResolution"), Lines{ "640 480 1" });

    // A later dialog of the same process keeps what the previous one left.
    Transcript later = RunChild([] {
        Library lib = OpenLibrary();
        RegisterHost(lib);
        host.resolutions = { { 1024, 768 }, { 800, 600 } };
        host.currentWidth = 800;
        host.currentHeight = 600;
        ShowDialogThenOK(lib, 0, ReportGraphicsTab);
        host.resolutions.clear();
        ShowDialogThenOK(lib, 0, ReportGraphicsTab);
    });
    ASSERT_EQ(later.status, 0);
    // Two dialogs but one question: with an empty list the host is not asked for its current
    // resolution, so the second 800 x 600 comes from what the first dialog left.
    EXPECT_EQ(later.CallsOf("GetSelectedResolution").size(), 1u);
    EXPECT_EQ(later.CallsOf("SetSelectedResolution"), (Lines{ "800 600 0", "800 600 0" }));
}

TEST(GraphicsTab, UnwrittenCurrentResolutionReadsAsZeroAndNotWindowed)
{
    Transcript run = OneDialog([] {
        host.resolutions = { { 800, 600 }, { 0, 0 } };
        // The callback leaves all three outputs untouched. The 0 x 0 entry stands second, so that
        // a highlight on row 1 shows a real match with zeros and not a fall back on the first
        // entry.
        host.selectedResolution = [](int32_t *, int32_t *, VelquinBool *) {};
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("resolution.selected"), "1");
    EXPECT_EQ(run.Fact("windowed"), "unticked");
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{ "0 0 0" });
}

TEST(GraphicsTab, AnyNonZeroWindowedByteCountsAsTrue)
{
    Transcript run = OneDialog([] {
        host.resolutions = kThree;
        // 0x80 has its lowest bit clear and differs from 1, so a test of that bit or a comparison
        // with 1 would read it as false. The setter gets a plain 1, not the host's byte.
        host.selectedResolution = [](int32_t *width, int32_t *height, VelquinBool *windowed) {
            *width = 800;
            *height = 600;
            *windowed = 0x80;
        };
    });
    EXPECT_EQ(run.Fact("windowed"), "ticked");
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{ "800 600 1" });
}

// As with the resolutions, `selected` is the state at opening. An empty `handedOver` means that
// the setter must not be called at all.
struct QualityCase {
    const char *what;
    std::vector<std::string> names;
    int32_t current;
    std::function<void()> person;
    const char *selected;
    Lines handedOver;  // arguments of SetSelectedQualityLevel
};

const std::vector<std::string> kThreeLevels = { "Fastest", "Fast & Ugly", "<b>High</b>" };

// Unlike the resolution, a level goes back only if there is a cursor; the highlight alone causes
// no call. Levels outside 0 to 2 highlight nothing. With two names "Same" and the cursor on the
// second, 1 must go back, where a search by name would find 0.
const std::vector<QualityCase> kQualityCases = {
    { "current highlighted, no cursor: no call", kThreeLevels, 1, {}, "1", {} },
    { "cursor on the third row", kThreeLevels, 1, [] { SetCursor(View(QUALITY_LIST_ID), 2); }, "1",
      { "2" } },
    { "current past the end", kThreeLevels, 3, {}, "", {} },
    { "current negative", kThreeLevels, -1, {}, "", {} },
    { "current INT_MIN", kThreeLevels, -2147483647 - 1, {}, "", {} },
    { "two equal names: the cursor's position", { "Same", "Same", "Other" }, 0,
      [] { SetCursor(View(QUALITY_LIST_ID), 1); }, "0", { "1" } },
    { "the cursor wins over the selection: its row unselected", kThreeLevels, 1,
      [] {
          GtkTreeView *view = View(QUALITY_LIST_ID);
          SetCursor(view, 0);
          gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
      },
      "1", { "0" } },
};

class QualityList : public ::testing::TestWithParam<QualityCase> {};

TEST_P(QualityList, ShowsTheNamesAndHandsBackTheCursorRow)
{
    const QualityCase &c = GetParam();
    Transcript run = OneDialog(
        [&c] {
            host.qualityNames = c.names;
            host.currentQuality = c.current;
        },
        c.person);
    ASSERT_EQ(run.status, 0);
    // Joined with "|" in the same way as RowTexts, so a name in the cases must not contain that
    // character if rows are to stay distinguishable.
    std::string rows;
    for (const std::string &name : c.names)
        rows += (rows.empty() ? "" : "|") + name;
    EXPECT_EQ(run.Fact("quality.rows"), rows);
    EXPECT_EQ(run.Fact("quality.selected"), c.selected);
    EXPECT_EQ(run.Fact("quality.cursor"), "-1");
    EXPECT_EQ(run.CallsOf("GetSelectedQualityLevel").size(), 1u);
    EXPECT_EQ(run.CallsOf("SetSelectedQualityLevel"), c.handedOver);
}

INSTANTIATE_TEST_SUITE_P(GraphicsTab, QualityList, ::testing::ValuesIn(kQualityCases),
                         [](const auto &row) { return CaseName(row.param.what); });

TEST(GraphicsTab, EmptyQualityListAsksForNoLevelAndHandsNoneBack)
{
    // Level 0 is valid for any list that has entries, so it is the missing names, not a bad level,
    // that must keep both calls from being made.
    Transcript run = OneDialog([] { host.currentQuality = 0; });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("quality.count"), "0");
    EXPECT_TRUE(run.CallsOf("GetSelectedQualityLevel").empty());
    EXPECT_TRUE(run.CallsOf("SetSelectedQualityLevel").empty());
}

// Host texts are plain text: markup characters are drawn as they are.
TEST(GraphicsTab, QualityNamesAreDrawnAsPlainText)
{
    Transcript run = OneDialog(
        [] { host.qualityNames = { "<b>High</b>", "Fast & Ugly" }; },
        [] {
            GtkTreeView *view = View(QUALITY_LIST_ID);
            GtkTreeViewColumn *column = gtk_tree_view_get_column(view, 0);
            GList *cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
            GtkTreeIter row;
            GtkTreeModel *model = gtk_tree_view_get_model(view);
            std::string drawn;
            for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
                 more = gtk_tree_model_iter_next(model, &row)) {
                // One renderer serves every row, so the row's values have to be loaded into it
                // before its text is read; without this the loop would read whatever row it held
                // last.
                gtk_tree_view_column_cell_set_cell_data(column, model, &row, FALSE, FALSE);
                gchar *text = nullptr;
                // Had the name been set as markup, the renderer's "text" would hold it without its
                // tags, "High" for the first row. The string returned is a copy that the caller
                // frees.
                g_object_get(cells->data, "text", &text, nullptr);
                drawn += (drawn.empty() ? "" : "|") + std::string(text ? text : "");
                g_free(text);
            }
            g_list_free(cells);
            Fact("drawn", drawn);
        });
    EXPECT_EQ(run.Fact("drawn"), "<b>High</b>|Fast & Ugly");
}

// The host's view of a whole dialog: every set-up call in order, then both
// setters while the window is still up.
TEST(GraphicsTab, HostCallsComeInOrder)
{
    Transcript run = OneDialog(
        [] {
            host.axes = { { "Horizontal", "a", "left" }, { "Vertical", "w", "up" } };
            host.resolutions = kThree;
            host.currentWidth = 800;
            host.currentHeight = 600;
            host.qualityNames = { "Low", "High" };
            host.currentQuality = 0;
        },
        [] { SetCursor(View(QUALITY_LIST_ID), 1); });
    ASSERT_EQ(run.status, 0);
    // Two axes take three calls: the indices are asked in turn until one has no axis, here 2. The
    // full list is compared, so an extra or a reordered call fails. The extra parentheses keep the
    // macro from splitting the braces at their commas.
    EXPECT_EQ(run.calls, (Lines{ "GetAxisDescription 0", "GetAxisDescription 1",
                                 "GetAxisDescription 2", "GetResolutions",
                                 "GetSelectedResolution", "GetQualityLevels",
                                 "GetSelectedQualityLevel", "SetSelectedResolution 800 600 0",
                                 "SetSelectedQualityLevel 1", "Result 1" }));
    EXPECT_EQ(run.Fact("visibleAtSetResolution"), "yes");
    EXPECT_EQ(run.Fact("visibleAtSetQuality"), "yes");
}

}  // namespace
