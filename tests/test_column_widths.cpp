// Column widths of the three lists: every column is at least as wide as
// each of its texts as the column's own text renderer draws it, plus the
// renderer's padding and the view's separator, so that no text is cut and
// a text wider than the list scrolls sideways to its end.  Pixels, not
// bytes: wide and narrow letters, ties, digits and minus signs, texts that
// are not plain ASCII, long lists, and a large font.
#include "layout_text.h"
#include "rig.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>

// ---- The toolkit's layouts, as the library gets them ---------------------------

// What gtk_widget_create_pango_layout hands back to the library (this
// program exports it in the toolkit's place; the toolkit's own calls stay
// its own): the toolkit's layout, none (as where GDK finds no screen for
// the view), or one on a context without fonts.
enum class LibraryLayouts { kToolkits, kNone, kWithoutFonts };
static LibraryLayouts libraryLayouts = LibraryLayouts::kToolkits;

extern "C" PangoLayout *gtk_widget_create_pango_layout(GtkWidget *widget, const gchar *text)
{
    static auto toolkits = (PangoLayout * (*) (GtkWidget *, const gchar *))
        dlsym(RTLD_NEXT, "gtk_widget_create_pango_layout");
    PangoContext *context;
    PangoLayout *layout;

    switch (libraryLayouts) {
    case LibraryLayouts::kNone:
        return nullptr;
    case LibraryLayouts::kWithoutFonts:
        context = pango_context_new();
        layout = pango_layout_new(context);
        g_object_unref(context);
        pango_layout_set_text(layout, text ? text : "", -1);
        return layout;
    default:
        return toolkits(widget, text);
    }
}

namespace {

// ---- Child side: measuring what the lists show -------------------------------

// Rows of `column` whose text does not fit, as "N" or "N, first: row R
// needs W has C".
std::string ShortRows(GtkTreeView *view, int column)
{
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GtkTreeViewColumn *viewColumn = gtk_tree_view_get_column(view, column);
    GList *cells = gtk_tree_view_column_get_cell_renderers(viewColumn);
    GtkCellRenderer *renderer = GTK_CELL_RENDERER(cells->data);
    int has = gtk_tree_view_column_get_width(viewColumn), separator = 0, count = 0, row = 0;
    std::string first;
    GtkTreeIter iter;

    g_list_free(cells);
    gtk_widget_style_get(GTK_WIDGET(view), "horizontal-separator", &separator, NULL);
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
         more = gtk_tree_model_iter_next(model, &iter), row++) {
        int width = 0;
        // The renderer's own size: the text's pixel width and its xpad on
        // both sides.
        gtk_tree_view_column_cell_set_cell_data(viewColumn, model, &iter, FALSE, FALSE);
        gtk_cell_renderer_get_size(renderer, GTK_WIDGET(view), nullptr, nullptr, nullptr,
                                   &width, nullptr);
        if (has >= width + separator)
            continue;
        if (count++ == 0)
            first = ", first: row " + std::to_string(row) + " needs " +
                    std::to_string(width + separator) + " has " + std::to_string(has);
    }
    return std::to_string(count) + first;
}

// A shown header's title fits its column too.
std::string HeaderFits(GtkTreeView *view, int column)
{
    GtkTreeViewColumn *viewColumn = gtk_tree_view_get_column(view, column);
    GtkRequisition header;

    if (!gtk_tree_view_get_headers_visible(view))
        return "yes";
    gtk_widget_size_request(viewColumn->button, &header);
    return gtk_tree_view_column_get_width(viewColumn) >= header.width ? "yes" : "no";
}

// The list scrolls sideways over all of its columns.
std::string ScrollsToEnd(GtkTreeView *view)
{
    GList *columns = gtk_tree_view_get_columns(view);
    int total = 0;

    for (GList *c = columns; c; c = c->next)
        total += gtk_tree_view_column_get_width(GTK_TREE_VIEW_COLUMN(c->data));
    g_list_free(columns);
    return gtk_tree_view_get_hadjustment(view)->upper >= total ? "yes" : "no";
}

void ReportWidths(const std::string &when)
{
    for (const char *id : { RESOLUTION_LIST_ID, QUALITY_LIST_ID, INPUT_LIST_ID }) {
        GtkTreeView *view = View(id);
        int columns = id == std::string(INPUT_LIST_ID) ? 3 : 1;
        for (int c = 0; c < columns; c++) {
            std::string key = when + "." + id + "." + std::to_string(c);
            Fact(key + ".short", ShortRows(view, c));
            Fact(key + ".header", HeaderFits(view, c));
        }
        Fact(when + "." + id + ".scrolls", ScrollsToEnd(view));
    }
}

