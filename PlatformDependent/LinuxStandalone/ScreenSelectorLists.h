/*
 * ScreenSelectorLists.h: what the dialog's three lists share: their text
 * columns, the one way they are filled, the highlighted row and the cursor.
 */
#ifndef SCREEN_SELECTOR_LISTS_H
#define SCREEN_SELECTOR_LISTS_H

#include "ScreenSelectorWidths.h"

#include <gtk/gtk.h>

/* The input list has the most columns: name, primary and secondary. */
#define MAX_LIST_COLUMNS 3

/* Appends a column that shows store column `storeColumn` as text. */
void AppendTextColumn(GtkTreeView *view, const char *title, int storeColumn);

/* How a filled list is sized. */
typedef enum {
    /* Fixed-height mode with the widths of its texts, whenever they are
     * all plain ASCII. */
    SIZE_WITH_FILL,
    /* For a list on a page that may not be shown: a long list of plain
     * ASCII texts as above, with the fill; any other once it is first
     * shown, from what its store holds then, and the same way but for a
     * short list, which the toolkit measures row by row. */
    SIZE_WHEN_SHOWN,
} ListSizing;

/* A list being filled: its rows so far, and their texts for the widths. */
typedef struct {
    GtkTreeView *view;
    GtkListStore *store;
    int columns;
    ListSizing sizing;
    gint rows;           /* appended so far */
    gboolean detached;   /* the view shows no store while it is filled */
    gboolean viewGone;   /* destroyed while it was filled */
    GArray *highlighted; /* GtkTreeIter: rows to highlight, in order */
    gboolean plain;      /* every text so far plain ASCII */
    GValue values[MAX_LIST_COLUMNS]; /* a row's texts, as the store takes them */
    ListFont font;
    ColumnTexts widths[MAX_LIST_COLUMNS];
} ListFill;

/* Starts filling the view's (empty) store, whose first `columns` columns
 * are text, for `rows` rows (0: not known beforehand); a view without a
 * model shows the store once it is filled. */
void StartListFill(ListFill *fill, GtkTreeView *view, GtkListStore *store, int columns,
                   ListSizing sizing, size_t rows);
/* Appends a row with one text per column, in one step, and leaves it in
 * *row. */
void AppendListRow(ListFill *fill, const char *const texts[], GtkTreeIter *row);
/* Marks the host's current value in a row of the fill (HighlightRow),
 * once the view shows the store; rows marked in turn are highlighted in
 * turn. */
void MarkRowToHighlight(ListFill *fill, GtkTreeIter *row);
/* Binds the view to its store, highlights the rows marked, and sizes the
 * list as the fill's sizing says; a view destroyed meanwhile (by a binding
 * of the layout's to a signal of the store) is left alone. */
void FinishListFill(ListFill *fill);
/* A row's texts changed after the fill: fixed columns grow to take them. */
void FitColumnsToRow(GtkTreeView *view, const char *const texts[], int columns);

/* Marks the host's current value: selected and scrolled into view, but
 * without a cursor, so that OK can tell whether the person picked a row. */
void HighlightRow(GtkTreeView *view, GtkListStore *store, GtkTreeIter *row);
/* From now on, a row that becomes selected gets the cursor too, whoever
 * selected it (the person, an assistive technology, any program), and a
 * cursor that moves off the highlighted row takes the highlight along:
 * what is highlighted is what OK hands over.  Once the list is loaded, so
 * that the host's current value stays without a cursor. */
void KeepCursorAndHighlightTogether(GtkTreeView *view);
/* The position of a list's row at `path`, or -1 for a path without one. */
gint PathRow(GtkTreePath *path);
/* False when the list has no cursor; otherwise *row is the cursor row's
 * position (PathRow). */
gboolean GetCursorRow(GtkTreeView *view, gint *row);

#endif /* SCREEN_SELECTOR_LISTS_H */
