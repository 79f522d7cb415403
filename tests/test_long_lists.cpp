// Long lists and long texts on the "Graphics" tab: however many rows and
// however wide or tall their texts, the lists show, highlight, scroll and
// hand back the same as a short one.
#include "rig.h"

#include <gtest/gtest.h>

namespace {

// The first row that is wholly in view, or -1.
int FirstShownRow(GtkTreeView *view)
{
    // Both paths stay null unless the call below succeeds, and then this function owns them and
    // must free both. An unsuccessful call, as for a view that shows no rows, leaves the result at
    // -1.
    GtkTreePath *start = nullptr, *end = nullptr;
    int row = -1;

    if (gtk_tree_view_get_visible_range(view, &start, &end)) {
        row = gtk_tree_path_get_indices(start)[0];
        // The visible range may begin with a row cut off at the top edge; the first whole row is
        // then the next one.
        if (!RowVisible(view, row))
            row++;
        gtk_tree_path_free(start);
        gtk_tree_path_free(end);
    }
    return row;
}

// The background area spans the row's full height. With no column given, only its vertical fields
// carry information, so just the height is returned.
int RowHeight(GtkTreeView *view, int row)
{
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle area;

    gtk_tree_view_get_background_area(view, path, nullptr, &area);
    gtk_tree_path_free(path);
    return area.height;
}

// The list's name prefixes each key, so two lists can report in one run without mixing their
// facts. The list needs at least one row, because the last row is read at count - 1.
void ReportLongList(const char *name, int highlighted)
{
    GtkTreeView *view = View(name);
    int count = RowCount(view);
    const std::string key = name;

    Fact(key + ".count", std::to_string(count));
    Fact(key + ".ends", RowText(view, 0) + "|" + RowText(view, count - 1));
    Fact(key + ".highlighted", RowText(view, highlighted));
    Fact(key + ".selected", SelectedRows(view));
    Fact(key + ".cursor", std::to_string(CursorRow(view)));
    Fact(key + ".firstShown", std::to_string(FirstShownRow(view)));
}

// An empty `person` leaves the dialog alone. The two sets are compared whole with the recorded
// calls, so an empty one means that the setter must not be called.
struct HighlightCase {
    const char *what;
    std::function<void()> person;
    Lines resolutionSet, qualitySet;
};

const std::vector<HighlightCase> kHighlightCases = {
    { "no cursor: the highlighted resolution, no quality level", {}, { "640 555 0" }, {} },
    { "cursor on the last rows",
      [] {
          // Row 99,999 holds 640 + 999 by 480 + 99, which gives the 1639 x 579 expected below.
          SetCursor(View(RESOLUTION_LIST_ID), 99999);
          SetCursor(View(QUALITY_LIST_ID), 9999);
      },
      { "1639 579 0" },
      { "9999" } },
};

// 100,000 resolutions and 10,000 quality levels, the current ones three
// quarters down.
class HighlightedRow : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightedRow, IsScrolledToAndHandedBack)
{
    const HighlightCase &c = GetParam();
    Transcript run = RunOneDialog(
        [] {
            // Width cycles through 1,000 values and height grows by one per cycle, so no size
            // occurs twice and the current one matches a single row. Entry 75,000 is 640 + 0 by
            // 480 + 75.
            for (int i = 0; i < 100000; i++)
                host.resolutions.push_back({ 640 + i % 1000, 480 + i / 1000 });
            host.currentWidth = 640;
            host.currentHeight = 555;  // entry 75,000
            for (int i = 0; i < 10000; i++)
                host.qualityNames.push_back("Level " + std::to_string(i));
            // The current quality level is given as an index, whereas the current resolution is
            // given as a size.
            host.currentQuality = 7500;
        },
        0, [&c] {
            // Both lists are reported before the person acts, so the facts describe the freshly
            // opened dialog and are the same for every case.
            ReportLongList(RESOLUTION_LIST_ID, 75000);
            ReportLongList(QUALITY_LIST_ID, 7500);
            if (c.person)
                c.person();
        });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact(RESOLUTION_LIST_ID ".count"), "100000");
    EXPECT_EQ(run.Fact(RESOLUTION_LIST_ID ".ends"), "640 x 480|1639 x 579");
    EXPECT_EQ(run.Fact(RESOLUTION_LIST_ID ".highlighted"), "640 x 555");
    EXPECT_EQ(run.Fact(RESOLUTION_LIST_ID ".selected"), "75000");
    // A highlighted row is not a cursor: the row is selected while the cursor is still unset.
    EXPECT_EQ(run.Fact(RESOLUTION_LIST_ID ".cursor"), "-1");
    // The highlighted row must be the first whole row in view, not merely somewhere in it.
    EXPECT_EQ(run.Fact(RESOLUTION_LIST_ID ".firstShown"), "75000");
    EXPECT_EQ(run.Fact(QUALITY_LIST_ID ".count"), "10000");
    EXPECT_EQ(run.Fact(QUALITY_LIST_ID ".ends"), "Level 0|Level 9999");
    EXPECT_EQ(run.Fact(QUALITY_LIST_ID ".highlighted"), "Level 7500");
    EXPECT_EQ(run.Fact(QUALITY_LIST_ID ".selected"), "7500");
    EXPECT_EQ(run.Fact(QUALITY_LIST_ID ".cursor"), "-1");
    EXPECT_EQ(run.Fact(QUALITY_LIST_ID ".firstShown"), "7500");
    // With no cursor the highlighted resolution is still handed back, but the quality setter is
    // not called at all.
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), c.resolutionSet);
    EXPECT_EQ(run.CallsOf("SetSelectedQualityLevel"), c.qualitySet);
}

