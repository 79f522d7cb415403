/*
 * ScreenSelectorPages.cpp: the dialog's three pages, in the order that
 * they are set up: the input list, then the resolution and quality lists
 * of the "Graphics" tab.
 */
#include "ScreenSelectorPrivate.h"

#include <string.h>

GList *listColumns;                              /* the input list's columns */
static const VelquinResolutionList *resolutions; /* the host's, read in place */
/* What OK hands back when the resolution list has no cursor; kept from one
 * dialog to the next. */
static gint32 defaultWidth = 640;
static gint32 defaultHeight = 480;

/* ------------------------------------------------------------------------
 * Input page
 * ------------------------------------------------------------------------ */

#define MAX_AXES 10000

void
SetupInputList(void)
{
    static const char *const titles[] = { "Control", "Primary", "Secondary" };
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "inputList"));

    for (int i = 0; i < 3; i++)
        AppendTextColumn(view, titles[i], i);
    listColumns = gtk_tree_view_get_columns(view);
}

/* The three axis description buffers. */
typedef struct {
    char name[VELQUIN_AXIS_TEXT_SIZE];
    char primary[VELQUIN_AXIS_TEXT_SIZE];
    char secondary[VELQUIN_AXIS_TEXT_SIZE];
} AxisTexts;

/* Asks the host for axis `index` into buffers that hold no text the host
 * did not write this time (see ClearAxisTexts); false when it has no such
 * axis. */
static gboolean
ReadAxis(gint32 index, AxisTexts *texts)
{
    CallGetAxisDescription(index, texts->name, texts->primary, texts->secondary);
    if (texts->name[0] == '\0')
        return FALSE;

    /* A host that fills a buffer to the end gets it cut, not over-read. */
    texts->name[sizeof texts->name - 1] = '\0';
    texts->primary[sizeof texts->primary - 1] = '\0';
    texts->secondary[sizeof texts->secondary - 1] = '\0';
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
    memset(texts->name, 0, strlen(texts->name));
    memset(texts->primary, 0, strlen(texts->primary));
    memset(texts->secondary, 0, strlen(texts->secondary));
}

/* The texts as the row shows them: valid UTF-8, repaired copies in
 * copies[] for the caller to free. */
static void
ShownAxisTexts(const AxisTexts *texts, const char *shown[3], gchar *copies[3])
{
    shown[0] = ShownText(texts->name, &copies[0]);
    shown[1] = ShownText(texts->primary, &copies[1]);
    shown[2] = ShownText(texts->secondary, &copies[2]);
}

static void
FreeAxisCopies(gchar *copies[3])
{
    for (int i = 0; i < 3; i++)
        g_free(copies[i]);
}

/* A rebound axis's new texts: the fixed columns grow to show them whole,
 * or the list measures its rows again for texts that are not plain ASCII. */
static void
FitInputColumns(const AxisTexts *texts)
{
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "inputList"));

    FitFixedColumnToText(view, 0, texts->name);
    FitFixedColumnToText(view, 1, texts->primary);
    FitFixedColumnToText(view, 2, texts->secondary);
}

/* Reloads one row from the host, after a rebinding. */
static gboolean
LoadInputRow(gint32 index, GtkListStore *store, GtkTreeIter *row)
{
    AxisTexts texts;
    const char *shown[3];
    gchar *copies[3];

    memset(&texts, 0, sizeof texts);
    if (!ReadAxis(index, &texts))
        return FALSE;
    ShownAxisTexts(&texts, shown, copies);
    gtk_list_store_set(store, row, 0, shown[0], 1, shown[1], 2, shown[2], -1);
    FreeAxisCopies(copies);
    FitInputColumns(&texts);
    return TRUE;
}

/* Appends the row of an axis with its texts in one step, so that the view
 * hears of it once, and notes the texts in widths[] (if any); false when
 * a text is not plain ASCII, or without widths. */
static gboolean
AppendInputRow(GtkListStore *store, const AxisTexts *texts, ColumnTexts widths[3])
{
    const char *shown[3];
    gchar *copies[3];
    GtkTreeIter row;

    ShownAxisTexts(texts, shown, copies);
    gtk_list_store_insert_with_values(store, &row, -1, 0, shown[0], 1, shown[1], 2,
                                      shown[2], -1);
    FreeAxisCopies(copies);
    return widths && NoteColumnText(&widths[0], texts->name, &row) &&
           NoteColumnText(&widths[1], texts->primary, &row) &&
           NoteColumnText(&widths[2], texts->secondary, &row);
}

