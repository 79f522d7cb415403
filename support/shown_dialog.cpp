// Looking at the shown dialog and driving it from the program.
#include "host.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

// ---- Looking at the dialog ------------------------------------------------------

GtkTreeView *View(const char *id)
{
    GtkWidget *widget = Widget(id);
    return widget ? GTK_TREE_VIEW(widget) : nullptr;
}

// Compares `xid` with the direct children of the root window only, not with windows deeper in the
// tree.
bool XWindowExists(unsigned long xid)
{
    // The toolkit's own connection: its requests are processed in order, so
    // this sees every request the dialog made.
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    bool found = false;

    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
                   &count)) {
        for (unsigned int i = 0; i < count; i++)
            found = found || children[i] == xid;
        XFree(children);
    }
    return found;
}

// For a script's step to poll: false while the list is on a hidden tab or has no rows laid out
// yet.
bool ListDrawn(const char *id)
{
    GtkTreeView *view = View(id);
    GtkTreePath *start = nullptr, *end = nullptr;

    if (!gtk_widget_get_mapped(GTK_WIDGET(view)))
        return false;
    // An empty list has no visible range and would never count as drawn, so 0 rows pass at once.
    // Without a model RowCount gives -1, which does not.
    bool drawn = RowCount(view) == 0 || gtk_tree_view_get_visible_range(view, &start, &end);
    if (start)
        gtk_tree_path_free(start);
    if (end)
        gtk_tree_path_free(end);
    return drawn;
}

// Counts the toplevel windows that have a layout id; those that the toolkit makes for itself have
// none. The list is freed here, the windows in it are not.
int LayoutWindowsLeft()
{
    GList *windows = gtk_window_list_toplevels();
    int left = 0;

    for (GList *l = windows; l; l = l->next)
        left += BuildableName(GTK_WIDGET(l->data)) != nullptr;
    g_list_free(windows);
    return left;
}

// Rows "a" and "b" give "a|b". An empty model gives an empty string, which tells it from a view
// without a model.
std::string RowTexts(GtkTreeView *view, int column)
{
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GtkTreeIter row;
    std::string texts;
    bool first = true;

    if (!model)
        return "<no model>";
    // `first` is cleared in the loop's step, not judged from `texts`: a first row with empty text
    // must still be followed by a separator.
    for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row), first = false) {
        gchar *text = nullptr;
        // The model hands out a copy of the string, to be freed for each row.
        gtk_tree_model_get(model, &row, column, &text, -1);
        if (!first)
            texts += "|";
        texts += text ? text : "<null>";
        g_free(text);
    }
    return texts;
}

// Reads column 0 of a top-level row, counted from 0; a row past the end gives "<no row>".
std::string RowText(GtkTreeView *view, int row)
{
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GtkTreeIter iter;
    gchar *text = nullptr;

    if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, row))
        return "<no row>";
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    std::string copy = text ? text : "<null>";
    g_free(text);
    return copy;
}

// -1 without a model, to tell it from an empty one, which gives 0.
int RowCount(GtkTreeView *view)
{
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    return model ? gtk_tree_model_iter_n_children(model, nullptr) : -1;
}

// Row numbers in list order: with the first and third rows selected, "0,2"; empty when nothing is
// selected.
std::string SelectedRows(GtkTreeView *view)
{
    // The caller owns both the list and each path in it, hence the two kinds of free below.
    GList *rows =
        gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(view), nullptr);
    std::string text;

    for (GList *l = rows; l; l = l->next) {
        if (!text.empty())
            text += ",";
        text += std::to_string(gtk_tree_path_get_indices((GtkTreePath *) l->data)[0]);
        gtk_tree_path_free((GtkTreePath *) l->data);
    }
    g_list_free(rows);
    return text;
}

// -1 when no row has the cursor. The cursor is apart from the selection, which SelectedRows reads.
int CursorRow(GtkTreeView *view)
{
    GtkTreePath *path = nullptr;
    int row = -1;

    gtk_tree_view_get_cursor(view, &path, nullptr);
    if (path) {
        row = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
    }
    return row;
}