// GoogleTest allows only letters, digits and underscores in these names, so the descriptive texts
// cannot be used as they are.
INSTANTIATE_TEST_SUITE_P(LongLists, HighlightedRow, ::testing::ValuesIn(kHighlightCases),
                         [](const auto &row) { return CaseName(row.param.what); });

struct WidthCase {
    const char *what;
    bool withWide;  // one name wider than the list
};

const std::vector<WidthCase> kWidthCases = { { "short names", false }, { "wide name", true } };

// The column is as wide as its widest text: a name wider than the list is
// not cut but scrolls sideways; short names leave the column filling it.
class QualityColumn : public ::testing::TestWithParam<WidthCase> {};

TEST_P(QualityColumn, ScrollsSidewaysOnlyToANameWiderThanTheList)
{
    const std::string wide = "A quality level whose name is far wider than the list that shows it";
    const bool withWide = GetParam().withWide;
    Transcript run = RunOneDialog(
        [&] {
            host.resolutions = { { 800, 600 } };
            host.qualityNames = { "Low", withWide ? wide : "High" };
        },
        0, [&] {
            GtkTreeView *view = View(QUALITY_LIST_ID);
            // The layout takes the list's own font, so the measured width is comparable with the
            // column's whatever font or theme is in use.
            PangoLayout *layout = gtk_widget_create_pango_layout(GTK_WIDGET(view), wide.c_str());
            int textWidth = 0;
            pango_layout_get_pixel_size(layout, &textWidth, nullptr);
            g_object_unref(layout);
            int column = gtk_tree_view_column_get_width(gtk_tree_view_get_column(view, 0));
            GtkAdjustment *sideways = gtk_tree_view_get_hadjustment(view);
            Fact("fitsWide", column >= textWidth ? "yes" : "no");
            Fact("fillsList", column == GTK_WIDGET(view)->allocation.width ? "yes" : "no");
            // There is something to scroll to only when the content's extent exceeds the visible
            // page.
            Fact("scrolls", sideways->upper > sideways->page_size ? "yes" : "no");
        });
    ASSERT_EQ(run.status, 0);
    // With short names the column fills the list and is still narrower than the long text, which
    // also proves that this text really is wider than the list.
    EXPECT_EQ(run.Fact("fitsWide"), withWide ? "yes" : "no");
    EXPECT_EQ(run.Fact("fillsList"), withWide ? "no" : "yes");
    EXPECT_EQ(run.Fact("scrolls"), withWide ? "yes" : "no");
}

INSTANTIATE_TEST_SUITE_P(LongLists, QualityColumn, ::testing::ValuesIn(kWidthCases),
                         [](const auto &row) { return CaseName(row.param.what); });

// A name that takes two lines gets a row of two lines, whatever the
// height of the other rows.
TEST(LongLists, NamesOfMoreThanOneLineGetTallerRows)
{
    Transcript run = RunOneDialog(
        [] { host.qualityNames = { "One line", "Two\nlines", "Line\342\200\250separator", "Plain" }; },
        0, [] {
            GtkTreeView *view = View(QUALITY_LIST_ID);
            // The one-line first row is the yardstick, so no pixel height depends on the font.
            int one = RowHeight(view, 0);
            std::string heights;
            // Each word ends in a space, including the last, as the expected text does. Row 2
            // breaks at a Unicode line separator instead of a newline and must grow too; row 3
            // shows that a plain name after tall rows keeps the normal height.
            for (int row = 1; row < 4; row++)
                heights += RowHeight(view, row) > one ? "taller " : "same ";
            Fact("heights", heights);
        });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("heights"), "taller taller same ");
}

}  // namespace