/* One row per axis, appended once the host has named it.  When every text
 * is plain ASCII the rows are all of one height and each column gets the
 * width of its widest text (or title), so the view need not measure 10,000
 * rows when the tab is shown; otherwise it measures them. */
void
LoadInputList(void)
{
    GtkListStore *store =
        GTK_LIST_STORE(gtk_builder_get_object(builder, "inputListStore"));
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "inputList"));
    AxisTexts texts;
    ListFont font;
    ColumnTexts widths[3];
    gboolean uniform = TRUE;

    memset(&texts, 0, sizeof texts);
    OpenListFont(&font, view);
    for (int c = 0; c < 3; c++)
        StartColumnTexts(&widths[c], &font, GTK_TREE_MODEL(store), c);
    for (gint32 i = 0; i < MAX_AXES && ReadAxis(i, &texts); i++) {
        uniform = AppendInputRow(store, &texts, uniform ? widths : NULL) && uniform;
        ClearAxisTexts(&texts);
    }
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
    /* A few rows cost the toolkit little to measure when the tab is shown. */
    if (uniform && !HasFewTexts(&widths[0])) {
        for (int c = 0; c < 3; c++)
            FitColumnToTexts(view, c, &widths[c]);
        UseFixedRowHeights(view);
    }
    CloseListFont(&font);
}

static gint
GetInputColumnIndex(GtkTreeViewColumn *column)
{
    return g_list_index(listColumns, column);
}

/* Acts only for the dialog's own input list while the dialog runs, and
 * not again while the host rebinds: a host whose ConfigureAxis runs a loop
 * may see another activation, or OK, in the meantime. */
void
OnInputListRowActivated(GtkTreeView *view, GtkTreePath *path,
                        GtkTreeViewColumn *column, void *)
{
    static gboolean configuring;
    gint *indices;
    gint index;
    gboolean changed;
    GtkListStore *store;
    GtkTreeIter row;

    if (configuring || !DialogIsRunning() ||
        view != GTK_TREE_VIEW(gtk_builder_get_object(builder, "inputList")))
        return;
    indices = gtk_tree_path_get_indices(path);
    if (!indices || gtk_tree_path_get_depth(path) < 1) {
        puts("Invalid path!");
        return;
    }
    index = indices[0];
    configuring = TRUE;
    changed = CallConfigureAxis(index, GetInputColumnIndex(column) == 2);
    configuring = FALSE;
    if (!changed || !DialogIsRunning())
        return;

    store = GTK_LIST_STORE(gtk_builder_get_object(builder, "inputListStore"));
    if (gtk_tree_model_get_iter(GTK_TREE_MODEL(store), &row, path))
        LoadInputRow(index, store, &row);
}

/* ------------------------------------------------------------------------
 * Resolution page
 * ------------------------------------------------------------------------ */

#define ROW_TEXT_SIZE 8192

static size_t
ResolutionCount(void)
{
    return resolutions ? VectorLength(resolutions->begin, resolutions->end,
                                      sizeof(VelquinResolution))
                       : 0;
}

static void
FormatResolution(gint32 width, gint32 height, char *text)
{
    text[0] = '\0';
    g_snprintf(text, ROW_TEXT_SIZE, "%d x %d", width, height);
}

