/*
 * ScreenSelectorBuilder.cpp: the layout text.  It is scanned for sizes and
 * for what would make the builder abort, parsed into the builder, checked
 * for the objects, stores and views that the code relies on, and its signal
 * bindings are connected to their handlers by symbol lookup, each of the
 * library's own handlers only to a signal of its own shape.
 */
#include "ScreenSelectorPrivate.h"

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

USE_FIRST_GLIBC_VERSION(dlsym);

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

/* Drops the builder together with every window that it made, the dialog's
 * and any other, so that nothing is left behind: after OK, after Cancel and
 * after a layout that could not make a dialog. */
void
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

/* ---- Limits -----------------------------------------------------------
 * Far above any real layout (the built-in one is 19,484 bytes, 34 objects
 * and 12 objects deep), and far below what makes the toolkit run out of
 * memory or stack, or take minutes. */
#define MAX_LAYOUT_BYTES (1024 * 1024)
#define MAX_ELEMENT_DEPTH 100
#define MAX_ELEMENTS 20000
#define MAX_OBJECTS 2000
#define MAX_VALUE_BYTES (64 * 1024)

static gboolean
FailLayout(GError **error, const char *format, ...) G_GNUC_PRINTF(2, 3);

static gboolean
FailLayout(GError **error, const char *format, ...)
{
    va_list args;

    if (*error)
        return FALSE; /* the first reason is the one reported */
    va_start(args, format);
    g_propagate_error(error, g_error_new_valist(GTK_BUILDER_ERROR,
                                                GTK_BUILDER_ERROR_INVALID_VALUE,
                                                format, args));
    va_end(args);
    return FALSE;
}

/* An object open in the text: its class, and what it has been given so
 * far. */
typedef struct {
    GType type;
    int pages;   /* a notebook's */
    int columns; /* a store's */
} OpenObject;

typedef struct {
    int depth, elements, objects;
    GArray *open;      /* OpenObject, innermost last */
    gboolean tabChild; /* the last child element has type "tab" */
} LayoutScan;

static const gchar *
Attribute(const gchar **names, const gchar **values, const char *wanted)
{
    for (; *names; names++, values++)
        if (strcmp(*names, wanted) == 0)
            return *values;
    return NULL;
}

/* A container adds what it holds as widgets; views take columns, and cell
 * layouts take renderers. */
static gboolean
TakesOnlyWidgets(GType container)
{
    return g_type_is_a(container, GTK_TYPE_CONTAINER) &&
           !g_type_is_a(container, GTK_TYPE_TREE_VIEW) &&
           !g_type_is_a(container, GTK_TYPE_CELL_LAYOUT);
}

/* The builder would abort the process on an object of a class that cannot
 * have instances (GtkWidget, an interface), on one inside an object that
 * takes no children, and on a notebook tab before any page; a window inside
 * another widget is left half added, and crashes the first frame.  Class names
 * are resolved as the builder resolves them; unknown ones it reports
 * itself. */
static GType
CheckObject(GMarkupParseContext *context, LayoutScan *scan, const gchar *className,
            GError **error)
{
    const GSList *stack = g_markup_parse_context_get_element_stack(context);
    GType type = className ? gtk_builder_get_type_from_name(builder, className) : G_TYPE_INVALID;
    OpenObject *parent =
        scan->open->len ? &g_array_index(scan->open, OpenObject, scan->open->len - 1) : NULL;

    if (type != G_TYPE_INVALID && (!g_type_is_a(type, G_TYPE_OBJECT) || G_TYPE_IS_ABSTRACT(type)))
        FailLayout(error, "class %s cannot have objects", className);
    if (!parent || parent->type == G_TYPE_INVALID || !stack->next ||
        strcmp((const char *) stack->next->data, "child") != 0)
        return type;
    if (!g_type_is_a(parent->type, GTK_TYPE_BUILDABLE))
        FailLayout(error, "an object inside a %s, which takes none", g_type_name(parent->type));
    else if (g_type_is_a(type, GTK_TYPE_WINDOW))
        FailLayout(error, "a %s inside another object", className);
    else if (TakesOnlyWidgets(parent->type) && !g_type_is_a(type, GTK_TYPE_WIDGET))
        FailLayout(error, "a %s inside a %s", className, g_type_name(parent->type));
    else if (g_type_is_a(parent->type, GTK_TYPE_NOTEBOOK) && !scan->tabChild)
        parent->pages += g_type_is_a(type, GTK_TYPE_WIDGET) && !g_type_is_a(type, GTK_TYPE_WINDOW);
    else if (g_type_is_a(parent->type, GTK_TYPE_NOTEBOOK) && parent->pages == 0)
        FailLayout(error, "a notebook tab without a page");
    return type;
}

