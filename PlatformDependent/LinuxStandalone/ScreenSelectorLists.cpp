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
 *
 * A view that shows a store hears of each row added to it, at a tenth of
 * the row's cost; beyond a few dozen rows, building the view's rows from
 * the whole store at the end costs less.  So a longer list is filled with
 * its view showing nothing, and the view shows the store again once it is
 * filled, before any row is selected or scrolled to.
 * ------------------------------------------------------------------------ */

#define DETACHED_FILL_ROWS 64

static void
OpenFill(ListFill *fill, GtkTreeView *view, GtkListStore *store, int columns,
         ListSizing sizing)
{
    fill->view = view;
    fill->store = store;
    fill->columns = columns;
    fill->sizing = sizing;
    fill->rows = 0;
    fill->detached = FALSE;
    fill->viewGone = FALSE;
    fill->highlighted = NULL;
    fill->plain = TRUE;
    memset(fill->values, 0, sizeof fill->values);
    for (int c = 0; c < columns; c++)
        g_value_init(&fill->values[c], G_TYPE_STRING);
    OpenListFont(&fill->font, view);
    for (int c = 0; c < columns; c++)
        StartColumnTexts(&fill->widths[c], &fill->font, GTK_TREE_MODEL(store), c,
                         sizing == SIZE_WHEN_SHOWN);
}

static void
CloseFill(ListFill *fill)
{
    for (int c = 0; c < fill->columns; c++)
        g_value_unset(&fill->values[c]);
    if (fill->highlighted)
        g_array_free(fill->highlighted, TRUE);
    CloseListFont(&fill->font);
}

static void
Detach(ListFill *fill)
{
    gtk_tree_view_set_model(fill->view, NULL);
    fill->detached = TRUE;
}

static void
OnFillViewDestroyed(GtkWidget *, gpointer data)
{
    ((ListFill *) data)->viewGone = TRUE;
}

void
StartListFill(ListFill *fill, GtkTreeView *view, GtkListStore *store, int columns,
              ListSizing sizing, size_t rows)
{
    OpenFill(fill, view, store, columns, sizing);
    g_signal_connect(view, "destroy", G_CALLBACK(OnFillViewDestroyed), fill);
    if (rows >= DETACHED_FILL_ROWS)
        Detach(fill);
    /* A host's layout may leave the view without a model: it is filled as
     * a detached one, and shows its store before any row is selected. */
    fill->detached = fill->detached || !gtk_tree_view_get_model(view);
}

/* Once a text is not plain ASCII the list is measured by the toolkit, and
 * the texts need not be noted any more. */
static void
NoteRowTexts(ListFill *fill, const char *const texts[], GtkTreeIter *row)
{
    for (int c = 0; fill->plain && c < fill->columns; c++)
        fill->plain = NoteColumnText(&fill->widths[c], texts[c], row);
}

/* A list whose length was not known beforehand stops showing the store
 * once it is long.  The texts go in as values that only point at them: the
 * store makes its one copy of each. */
void
AppendListRow(ListFill *fill, const char *const texts[], GtkTreeIter *row)
{
    static gint storeColumns[MAX_LIST_COLUMNS] = { 0, 1, 2 };

    if (!fill->detached && !fill->viewGone && fill->rows == DETACHED_FILL_ROWS)
        Detach(fill);
    for (int c = 0; c < fill->columns; c++)
        g_value_set_static_string(&fill->values[c], texts[c]);
    gtk_list_store_insert_with_valuesv(fill->store, row, -1, storeColumns, fill->values,
                                       fill->columns);
    fill->rows++;
    NoteRowTexts(fill, texts, row);
}

void
MarkRowToHighlight(ListFill *fill, GtkTreeIter *row)
{
    if (!fill->highlighted)
        fill->highlighted = g_array_new(FALSE, FALSE, sizeof(GtkTreeIter));
    g_array_append_val(fill->highlighted, *row);
}

static void
HighlightMarkedRows(ListFill *fill)
{
    if (!fill->highlighted)
        return;
    for (guint i = 0; i < fill->highlighted->len; i++)
        HighlightRow(fill->view, fill->store, &g_array_index(fill->highlighted, GtkTreeIter, i));
    g_array_free(fill->highlighted, TRUE);
    fill->highlighted = NULL;
}

static void
FitColumns(ListFill *fill)
{
    for (int c = 0; c < fill->columns; c++)
        FitColumnToTexts(fill->view, c, &fill->widths[c]);
}

/* Sized from its texts' widths: texts of plain ASCII, in a font that can
 * be measured. */
static gboolean
SizesFromTexts(ListFill *fill)
{
    return fill->plain && CanMeasureListFont(&fill->font);
}

