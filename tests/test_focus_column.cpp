// The input list's focus column as drawn on screen: the cursor's cell in
// it is framed while the list has the keyboard focus.
#include "rig.h"

#include <gtest/gtest.h>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb PixelAt(GdkWindow *window, int x, int y)
{
    GdkPixbuf *pixel = gdk_pixbuf_get_from_drawable(nullptr, window, gdk_drawable_get_colormap(window),
                                                    x, y, 0, 0, 1, 1);
    if (!pixel)
        return { -1, -1, -1 };
    const guchar *p = gdk_pixbuf_get_pixels(pixel);
    Rgb rgb{ p[0], p[1], p[2] };
    g_object_unref(pixel);
    return rgb;
}

// "ROW:COLUMNS": the cursor row, and the columns whose cell in it is framed
// as drawn on screen: the left frame line, one pixel in, at half the row's
// height, in the colour of the row's text (selected or not).  GTK's own
// focus line round the whole row is at the row's very edge.
std::string FramedColumns()
{
    GtkTreeView *view = View(INPUT_LIST_ID);
    GtkWidget *widget = GTK_WIDGET(view);
    GdkWindow *bin = gtk_tree_view_get_bin_window(view);
    GtkTreePath *cursor = nullptr;
    std::string framed;

    gdk_window_process_all_updates();
    gdk_flush();
    gtk_tree_view_get_cursor(view, &cursor, nullptr);
    if (!cursor)
        return "<no cursor>";
    bool selected = gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(view), cursor);
    const GdkColor &text = widget->style->text[selected ? GTK_STATE_SELECTED : GTK_STATE_NORMAL];
    Rgb frame{ text.red >> 8, text.green >> 8, text.blue >> 8 };
    for (int column = 0; column < 3; column++) {
        GdkRectangle cell;
        gtk_tree_view_get_background_area(view, cursor, gtk_tree_view_get_column(view, column), &cell);
        if (PixelAt(bin, cell.x + 1, cell.y + cell.height / 2) == frame)
            framed += (framed.empty() ? "" : ",") + std::to_string(column);
    }
    framed = std::to_string(gtk_tree_path_get_indices(cursor)[0]) + ":" + framed;
    gtk_tree_path_free(cursor);
    return framed;
}

// Steps that wait until the input list's cursor is at `row` and its focus
// column at `column` (-1: none), then report what is framed as `key`.
std::vector<Step> ReportWhenCursorAt(int row, int column, const std::string &key)
{
    return { [row, column] {
                GtkTreePath *path = nullptr;
                GtkTreeViewColumn *focus = nullptr;
                gtk_tree_view_get_cursor(View(INPUT_LIST_ID), &path, &focus);
                int at = path ? gtk_tree_path_get_indices(path)[0] : -1;
                if (path)
                    gtk_tree_path_free(path);
                return at == row &&
                       focus == (column < 0 ? nullptr : gtk_tree_view_get_column(View(INPUT_LIST_ID), column));
            },
             Do([key] { Fact(key, FramedColumns()); }) };
}

TEST(FocusColumn, TheCursorsCellInTheFocusColumnIsFramedWhileTheListHasFocus)
{
    Transcript run = RunChild([] {
        UseTypicalHost();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        std::vector<Step> steps = { WaitForDialog(), Do([] {
                                        ShowTab(1);
                                        // Onto the tab, then into the list.
                                        gtk_widget_grab_focus(Widget(NOTEBOOK_ID));
                                        SendKeys("Tab");
                                    }),
                                    [] { return HasFocus(INPUT_LIST_ID); } };
        auto add = [&steps](std::vector<Step> more) {
            steps.insert(steps.end(), more.begin(), more.end());
        };
        add(ReportWhenCursorAt(0, 0, "entered"));
        add({ Do([] { SendKeys("Right"); }) });
        add(ReportWhenCursorAt(0, 1, "right"));
        // The first Down only selects the cursor's row.
        add({ Do([] { SendKeys("Right Down Down"); }) });
        add(ReportWhenCursorAt(1, 2, "rightDown"));
        add({ Do([] { SendKeys("Left Left"); }) });
        add(ReportWhenCursorAt(1, 0, "leftLeft"));
        add({ Do([] { SendKeys("Right Tab"); }), [] { return !HasFocus(INPUT_LIST_ID); },
              Do([] { Fact("away", FramedColumns()); }),
              Do([] { gtk_widget_grab_focus(Widget(INPUT_LIST_ID)); }),
              [] { return HasFocus(INPUT_LIST_ID); }, Do([] { Fact("back", FramedColumns()); }),
              Do([] { Click(OK_BUTTON_ID); }) });
        RunScript(steps);
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.Fact("entered"), "0:0");
    EXPECT_EQ(run.Fact("right"), "0:1");
    EXPECT_EQ(run.Fact("rightDown"), "1:2");
    EXPECT_EQ(run.Fact("leftLeft"), "1:0");
    EXPECT_EQ(run.Fact("away"), "1:");
    EXPECT_EQ(run.Fact("back"), "1:1");
}

}  // namespace
