/*
 * ScreenSelectorPages.cpp: the dialog's three pages, in the order that
 * they are set up: the input list, then the resolution and quality lists
 * of the "Graphics" tab.  Each fills its list from the host, marks the
 * host's current value, and hands the person's choice back on OK.
 */
#include "ScreenSelectorPages.h"

#include "ScreenSelectorBuilder.h"
#include "ScreenSelectorHost.h"
#include "ScreenSelectorLists.h"
#include "ScreenSelectorOutput.h"
#include "ScreenSelectorState.h"
#include "ScreenSelectorTranslations.h"

#include <stdio.h>
#include <string.h>

static void SetupInputPage(const DialogPage *page);
static void SetupResolutions(const DialogPage *page);
static void SaveResolution(const DialogPage *page);
static void SetupQualityLevels(const DialogPage *page);
static void SaveQuality(const DialogPage *page);

/* An axis's three texts, each the store column and the view column that
 * shows it. */
enum { AXIS_NAME, AXIS_PRIMARY, AXIS_SECONDARY, AXIS_TEXTS };

/* Each list is announced by the label that stands for it; the resolution
 * and quality lists' rows do nothing when activated, so Return there
 * presses OK.  The order is the set-up's and OK's. */
static const DialogPage pages[] = {
    { INPUT_LIST_ID, INPUT_STORE_ID, AXIS_TEXTS, NULL, NULL, INPUT_LABEL_ID, INPUT_HINT_ID, FALSE,
      SetupInputPage, NULL },
    { RESOLUTION_LIST_ID, RESOLUTION_STORE_ID, 1, WINDOWED_BUTTON_ID, gtk_check_button_get_type,
      RESOLUTION_LABEL_ID, NULL, TRUE, SetupResolutions, SaveResolution },
    { QUALITY_LIST_ID, QUALITY_STORE_ID, 1, NULL, NULL, QUALITY_LABEL_ID, NULL, TRUE,
      SetupQualityLevels, SaveQuality },
};
static const DialogPage *const inputPage = &pages[0];

/* The input list's columns and the host's resolutions are the current
 * dialog's (ScreenSelectorState.h).  What OK hands back when the
 * resolution list has no cursor is no one dialog's: it is kept from one
 * to the next, for a later host that lists no resolution. */
static gint32 defaultWidth = 640;
static gint32 defaultHeight = 480;

const DialogPage *
DialogPages(size_t *count)
{
    *count = G_N_ELEMENTS(pages);
    return pages;
}

static GtkTreeView *
PageView(const DialogPage *page)
{
    return GTK_TREE_VIEW(LayoutWidget(page->view, GTK_TYPE_TREE_VIEW));
}

static GtkListStore *
PageStore(const DialogPage *page)
{
    return GTK_LIST_STORE(LayoutObject(page->store, GTK_TYPE_LIST_STORE));
}

/* ------------------------------------------------------------------------
 * Input page
 * ------------------------------------------------------------------------ */

/* The host is asked about axes 0 to 9999 at most: its list ends there. */
#define MAX_AXES 10000

/* The three axis description buffers, by AXIS_* column. */
typedef struct {
    char text[AXIS_TEXTS][VELQUIN_AXIS_TEXT_SIZE];
} AxisTexts;

static void
SetupInputList(const DialogPage *page)
{
    static const char *const titles[AXIS_TEXTS] = {
        /* Translators: the column of the name of a game action, such as Move Forward or Jump. */
        N_("Control"),
        /* Translators: the column of the key or mouse button bound to the action first. */
        N_("Primary"),
        /* Translators: the column of the key or mouse button bound to the action second. */
        N_("Secondary"),
    };
    GtkTreeView *view = PageView(page);

    for (int c = 0; c < AXIS_TEXTS; c++)
        AppendTextColumn(view, LibraryText(titles[c]), c);
    currentDialog.listColumns = gtk_tree_view_get_columns(view);
}

/* Asks the host for axis `index` into buffers that hold no text the host
 * did not write this time (see ClearAxisTexts); false when it has no such
 * axis. */
static gboolean
ReadAxis(gint32 index, AxisTexts *texts)
{
    CallGetAxisDescription(index, texts->text[AXIS_NAME], texts->text[AXIS_PRIMARY],
                           texts->text[AXIS_SECONDARY]);
    if (texts->text[AXIS_NAME][0] == '\0')
        return FALSE;

    /* A host that fills a buffer to the end gets it cut, not over-read. */
    for (int c = 0; c < AXIS_TEXTS; c++)
        texts->text[c][VELQUIN_AXIS_TEXT_SIZE - 1] = '\0';
    return TRUE;
}

/* Zeroes what the host's texts took, so that buffers zeroed once stay
 * zeroed from axis to axis: a text written without its terminating zero
 * ends where the host stopped writing, not in an earlier axis's text (a
 * host that writes past its own zero leaves those bytes behind).  The last
 * byte of each buffer stays zero.  Clearing the texts only, instead of
 * 24 KB per axis, is what keeps 10,000 axes cheap. */
