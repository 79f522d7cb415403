/*
 * ScreenSelectorLists.cpp: what the three lists of the dialog share: their
 * text columns, column widths from the pixel widths of their texts, fixed
 * row heights for long lists, the highlighted row and the cursor.
 */
#include "ScreenSelectorPrivate.h"

#include <string.h>

/* Appends a one-text column; the resolution and quality lists each have
 * exactly one, the input list three. */
void
AppendTextColumn(GtkTreeView *view, const char *title, int storeColumn)
{
    GtkCellRenderer *renderer = gtk_cell_renderer_text_new();
    GtkTreeViewColumn *column = gtk_tree_view_column_new_with_attributes(
        title, renderer, "text", storeColumn, NULL);

    gtk_tree_view_append_column(view, column);
}

/* ------------------------------------------------------------------------
 * Text widths in a list's font
 *
 * A list in fixed-height mode does not measure its rows, so its columns
 * must be given the width of their widest text.  Measuring every text with
 * Pango costs about 10 us each; instead the first few texts of a column
 * are measured, and the rest estimated from a table of the font's advances
 * for every pair of printable ASCII characters (each character's advance
 * when followed by the next, which takes kerning in), measured once in one
 * long line.  The few texts with the highest estimates are then measured,
 * and a text left unmeasured counts as its estimate plus a margin that
 * covers what pairs cannot tell (ligatures, rounding).
 * ------------------------------------------------------------------------ */

#define PRINTABLES ('~' - ' ' + 1)
/* Texts measured one by one before the table pays for itself. */
#define EXACT_TEXTS 128
#define ESTIMATE_MARGIN (2 * PANGO_SCALE)

static gboolean
IsPrintable(unsigned char c)
{
    return c >= ' ' && c <= '~';
}

/* Printable ASCII is drawn in one line of one font: rows of such texts all
 * have the same height. */
gboolean
IsPlainAscii(const char *text)
{
    for (const unsigned char *c = (const unsigned char *) text; *c; c++)
        if (!IsPrintable(*c))
            return FALSE;
    return TRUE;
}

/* The text's width in Pango units, as the list's text cells lay it out. */
static gint
MeasureText(PangoLayout *layout, const char *text)
{
    PangoRectangle logical;

    pango_layout_set_text(layout, text, -1);
    pango_layout_get_extents(layout, NULL, &logical);
    return logical.x + logical.width;
}

/* Every ordered pair of printable characters once, in k * k + 1 characters
 * (a de Bruijn sequence, from the Lyndon words of length 1 and 2). */
static GString *
EveryPair(void)
{
    GString *text = g_string_sized_new(PRINTABLES * PRINTABLES + 1);

    for (int a = 0; a < PRINTABLES; a++) {
        g_string_append_c(text, (char) (' ' + a));
        for (int b = a + 1; b < PRINTABLES; b++) {
            g_string_append_c(text, (char) (' ' + a));
            g_string_append_c(text, (char) (' ' + b));
        }
    }
    g_string_append_c(text, ' ');
    return text;
}

/* advances[a * PRINTABLES + b]: character a's advance before b; then each
 * character's advance at the end of a text.  False if Pango laid out the
 * characters otherwise than one after the other. */
static gboolean
MeasurePairAdvances(PangoLayout *layout, gint *advances)
{
    GString *text = EveryPair();
    gint *x = g_new(gint, text->len);
    PangoLayoutIter *iter;
    PangoRectangle box;
    gsize seen = 0;

    pango_layout_set_text(layout, text->str, (int) text->len);
    iter = pango_layout_get_iter(layout);
    do {
        int index = pango_layout_iter_get_index(iter);
        if (index < 0 || (gsize) index != seen || seen >= text->len)
            break;
        pango_layout_iter_get_char_extents(iter, &box);
        x[seen++] = box.x;
    } while (pango_layout_iter_next_char(iter));
    pango_layout_iter_free(iter);

    for (gsize i = 0; seen == text->len && i + 1 < text->len; i++)
        advances[(text->str[i] - ' ') * PRINTABLES + (text->str[i + 1] - ' ')] =
            x[i + 1] - x[i];
    g_free(x);
    g_string_free(text, TRUE);
    return seen == PRINTABLES * PRINTABLES + 1;
}

