/*
 * ScreenSelectorWidths.cpp: column widths from the pixel widths of a
 * list's texts, in the list's own font, for lists in fixed-height mode.
 */
#include "ScreenSelectorWidths.h"

#include <string.h>

/* ------------------------------------------------------------------------
 * Text widths in a list's font
 *
 * A list in fixed-height mode does not measure its rows, so its columns
 * must be given the width of their widest text.  Measuring a text with
 * Pango costs about 10 us; 100,000 of them would cost a second.  A column
 * of up to FIRST_TEXTS texts measures each one.  A longer one estimates
 * each text from a table of the font's advances: for each pair of
 * characters, the first one's advance when the second follows (kerning
 * included), read from the glyphs of a text that holds every pair of the
 * characters seen (a few thousand characters, laid out in lines of
 * PAIR_LINE, once, and again when a text brings a new kind of character).  The texts with the
 * WIDTH_CANDIDATES highest estimates are measured at the end, and a text
 * left unmeasured counts as its estimate plus ESTIMATE_MARGIN, for what
 * pairs cannot tell (ligatures, rounding: within a pixel in the fonts
 * seen).  The texts of a short column are laid out together, one
 * paragraph each, in one layout: half the cost of a layout per text, and
 * less than the toolkit's own measuring of the rows.  A list whose widths
 * may wait until it is shown (the "Input" tab's) only looks at its first
 * WAITING_TEXTS texts as they come; beyond them it estimates as any
 * other, the first ones read back from the store.
 * ------------------------------------------------------------------------ */

/* Up to this many texts, a column's texts are measured one by one: the
 * table would cost more. */
#define FIRST_TEXTS 128
/* Up to this many texts, the widths of a list that may wait are made when
 * it is first shown, from its store (a few milliseconds then); a longer
 * list's, like any other's, come with the fill, so that it shows at once. */
#define WAITING_TEXTS 1000
#define ESTIMATE_MARGIN (2 * PANGO_SCALE)
#define LAST_ADVANCES (PRINTABLES * PRINTABLES)
/* Far beyond any screen, and still clear of overflow with the margin. */
#define LONGEST_ESTIMATE (G_MAXINT / 4)

/* Printable ASCII is drawn in one line of one font: rows of such texts all
 * have the same height. */
static gboolean
IsPrintableAscii(unsigned char c)
{
    return c >= ' ' && c <= '~';
}

static gboolean
IsPlainAscii(const char *text)
{
    for (const unsigned char *c = (const unsigned char *) text; *c; c++)
        if (!IsPrintableAscii(*c))
            return FALSE;
    return TRUE;
}

/* IsPlainAscii, noting the text's characters for the font's table. */
static gboolean
NoteCharacters(ListFont *font, const char *text)
{
    for (const unsigned char *c = (const unsigned char *) text; *c; c++) {
        if (!IsPrintableAscii(*c))
            return FALSE;
        font->seen[*c - ' '] = TRUE;
    }
    return TRUE;
}

/* A plain ASCII text's width in Pango units, as the list's text cells lay
 * it out.  It holds no line break, so one paragraph is the same layout,
 * made a quarter faster. */
static gint
MeasureText(PangoLayout *layout, const char *text)
{
    PangoRectangle logical;

    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text, -1);
    pango_layout_get_extents(layout, NULL, &logical);
    return logical.x + logical.width;
}

/* Whether Pango has a font for the layout: without a font map, or with no
 * font in it, it lays texts out empty. */
static gboolean
HasFont(PangoLayout *layout)
{
    PangoContext *context = pango_layout_get_context(layout);
    PangoFont *font = pango_context_get_font_map(context)
                          ? pango_context_load_font(context,
                                                    pango_context_get_font_description(context))
                          : NULL;

    if (!font)
        return FALSE;
    g_object_unref(font);
    return TRUE;
}

/* A layout in the font, made when first needed (a list that the toolkit
 * measures needs none); null when the toolkit gives none that measures. */
static PangoLayout *
FontLayout(ListFont *font)
{
    if (!font->layout && !font->unusable) {
        gtk_widget_ensure_style(GTK_WIDGET(font->view));
        font->layout = gtk_widget_create_pango_layout(GTK_WIDGET(font->view), NULL);
        if (font->layout && !HasFont(font->layout)) {
            g_object_unref(font->layout);
            font->layout = NULL;
        }
        font->unusable = font->layout == NULL;
    }
    return font->layout;
}

