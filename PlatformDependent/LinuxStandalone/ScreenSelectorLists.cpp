/*
 * ScreenSelectorLists.cpp: what the three lists of the dialog share: their
 * text columns, the one sequence that fills each of them and sizes its
 * columns, the highlighted row and the cursor.
 */
#include "ScreenSelectorLists.h"

#include <string.h>

void
AppendTextColumn(GtkTreeView *view, const char *title, int storeColumn)
{
    GtkCellRenderer *renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn *column = gtk_tree_view_column_new_with_attributes(
        title, renderer, "text", storeColumn, NULL);

    gtk_tree_view_append_column(view, column);
}


/* ------------------------------------------------------------------------
 * Filling a list
 * ------------------------------------------------------------------------ */

void
StartListFill(ListFill *fill, GtkTreeView *view, GtkListStore *store, int columns)
{
    fill->view = view;
    fill->store = store;
    fill->columns = columns;
    fill->plain = TRUE;
    /* A host's layout may leave the view without a model: it shows its
     * store before any row is selected in it. */
    if (!gtk_tree_view_get_model(view))
        gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
    OpenListFont(&fill->font, view);
    for (int c = 0; c < columns; c++)
        StartColumnTexts(&fill->widths[c], &fill->font, GTK_TREE_MODEL(store), c);
}

/* Once a text is not plain ASCII the list is measured by the toolkit, and
 * the texts need not be noted any more. */
void
AppendListRow(ListFill *fill, const char *const texts[], GtkTreeIter *row)
{
    if (fill->columns == 1)
        gtk_list_store_insert_with_values(fill->store, row, -1, 0, texts[0], -1);
    else
        gtk_list_store_insert_with_values(fill->store, row, -1, 0, texts[0], 1, texts[1], 2,
                                          texts[2], -1);
    for (int c = 0; fill->plain && c < fill->columns; c++)
        fill->plain = NoteColumnText(&fill->widths[c], texts[c], row);
}

void
FinishListFill(ListFill *fill, ListSizing sizing)
{
    gtk_tree_view_set_model(fill->view, GTK_TREE_MODEL(fill->store));
    if (fill->plain && (sizing == SIZE_PLAIN_LISTS || !HasFewTexts(&fill->widths[0]))) {
        for (int c = 0; c < fill->columns; c++)
            FitColumnToTexts(fill->view, c, &fill->widths[c]);
        UseFixedRowHeights(fill->view);
    }
    CloseListFont(&fill->font);
}

void
FitColumnsToRow(GtkTreeView *view, const char *const texts[], int columns)
{
    for (int c = 0; c < columns; c++)
        FitFixedColumnToText(view, c, texts[c]);
}

/* ------------------------------------------------------------------------
 * Selection and cursor
 * ------------------------------------------------------------------------ */

void
HighlightRow(GtkTreeView *view, GtkListStore *store, GtkTreeIter *row)
{
    GtkTreePath *path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), row);

    gtk_tree_selection_select_iter(gtk_tree_view_get_selection(view), row);
    gtk_tree_view_scroll_to_cell(view, path, gtk_tree_view_get_column(view, 0),
                                 FALSE, 0, 0);
    gtk_tree_path_free(path);
}

/* The toolkit's own moves (clicks, keys, the focus coming in) put the
 * cursor on a row before they select it, so for them this finds the cursor
 * there already; a selection made through the selection alone, as an
 * assistive technology makes it, brings the cursor along.  A row that is
 * unselected keeps the cursor.  Only single selection has one new row. */
static void
OnSelectionChanged(GtkTreeSelection *selection, gpointer)
{
    GtkTreeView *view = gtk_tree_selection_get_tree_view(selection);
    GtkTreeModel *model;
    GtkTreeIter row;
    GtkTreePath *selected, *cursor = NULL;

    if (gtk_tree_selection_get_mode(selection) == GTK_SELECTION_MULTIPLE ||
        !gtk_tree_selection_get_selected(selection, &model, &row))
        return;
    selected = gtk_tree_model_get_path(model, &row);
    gtk_tree_view_get_cursor(view, &cursor, NULL);
    if (!cursor || gtk_tree_path_compare(cursor, selected) != 0)
        gtk_tree_view_set_cursor(view, selected, NULL, FALSE);
    if (cursor)
        gtk_tree_path_free(cursor);
    gtk_tree_path_free(selected);
}

void
MoveCursorWithSelection(GtkTreeView *view)
{
    g_signal_connect(gtk_tree_view_get_selection(view), "changed",
                     G_CALLBACK(OnSelectionChanged), NULL);
}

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
