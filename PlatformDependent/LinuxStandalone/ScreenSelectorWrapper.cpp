/*
 * ScreenSelectorWrapper.cpp: the game configuration dialog.
 *
 * The host registers eight callbacks and calls LoadScreenSelectorWindow; the
 * dialog is built from the layout text, filled from the callbacks, and hands
 * the user's choices back through them when OK is pressed.  Sections follow
 * the data: host interface, dialog lifecycle, then the input, resolution and
 * quality pages.
 */
#include "ScreenSelector.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtk/gtk.h>

#include "ScreenSelectorLayout.h" /* generated from ScreenSelector.ui */

/* ------------------------------------------------------------------------
 * Module state: one dialog at a time
 * ------------------------------------------------------------------------ */

static GtkBuilder *builder;  /* the current dialog's objects, by id */
static void *module;         /* the host's handle of this library */
static GList *listColumns;   /* the input list's columns */
static const VelquinResolutionList *resolutions; /* the host's, read in place */
/* What OK hands back when the resolution list has no cursor; kept from one
 * dialog to the next. */
static gint32 defaultWidth = 640;
static gint32 defaultHeight = 480;

static void SetupInputList(void);
static void LoadInputList(void);
static void SetupResolutions(void);
static void SaveResolution(void);
static void SetupQualityLevels(void);
static void SaveQuality(void);

/* ------------------------------------------------------------------------
 * Host interface
 * ------------------------------------------------------------------------ */

static VelquinGetAxisDescriptionFunc GetAxisDescription;
static VelquinConfigureAxisFunc ConfigureAxis;
static VelquinGetResolutionsFunc GetResolutions;
static VelquinGetSelectedResolutionFunc GetSelectedResolution;
static VelquinSetSelectedResolutionFunc SetSelectedResolution;
static VelquinGetQualityLevelsFunc GetQualityLevels;
static VelquinGetSelectedQualityLevelFunc GetSelectedQualityLevel;
static VelquinSetSelectedQualityLevelFunc SetSelectedQualityLevel;

const char *ScreenSelectorUI = screenSelectorLayout;

void
SetupVelquinCallbacks(VelquinGetAxisDescriptionFunc getAxisDescription,
                      VelquinConfigureAxisFunc configureAxis,
                      VelquinGetResolutionsFunc getResolutions,
                      VelquinGetSelectedResolutionFunc getSelectedResolution,
                      VelquinSetSelectedResolutionFunc setSelectedResolution,
                      VelquinGetQualityLevelsFunc getQualityLevels,
                      VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
                      VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel)
{
    GetAxisDescription = getAxisDescription;
    ConfigureAxis = configureAxis;
    GetResolutions = getResolutions;
    GetSelectedResolution = getSelectedResolution;
    SetSelectedResolution = setSelectedResolution;
    GetQualityLevels = getQualityLevels;
    GetSelectedQualityLevel = getSelectedQualityLevel;
    SetSelectedQualityLevel = setSelectedQualityLevel;
}

/* Calling an empty slot would jump to address zero inside the player. */
static gboolean
CallbacksAreSet(void)
{
    return GetAxisDescription && ConfigureAxis && GetResolutions &&
           GetSelectedResolution && SetSelectedResolution &&
           GetQualityLevels && GetSelectedQualityLevel &&
           SetSelectedQualityLevel;
}

static const char *
TextChars(const VelquinString *text)
{
    return text && text->chars ? text->chars : "";
}

/* Shown texts must be UTF-8: the toolkit warns about any other text, and
 * the X library leaks while it converts a window title that is not.  The
 * host's text itself when it is valid, as nearly every one is; otherwise a
 * copy with each bad byte replaced by U+FFFD, left in *copy for the caller
 * to free. */
static const char *
ShownText(const char *text, gchar **copy)
{
    *copy = g_utf8_validate(text, -1, NULL) ? NULL : g_utf8_make_valid(text, -1);
    return *copy ? *copy : text;
}

/* Entries of a host vector, counted from its two addresses; swapped ends
 * read as an empty vector rather than a huge one. */
static size_t
VectorLength(const void *begin, const void *end, size_t entrySize)
{
    uintptr_t first = (uintptr_t) begin, last = (uintptr_t) end;

    return last > first ? (last - first) / entrySize : 0;
}

/* ------------------------------------------------------------------------
 * Dialog lifecycle
 * ------------------------------------------------------------------------ */

/* The objects that the code fetches by id, with the class it uses them as.
 * A layout text that parses but lacks one of them cannot make a dialog. */
static const struct {
    const char *id;
    GType (*type)(void);
} requiredObjects[] = {
    { "screenSelectorWindow", gtk_window_get_type },
    { "bannerImage", gtk_image_get_type },
    { "inputList", gtk_tree_view_get_type },
    { "inputListStore", gtk_list_store_get_type },
    { "resolutionList", gtk_tree_view_get_type },
    { "resolutionListStore", gtk_list_store_get_type },
    { "windowedCheckbutton", gtk_check_button_get_type },
    { "qualityList", gtk_tree_view_get_type },
    { "qualityListStore", gtk_list_store_get_type },
};