static void
ClearAxisTexts(AxisTexts *texts)
{
    for (int c = 0; c < AXIS_TEXTS; c++)
        memset(texts->text[c], 0, strlen(texts->text[c]));
}

/* The texts as the row shows them: valid UTF-8, repaired copies in
 * copies[] for the caller to free with FreeAxisCopies. */
static void
ShownAxisTexts(const AxisTexts *texts, const char *shown[AXIS_TEXTS],
               gchar *copies[AXIS_TEXTS])
{
    for (int c = 0; c < AXIS_TEXTS; c++)
        shown[c] = ShownText(texts->text[c], &copies[c]);
}

static void
FreeAxisCopies(gchar *copies[AXIS_TEXTS])
{
    for (int c = 0; c < AXIS_TEXTS; c++)
        g_free(copies[c]);
}

/* Shows the host's texts for axis `index`, read into `texts`, in a row of
 * the input list: a new one at the end of `fill`, or, without a fill, the
 * store's `row`, whose fixed columns then grow to take them.  False when
 * the host has no such axis: nothing is added, and the row keeps its
 * texts. */
static gboolean
LoadInputRow(gint32 index, AxisTexts *texts, ListFill *fill, GtkTreeIter *row)
{
    const char *shown[AXIS_TEXTS];
    gchar *copies[AXIS_TEXTS];

    if (!ReadAxis(index, texts))
        return FALSE;
    ShownAxisTexts(texts, shown, copies);
    if (fill) {
        AppendListRow(fill, shown, row);
    } else {
        gtk_list_store_set(PageStore(inputPage), row, AXIS_NAME, shown[AXIS_NAME], AXIS_PRIMARY,
                           shown[AXIS_PRIMARY], AXIS_SECONDARY, shown[AXIS_SECONDARY], -1);
        FitColumnsToRow(PageView(inputPage), shown, AXIS_TEXTS);
    }
    FreeAxisCopies(copies);
    ClearAxisTexts(texts);
    return TRUE;
}

/* One row per axis, appended once the host has named it.  When every text
 * is plain ASCII and there are many rows, each column gets the width of
 * its widest text (or title), so the view need not measure 10,000 rows
 * when the tab is shown.  The tab is not shown when the dialog opens: up
 * to 1,000 axes the list is sized only once it is. */
static void
LoadInputList(const DialogPage *page)
{
    AxisTexts texts;
    ListFill fill;
    GtkTreeIter row;

    memset(&texts, 0, sizeof texts);
    StartListFill(&fill, PageView(page), PageStore(page), AXIS_TEXTS, SIZE_WHEN_SHOWN, 0);
    for (gint32 i = 0; i < MAX_AXES; i++)
        if (!LoadInputRow(i, &texts, &fill, &row))
            break;
    FinishListFill(&fill);
}

static void
SetupInputPage(const DialogPage *page)
{
    SetupInputList(page);
    LoadInputList(page);
}

static gint
GetInputColumnIndex(GtkTreeViewColumn *column)
{
    return g_list_index(currentDialog.listColumns, column);
}

gboolean
ConfigureActivatedRow(GtkTreeView *view, GtkTreePath *path, GtkTreeViewColumn *column)
{
    gint index;

    if (view != PageView(inputPage))
        return FALSE;
    index = PathRow(path); /* the axis: rows are the host's positions */
    if (index < 0) {
        PrintLine("Invalid path!");
        return FALSE;
    }
    return CallConfigureAxis(index, GetInputColumnIndex(column) == AXIS_SECONDARY);
}

void
ReloadActivatedRow(GtkTreePath *path)
{
    AxisTexts texts;
    GtkTreeIter row;

    if (!gtk_tree_model_get_iter(GTK_TREE_MODEL(PageStore(inputPage)), &row, path))
        return;
    memset(&texts, 0, sizeof texts);
    LoadInputRow(PathRow(path), &texts, NULL, &row);
}

void
ReleasePages(void)
{
    g_list_free(currentDialog.listColumns);
    currentDialog.listColumns = NULL;
}

/* ------------------------------------------------------------------------
 * Resolution page
 * ------------------------------------------------------------------------ */

/* Room for "%d x %d" of any two 32-bit numbers: 11 + 3 + 11 characters and
 * the terminating zero. */
#define RESOLUTION_TEXT_SIZE 26
/* The digits of a 32-bit number. */
#define MAX_DIGITS 10

static size_t
ResolutionCount(void)
{
    const VelquinResolutionList *list = currentDialog.resolutions;

    return list ? VectorLength(list->begin, list->end, sizeof(VelquinResolution)) : 0;
}

/* `value` as "%d" writes it, at `text`; returns the end.  A million rows
 * each pay for their two numbers, and printf's general path costs ten times
 * as much. */
