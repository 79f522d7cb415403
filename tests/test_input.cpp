// The "Input" tab: one row per host axis, and rebinding by row activation.
#include "rig.h"

#include <gtest/gtest.h>

namespace {

// Rows are found by position in these tests: row 1 is Vertical, row 2 Fire1, and row 4 Jump, whose
// empty secondary gives a blank cell. Reordering the entries breaks the expected texts further
// down.
const std::vector<Axis> kSixAxes = {
    { "Horizontal", "a", "left" }, { "Vertical", "w", "up" },   { "Fire1", "left ctrl", "mouse 0" },
    { "Fire2", "left alt", "mouse 1" }, { "Jump", "space", "" }, { "Submit", "return", "enter" },
};

GtkTreeView *InputList()
{
    return View(INPUT_LIST_ID);
}

// Each column becomes one text with its cells joined by "|", so no rows and a single empty cell
// both read as ""; the count tells them apart. RowTexts here is the rig's function: the fixture
// class of that name further down would hide it if this function were moved below.
void ReportRows(const std::string &when)
{
    GtkTreeView *view = InputList();
    Fact(when + ".count", std::to_string(RowCount(view)));
    Fact(when + ".control", RowTexts(view, 0));
    Fact(when + ".primary", RowTexts(view, 1));
    Fact(when + ".secondary", RowTexts(view, 2));
}

// One dialog: the input page is shown and reported, `person` acts, the rows
// are reported again, then OK.
Transcript InputDialog(const std::function<void()> &prepare, const std::function<void()> &person = {})
{
    return RunOneDialog(prepare, 1, [person] {
        ReportRows("before");
        // Calling an empty std::function throws, so a test in which nobody acts leaves the
        // argument out and gets two reports of the same rows.
        if (person)
            person();
        // Taken in the same step as the action, so it shows only what has taken effect by the time
        // person() returns. Events sent through the X server need steps that wait, as in the last
        // test.
        ReportRows("after");
    });
}

// The expected arguments of a run of calls, both ends included: AxisCalls(0, 3) is "0", "1", "2",
// "3".
Lines AxisCalls(int from, int to)
{
    Lines calls;
    for (int i = from; i <= to; i++)
        calls.push_back(std::to_string(i));
    return calls;
}

TEST(InputTab, OneRowPerAxisInTheHostsOrder)
{
    Transcript run = InputDialog([] { host.axes = { kSixAxes.begin(), kSixAxes.begin() + 3 }; });
    ASSERT_EQ(run.status, 0);
    // Three axes take four questions: the answer for index 3 is what ends the list.
    EXPECT_EQ(run.CallsOf("GetAxisDescription"), AxisCalls(0, 3));
    // No row after the last axis: nothing to activate that the host lacks.
    EXPECT_EQ(run.Fact("before.count"), "3");
    EXPECT_EQ(run.Fact("before.control"), "Horizontal|Vertical|Fire1");
    EXPECT_EQ(run.Fact("before.primary"), "a|w|left ctrl");
    EXPECT_EQ(run.Fact("before.secondary"), "left|up|mouse 0");
}

TEST(InputTab, AtMostTenThousandAxesAreAskedFor)
{
    Transcript run = InputDialog([] {
        // Every index gets a name here, so no answer ends the list and only the limit can stop the
        // questions, after index 9999.
        host.describeAxis = [](int32_t index, char *name, char *primary, char *secondary) {
            snprintf(name, VELQUIN_AXIS_TEXT_SIZE, "Axis %d", index);
            snprintf(primary, VELQUIN_AXIS_TEXT_SIZE, "key %d", index);
            secondary[0] = '\0';
        };
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.CallsOf("GetAxisDescription"), AxisCalls(0, 9999));
    EXPECT_EQ(run.Fact("before.count"), "10000");
    const std::string control = run.Fact("before.control");
    // The piece after the last bar is the last row's text, which spares spelling out all ten
    // thousand names.
    EXPECT_EQ(control.substr(control.rfind('|') + 1), "Axis 9999");
}

// A host's answers and the rows they should give. The columns are in the joined form of
// ReportRows, so "Axis|Axis" is two rows.
struct RowTextCase {
    const char *what;
    // Takes the axis index and the buffers for name, primary and secondary. It has to leave the
    // name empty at some index, or the list grows to the ten thousand limit.
    std::function<void(int32_t, char *, char *, char *)> describe;
    const char *count, *control, *primary, *secondary;
};

const std::vector<RowTextCase> kRowTextCases = {
    { "no axes", [](int32_t, char *name, char *, char *) { name[0] = '\0'; }, "0", "", "", "" },
    { "a single space is a name",
      [](int32_t i, char *name, char *primary, char *secondary) {
          // Only a name whose first byte is zero ends the list; a space is a text like any other.
          // Index 1 gives the empty name, so one row remains.
          strcpy(name, i == 0 ? " " : "");
          strcpy(primary, "p");
          strcpy(secondary, "s");
      },
      "1", " ", "p", "s" },
    { "empty bindings give empty cells",
      [](int32_t i, char *name, char *primary, char *secondary) {
          strcpy(name, i == 0 ? "Jump" : "");
          primary[0] = secondary[0] = '\0';
      },
      "1", "Jump", "", "" },
    { "a text without its terminating zero shows only what was written",
      [](int32_t i, char *name, char *primary, char *secondary) {
          strcpy(name, i < 2 ? "Axis" : "");
          // The long text comes first on purpose. The second answer writes three bytes and no
          // zero, so a buffer still holding the first answer would show "abct ctrl or right ctrl"
          // instead of "abc".
          if (i == 0)
              strcpy(primary, "left ctrl or right ctrl");
          else
              memcpy(primary, "abc", 3);
          // Two empty cells joined by one bar give the expected "|".
          secondary[0] = '\0';
      },
      "2", "Axis|Axis", "left ctrl or right ctrl|abc", "|" },
    { "bindings left unwritten read as empty",
      [](int32_t i, char *name, char *, char *) { strcpy(name, i == 0 ? "Jump" : ""); }, "1",
      "Jump", "", "" },
};

class RowTexts : public ::testing::TestWithParam<RowTextCase> {};

TEST_P(RowTexts, AreTheHostsBytes)
{
    const RowTextCase &c = GetParam();
    Transcript run = InputDialog([&c] { host.describeAxis = c.describe; });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("before.count"), c.count);
    EXPECT_EQ(run.Fact("before.control"), c.control);
    EXPECT_EQ(run.Fact("before.primary"), c.primary);
    EXPECT_EQ(run.Fact("before.secondary"), c.secondary);
}

// GoogleTest needs the names returned here to be unique within the suite and made of letters,
// digits and underscores, so two cases must not share a description.
INSTANTIATE_TEST_SUITE_P(InputTab, RowTexts, ::testing::ValuesIn(kRowTextCases),
                         [](const auto &row) { return CaseName(row.param.what); });

// The longest name shows whole; a host that writes no terminating zero
// is cut at the buffer's end and never read past it.
TEST(InputTab, TheLongestNameShowsWholeAndAnUnendedTextIsCutAtTheBuffersEnd)
{
    const std::string longName(8191, 'n');
    // What a buffer filled to its last byte with no zero should show: the same 8191 characters as
    // the longest properly ended text.
    const std::string fullLength = std::string(8191, 'x');
    Transcript full = InputDialog([] {
        host.describeAxis = [](int32_t i, char *name, char *primary, char *secondary) {
            if (i == 0) {
                memset(name, 'n', 8191);
                name[8191] = '\0';
                strcpy(primary, "p");
                strcpy(secondary, "s");
            } else if (i == 1) {
                // All three buffers are filled without a zero, so a cut missing from any one of
                // them shows up in its own column.
                memset(name, 'x', VELQUIN_AXIS_TEXT_SIZE);
                memset(primary, 'x', VELQUIN_AXIS_TEXT_SIZE);
                memset(secondary, 'x', VELQUIN_AXIS_TEXT_SIZE);
            } else {
                name[0] = '\0';
            }
        };
    });
    ASSERT_EQ(full.status, 0);
    EXPECT_EQ(full.Fact("before.control"), longName + "|" + fullLength);
    EXPECT_EQ(full.Fact("before.primary"), "p|" + fullLength);
    EXPECT_EQ(full.Fact("before.secondary"), "s|" + fullLength);
}

TEST(InputTab, TheListHasAHeaderRowAndHorizontalGridLines)
{
    Transcript run = InputDialog([] { host.axes = kSixAxes; }, [] {
        Fact("titles", ColumnTitles(InputList()));
        Fact("headers", gtk_tree_view_get_headers_visible(InputList()) ? "shown" : "hidden");
        // The match is exact: a list with vertical lines as well would report "other".
        Fact("grid", gtk_tree_view_get_grid_lines(InputList()) == GTK_TREE_VIEW_GRID_LINES_HORIZONTAL
                         ? "horizontal"
                         : "other");
    });
    EXPECT_EQ(run.Fact("titles"), "Control|Primary|Secondary");
    EXPECT_EQ(run.Fact("headers"), "shown");
    EXPECT_EQ(run.Fact("grid"), "horizontal");
}

// One activation of row 4 and the question it should lead to, written as the axis index and then 1
// for the secondary binding or 0 for the primary.
struct ActivationCase {
    const char *what;
    int column;             // activated in, -1 for none
    const char *configure;  // what ConfigureAxis is asked
};

// Only the Secondary column asks for the secondary binding; the Control column, and an activation
// that names no column, fall back to the primary.
const std::vector<ActivationCase> kActivations = {
    { "in the Control column", 0, "4 0" },
    { "in the Primary column", 1, "4 0" },
    { "in the Secondary column", 2, "4 1" },
    { "in no column", -1, "4 0" },
};

class Activation : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(Activation, AsksTheHostWhichBindingToChange)
{
    const ActivationCase &c = GetParam();
    Transcript run = InputDialog([] { host.axes = kSixAxes; },
                                 [&c] { ActivateRow(INPUT_LIST_ID, 4, c.column); });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.CallsOf("ConfigureAxis"), Lines{ c.configure });
    // The host said nothing changed: no further call, no change.
    EXPECT_EQ(run.CallsOf("GetAxisDescription"), AxisCalls(0, 6));
    EXPECT_EQ(run.Fact("after.control"), run.Fact("before.control"));
}