static gboolean
InitializeGtk(void)
{
    int argc = 0;
    char **argv = NULL;

    gtk_set_locale();
    return gtk_init_check(&argc, &argv);
}

/* The builder finds classes only once they are registered. */
static void
InitializeTypes(void)
{
    static GType (*const types[])(void) = {
        gtk_list_store_get_type,   gtk_window_get_type,
        gtk_vbox_get_type,         gtk_image_get_type,
        gtk_notebook_get_type,     gtk_hbox_get_type,
        gtk_frame_get_type,        gtk_alignment_get_type,
        gtk_tree_view_get_type,    gtk_label_get_type,
        gtk_check_button_get_type, gtk_scrolled_window_get_type,
    };

    for (size_t i = 0; i < G_N_ELEMENTS(types); i++)
        printf("Preloaded type %s\n", g_type_name(types[i]()));
}

/* Drops the builder of a layout that could not make a dialog, together with
 * any window that it had already made, so that nothing is left behind. */
static void
ReleaseBuilder(void)
{
    GSList *objects = gtk_builder_get_objects(builder);

    for (GSList *l = objects; l; l = l->next)
        if (GTK_IS_WINDOW(l->data))
            gtk_widget_destroy(GTK_WIDGET(l->data));
    g_slist_free(objects);
    g_object_unref(builder);
    builder = NULL;
}

/* A truncated text parses without error but lacks objects; treat that as
 * a parse failure too. */
static gboolean
CheckRequiredObjects(GError **error)
{
    for (size_t i = 0; i < G_N_ELEMENTS(requiredObjects); i++) {
        GObject *object = gtk_builder_get_object(builder, requiredObjects[i].id);
        GType type = requiredObjects[i].type();

        if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, type)) {
            g_set_error(error, GTK_BUILDER_ERROR, GTK_BUILDER_ERROR_INVALID_VALUE,
                        "no object \"%s\" of class %s", requiredObjects[i].id,
                        g_type_name(type));
            return FALSE;
        }
    }
    return TRUE;
}

static gboolean
LoadLayout(void)
{
    const char *text = ScreenSelectorUI;
    GError *error = NULL;

    if (!text)
        g_set_error(&error, GTK_BUILDER_ERROR, GTK_BUILDER_ERROR_INVALID_VALUE,
                    "no layout text");
    else if (gtk_builder_add_from_string(builder, text, strlen(text), &error))
        CheckRequiredObjects(&error);

    if (!error)
        return TRUE;
    printf("Error loading ui description: %s\n", error->message);
    g_error_free(error);
    ReleaseBuilder();
    return FALSE;
}

static void
ConnectSignals(GtkBuilder *, GObject *object, const gchar *signalName,
               const gchar *handlerName, GObject *connectObject,
               GConnectFlags flags, gpointer userData)
{
    GCallback handler = (GCallback) dlsym(RTLD_DEFAULT, handlerName);

    if (!handler) {
        printf("Couldn't find %s in main module; checking child\n", handlerName);
        handler = (GCallback) dlsym(module, handlerName);
        if (!handler) {
            printf("Couldn't find %s in child module; giving up\n", handlerName);
            return;
        }
    }
    if (connectObject)
        g_signal_connect_object(object, signalName, handler, connectObject, flags);
    else
        g_signal_connect_data(object, signalName, handler, userData, NULL,
                              (GConnectFlags) 0);
}

static void
SetupMainWindow(const char *title, const char *iconPath, const char *bannerPath)
{
    GtkWindow *window =
        GTK_WINDOW(gtk_builder_get_object(builder, "screenSelectorWindow"));
    GtkImage *banner = GTK_IMAGE(gtk_builder_get_object(builder, "bannerImage"));
    GError *error = NULL;
    GdkPixbuf *picture;
    gchar *copy;

    gtk_window_set_title(window, ShownText(title, &copy));
    g_free(copy);

    /* A missing icon is not worth a message; the error record keeps the
     * toolkit from printing one. */
    if (!gtk_window_set_icon_from_file(window, iconPath, &error))
        g_clear_error(&error);

    picture = gdk_pixbuf_new_from_file_at_scale(bannerPath, 576, -1, TRUE, NULL);
    if (picture) {
        gtk_image_set_from_pixbuf(banner, picture);
        g_object_unref(picture);
    }
}

static void
ShutdownGtk(void)
{
    GtkWidget *window =
        GTK_WIDGET(gtk_builder_get_object(builder, "screenSelectorWindow"));

    gtk_widget_hide_all(window);
    g_list_free(listColumns);
    listColumns = NULL;
    g_object_unref(builder);
    builder = NULL;
    gtk_widget_destroy(window);
    gtk_main_quit();
}