static char *
FormatDecimal(gint32 value, char *text)
{
    char digits[MAX_DIGITS];
    guint32 magnitude = value < 0 ? 0u - (guint32) value : (guint32) value;
    int count = 0;

    if (value < 0)
        *text++ = '-';
    do {
        digits[count++] = (char) ('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        *text++ = digits[--count];
    return text;
}

/* "%d x %d" of the width and height, into RESOLUTION_TEXT_SIZE bytes. */
static void
FormatResolution(gint32 width, gint32 height, char *text)
{
    text = FormatDecimal(width, text);
    memcpy(text, " x ", 3);
    text = FormatDecimal(height, text + 3);
    *text = '\0';
}

/* Every entry equal to the host's current resolution is highlighted in
 * turn, so the last one stays selected, and becomes the fallback. */
static void
LoadResolutionList(const DialogPage *page)
{
    GtkTreeView *view = PageView(page);
    GtkListStore *store = PageStore(page);
    GtkToggleButton *windowedBox =
        GTK_TOGGLE_BUTTON(LayoutWidget(page->widget, page->widgetType()));
    /* Defined even if the host leaves an out-parameter unwritten. */
    gint32 currentWidth = 0, currentHeight = 0;
    VelquinBool windowed = 0;
    const VelquinResolution *entries;
    size_t count;
    ListFill fill;

    currentDialog.resolutions = CallGetResolutions();
    count = ResolutionCount();
    if (count == 0)
        return;

    entries = currentDialog.resolutions->begin;
    CallGetSelectedResolution(&currentWidth, &currentHeight, &windowed);
    defaultWidth = entries[0].width;
    defaultHeight = entries[0].height;

    StartListFill(&fill, view, store, 1, SIZE_WITH_FILL, count);
    for (size_t i = 0; i < count; i++) {
        const VelquinResolution *entry = &entries[i];
        char text[RESOLUTION_TEXT_SIZE];
        const char *texts[1] = { text };
        GtkTreeIter row;

        FormatResolution(entry->width, entry->height, text);
        AppendListRow(&fill, texts, &row);
        if (entry->width == currentWidth && entry->height == currentHeight) {
            defaultWidth = entry->width;
            defaultHeight = entry->height;
            MarkRowToHighlight(&fill, &row);
        }
    }
    /* Digits, signs and " x ": always one line of one font. */
    FinishListFill(&fill);
    gtk_toggle_button_set_active(windowedBox, windowed != 0);
}

static void
SetupResolutions(const DialogPage *page)
{
    AppendTextColumn(PageView(page), "resolution", 0);
    LoadResolutionList(page);
}

/* The cursor is the person's choice (a row selected once the dialog is up
 * brings it along); without one the highlighted (or first) resolution goes
 * back, which is also how a change of the box alone reaches the host. */
static void
SaveResolution(const DialogPage *page)
{
    GtkTreeView *view = PageView(page);
    GtkToggleButton *windowedBox =
        GTK_TOGGLE_BUTTON(LayoutWidget(page->widget, page->widgetType()));
    VelquinBool windowed = gtk_toggle_button_get_active(windowedBox) ? 1 : 0;
    gint row;

    if (!GetCursorRow(view, &row))
        CallSetSelectedResolution(defaultWidth, defaultHeight, windowed);
    else if (row >= 0 && (size_t) row < ResolutionCount()) {
        const VelquinResolution *entry = &currentDialog.resolutions->begin[row];
        CallSetSelectedResolution(entry->width, entry->height, windowed);
    }
}

/* ------------------------------------------------------------------------
 * Quality page
 * ------------------------------------------------------------------------ */

static void
LoadQualityList(const DialogPage *page)
{
    GtkTreeView *view = PageView(page);
    GtkListStore *store = PageStore(page);
    const VelquinStringList *names = CallGetQualityLevels();
    size_t count = names ? VectorLength(names->begin, names->end,
                                        sizeof(VelquinString))
                         : 0;
    gint32 current;
    ListFill fill;

    if (count == 0)
        return;

    current = CallGetSelectedQualityLevel();
    StartListFill(&fill, view, store, 1, SIZE_WITH_FILL, count);
    for (size_t i = 0; i < count; i++) {
        gchar *copy;
        const char *texts[1] = { ShownText(TextChars(&names->begin[i]), &copy) };
        GtkTreeIter row;

        AppendListRow(&fill, texts, &row);
        g_free(copy);
        if (current >= 0 && (size_t) current == i)
            MarkRowToHighlight(&fill, &row);
    }
    /* Names that are not plain ASCII may take more than one line, or fonts
     * of other heights: the view then measures every row. */
    FinishListFill(&fill);
}

static void
SetupQualityLevels(const DialogPage *page)
{
    AppendTextColumn(PageView(page), "quality", 0);
    LoadQualityList(page);
}

/* No cursor means the person left the host's level alone, and chose no row
 * through the selection either: no call. */
static void
SaveQuality(const DialogPage *page)
{
    gint row;

    if (GetCursorRow(PageView(page), &row) && row >= 0)
        CallSetSelectedQualityLevel(row);
}