gboolean
CanMeasureListFont(ListFont *font)
{
    return FontLayout(font) != NULL;
}

/* Every ordered pair of the `count` characters once, in count * count + 1
 * characters: a de Bruijn sequence, made of the Lyndon words of length 1
 * and 2 in order. */
static GString *
EveryPair(const char *alphabet, int count)
{
    GString *text = g_string_sized_new(count * count + 1);

    for (int a = 0; a < count; a++) {
        g_string_append_c(text, alphabet[a]);
        for (int b = a + 1; b < count; b++) {
            g_string_append_c(text, alphabet[a]);
            g_string_append_c(text, alphabet[b]);
        }
    }
    g_string_append_c(text, alphabet[0]);
    return text;
}

/* How many characters each glyph cluster of a line covers, by the index
 * of its first character (zero for the others), and the cluster's width;
 * the line must hold one-byte characters only.  False if the line's
 * glyphs are not in the order of its characters. */
static gboolean
MeasureClusters(PangoLayoutLine *line, int length, int *chars, gint *widths)
{
    int start = -1;

    memset(chars, 0, length * sizeof *chars);
    memset(widths, 0, length * sizeof *widths);
    for (GSList *r = line->runs; r; r = r->next) {
        PangoGlyphItem *run = (PangoGlyphItem *) r->data;
        for (int g = 0; g < run->glyphs->num_glyphs; g++) {
            int at = run->item->offset + run->glyphs->log_clusters[g];
            if (at < start || at >= length)
                return FALSE;
            if (at > start) {
                if (start >= 0)
                    chars[start] = at - start;
                start = at;
            }
            widths[start] += run->glyphs->glyphs[g].geometry.width;
        }
    }
    if (start < 0)
        return FALSE;
    chars[start] = length - start;
    return TRUE;
}

/* Each character's advance with nothing after it, one line each, into
 * advances[LAST_ADVANCES + c]. */
static gboolean
MeasureLastAdvances(PangoLayout *layout, const char *alphabet, int count, gint *advances)
{
    GString *text = g_string_sized_new(2 * count);
    PangoRectangle logical;
    int c = 0;

    for (int i = 0; i < count; i++) {
        g_string_append_c(text, alphabet[i]);
        g_string_append_c(text, '\n');
    }
    pango_layout_set_single_paragraph_mode(layout, FALSE);
    pango_layout_set_text(layout, text->str, (int) text->len - 1);
    for (GSList *line = pango_layout_get_lines(layout); line && c < count;
         line = line->next, c++) {
        pango_layout_line_get_extents((PangoLayoutLine *) line->data, NULL, &logical);
        advances[LAST_ADVANCES + (alphabet[c] - ' ')] = logical.x + logical.width;
    }
    g_string_free(text, TRUE);
    return c == count;
}

/* The pairs are read from lines of at most PAIR_LINE characters, each
 * starting with the last character of the one before, so that every pair
 * is in one of them: the toolkit keeps the memory that it shaped its
 * longest line in. */
#define PAIR_LINE 512

/* advances[a * PRINTABLES + b]: character a's advance before b.  A
 * character that Pango joined with the next (a ligature) has no advance of
 * its own there: such pairs count the character's advance alone, which is
 * no less than its share of the joined glyph in the fonts seen. */
static gboolean
MeasurePairAdvances(PangoLayout *layout, const char *alphabet, int count, gint *advances)
{
    GString *text = EveryPair(alphabet, count);
    int total = (int) text->len;
    int *chars = g_new(int, MIN(total, PAIR_LINE));
    gint *widths = g_new(gint, MIN(total, PAIR_LINE));
    gboolean measured = TRUE;

    pango_layout_set_single_paragraph_mode(layout, TRUE);
    for (int start = 0; measured && start + 1 < total; start += PAIR_LINE - 1) {
        const char *line = text->str + start;
        int length = MIN(total - start, PAIR_LINE);

        pango_layout_set_text(layout, line, length);
        measured = pango_layout_get_line_count(layout) == 1 &&
                   MeasureClusters(pango_layout_get_line(layout, 0), length, chars, widths);
        for (int i = 0; measured && i + 1 < length; i++) {
            int a = line[i] - ' ', b = line[i + 1] - ' ';
            advances[a * PRINTABLES + b] =
                chars[i] == 1 ? widths[i] : advances[LAST_ADVANCES + a];
        }
    }
    g_free(chars);
    g_free(widths);
    g_string_free(text, TRUE);
    return measured;
}

