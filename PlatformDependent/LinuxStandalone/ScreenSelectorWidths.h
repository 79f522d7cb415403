/*
 * ScreenSelectorWidths.h: a list's column widths from the pixel widths of
 * its texts, for a list in fixed-height mode, which does not measure its
 * rows itself.
 */
#ifndef SCREEN_SELECTOR_WIDTHS_H
#define SCREEN_SELECTOR_WIDTHS_H

#include <gtk/gtk.h>

#define PRINTABLES ('~' - ' ' + 1) /* printable ASCII characters */

/* The font of a list's text cells, and its table of advances once a long
 * list needs it. */
typedef struct {
    GtkTreeView *view;
    PangoLayout *layout; /* made when first needed */
    gboolean unusable;   /* the toolkit handed back no layout, or one without fonts */
    gint *advances;
    gboolean noAdvances;
    gboolean inTable[PRINTABLES]; /* characters that the table has */
    gboolean seen[PRINTABLES];    /* those of the texts so far */
} ListFont;

/* A column's texts that are measured exactly at the end: those with the
 * highest estimates. */
#define WIDTH_CANDIDATES 8

/* The texts of one column so far, for its width: the widest measured, and
 * the rows of the highest estimates. */
typedef struct {
    ListFont *font;
    GtkTreeModel *model;
    int storeColumn;
    gint noteFirst;       /* texts whose characters alone are noted as they come */
    gint texts;           /* noted so far */
    GtkTreeIter firstRow; /* the first one's */
    gint widest;          /* Pango units */
    gint unmeasured;      /* highest estimate of a text left unmeasured, or -1 */
    int candidates;
    int lowest; /* the candidate that a higher estimate replaces, once all are taken */
    GtkTreeIter rows[WIDTH_CANDIDATES];
    gint estimates[WIDTH_CANDIDATES];
} ColumnTexts;

/* The font that the view's text cells draw with; closing it frees what
 * measuring took. */
void OpenListFont(ListFont *font, GtkTreeView *view);
void CloseListFont(ListFont *font);
/* Whether texts can be measured in the font: not where the toolkit hands
 * back no layout for the view, or one without fonts.  The list is then
 * measured by the toolkit, as a list of texts that are not plain ASCII
 * is. */
gboolean CanMeasureListFont(ListFont *font);

/* Starts noting the texts of store column `storeColumn` of `model`.  For a
 * list whose widths `mayWait` until it is first shown, the first
 * WAITING_TEXTS texts are only looked at, not estimated, as they come. */
void StartColumnTexts(ColumnTexts *texts, ListFont *font, GtkTreeModel *model,
                      int storeColumn, gboolean mayWait);
/* Takes a text of the column, in model row `row`, into its width.  False
 * for a text that is not plain ASCII (such rows may differ in height) or
 * that cannot be measured: the list must keep measuring every row. */
gboolean NoteColumnText(ColumnTexts *texts, const char *text, GtkTreeIter *row);
/* Whether the column has so few texts that each is measured on its own. */
gboolean MeasuresEachText(const ColumnTexts *texts);
/* Whether nothing has been done for the column's widths yet but look at its
 * texts: making them later, from the store, costs what it would now. */
gboolean HasEstimatedNothing(const ColumnTexts *texts);

/* Gives view column `position` the width of the texts noted for it. */
void FitColumnToTexts(GtkTreeView *view, int position, ColumnTexts *texts);
/* For a list whose columns all have their fixed widths: the view then need
 * not measure every row before it settles. */
void UseFixedRowHeights(GtkTreeView *view);
/* A text that came after the widths were set: a fixed column grows to take
 * it whole; a text that may change the row's height, or that cannot be
 * measured, sends the list back to measuring every row. */
void FitFixedColumnToText(GtkTreeView *view, int position, const char *text);

/* A list on a page that is not shown is not drawn, and need not be sized
 * until it is.  Only a list in a scrolled window, whose size does not
 * change the window's, and not yet on screen, can wait. */
gboolean CanSizeWhenShown(GtkTreeView *view);
/* Puts such a list in fixed-height mode with its columns as they are, in
 * which the toolkit measures only one row of it; `size` sizes it once it
 * is first shown. */
void SizeWhenShown(GtkTreeView *view, void (*size)(GtkTreeView *view));
/* For a list whose sizing waited: the toolkit measures every row, each
 * column growing to its widest, as for a list never in fixed-height mode. */
void MeasureEveryRow(GtkTreeView *view);

#endif /* SCREEN_SELECTOR_WIDTHS_H */