// Done once the main loop has had nothing to do for a few ticks: every row
// that the toolkit measures is measured.
Step Settle()
{
    auto idleTicks = std::make_shared<int>(0);
    return [idleTicks] {
        *idleTicks = gtk_events_pending() ? 0 : *idleTicks + 1;
        return *idleTicks >= 3;
    };
}

// ---- The name sets ---------------------------------------------------------------

struct Names {
    std::vector<VelquinResolution> resolutions;
    Lines qualities;
    std::vector<Axis> axes;
};

// 10,000 of each list's usual texts, with a text that is wider than the
// longest ones but shorter in bytes somewhere in the middle.
Names WidestIsNotLongest()
{
    Names names;
    for (int i = 0; i < 10000; i++) {
        names.qualities.push_back("Quality level number " + std::to_string(i));
        names.axes.push_back({ "Axis number " + std::to_string(i), "key " + std::to_string(i % 26),
                               "joystick button " + std::to_string(i % 20) });
    }
    for (int i = 0; i < 3000; i++)
        names.resolutions.push_back({ -(i % 1000), -(i % 997) });
    names.qualities[5000] = std::string(24, 'W');
    names.axes[7000] = { std::string(16, 'W'), "MMMMMM", std::string(20, 'W') };
    names.resolutions[1500] = { 1111, 1111 };
    return names;
}

// Random printable ASCII of 1 to 30 characters, the same every run: pairs
// that kern and letters that join.
std::string RandomText(unsigned *seed)
{
    std::string text(1 + rand_r(seed) % 30, ' ');
    for (char &c : text)
        c = (char) (' ' + rand_r(seed) % 95);
    return text;
}

Names RandomPrintable()
{
    Names names;
    unsigned seed = 12;
    for (int i = 0; i < 3000; i++)
        names.qualities.push_back(RandomText(&seed));
    for (int i = 0; i < 1000; i++)
        names.axes.push_back({ RandomText(&seed), RandomText(&seed), RandomText(&seed) });
    for (int i = 0; i < 1000; i++)
        names.resolutions.push_back({ (int32_t) rand_r(&seed) - RAND_MAX / 2,
                                      (int32_t) rand_r(&seed) % 100000 });
    return names;
}

// Many rows of texts narrower than the titles above them.
Names NarrowUnderTitles()
{
    Names names = { { { 1, 1 } }, { "i" }, {} };
    for (int i = 0; i < 1000; i++)
        names.axes.push_back({ "i", "", i % 2 ? "l" : "" });
    return names;
}

Names Typical()
{
    return { { { 640, 480 }, { 800, 600 }, { 1920, 1080 } },
             { "Low", "Medium", "High" },
             { { "Horizontal", "a", "left" }, { "Jump", "space", "" } } };
}

const std::string kW30(30, 'W'), kI40(40, 'i');

struct Case {
    const char *what;
    const char *font;  // gtk-font-name, or null for the toolkit's default
    Names names;
};

const std::vector<Case> &Cases()
{
    static const std::vector<Case> cases = {
        { "wide and narrow letters",
          nullptr,
          { { { 800, 600 } },
            { "Low", kW30, kI40 },
            { { kI40, kW30, "x" }, { kW30, kI40, "iii" }, { "a", "b", kW30 } } } },
        { "texts of the same byte length",
          nullptr,
          { { { -1, -1 }, { 11, 11 } },
            { kI40, std::string(40, 'W') },
            { { "iiiiii", "iiii", "iiii" }, { "MMMMMM", "WWWW", "WWWW" } } } },
        { "digits and minus signs at a large font",
          "Sans 20",
          { { { -1, INT_MIN }, { 11, INT_MIN } },
            { "-1-1-1", "111111" },
            { { "-1", "-1", "-1" }, { "11", "11", "11" } } } },
        { "long lists whose widest text is not the longest", nullptr, WidestIsNotLongest() },
        { "long lists at a large font", "Sans 20", WidestIsNotLongest() },
        { "random printable ASCII at a large font", "Sans 20", RandomPrintable() },
        { "texts that are not plain ASCII",
          nullptr,
          { { { 800, 600 } },
            { "Tr\303\250s haut", "\342\200\224 WWWW \342\200\224", kI40 },
            { { "Sp\303\244t", "\303\204\303\226", kW30 }, { kI40, "x", "\346\227\245\346\234\254" } } } },
        { "short texts under wider titles", "Sans 20", Typical() },
        { "long lists of texts narrower than their titles", "Sans 20", NarrowUnderTitles() },
    };
    return cases;
}