/* A list that waited until it was shown: sized as a fill of what its store
 * holds now would size it, or measured by the toolkit. */
static void
SizeFromStore(GtkTreeView *view)
{
    GtkTreeModel *store = gtk_tree_view_get_model(view);
    GList *columns = gtk_tree_view_get_columns(view);
    int count = MIN((int) g_list_length(columns), MAX_LIST_COLUMNS);
    ListFill fill;
    GtkTreeIter row;

    g_list_free(columns);
    if (!store || !GTK_IS_LIST_STORE(store))
        return;
    OpenFill(&fill, view, GTK_LIST_STORE(store), count, SIZE_WITH_FILL);
    for (gboolean more = gtk_tree_model_get_iter_first(store, &row); more && fill.plain;
         more = gtk_tree_model_iter_next(store, &row)) {
        GValue values[MAX_LIST_COLUMNS] = {};
        const char *texts[MAX_LIST_COLUMNS];
        for (int c = 0; c < count; c++) {
            gtk_tree_model_get_value(store, &row, c, &values[c]);
            texts[c] = g_value_get_string(&values[c]) ? g_value_get_string(&values[c]) : "";
        }
        NoteRowTexts(&fill, texts, &row);
        for (int c = 0; c < count; c++)
            g_value_unset(&values[c]);
    }
    if (!MeasuresEachText(&fill.widths[0]) && SizesFromTexts(&fill))
        FitColumns(&fill);
    else
        MeasureEveryRow(view);
    CloseFill(&fill);
}

/* Whether the sizing can wait for the list's first showing: anything but
 * widths already made with the fill. */
static gboolean
SizingCanWait(ListFill *fill)
{
    return fill->sizing == SIZE_WHEN_SHOWN &&
           (!fill->plain || HasEstimatedNothing(&fill->widths[0])) &&
           CanSizeWhenShown(fill->view);
}

void
FinishListFill(ListFill *fill)
{
    g_signal_handlers_disconnect_by_func(fill->view, (gpointer) OnFillViewDestroyed, fill);
    if (fill->viewGone) {
        CloseFill(fill);
        return;
    }
    gtk_tree_view_set_model(fill->view, GTK_TREE_MODEL(fill->store));
    HighlightMarkedRows(fill);
    if (SizingCanWait(fill))
        SizeWhenShown(fill->view, SizeFromStore);
    else if ((fill->sizing == SIZE_WITH_FILL || !MeasuresEachText(&fill->widths[0])) &&
             SizesFromTexts(fill)) {
        FitColumns(fill);
        UseFixedRowHeights(fill->view);
    }
    CloseFill(fill);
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

/* The toolkit's Ctrl+arrows, Ctrl+Page_Up/Down and Ctrl+Home/End move the
 * cursor and leave the highlight where it was: the row that OK would hand
 * over is then not the one shown, nor the one a screen reader calls
 * selected.  A cursor that leaves the highlighted row takes the highlight
 * along.  A list with nothing highlighted (the person cleared it with
 * Ctrl+Space or Ctrl+click) stays so, and its cursor is still the choice. */
static void
OnCursorChanged(GtkTreeView *view, gpointer)
{
    GtkTreeSelection *selection = gtk_tree_view_get_selection(view);
    GtkTreePath *cursor = NULL;

    if (gtk_tree_selection_get_mode(selection) == GTK_SELECTION_MULTIPLE ||
        gtk_tree_selection_count_selected_rows(selection) == 0)
        return;
    gtk_tree_view_get_cursor(view, &cursor, NULL);
    if (cursor && !gtk_tree_selection_path_is_selected(selection, cursor))
        gtk_tree_selection_select_path(selection, cursor);
    if (cursor)
        gtk_tree_path_free(cursor);
}

void
KeepCursorAndHighlightTogether(GtkTreeView *view)
{
    g_signal_connect(gtk_tree_view_get_selection(view), "changed",
                     G_CALLBACK(OnSelectionChanged), NULL);
    g_signal_connect(view, "cursor-changed", G_CALLBACK(OnCursorChanged), NULL);
}

gint
PathRow(GtkTreePath *path)
{
    gint *indices = gtk_tree_path_get_indices(path);

    return indices && gtk_tree_path_get_depth(path) > 0 ? indices[0] : -1;
}

gboolean
GetCursorRow(GtkTreeView *view, gint *row)
{
    GtkTreePath *cursor = NULL;

    gtk_tree_view_get_cursor(view, &cursor, NULL);
    if (!cursor)
        return FALSE;
    *row = PathRow(cursor);
    gtk_tree_path_free(cursor);
    return TRUE;
}