INSTANTIATE_TEST_SUITE_P(InputTab, Activation, ::testing::ValuesIn(kActivations),
                         [](const auto &row) { return CaseName(row.param.what); });

TEST(InputTab, PathWithoutIndicesIsReported)
{
    Transcript run = InputDialog([] { host.axes = kSixAxes; }, [] {
        GtkTreePath *empty = gtk_tree_path_new();
        // The signal is emitted directly because no click or key yields a path of depth zero. The
        // column is a real one, so the path alone is what gets refused. Emission is synchronous,
        // and the path can be freed right after.
        gtk_tree_view_row_activated(InputList(), empty, gtk_tree_view_get_column(InputList(), 2));
        gtk_tree_path_free(empty);
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.output.back(), "Invalid path!");
    EXPECT_TRUE(run.CallsOf("ConfigureAxis").empty());
}

// How the host answers a rebinding of row 1, how often that row is activated, and the calls and
// cells that should follow.
struct ChangedBindingCase {
    const char *what;
    std::function<VelquinBool(int32_t, VelquinBool)> configure;
    int activations;
    // The reloads are only the indices asked for after the first listing, one for each answer that
    // reports a change.
    Lines configureCalls, reloads;
    const char *control, *secondary;
};

const std::vector<ChangedBindingCase> kChangedBindings = {
    { "changed",
      [](int32_t index, VelquinBool) -> VelquinBool {
          // The host's data changes before the answer is returned, so the reload that follows
          // already reads the new texts.
          host.axes[index] = { "Strafe", "q", "e" };
          return 1;
      },
      1, { "1 1" }, { "1" }, "Horizontal|Strafe|Fire1|Fire2|Jump|Submit",
      "left|e|mouse 0|mouse 1||enter" },
    { "changed, then the name comes back empty: row kept",
      [](int32_t index, VelquinBool) -> VelquinBool {
          // While the list is being filled an empty name ends it, but on a reload it leaves the
          // row as it was: neither "q" nor "e" appears.
          host.axes[index] = { "", "q", "e" };
          return 1;
      },
      1, { "1 1" }, { "1" }, "Horizontal|Vertical|Fire1|Fire2|Jump|Submit",
      "left|up|mouse 0|mouse 1||enter" },
    { "any non-zero byte counts as changed",
      [](int32_t index, VelquinBool) -> VelquinBool {
          host.axes[index].secondary = "pad";
          // The lowest bit is clear, so a comparison with 1 or a test of that bit alone would miss
          // the change.
          return 0x40;
      },
      1, { "1 1" }, { "1" }, "Horizontal|Vertical|Fire1|Fire2|Jump|Submit",
      "left|pad|mouse 0|mouse 1||enter" },
    { "activated twice: asked twice",
      [](int32_t index, VelquinBool) -> VelquinBool {
          // Each call appends to the text, so two activations turn "up" into "up++" and a lost
          // reload would be visible.
          host.axes[index].secondary += "+";
          return 1;
      },
      2, { "1 1", "1 1" }, { "1", "1" }, "Horizontal|Vertical|Fire1|Fire2|Jump|Submit",
      "left|up++|mouse 0|mouse 1||enter" },
};

// A rebinding host: a true answer reloads that one row.
class ChangedBinding : public ::testing::TestWithParam<ChangedBindingCase> {};

TEST_P(ChangedBinding, ReloadsOnlyThatRow)
{
    const ChangedBindingCase &c = GetParam();
    Transcript run = InputDialog(
        [&c] {
            host.axes = kSixAxes;
            host.configureAxis = c.configure;
        },
        [&c] {
            for (int i = 0; i < c.activations; i++)
                ActivateRow(INPUT_LIST_ID, 1, 2);
        });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.CallsOf("ConfigureAxis"), c.configureCalls);
    // Indices 0 to 6 are the first listing, six axes and the empty answer that ends it. The
    // reloads must follow in order: two activations give 0 to 6, then 1, 1. Filling the whole list
    // again would fail here.
    Lines described = AxisCalls(0, 6);
    described.insert(described.end(), c.reloads.begin(), c.reloads.end());
    EXPECT_EQ(run.CallsOf("GetAxisDescription"), described);
    EXPECT_EQ(run.Fact("after.control"), c.control);
    EXPECT_EQ(run.Fact("after.secondary"), c.secondary);
    EXPECT_EQ(run.Fact("after.count"), "6");
}