/* A store's rows of a column of unknown type, or rows before its columns,
 * abort the process. */
static void
CheckColumnType(const gchar *typeName, GError **error)
{
    if (typeName && gtk_builder_get_type_from_name(builder, typeName) == G_TYPE_INVALID)
        FailLayout(error, "a store column of unknown type %s", typeName);
}

static void
ScanStart(GMarkupParseContext *context, const gchar *name, const gchar **names,
          const gchar **values, gpointer data, GError **error)
{
    LayoutScan *scan = (LayoutScan *) data;

    scan->depth++;
    scan->elements++;
    if (strcmp(name, "child") == 0) {
        const gchar *type = Attribute(names, values, "type");
        scan->tabChild = type && strcmp(type, "tab") == 0;
    } else if (strcmp(name, "column") == 0 && scan->open->len) {
        CheckColumnType(Attribute(names, values, "type"), error);
        g_array_index(scan->open, OpenObject, scan->open->len - 1).columns++;
    } else if (strcmp(name, "data") == 0 && scan->open->len &&
               g_array_index(scan->open, OpenObject, scan->open->len - 1).columns == 0) {
        FailLayout(error, "rows before the columns of a store");
    } else if (strcmp(name, "object") == 0) {
        OpenObject object = { CheckObject(context, scan, Attribute(names, values, "class"), error),
                              0, 0 };
        g_array_append_val(scan->open, object);
        scan->objects++;
    }
    for (const gchar **value = values; *value; value++)
        if (strlen(*value) > MAX_VALUE_BYTES)
            FailLayout(error, "an attribute value longer than %d bytes", MAX_VALUE_BYTES);
    if (scan->depth > MAX_ELEMENT_DEPTH)
        FailLayout(error, "elements nested more than %d deep", MAX_ELEMENT_DEPTH);
    else if (scan->elements > MAX_ELEMENTS)
        FailLayout(error, "more than %d elements", MAX_ELEMENTS);
    else if (scan->objects > MAX_OBJECTS)
        FailLayout(error, "more than %d objects", MAX_OBJECTS);
}

static void
ScanEnd(GMarkupParseContext *, const gchar *name, gpointer data, GError **)
{
    LayoutScan *scan = (LayoutScan *) data;

    scan->depth--;
    if (strcmp(name, "object") == 0 && scan->open->len)
        g_array_set_size(scan->open, scan->open->len - 1);
}

static void
ScanText(GMarkupParseContext *, const gchar *, gsize length, gpointer, GError **error)
{
    if (length > MAX_VALUE_BYTES)
        FailLayout(error, "a text longer than %d bytes", MAX_VALUE_BYTES);
}

/* Counts before the builder sees the text, which it would take whole, and
 * looks at each object's class.  Markup errors are left to the builder,
 * which reports them in its own words. */
static gboolean
ScanLayout(const char *text, size_t length, GError **error)
{
    static const GMarkupParser scanner = { ScanStart, ScanEnd, ScanText, NULL, NULL };
    LayoutScan scan = { 0, 0, 0, g_array_new(FALSE, FALSE, sizeof(OpenObject)), FALSE };
    GError *markupError = NULL;
    GMarkupParseContext *context;

    if (length > MAX_LAYOUT_BYTES)
        return FailLayout(error, "the text is longer than %d bytes", MAX_LAYOUT_BYTES);
    context = g_markup_parse_context_new(&scanner, (GMarkupParseFlags) 0, &scan, NULL);
    g_markup_parse_context_parse(context, text, length, &markupError);
    g_markup_parse_context_free(context);
    g_array_free(scan.open, TRUE);
    if (markupError && markupError->domain == GTK_BUILDER_ERROR) {
        g_propagate_error(error, markupError);
        return FALSE;
    }
    g_clear_error(&markupError);
    return TRUE;
}

/* ---- What the code relies on ---------------------------------------------- */

/* A truncated text parses without error but lacks objects; treat that as
 * a parse failure too. */
static gboolean
CheckRequiredObjects(GError **error)
{
    for (size_t i = 0; i < G_N_ELEMENTS(requiredObjects); i++) {
        GObject *object = gtk_builder_get_object(builder, requiredObjects[i].id);
        GType type = requiredObjects[i].type();

        if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, type))
            return FailLayout(error, "no object \"%s\" of class %s", requiredObjects[i].id,
                              g_type_name(type));
    }
    return TRUE;
}