/* (Re)makes the table for the characters seen so far; false, and no more
 * estimates, if Pango's glyphs cannot be read that way. */
static gboolean
MeasureAdvances(ListFont *font)
{
    char alphabet[PRINTABLES];
    int count = 0;

    for (int c = 0; c < PRINTABLES; c++) {
        font->inTable[c] = font->seen[c];
        if (font->seen[c])
            alphabet[count++] = (char) (' ' + c);
    }
    if (!font->advances)
        font->advances = g_new(gint, LAST_ADVANCES + PRINTABLES);
    if (count == 0 ||
        (FontLayout(font) &&
         MeasureLastAdvances(FontLayout(font), alphabet, count, font->advances) &&
         MeasurePairAdvances(FontLayout(font), alphabet, count, font->advances)))
        return TRUE;
    font->noAdvances = TRUE;
    return FALSE;
}

/* A plain ASCII text's width from the table, in Pango units (at most
 * LONGEST_ESTIMATE); -1 when the table lacks one of its characters. */
static gint
EstimateText(const ListFont *font, const unsigned char *text)
{
    const gint *advances = font->advances;
    gint64 width = 0;

    if (!*text)
        return 0;
    for (; text[1]; text++) {
        if (!font->inTable[text[0] - ' '])
            return -1;
        width += advances[(text[0] - ' ') * PRINTABLES + (text[1] - ' ')];
    }
    if (!font->inTable[text[0] - ' '])
        return -1;
    width += advances[LAST_ADVANCES + (text[0] - ' ')];
    return (gint) CLAMP(width, 0, LONGEST_ESTIMATE);
}

/* Digits, capitals, small letters, or another sign. */
static int
KindOf(int c)
{
    return g_ascii_isdigit(c) ? 1 : g_ascii_isupper(c) ? 2 : g_ascii_islower(c) ? 3 : 0;
}

/* Adds the characters of the text that the table lacks to `seen`, with
 * all of their kind, so that a long list remakes its table only a few
 * times. */
static void
SeeKindsOf(ListFont *font, const unsigned char *text)
{
    for (; *text; text++)
        if (!font->inTable[*text - ' '])
            for (int c = ' '; c <= '~'; c++)
                if (KindOf(c) == KindOf(*text))
                    font->seen[c - ' '] = TRUE;
}

/* The estimate of a text, the table made or widened as needed; -1 when
 * there can be no estimate. */
static gint
EstimateWithTable(ListFont *font, const char *text)
{
    gint estimate;

    if (font->noAdvances || (!font->advances && !MeasureAdvances(font)))
        return -1;
    estimate = EstimateText(font, (const unsigned char *) text);
    if (estimate >= 0)
        return estimate;
    SeeKindsOf(font, (const unsigned char *) text);
    if (!MeasureAdvances(font))
        return -1;
    return EstimateText(font, (const unsigned char *) text);
}

void
OpenListFont(ListFont *font, GtkTreeView *view)
{
    memset(font, 0, sizeof *font);
    font->view = view;
}

void
CloseListFont(ListFont *font)
{
    if (font->layout)
        g_object_unref(font->layout);
    g_free(font->advances);
}

void
StartColumnTexts(ColumnTexts *texts, ListFont *font, GtkTreeModel *model, int storeColumn,
                 gboolean mayWait)
{
    memset(texts, 0, sizeof *texts);
    texts->font = font;
    texts->model = model;
    texts->storeColumn = storeColumn;
    texts->noteFirst = mayWait ? WAITING_TEXTS : FIRST_TEXTS;
    texts->unmeasured = -1;
}

/* The first of the candidates with the lowest estimate: the one that a
 * higher estimate takes the place of. */
static void
FindLowestCandidate(ColumnTexts *texts)
{
    texts->lowest = 0;
    for (int i = 1; i < WIDTH_CANDIDATES; i++)
        if (texts->estimates[i] < texts->estimates[texts->lowest])
            texts->lowest = i;
}

/* Keeps the row among the candidates if its estimate is one of the highest
 * so far; a row that drops out (or never gets in) raises `unmeasured`.
 * Most rows do not get in, and cost one comparison. */