static gboolean
MeasureLastAdvances(PangoLayout *layout, gint *advances)
{
    char text[2 * PRINTABLES];
    PangoLayoutIter *iter;
    PangoRectangle logical;
    int line = 0;

    for (int c = 0; c < PRINTABLES; c++) {
        text[2 * c] = (char) (' ' + c);
        text[2 * c + 1] = '\n';
    }
    pango_layout_set_text(layout, text, sizeof text - 1);
    iter = pango_layout_get_iter(layout);
    do {
        pango_layout_iter_get_line_extents(iter, NULL, &logical);
        if (line < PRINTABLES)
            advances[line] = logical.x + logical.width;
        line++;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return line == PRINTABLES;
}

/* The table for the font's first estimate; null if it cannot be had, and
 * then every text is measured. */
static gint *
ListFontAdvances(ListFont *font)
{
    if (font->advances || font->noAdvances)
        return font->advances;
    font->advances = g_new(gint, PRINTABLES * PRINTABLES + PRINTABLES);
    if (!MeasurePairAdvances(font->layout, font->advances) ||
        !MeasureLastAdvances(font->layout, font->advances + PRINTABLES * PRINTABLES)) {
        g_free(font->advances);
        font->advances = NULL;
        font->noAdvances = TRUE;
    }
    return font->advances;
}

/* A plain ASCII text's width from the table, in Pango units. */
static gint
EstimateText(const gint *advances, const unsigned char *text)
{
    gint width = 0;

    if (!*text)
        return 0;
    for (; text[1]; text++)
        width += advances[(text[0] - ' ') * PRINTABLES + (text[1] - ' ')];
    return width + advances[PRINTABLES * PRINTABLES + (text[0] - ' ')];
}

/* The font that the view's text cells draw with. */
void
OpenListFont(ListFont *font, GtkTreeView *view)
{
    gtk_widget_ensure_style(GTK_WIDGET(view));
    font->layout = gtk_widget_create_pango_layout(GTK_WIDGET(view), NULL);
    font->advances = NULL;
    font->noAdvances = FALSE;
}

void
CloseListFont(ListFont *font)
{
    g_object_unref(font->layout);
    g_free(font->advances);
}

void
StartColumnTexts(ColumnTexts *texts, ListFont *font, int storeColumn)
{
    memset(texts, 0, sizeof *texts);
    texts->font = font;
    texts->storeColumn = storeColumn;
    texts->unmeasured = -1;
}

/* Keeps the row among the candidates if its estimate is one of the highest
 * so far; a row that drops out (or never gets in) raises `unmeasured`. */
static void
KeepCandidate(ColumnTexts *texts, GtkTreeIter *row, gint estimate)
{
    int lowest = 0;

    if (texts->candidates < WIDTH_CANDIDATES) {
        texts->rows[texts->candidates] = *row;
        texts->estimates[texts->candidates++] = estimate;
        return;
    }
    for (int i = 1; i < WIDTH_CANDIDATES; i++)
        if (texts->estimates[i] < texts->estimates[lowest])
            lowest = i;
    if (estimate <= texts->estimates[lowest]) {
        texts->unmeasured = MAX(texts->unmeasured, estimate);
        return;
    }
    texts->unmeasured = MAX(texts->unmeasured, texts->estimates[lowest]);
    texts->rows[lowest] = *row;
    texts->estimates[lowest] = estimate;
}

/* Takes a text of the column (in store row `row`) into its width.  False
 * for a text that is not plain ASCII: such rows may differ in height, and
 * the list keeps measuring every row. */
gboolean
NoteColumnText(ColumnTexts *texts, const char *text, GtkTreeIter *row)
{
    const gint *advances;

    if (!IsPlainAscii(text))
        return FALSE;
    if (texts->texts++ < EXACT_TEXTS ||
        !(advances = ListFontAdvances(texts->font))) {
        texts->widest = MAX(texts->widest, MeasureText(texts->font->layout, text));
        return TRUE;
    }
    KeepCandidate(texts, row, EstimateText(advances, (const unsigned char *) text));
    return TRUE;
}

/* The widest text's width in pixels: the candidates measured, the rest
 * bounded by their estimates. */
static gint
WidestText(ColumnTexts *texts, GtkTreeModel *model)
{
    gint widest = texts->widest;

    for (int i = 0; i < texts->candidates; i++) {
        gchar *text = NULL;
        gtk_tree_model_get(model, &texts->rows[i], texts->storeColumn, &text, -1);
        widest = MAX(widest, MeasureText(texts->font->layout, text ? text : ""));
        g_free(text);
    }
    if (texts->unmeasured >= 0)
        widest = MAX(widest, texts->unmeasured + ESTIMATE_MARGIN);
    return PANGO_PIXELS_CEIL(widest);
}

/* ------------------------------------------------------------------------
 * Column widths and row heights
 * ------------------------------------------------------------------------ */

/* What a column needs for a text `textWidth` pixels wide: the renderer's
 * padding, the focus line on both sides and the view's separator, as the
 * view counts them when it measures rows; and a shown header's button. */
static gint
ColumnWidthFor(GtkTreeView *view, GtkTreeViewColumn *column, gint textWidth)
{
    GList *cells = gtk_tree_view_column_get_cell_renderers(column);
    gint xpad = 0, separator = 0, focusLine = 0, width;

    if (cells)
        g_object_get(cells->data, "xpad", &xpad, NULL);
    g_list_free(cells);
    gtk_widget_style_get(GTK_WIDGET(view), "horizontal-separator", &separator,
                         "focus-line-width", &focusLine, NULL);
    width = textWidth + 2 * xpad + 2 * focusLine + separator;
    if (gtk_tree_view_get_headers_visible(view) && column->button) {
        GtkRequisition header;
        gtk_widget_size_request(column->button, &header);
        width = MAX(width, header.width);
    }
    return width;
}

/* Gives view column `position` the width of the texts noted for it. */
void
FitColumnToTexts(GtkTreeView *view, int position, ColumnTexts *texts)
{
    GtkTreeViewColumn *column = gtk_tree_view_get_column(view, position);
    gint width = ColumnWidthFor(view, column,
                                WidestText(texts, gtk_tree_view_get_model(view)));

    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, width);
}