/* Each list and the store that the code fills: the code writes text into
 * every column, and row positions are the host's positions. */
static const struct {
    const char *view, *store;
    int columns;
} lists[] = {
    { "inputList", "inputListStore", 3 },
    { "resolutionList", "resolutionListStore", 1 },
    { "qualityList", "qualityListStore", 1 },
};

static gboolean
CheckStore(GtkTreeModel *store, const char *id, int columns, GError **error)
{
    if (gtk_tree_model_get_n_columns(store) != columns)
        return FailLayout(error, "store \"%s\" needs %d columns of type gchararray", id,
                          columns);
    for (int i = 0; i < columns; i++)
        if (gtk_tree_model_get_column_type(store, i) != G_TYPE_STRING)
            return FailLayout(error, "column %d of store \"%s\" is not of type gchararray",
                              i, id);
    if (gtk_tree_model_iter_n_children(store, NULL) != 0)
        return FailLayout(error, "store \"%s\" has rows of its own", id);
    return TRUE;
}

/* The code's columns are the only ones, and a view shows its own store (or
 * none until the code gives it one). */
static gboolean
CheckView(GtkTreeView *view, GtkTreeModel *store, const char *id, GError **error)
{
    GtkTreeModel *model = gtk_tree_view_get_model(view);
    GList *columns = gtk_tree_view_get_columns(view);
    gboolean hasColumns = columns != NULL;

    g_list_free(columns);
    if (hasColumns)
        return FailLayout(error, "view \"%s\" has columns of its own", id);
    if (model && model != store)
        return FailLayout(error, "view \"%s\" shows another store than its own", id);
    return TRUE;
}

static gboolean
CheckLists(GError **error)
{
    for (size_t i = 0; i < G_N_ELEMENTS(lists); i++) {
        GtkTreeModel *store = GTK_TREE_MODEL(gtk_builder_get_object(builder, lists[i].store));
        GtkTreeView *view = GTK_TREE_VIEW(gtk_builder_get_object(builder, lists[i].view));

        if (!CheckStore(store, lists[i].store, lists[i].columns, error) ||
            !CheckView(view, store, lists[i].view, error))
            return FALSE;
    }
    return TRUE;
}

static void
PrintLayoutError(GError *error)
{
    printf("Error loading ui description: %s\n", error->message);
    g_error_free(error);
}

gboolean
LoadLayout(void)
{
    const char *text = ScreenSelectorUI;
    size_t length = text ? strlen(text) : 0;
    GError *error = NULL;

    if (!text)
        FailLayout(&error, "no layout text");
    else if (ScanLayout(text, length, &error) &&
             gtk_builder_add_from_string(builder, text, length, &error) &&
             CheckRequiredObjects(&error))
        CheckLists(&error);

    if (!error)
        return TRUE;
    PrintLayoutError(error);
    ReleaseBuilder();
    return FALSE;
}

/* ---- Signal bindings ------------------------------------------------------- */

/* What a handler of the library can take: its own parameters and result. */
typedef enum {
    SHAPE_CLICKED,      /* no parameters, no result */
    SHAPE_EVENT,        /* one GdkEvent, a boolean result */
    SHAPE_ROW_ACTIVATED /* a GtkTreeView's path and column, no result */
} SignalShape;

static gboolean
HasShape(const GSignalQuery *query, SignalShape shape)
{
    GType result = query->return_type & ~G_SIGNAL_TYPE_STATIC_SCOPE;
    GType first = query->n_params > 0 ? query->param_types[0] & ~G_SIGNAL_TYPE_STATIC_SCOPE : 0;
    GType second = query->n_params > 1 ? query->param_types[1] & ~G_SIGNAL_TYPE_STATIC_SCOPE : 0;

    switch (shape) {
    case SHAPE_CLICKED:
        return result == G_TYPE_NONE && query->n_params == 0;
    case SHAPE_EVENT:
        return result == G_TYPE_BOOLEAN && query->n_params == 1 && first == GDK_TYPE_EVENT;
    case SHAPE_ROW_ACTIVATED:
        return result == G_TYPE_NONE && query->n_params == 2 &&
               g_type_is_a(query->itype, GTK_TYPE_TREE_VIEW) &&
               first == GTK_TYPE_TREE_PATH && second == GTK_TYPE_TREE_VIEW_COLUMN;
    }
    return FALSE;
}