static void
KeepCandidate(ColumnTexts *texts, GtkTreeIter *row, gint estimate)
{
    int at = texts->lowest;

    if (texts->candidates < WIDTH_CANDIDATES) {
        at = texts->candidates++;
    } else if (estimate <= texts->estimates[at]) {
        texts->unmeasured = MAX(texts->unmeasured, estimate);
        return;
    } else {
        texts->unmeasured = MAX(texts->unmeasured, texts->estimates[at]);
    }
    texts->rows[at] = *row;
    texts->estimates[at] = estimate;
    if (texts->candidates == WIDTH_CANDIDATES)
        FindLowestCandidate(texts);
}

/* Nothing is measured in a font that cannot be: the toolkit measures the
 * list instead. */
static void
EstimateOrMeasure(ColumnTexts *texts, const char *text, GtkTreeIter *row)
{
    gint estimate = EstimateWithTable(texts->font, text);

    if (estimate >= 0)
        KeepCandidate(texts, row, estimate);
    else if (FontLayout(texts->font))
        texts->widest = MAX(texts->widest, MeasureText(FontLayout(texts->font), text));
}

/* Calls `take` for the column's first `count` texts, read back from the
 * model. */
static void
TakeFirstTexts(ColumnTexts *texts, gint count,
               void (*take)(ColumnTexts *, const char *, GtkTreeIter *, gpointer), gpointer data)
{
    GtkTreeIter row = texts->firstRow;

    for (gint i = 0; i < MIN(texts->texts, count); i++) {
        GValue value = G_VALUE_INIT;
        const gchar *text;

        gtk_tree_model_get_value(texts->model, &row, texts->storeColumn, &value);
        text = g_value_get_string(&value);
        take(texts, text ? text : "", &row, data);
        g_value_unset(&value);
        if (!gtk_tree_model_iter_next(texts->model, &row))
            break;
    }
}

static void
EstimateFirstText(ColumnTexts *texts, const char *text, GtkTreeIter *row, gpointer)
{
    EstimateOrMeasure(texts, text, row);
}

static void
AppendLine(ColumnTexts *, const char *text, GtkTreeIter *, gpointer data)
{
    GString *lines = (GString *) data;

    if (lines->len > 0)
        g_string_append_c(lines, '\n');
    g_string_append(lines, text);
}

/* The widest of a short column's texts: one paragraph each in one layout,
 * each line as wide as the text would be alone. */
static void
MeasureFirstTexts(ColumnTexts *texts)
{
    GString *lines;
    PangoLayout *layout = FontLayout(texts->font);
    PangoRectangle logical;

    if (!layout)
        return;
    lines = g_string_new(NULL);
    TakeFirstTexts(texts, FIRST_TEXTS, AppendLine, lines);
    pango_layout_set_single_paragraph_mode(layout, FALSE);
    pango_layout_set_text(layout, lines->str, (int) lines->len);
    for (GSList *line = pango_layout_get_lines(layout); line; line = line->next) {
        pango_layout_line_get_extents((PangoLayoutLine *) line->data, NULL, &logical);
        texts->widest = MAX(texts->widest, logical.x + logical.width);
    }
    g_string_free(lines, TRUE);
}

/* Of the first texts only the characters are noted, for the table that a
 * longer list then needs; a short one measures them at the end. */
gboolean
NoteColumnText(ColumnTexts *texts, const char *text, GtkTreeIter *row)
{
    if (!NoteCharacters(texts->font, text))
        return FALSE;
    if (texts->texts++ == 0)
        texts->firstRow = *row;
    if (texts->texts <= texts->noteFirst)
        return TRUE;
    if (texts->texts == texts->noteFirst + 1)
        TakeFirstTexts(texts, texts->noteFirst, EstimateFirstText, NULL);
    EstimateOrMeasure(texts, text, row);
    return !texts->font->unusable;
}

gboolean
MeasuresEachText(const ColumnTexts *texts)
{
    return texts->texts <= FIRST_TEXTS;
}

gboolean
HasEstimatedNothing(const ColumnTexts *texts)
{
    return texts->texts <= texts->noteFirst;
}

/* The widest text's width in pixels: a short list's texts or the
 * candidates measured, the rest bounded by their estimates. */
