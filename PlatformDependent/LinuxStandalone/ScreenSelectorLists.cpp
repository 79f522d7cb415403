/*
 * ScreenSelectorLists.cpp: what the three lists of the dialog share: their
 * text columns and rows, fixed row heights for long lists, the highlighted
 * row and the cursor.
 */
#include "ScreenSelectorPrivate.h"

#include <string.h>

/* Appends a one-text column; the resolution and quality lists each have
 * exactly one. */
void
AppendTextColumn(GtkTreeView *view, const char *title, int storeColumn)
{
    GtkCellRenderer *renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn *column = gtk_tree_view_column_new_with_attributes(
        title, renderer, "text", storeColumn, NULL);

    gtk_tree_view_append_column(view, column);
}

/* For a one-column list whose rows all have the first row's height: the
 * view then need not measure every row before it settles, which takes
 * seconds for 100,000 rows.  The column keeps the width of the longest
 * text, as when every row was measured, so that a text wider than the list
 * still scrolls sideways. */
void
UseFixedRowHeights(GtkTreeView *view, GtkTreeIter *longestRow)
{
    GtkTreeViewColumn *column = gtk_tree_view_get_column(view, 0);
    gint width = 0, separator = 0;

    gtk_widget_ensure_style(GTK_WIDGET(view));
    gtk_widget_style_get(GTK_WIDGET(view), "horizontal-separator", &separator, NULL);
    gtk_tree_view_column_cell_set_cell_data(column, gtk_tree_view_get_model(view),
                                            longestRow, FALSE, FALSE);
    gtk_tree_view_column_cell_get_size(column, NULL, NULL, NULL, &width, NULL);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, width + separator);
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

/* Appends a row with its text in one step, so that the view hears of it
 * once, and keeps *longestRow on the longest text so far (at least the
 * first row) for UseFixedRowHeights. */
void
AppendTextRow(GtkListStore *store, const char *text, GtkTreeIter *row,
              size_t *longest, GtkTreeIter *longestRow)
{
    size_t length = strlen(text);

    gtk_list_store_insert_with_values(store, row, -1, 0, text, -1);
    if (*longest == 0 || length > *longest) {
        *longest = length;
        *longestRow = *row;
    }
}

/* Printable ASCII is drawn in one line of one font: rows of such texts all
 * have the same height. */
gboolean
IsPlainAscii(const char *text)
{
    for (const unsigned char *c = (const unsigned char *) text; *c; c++)
        if (*c < ' ' || *c > '~')
            return FALSE;
    return TRUE;
}

/* Marks the host's current value: selected and scrolled into view, but
 * without a cursor, so that OK can tell whether the user picked a row. */
void
HighlightRow(GtkTreeView *view, GtkListStore *store, GtkTreeIter *row)
{
    GtkTreePath *path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), row);

    gtk_tree_selection_select_iter(gtk_tree_view_get_selection(view), row);
    gtk_tree_view_scroll_to_cell(view, path, gtk_tree_view_get_column(view, 0),
                                 FALSE, 0, 0);
    gtk_tree_path_free(path);
}

/* False when the list has no cursor; otherwise *row is the cursor row's
 * position, or -1 for a path without one. */
gboolean
GetCursorRow(GtkTreeView *view, gint *row)
{
    GtkTreePath *cursor = NULL;
    gint *indices;

    gtk_tree_view_get_cursor(view, &cursor, NULL);
    if (!cursor)
        return FALSE;
    indices = gtk_tree_path_get_indices(cursor);
    *row = indices && gtk_tree_path_get_depth(cursor) > 0 ? indices[0] : -1;
    gtk_tree_path_free(cursor);
    return TRUE;
}
