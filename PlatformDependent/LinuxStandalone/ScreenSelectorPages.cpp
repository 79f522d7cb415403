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

static void
SetRowTexts(GtkListStore *store, GtkTreeIter *row, const char *name,
            const char *primary, const char *secondary)
{
    gchar *copies[3];

    gtk_list_store_set(store, row, 0, ShownText(name, &copies[0]),
                       1, ShownText(primary, &copies[1]),
                       2, ShownText(secondary, &copies[2]), -1);
    for (int i = 0; i < 3; i++)
        g_free(copies[i]);
}

static gboolean
LoadInputRow(gint32 index, GtkListStore *store, GtkTreeIter *row)
{
    /* Zeroed: a host that leaves a buffer unwritten, or writes a text
     * without its terminating zero, shows what it wrote and nothing of an
     * earlier row. */
    char name[VELQUIN_AXIS_TEXT_SIZE] = "";
    char primary[VELQUIN_AXIS_TEXT_SIZE] = "";
    char secondary[VELQUIN_AXIS_TEXT_SIZE] = "";

    CallGetAxisDescription(index, name, primary, secondary);
    if (name[0] == '\0')
        return FALSE;

    /* A host that fills a buffer to the end gets it cut, not over-read. */
    name[sizeof name - 1] = '\0';
    primary[sizeof primary - 1] = '\0';
    secondary[sizeof secondary - 1] = '\0';
    SetRowTexts(store, row, name, primary, secondary);
    return TRUE;
}

/* One row per axis: the row appended for the first index without an axis
 * is removed again, so no row stands for an axis that does not exist. */
void
LoadInputList(void)
{
    GtkListStore *store =
        GTK_LIST_STORE(gtk_builder_get_object(builder, "inputListStore"));
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "inputList"));

    for (gint32 i = 0; i < MAX_AXES; i++) {
        GtkTreeIter row;

        gtk_list_store_append(store, &row);
        if (!LoadInputRow(i, store, &row)) {
            gtk_list_store_remove(store, &row);
            break;
        }
    }
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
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
    size_t count, longest = 0;
    GtkTreeIter longestRow;

    resolutions = CallGetResolutions();
    count = ResolutionCount();
    if (count == 0)
        return;

    CallGetSelectedResolution(&currentWidth, &currentHeight, &windowed);
    defaultWidth = resolutions->begin[0].width;
    defaultHeight = resolutions->begin[0].height;

    for (size_t i = 0; i < count; i++) {
        const VelquinResolution *entry = &resolutions->begin[i];
        char text[ROW_TEXT_SIZE];
        GtkTreeIter row;

        FormatResolution(entry->width, entry->height, text);
        AppendTextRow(store, text, &row, &longest, &longestRow);
        if (entry->width == currentWidth && entry->height == currentHeight) {
            defaultWidth = entry->width;
            defaultHeight = entry->height;
            HighlightRow(view, store, &row);
        }
    }
    UseFixedRowHeights(view, &longestRow);
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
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
    size_t longest = 0;
    GtkTreeIter longestRow;
    gboolean plainAscii = TRUE;

    if (count == 0)
        return;

    current = CallGetSelectedQualityLevel();
    for (size_t i = 0; i < count; i++) {
        gchar *copy;
        const char *name = ShownText(TextChars(&names->begin[i]), &copy);
        GtkTreeIter row;

        AppendTextRow(store, name, &row, &longest, &longestRow);
        plainAscii = plainAscii && IsPlainAscii(name);
        g_free(copy);
        if (current >= 0 && (size_t) current == i)
            HighlightRow(view, store, &row);
    }
    /* Other texts may take more than one line, or fonts of other heights. */
    if (plainAscii)
        UseFixedRowHeights(view, &longestRow);
    gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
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