// True only when the whole row is in view. With the visible part from 40 to 140, a row 20 high at
// 120 just fits; at 121 it does not.
bool RowVisible(GtkTreeView *view, int row)
{
    GdkRectangle visible, cell;
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);

    gtk_tree_view_get_visible_rect(view, &visible);
    // No column is given, as only the row's y and height matter. A row that does not exist leaves
    // the height 0, which the result below refuses.
    gtk_tree_view_get_background_area(view, path, nullptr, &cell);
    gtk_tree_path_free(path);
    // Background areas are in bin-window coordinates; the visible rect is
    // in tree coordinates.
    int treeX, treeY;
    gtk_tree_view_convert_bin_window_to_tree_coords(view, cell.x, cell.y, &treeX, &treeY);
    return cell.height > 0 && treeY >= visible.y &&
           treeY + cell.height <= visible.y + visible.height;
}

// Takes buttons as well as labels, since a button's text is read from the button itself.
std::string LabelText(const char *id)
{
    GtkWidget *widget = Widget(id);
    if (GTK_IS_BUTTON(widget))
        return gtk_button_get_label(GTK_BUTTON(widget));
    return GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "<not a label>";
}

std::string ColumnTitles(GtkTreeView *view)
{
    std::string titles;
    GList *columns = gtk_tree_view_get_columns(view);
    for (GList *l = columns; l; l = l->next)
        titles += (titles.empty() ? "" : "|") +
                  std::string(gtk_tree_view_column_get_title(GTK_TREE_VIEW_COLUMN(l->data)));
    g_list_free(columns);
    return titles;
}

bool HasFocus(const char *id)
{
    return GTK_WIDGET_HAS_FOCUS(Widget(id));
}

// Asks for the storage type first, because the toolkit complains when a pixbuf is asked of an
// image that holds something else. The picture stays the image's own: callers must not unref it.
GdkPixbuf *ShownBanner()
{
    GtkImage *image = GTK_IMAGE(Widget(BANNER_ID));
    return gtk_image_get_storage_type(image) == GTK_IMAGE_PIXBUF ? gtk_image_get_pixbuf(image)
                                                                  : nullptr;
}

GdkPixbuf *ShownIcon()
{
    return gtk_window_get_icon(GTK_WINDOW(Widget(WINDOW_ID)));
}

std::string PictureSize(GdkPixbuf *picture)
{
    if (!picture)
        return "none";
    return std::to_string(gdk_pixbuf_get_width(picture)) + "x" +
           std::to_string(gdk_pixbuf_get_height(picture));
}

// ---- Driving it ------------------------------------------------------------------

void ShowTab(int tab)
{
    // The notebook that holds the lists: the library does not name it.
    GtkWidget *notebook = gtk_widget_get_ancestor(Widget(INPUT_LIST_ID), GTK_TYPE_NOTEBOOK);
    gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), tab);
}

// A negative column becomes null, which the toolkit takes as the row without a particular column.
static GtkTreeViewColumn *ColumnAt(GtkTreeView *view, int column)
{
    return column < 0 ? nullptr : gtk_tree_view_get_column(view, column);
}

// Also selects the row, as the toolkit does whenever the cursor is set; FALSE starts no editing in
// the cell.
void SetCursor(GtkTreeView *view, int row, int column)
{
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(view, path, ColumnAt(view, column), FALSE);
    gtk_tree_path_free(path);
}

// Leaves the cursor where it is, so that selection and cursor can be made to differ.
void SelectRow(GtkTreeView *view, int row)
{
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(view), path);
    gtk_tree_path_free(path);
}

// Emits the activation itself, as a double click or Enter would cause it, but moves neither cursor
// nor selection first.
void ActivateRow(const char *id, int row, int column)
{
    GtkTreeView *view = View(id);
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_row_activated(view, path, ColumnAt(view, column));
    gtk_tree_path_free(path);
}

// The button's handlers have run by the time this returns.
void Click(const char *buttonId)
{
    gtk_button_clicked(GTK_BUTTON(Widget(buttonId)));
}