/* Whether a binding of `handler` to this signal can work.  Only the
 * library's own exports are judged: a host that names functions of its
 * own in a layout of its own vouches for them. */
static gboolean
IsLibraryHandler(GCallback handler)
{
    return handler == (GCallback) OnScreenSelectorOK ||
           handler == (GCallback) OnScreenSelectorQuit ||
           handler == (GCallback) OnInputListRowActivated;
}

static gboolean
HandlerFitsSignal(GCallback handler, GObject *object, const gchar *signalName)
{
    GSignalQuery query;
    guint id;
    GQuark detail;

    if (IsLibraryHandler(handler)) {
        if (!g_signal_parse_name(signalName, G_OBJECT_TYPE(object), &id, &detail, TRUE))
            return FALSE;
        g_signal_query(id, &query);
        if (handler == (GCallback) OnScreenSelectorOK)
            return HasShape(&query, SHAPE_CLICKED);
        if (handler == (GCallback) OnScreenSelectorQuit)
            return HasShape(&query, SHAPE_CLICKED) || HasShape(&query, SHAPE_EVENT);
        return HasShape(&query, SHAPE_ROW_ACTIVATED);
    }
    /* The entry points and the layout pointer are no handlers at all. */
    return handler != (GCallback) LoadScreenSelectorWindow &&
           handler != (GCallback) SetupVelquinCallbacks &&
           handler != (GCallback) (void *) &ScreenSelectorUI;
}

/* The bindings are checked all before any is connected, so that a layout
 * that fails leaves no handler behind. */
typedef struct {
    GObject *object;
    gchar *signalName;
    GCallback handler;
    GObject *connectObject;
    GConnectFlags flags;
    gboolean ours;
} Binding;

typedef struct {
    GArray *bindings;
    GError *error;
} BindingList;

static GCallback
LookUpHandler(const gchar *handlerName)
{
    GCallback handler = (GCallback) dlsym(RTLD_DEFAULT, handlerName);

    if (!handler) {
        printf("Couldn't find %s in main module; checking child\n", handlerName);
        handler = (GCallback) dlsym(module, handlerName);
        if (!handler)
            printf("Couldn't find %s in child module; giving up\n", handlerName);
    }
    return handler;
}

static void
ConnectSignals(GtkBuilder *, GObject *object, const gchar *signalName,
               const gchar *handlerName, GObject *connectObject,
               GConnectFlags flags, gpointer userData)
{
    BindingList *list = (BindingList *) userData;
    GCallback handler;
    Binding binding;

    if (list->error)
        return;
    handler = LookUpHandler(handlerName);
    if (!handler)
        return;
    if (!HandlerFitsSignal(handler, object, signalName)) {
        FailLayout(&list->error, "handler %s cannot be bound to signal \"%s\" of %s",
                   handlerName, signalName, G_OBJECT_TYPE_NAME(object));
        return;
    }
    binding.object = object;
    binding.signalName = g_strdup(signalName);
    binding.handler = handler;
    binding.connectObject = connectObject;
    binding.flags = flags;
    binding.ours = IsLibraryHandler(handler);
    g_array_append_val(list->bindings, binding);
}

/* A plain binding's handler receives the builder as its user data.  The
 * library's own handlers take their arguments in signal order, never
 * swapped. */
static void
ConnectBinding(const Binding *binding)
{
    GConnectFlags flags = binding->flags;

    if (binding->ours)
        flags = (GConnectFlags) (flags & ~G_CONNECT_SWAPPED);
    if (binding->connectObject)
        g_signal_connect_object(binding->object, binding->signalName, binding->handler,
                                binding->connectObject, flags);
    else
        g_signal_connect_data(binding->object, binding->signalName, binding->handler,
                              builder, NULL, (GConnectFlags) 0);
}

gboolean
ConnectLayoutSignals(void)
{
    BindingList list = { g_array_new(FALSE, FALSE, sizeof(Binding)), NULL };

    gtk_builder_connect_signals_full(builder, ConnectSignals, &list);
    for (guint i = 0; i < list.bindings->len; i++) {
        Binding *binding = &g_array_index(list.bindings, Binding, i);
        if (!list.error)
            ConnectBinding(binding);
        g_free(binding->signalName);
    }
    g_array_free(list.bindings, TRUE);
    if (!list.error)
        return TRUE;
    PrintLayoutError(list.error);
    ReleaseBuilder();
    return FALSE;
}