/* For a list whose columns all have their fixed widths and whose rows all
 * have the first row's height: the view then need not measure every row
 * before it settles, which takes seconds for 100,000 rows.  A text wider
 * than the list still scrolls sideways to its end, since the columns are
 * as wide as their widest texts. */
void
UseFixedRowHeights(GtkTreeView *view)
{
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

/* A text that came after the widths were set: a fixed column grows to take
 * it whole; a text that may change the row's height sends the list back
 * to measuring every row. */
void
FitFixedColumnToText(GtkTreeView *view, int position, const char *text)
{
    GtkTreeViewColumn *column = gtk_tree_view_get_column(view, position);
    ListFont font;
    gint width;

    if (!gtk_tree_view_get_fixed_height_mode(view) || !column)
        return;
    if (!IsPlainAscii(text)) {
        UseMeasuredRows(view);
        return;
    }
    OpenListFont(&font, view);
    width = ColumnWidthFor(view, column,
                           PANGO_PIXELS_CEIL(MeasureText(font.layout, text)));
    CloseListFont(&font);
    if (width > gtk_tree_view_column_get_fixed_width(column))
        gtk_tree_view_column_set_fixed_width(column, width);
}

/* Every row measured again, every column sized to its content. */
void
UseMeasuredRows(GtkTreeView *view)
{
    GList *columns = gtk_tree_view_get_columns(view);

    gtk_tree_view_set_fixed_height_mode(view, FALSE);
    /* The rows' sizes from fixed mode are not measured ones; the toolkit
     * forgets them only for columns that are not yet autosized. */
    gtk_tree_view_columns_autosize(view);
    for (GList *c = columns; c; c = c->next)
        gtk_tree_view_column_set_sizing(GTK_TREE_VIEW_COLUMN(c->data),
                                        GTK_TREE_VIEW_COLUMN_AUTOSIZE);
    g_list_free(columns);
}

/* ------------------------------------------------------------------------
 * Selection and cursor
 * ------------------------------------------------------------------------ */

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