VelquinBool
LoadScreenSelectorWindow(void *handle, const VelquinString *title,
                         const VelquinString *iconPath,
                         const VelquinString *bannerPath)
{
    if (!CallbacksAreSet()) {
        puts("Host callbacks are not set up; call SetupVelquinCallbacks first");
        return FALSE;
    }

    module = handle;
    if (!InitializeGtk()) {
        puts("Error initializing Gtk+");
        return FALSE;
    }
    InitializeTypes();

    builder = gtk_builder_new();
    if (!builder) {
        puts("Error creating ui builder");
        return FALSE;
    }
    if (!LoadLayout())
        return FALSE;
    gtk_builder_connect_signals_full(builder, ConnectSignals, builder);

    SetupMainWindow(TextChars(title), TextChars(iconPath), TextChars(bannerPath));
    SetupInputList();
    LoadInputList();
    SetupResolutions();
    SetupQualityLevels();

    gtk_widget_show_all(GTK_WIDGET(gtk_builder_get_object(builder, "screenSelectorWindow")));
    gtk_main();
    return TRUE;
}

void
OnScreenSelectorOK(GtkWidget *, void *)
{
    SaveResolution();
    SaveQuality();
    ShutdownGtk();
}

void
OnScreenSelectorQuit(GtkWidget *, void *)
{
    ShutdownGtk();
    exit(0);
}

/* ------------------------------------------------------------------------
 * Shared by the pages
 * ------------------------------------------------------------------------ */

/* Appends a one-text column; the resolution and quality lists each have
 * exactly one. */
static void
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
static void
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
static void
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
static gboolean
IsPlainAscii(const char *text)
{
    for (const unsigned char *c = (const unsigned char *) text; *c; c++)
        if (*c < ' ' || *c > '~')
            return FALSE;
    return TRUE;
}

/* Marks the host's current value: selected and scrolled into view, but
 * without a cursor, so that OK can tell whether the user picked a row. */
static void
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
static gboolean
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

/* ------------------------------------------------------------------------
 * Input page
 * ------------------------------------------------------------------------ */

#define MAX_AXES 10000

static void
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

    GetAxisDescription(index, name, primary, secondary);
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
static void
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

void
OnInputListRowActivated(GtkTreeView *, GtkTreePath *path,
                        GtkTreeViewColumn *column, void *)
{
    gint *indices = gtk_tree_path_get_indices(path);
    GtkListStore *store;
    GtkTreeIter row;

    if (!indices || gtk_tree_path_get_depth(path) < 1) {
        puts("Invalid path!");
        return;
    }
    if (!ConfigureAxis(indices[0], GetInputColumnIndex(column) == 2))
        return;

    store = GTK_LIST_STORE(gtk_builder_get_object(builder, "inputListStore"));
    if (gtk_tree_model_get_iter(GTK_TREE_MODEL(store), &row, path))
        LoadInputRow(indices[0], store, &row);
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

    resolutions = GetResolutions();
    count = ResolutionCount();
    if (count == 0)
        return;

    GetSelectedResolution(&currentWidth, &currentHeight, &windowed);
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

static void
SetupResolutions(void)
{
    AppendTextColumn(GTK_TREE_VIEW(gtk_builder_get_object(builder, "resolutionList")),
                     "resolution", 0);
    LoadResolutionList();
}

/* The cursor is the user's choice; without one the highlighted (or first)
 * resolution goes back, which is also how a change of the box alone
 * reaches the host. */
static void
SaveResolution(void)
{
    GtkTreeView *view =
        GTK_TREE_VIEW(gtk_builder_get_object(builder, "resolutionList"));
    GtkToggleButton *windowedBox =
        GTK_TOGGLE_BUTTON(gtk_builder_get_object(builder, "windowedCheckbutton"));
    VelquinBool windowed = gtk_toggle_button_get_active(windowedBox) ? 1 : 0;
    gint row;

    if (!GetCursorRow(view, &row))
        SetSelectedResolution(defaultWidth, defaultHeight, windowed);
    else if (row >= 0 && (size_t) row < ResolutionCount()) {
        const VelquinResolution *entry = &resolutions->begin[row];
        SetSelectedResolution(entry->width, entry->height, windowed);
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
    const VelquinStringList *names = GetQualityLevels();
    size_t count = names ? VectorLength(names->begin, names->end,
                                        sizeof(VelquinString))
                         : 0;
    gint32 current;
    size_t longest = 0;
    GtkTreeIter longestRow;
    gboolean plainAscii = TRUE;

    if (count == 0)
        return;

    current = GetSelectedQualityLevel();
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

static void
SetupQualityLevels(void)
{
    AppendTextColumn(GTK_TREE_VIEW(gtk_builder_get_object(builder, "qualityList")),
                     "quality", 0);
    LoadQualityList();
}

/* No cursor means the user left the host's level alone: no call. */
static void
SaveQuality(void)
{
    GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, "qualityList"));
    gint row;

    if (GetCursorRow(view, &row) && row >= 0)
        SetSelectedQualityLevel(row);
}