static void
LoadResolutionList(void)
{
    GtkTreeView *view =
        GTK_TREE_VIEW(gtk_builder_get_object(builder, "resolutionList"));
    GtkListStore *store =
        GTK_LIST_STORE(gtk_builder_get_object(builder, "resolutionListStore"));
    GtkToggleButton *windowedBox =
        GTK_TOGGLE_BUTTON(gtk_builder_get_object(builder, "windowedCheckbutton"));
    /* Defined even if the host leaves an out-parameter unwritten. */
    gint32 currentWidth = 0, currentHeight = 0;
    VelquinBool windowed = 0;
    size_t count;
    ListFont font;
    ColumnTexts widths;

    resolutions = CallGetResolutions();
    count = ResolutionCount();
    if (count == 0)
        return;

    CallGetSelectedResolution(&currentWidth, &currentHeight, &windowed);
    defaultWidth = resolutions->begin[0].width;
    defaultHeight = resolutions->begin[0].height;

    OpenListFont(&font, view);
    StartColumnTexts(&widths, &font, GTK_TREE_MODEL(store), 0);
    for (size_t i = 0; i < count; i++) {
        const VelquinResolution *entry = &resolutions->begin[i];
        char text[ROW_TEXT_SIZE];
        GtkTreeIter row;

        FormatResolution(entry->width, entry->height, text);
        gtk_list_store_insert_with_values(store, &row, -1, 0, text, -1);
        NoteColumnText(&widths, text, &row);
        if (entry->width == currentWidth && entry->height == currentHeight) {
            defaultWidth = entry->width;
            defaultHeight = entry->height;
            HighlightRow(view, store, &row);
        }
    }
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
    /* Digits, signs and " x ": one line of one font. */
    FitColumnToTexts(view, 0, &widths);
    UseFixedRowHeights(view);
    CloseListFont(&font);
    gtk_toggle_button_set_active(windowedBox, windowed != 0);
}

void
SetupResolutions(void)
{
    AppendTextColumn(GTK_TREE_VIEW(gtk_builder_get_object(builder, "resolutionList")),
                     "resolution", 0);
    LoadResolutionList();
}

/* The cursor is the user's choice; without one the highlighted (or first)
 * resolution goes back, which is also how a change of the box alone
 * reaches the host. */
void
SaveResolution(void)
{
    GtkTreeView *view =
        GTK_TREE_VIEW(gtk_builder_get_object(builder, "resolutionList"));
    GtkToggleButton *windowedBox =
        GTK_TOGGLE_BUTTON(gtk_builder_get_object(builder, "windowedCheckbutton"));
    VelquinBool windowed = gtk_toggle_button_get_active(windowedBox) ? 1 : 0;
    gint row;

    if (!GetCursorRow(view, &row))
        CallSetSelectedResolution(defaultWidth, defaultHeight, windowed);
    else if (row >= 0 && (size_t) row < ResolutionCount()) {
        const VelquinResolution *entry = &resolutions->begin[row];
        CallSetSelectedResolution(entry->width, entry->height, windowed);
    }
}

/* ------------------------------------------------------------------------
 * Quality page
 * ------------------------------------------------------------------------ */

static void
LoadQualityList(void)
{
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "qualityList"));
    GtkListStore *store =
        GTK_LIST_STORE(gtk_builder_get_object(builder, "qualityListStore"));
    const VelquinStringList *names = CallGetQualityLevels();
    size_t count = names ? VectorLength(names->begin, names->end,
                                        sizeof(VelquinString))
                         : 0;
    gint32 current;
    ListFont font;
    ColumnTexts widths;
    gboolean uniform = TRUE;

    if (count == 0)
        return;

    current = CallGetSelectedQualityLevel();
    OpenListFont(&font, view);
    StartColumnTexts(&widths, &font, GTK_TREE_MODEL(store), 0);
    for (size_t i = 0; i < count; i++) {
        gchar *copy;
        const char *name = ShownText(TextChars(&names->begin[i]), &copy);
        GtkTreeIter row;

        gtk_list_store_insert_with_values(store, &row, -1, 0, name, -1);
        uniform = uniform && NoteColumnText(&widths, name, &row);
        g_free(copy);
        if (current >= 0 && (size_t) current == i)
            HighlightRow(view, store, &row);
    }
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
    /* Other texts may take more than one line, or fonts of other heights:
     * the view measures every row. */
    if (uniform) {
        FitColumnToTexts(view, 0, &widths);
        UseFixedRowHeights(view);
    }
    CloseListFont(&font);
}

void
SetupQualityLevels(void)
{
    AppendTextColumn(GTK_TREE_VIEW(gtk_builder_get_object(builder, "qualityList")),
                     "quality", 0);
    LoadQualityList();
}

/* No cursor means the user left the host's level alone: no call. */
void
SaveQuality(void)
{
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "qualityList"));
    gint row;

    if (GetCursorRow(view, &row) && row >= 0)
        CallSetSelectedQualityLevel(row);
}