void UseNames(const Names &names)
{
    host.resolutions = names.resolutions;
    if (!names.resolutions.empty()) {
        host.currentWidth = names.resolutions[0].width;
        host.currentHeight = names.resolutions[0].height;
    }
    host.qualityNames = names.qualities;
    host.axes = names.axes;
}

void ExpectAllFit(const Transcript &run, const std::string &when)
{
    for (const char *id : { RESOLUTION_LIST_ID, QUALITY_LIST_ID, INPUT_LIST_ID }) {
        int columns = id == std::string(INPUT_LIST_ID) ? 3 : 1;
        for (int c = 0; c < columns; c++) {
            std::string key = when + "." + id + "." + std::to_string(c);
            EXPECT_EQ(run.Fact(key + ".short"), "0") << key;
            EXPECT_EQ(run.Fact(key + ".header"), "yes") << key;
        }
        EXPECT_EQ(run.Fact(when + "." + id + ".scrolls"), "yes") << id;
    }
}

// Opens the dialog, shows the "Input" tab, reports every list's widths once
// the toolkit has measured what it measures, and presses OK.
void ReportWidthsOnceShown(const Library &lib)
{
    RegisterHost(lib);
    RunScript({ WaitForDialog(), Do([] { ShowTab(1); }), Settle(), Do([] {
                    ReportWidths("shown");
                    Click(OK_BUTTON_ID);
                }) },
              120);
    OpenDialog(lib);
}

class NameSet : public ::testing::TestWithParam<Case> {};

TEST_P(NameSet, EveryTextFitsItsColumn)
{
    const Case &c = GetParam();
    Transcript run = RunChild([&c] {
        if (c.font)
            UseFont(c.font);
        UseNames(c.names);
        ReportWidthsOnceShown(OpenLibrary());
    });
    ASSERT_EQ(run.status, 0);
    ExpectAllFit(run, "shown");
}

INSTANTIATE_TEST_SUITE_P(ColumnWidths, NameSet, ::testing::ValuesIn(Cases()),
                         [](const auto &row) { return CaseName(row.param.what); });

struct RebindingCase {
    const char *what;
    Axis after;
};

const std::vector<RebindingCase> kRebindings = {
    { "wider plain ASCII", { kW30, kW30 + "W", kW30 + "WW" } },
    { "not plain ASCII", { "\303\204" + kW30, "Line\342\200\250separator", kW30 } },
};

// A rebinding that brings a wider text, or one that is not plain ASCII,
// after the widths were set.
class Rebinding : public ::testing::TestWithParam<RebindingCase> {};

