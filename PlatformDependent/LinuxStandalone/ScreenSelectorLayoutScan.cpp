/*
 * ScreenSelectorLayoutScan.cpp: a layout text is read once with GLib's
 * markup parser before the builder sees it: for its size and depth, which
 * the builder would take whole, and for the objects that the builder would
 * abort the process on.
 */
#include "ScreenSelectorLayoutScan.h"

#include <stdarg.h>
#include <string.h>

/* ---- Limits -----------------------------------------------------------
 * Far above any real layout (the built-in one is 19,484 bytes, 34 objects
 * and 12 objects deep), and far below what makes the toolkit run out of
 * memory or stack, or take minutes. */
#define MAX_LAYOUT_BYTES (1024 * 1024)
#define MAX_ELEMENT_DEPTH 100
#define MAX_ELEMENTS 20000
#define MAX_OBJECTS 2000
#define MAX_VALUE_BYTES (64 * 1024)

gboolean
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
    GtkBuilder *builder; /* resolves class names */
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
    GType type = className ? gtk_builder_get_type_from_name(scan->builder, className) : G_TYPE_INVALID;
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
CheckColumnType(LayoutScan *scan, const gchar *typeName, GError **error)
{
    if (typeName && gtk_builder_get_type_from_name(scan->builder, typeName) == G_TYPE_INVALID)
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
        CheckColumnType(scan, Attribute(names, values, "type"), error);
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
 * looks at each object's class. */
gboolean
ScanLayout(GtkBuilder *builder, const char *text, size_t length, GError **error)
{
    static const GMarkupParser scanner = { ScanStart, ScanEnd, ScanText, NULL, NULL };
    LayoutScan scan = { builder, 0, 0, 0, g_array_new(FALSE, FALSE, sizeof(OpenObject)), FALSE };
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