INSTANTIATE_TEST_SUITE_P(InputTab, ChangedBinding, ::testing::ValuesIn(kChangedBindings),
                         [](const auto &row) { return CaseName(row.param.what); });

// Real input through the X server: a double-click on a Secondary cell, and
// the Return key on the cursor row.
TEST(InputTab, RealDoubleClickAndReturnKeyRebindTheRowsTheyAreOn)
{
    Transcript run = RunChild([] {
        host.axes = kSixAxes;
        // Static, so the host's function and the waiting steps can use it without capturing
        // anything.
        static int configured;
        host.configureAxis = [](int32_t index, VelquinBool) -> VelquinBool {
            configured++;
            // The primary text is changed whichever binding was asked for. The double-click asks
            // about the secondary one, so "rebound" in row 4 shows that a reload refreshes the
            // other cells too.
            host.axes[index].primary = "rebound";
            return 1;
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        // The script is handed over before the dialog opens and begins by waiting for it. The list
        // must also have been drawn before a cell's place on the screen can be clicked.
        RunScript({ WaitForDialog(), Do([] { ShowTab(1); }), [] { return ListDrawn(INPUT_LIST_ID); },
                    Do([] {
                        int x, y;
                        CellCentre(InputList(), 4, 2, &x, &y);
                        RealClick(x, y, 2);
                    }),
                    [] { return configured == 1; },
                    // The double-click's last events, handled before the
                    // cursor moves: on a loaded machine they can come late.
                    Pause(20),
                    Do([] {
                        // Keyboard activation goes to the focus column.
                        gtk_widget_grab_focus(GTK_WIDGET(InputList()));
                        // Row 2 with the focus in column 0, so Return should ask for "2 0", the
                        // primary binding of Fire1.
                        SetCursor(InputList(), 2, 0);
                        Xdotool("key Return");
                    }),
                    [] { return configured == 2; }, Do([] {
                        ReportRows("after");
                        Click(OK_BUTTON_ID);
                    }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout");
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(run.CallsOf("ConfigureAxis"), (Lines{ "4 1", "2 0" }));
    EXPECT_EQ(run.Fact("after.primary"), "a|w|rebound|left alt|rebound|return");
}

}  // namespace