TEST_P(Rebinding, KeepsEveryTextWhole)
{
    const RebindingCase &r = GetParam();
    Transcript run = RunChild([&r] {
        UseNames(Typical());
        host.configureAxis = [&r](int32_t index, VelquinBool) {
            host.axes[index] = r.after;
            return (VelquinBool) 1;
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] { ShowTab(1); }), Settle(), Do([] {
                        ActivateRow(INPUT_LIST_ID, 1, -1);
                        Fact("row", RowTexts(View(INPUT_LIST_ID), 1));
                    }),
                    Settle(), Do([] {
                        ReportWidths("rebound");
                        Click(OK_BUTTON_ID);
                    }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("row"), "a|" + r.after.primary);
    ExpectAllFit(run, "rebound");
}

INSTANTIATE_TEST_SUITE_P(ColumnWidths, Rebinding, ::testing::ValuesIn(kRebindings),
                         [](const auto &row) { return CaseName(row.param.what); });

struct EarlyRebindingCase {
    const char *what;
    Axis after;  // the second axis after the rebinding
    bool many;   // 1,000 axes rather than 2
};

const std::vector<EarlyRebindingCase> kEarlyRebindings = {
    { "wider plain ASCII, 2 axes", { kW30, kW30 + "W", kW30 + "WW" }, false },
    { "wider plain ASCII, 1,000 axes", { kW30, kW30 + "W", kW30 + "WW" }, true },
    { "not plain ASCII, 2 axes", { "\303\204" + kW30, "x", kW30 }, false },
    { "not plain ASCII, 1,000 axes", { "\303\204" + kW30, "x", kW30 }, true },
};

// The "Input" list is sized when its tab is first shown; a rebinding that
// comes before that is in the sizes it gets then.
class RebindingBeforeTheTabIsShown : public ::testing::TestWithParam<EarlyRebindingCase> {};

TEST_P(RebindingBeforeTheTabIsShown, IsSizedWhenItIs)
{
    const Axis &after = GetParam().after;
    const bool many = GetParam().many;
    Transcript run = RunChild([&after, many] {
        UseNames(many ? NarrowUnderTitles() : Typical());
        host.configureAxis = [&after](int32_t index, VelquinBool) {
            host.axes[index] = after;
            return (VelquinBool) 1;
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] { ActivateRow(INPUT_LIST_ID, 1, -1); }),
                    Do([] { ShowTab(1); }), Settle(), Do([] {
                        GtkTreeModel *model = gtk_tree_view_get_model(View(INPUT_LIST_ID));
                        GtkTreeIter row;
                        gchar *primary = nullptr;
                        if (gtk_tree_model_iter_nth_child(model, &row, nullptr, 1))
                            gtk_tree_model_get(model, &row, 1, &primary, -1);
                        Fact("primary", primary ? primary : "<none>");
                        g_free(primary);
                        ReportWidths("rebound");
                        Click(OK_BUTTON_ID);
                    }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.Fact("primary"), after.primary);
    ExpectAllFit(run, "rebound");
}

INSTANTIATE_TEST_SUITE_P(ColumnWidths, RebindingBeforeTheTabIsShown,
                         ::testing::ValuesIn(kEarlyRebindings),
                         [](const auto &row) { return CaseName(row.param.what); });

struct FillCase {
    const char *what;
    bool many;  // 1,000 axes rather than 2
};

const std::vector<FillCase> kFillCases = { { "2 axes", false }, { "1,000 axes", true } };

// A host's layout whose "Input" list does not scroll sideways: its width is
// part of the window's, so it is sized with the fill, and still has every
// text whole.
class InputListThatDoesNotScroll : public ::testing::TestWithParam<FillCase> {};

TEST_P(InputListThatDoesNotScroll, IsSizedWithTheFill)
{
    const bool many = GetParam().many;
    Transcript run = RunChild([many] {
        UseNames(many ? RandomPrintable() : Typical());
        Library lib = OpenLibrary();
        static std::string text = *lib.ui;
        // The scrolled window that holds the input list, as the text has it.
        const std::string scroller =
                              "id=\"" + WrittenObjectOf(text.c_str(), INPUT_LIST_ID).parent + "\"",
                          policy = "<property name=\"hscrollbar_policy\">automatic";
        size_t at = text.find(policy, text.find(scroller));
        if (text.find(scroller) == std::string::npos || at == std::string::npos)
            exit(2);
        text.replace(at, policy.size(), "<property name=\"hscrollbar_policy\">never");
        *lib.ui = text.c_str();
        ReportWidthsOnceShown(lib);
    });
    ASSERT_EQ(run.status, 0);
    ExpectAllFit(run, "shown");
}

INSTANTIATE_TEST_SUITE_P(ColumnWidths, InputListThatDoesNotScroll, ::testing::ValuesIn(kFillCases),
                         [](const auto &row) { return CaseName(row.param.what); });

struct MeasuringCase {
    const char *what;
    LibraryLayouts layouts;
    bool many;  // 10,000 texts a list rather than a few
};

const std::vector<MeasuringCase> kMeasuringCases = {
    { "no layout, short lists", LibraryLayouts::kNone, false },
    { "no layout, long lists", LibraryLayouts::kNone, true },
    { "no fonts, short lists", LibraryLayouts::kWithoutFonts, false },
    { "no fonts, long lists", LibraryLayouts::kWithoutFonts, true },
};

// Where the toolkit gives the library no layout to measure with, or one
// without fonts, the toolkit measures the lists itself, short or long, and
// after a rebinding.
class ListsThatCannotBeMeasured : public ::testing::TestWithParam<MeasuringCase> {};

TEST_P(ListsThatCannotBeMeasured, AreMeasuredByTheToolkit)
{
    const MeasuringCase &c = GetParam();
    Transcript run = RunChild([&c] {
        UseNames(c.many ? WidestIsNotLongest() : Typical());
        host.configureAxis = [](int32_t index, VelquinBool) {
            host.axes[index] = { kW30, kW30 + "W", kW30 + "WW" };
            return (VelquinBool) 1;
        };
        libraryLayouts = c.layouts;
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] { ShowTab(1); }), Settle(),
                    Do([] { ReportWidths("shown"); }),
                    Do([] { ActivateRow(INPUT_LIST_ID, 1, -1); }), Settle(), Do([] {
                        ReportWidths("rebound");
                        Click(OK_BUTTON_ID);
                    }) },
                  120);
        OpenDialog(lib);
    });
    ASSERT_TRUE(run.exited) << "signal " << run.status;
    ASSERT_EQ(run.status, 0);
    ExpectAllFit(run, "shown");
    ExpectAllFit(run, "rebound");
}

INSTANTIATE_TEST_SUITE_P(ColumnWidths, ListsThatCannotBeMeasured,
                         ::testing::ValuesIn(kMeasuringCases),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