static gint
WidestText(ColumnTexts *texts)
{
    gint widest;

    if (MeasuresEachText(texts))
        MeasureFirstTexts(texts);
    else if (HasEstimatedNothing(texts))
        TakeFirstTexts(texts, texts->noteFirst, EstimateFirstText, NULL);
    widest = texts->widest;
    for (int i = 0; i < texts->candidates && FontLayout(texts->font); i++) {
        gchar *text = NULL;
        gtk_tree_model_get(texts->model, &texts->rows[i], texts->storeColumn, &text, -1);
        widest = MAX(widest, MeasureText(FontLayout(texts->font), text ? text : ""));
        g_free(text);
    }
    if (texts->unmeasured >= 0)
        widest = MAX(widest, texts->unmeasured + ESTIMATE_MARGIN);
    return PANGO_PIXELS_CEIL(MIN(widest, LONGEST_ESTIMATE));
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

void
FitColumnToTexts(GtkTreeView *view, int position, ColumnTexts *texts)
{
    GtkTreeViewColumn *column = gtk_tree_view_get_column(view, position);
    gint width = ColumnWidthFor(view, column, WidestText(texts));

    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, width);
}

/* Rows all of the first row's height: measuring every row takes seconds
 * for 100,000 of them.  A text wider than the list still scrolls sideways
 * to its end, since the columns are as wide as their widest texts. */
void
UseFixedRowHeights(GtkTreeView *view)
{
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

/* Every row measured again, every column sized to its content. */
static void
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

void
FitFixedColumnToText(GtkTreeView *view, int position, const char *text)
{
    GtkTreeViewColumn *column = gtk_tree_view_get_column(view, position);
    ListFont font;
    gint width;

    if (!gtk_tree_view_get_fixed_height_mode(view) || !column)
        return;
    OpenListFont(&font, view);
    if (!IsPlainAscii(text) || !FontLayout(&font)) {
        CloseListFont(&font);
        UseMeasuredRows(view);
        return;
    }
    width = ColumnWidthFor(view, column,
                           PANGO_PIXELS_CEIL(MeasureText(FontLayout(&font), text)));
    CloseListFont(&font);
    if (width > gtk_tree_view_column_get_fixed_width(column))
        gtk_tree_view_column_set_fixed_width(column, width);
}

/* ------------------------------------------------------------------------
 * Lists sized once they are shown
 * ------------------------------------------------------------------------ */

static gboolean
ScrollsBothWays(GtkWidget *parent)
{
    GtkPolicyType across, down;

    if (!parent || !GTK_IS_SCROLLED_WINDOW(parent))
        return FALSE;
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(parent), &across, &down);
    return across != GTK_POLICY_NEVER && down != GTK_POLICY_NEVER;
}

/* The list was laid out while hidden, as it was then; it is laid out again
 * at once, so that it has the rows and columns it is drawn with from the
 * moment it is on screen. */
static void
OnFirstShown(GtkWidget *view, gpointer size)
{
    GtkAllocation allocation = view->allocation;
    GtkRequisition request;

    g_signal_handlers_disconnect_by_func(view, (gpointer) OnFirstShown, size);
    ((void (*)(GtkTreeView *)) size)(GTK_TREE_VIEW(view));
    gtk_widget_size_request(view, &request);
    gtk_widget_size_allocate(view, &allocation);
}

gboolean
CanSizeWhenShown(GtkTreeView *view)
{
    return !GTK_WIDGET_MAPPED(view) && ScrollsBothWays(gtk_widget_get_parent(GTK_WIDGET(view)));
}

void
SizeWhenShown(GtkTreeView *view, void (*size)(GtkTreeView *view))
{
    GList *columns = gtk_tree_view_get_columns(view);

    for (GList *c = columns; c; c = c->next)
        gtk_tree_view_column_set_sizing(GTK_TREE_VIEW_COLUMN(c->data),
                                        GTK_TREE_VIEW_COLUMN_FIXED);
    g_list_free(columns);
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
    g_signal_connect(view, "map", G_CALLBACK(OnFirstShown), (gpointer) size);
}

/* The sizing that columns are made with, and rows measured anew: the
 * toolkit forgets the sizes of fixed-height mode only through autosizing. */
void
MeasureEveryRow(GtkTreeView *view)
{
    GList *columns = gtk_tree_view_get_columns(view);

    gtk_tree_view_set_fixed_height_mode(view, FALSE);
    for (GList *c = columns; c; c = c->next)
        gtk_tree_view_column_set_sizing(GTK_TREE_VIEW_COLUMN(c->data),
                                        GTK_TREE_VIEW_COLUMN_GROW_ONLY);
    g_list_free(columns);
    gtk_tree_view_columns_autosize(view);
}
