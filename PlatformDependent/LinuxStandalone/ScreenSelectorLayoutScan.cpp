/*
 * ScreenSelectorLayoutScan.cpp: a layout text is read once with GLib's
 * markup parser before the builder sees it: for its size and depth, which
 * the builder would take whole, for what the builder would abort the
 * process on (objects, constructors, nested elements, accessibility
 * relations), and for the translation domain that it names.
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

/* An object of the text by its id (the first of an id: the builder
 * refuses a second), as the builder makes it. */
typedef struct {
    GType type;            /* an internal child's is the toolkit's, not the text's */
    gboolean built;        /* its element has ended */
    GHashTable *uiWidgets; /* a UI manager's top-level names: the UiWidget of each */
} KnownObject;

/* What a UI manager makes of a top-level name. */
enum UiWidget { UI_NO_WIDGET, UI_BAR, UI_POPUP_MENU };

/* An object open in the text: its class, and what it has been given so
 * far. */
typedef struct {
    GType type;
    int pages;          /* a notebook's */
    int columns;        /* a store's */
    KnownObject *known; /* null unless the builder makes it under its id */
} OpenObject;

typedef struct {
    GtkBuilder *builder; /* resolves class names */
    int depth, elements, objects;
    GArray *open;          /* OpenObject, innermost last */
    gchar *childType;      /* the last child element's type */
    gchar *internalChild;  /* and its internal-child */
    GHashTable *ids;       /* KnownObject by id, of the objects that the builder makes */
    gchar *custom;         /* the open element that an object's own parser reads */
    int customDepth;
    KnownObject *uiManager;     /* the UI manager whose <ui> is open */
    GPtrArray *relationTargets; /* of accessibility relations */
    gchar *domain;              /* the translation domain that the text names */
} LayoutScan;

/* The builder and the objects' own parsers take the last value of an
 * attribute given twice. */
static const gchar *
Attribute(const gchar **names, const gchar **values, const char *wanted)
{
    const gchar *value = NULL;

    for (; *names; names++, values++)
        if (strcmp(*names, wanted) == 0)
            value = *values;
    return value;
}

static OpenObject *
InnermostObject(LayoutScan *scan)
{
    return scan->open->len ? &g_array_index(scan->open, OpenObject, scan->open->len - 1) : NULL;
}

/* Whether the element being started is directly inside a `name` element. */
static gboolean
ParentElementIs(GMarkupParseContext *context, const char *name)
{
    const GSList *stack = g_markup_parse_context_get_element_stack(context);

    return stack->next && strcmp((const char *) stack->next->data, name) == 0;
}

/* ---- Objects ------------------------------------------------------------ */

/* A container adds what it holds as widgets; views take columns, and cell
 * layouts take renderers. */
static gboolean
TakesOnlyWidgets(GType container)
{
    return g_type_is_a(container, GTK_TYPE_CONTAINER) &&
           !g_type_is_a(container, GTK_TYPE_TREE_VIEW) &&
           !g_type_is_a(container, GTK_TYPE_CELL_LAYOUT);
}

/* What the toolkit hands out for an internal child, whatever class the
 * text gives it: the nearest widget's accessible, a tree view's selection,
 * or one of the parent's own widgets.  It is not added to the parent. */
static GType
InternalChildType(const gchar *name, GType declared)
{
    if (strcmp(name, "accessible") == 0)
        return ATK_TYPE_OBJECT;
    if (strcmp(name, "selection") == 0)
        return GTK_TYPE_TREE_SELECTION;
    return declared;
}

/* A notebook's child without a type is a page; one of a type that the
 * notebook does not know is left out, and a constructor's may be a widget
 * that cannot be added. */
static void
CheckNotebookChild(LayoutScan *scan, OpenObject *notebook, GType type, gboolean constructed,
                   GError **error)
{
    if (!scan->childType && !constructed)
        notebook->pages += g_type_is_a(type, GTK_TYPE_WIDGET);
    else if (scan->childType && strcmp(scan->childType, "tab") == 0 && notebook->pages == 0)
        FailLayout(error, "a notebook tab without a page");
}

/* The builder would abort the process on an object of a class that cannot
 * have instances (GtkWidget, an interface), on one inside an object that
 * takes no children, and on a notebook tab before any page; a window (or an
 * invisible, the other top-level widget) inside another widget is left
 * half added, and crashes the first frame.  Class names are resolved as
 * the builder resolves them; unknown ones it reports itself. */
static GType
CheckObject(GMarkupParseContext *context, LayoutScan *scan, const gchar **names,
            const gchar **values, GError **error)
{
    const gchar *className = Attribute(names, values, "class");
    GType type = className ? gtk_builder_get_type_from_name(scan->builder, className) : G_TYPE_INVALID;
    OpenObject *parent = InnermostObject(scan);

    if (type != G_TYPE_INVALID && (!g_type_is_a(type, G_TYPE_OBJECT) || G_TYPE_IS_ABSTRACT(type)))
        FailLayout(error, "class %s cannot have objects", className);
    if (!parent || parent->type == G_TYPE_INVALID || !ParentElementIs(context, "child"))
        return type;
    if (!g_type_is_a(parent->type, GTK_TYPE_BUILDABLE))
        FailLayout(error, "an object inside a %s, which takes none", g_type_name(parent->type));
    else if (g_type_is_a(type, GTK_TYPE_WINDOW) || g_type_is_a(type, GTK_TYPE_INVISIBLE))
        FailLayout(error, "a %s inside another object", className);
    else if (scan->internalChild)
        return InternalChildType(scan->internalChild, type);
    else if (TakesOnlyWidgets(parent->type) && !g_type_is_a(type, GTK_TYPE_WIDGET))
        FailLayout(error, "a %s inside a %s", className, g_type_name(parent->type));
    else if (g_type_is_a(parent->type, GTK_TYPE_NOTEBOOK))
        CheckNotebookChild(scan, parent, type, Attribute(names, values, "constructor") != NULL,
                           error);
    return type;
}

/* With a constructor the builder asks that object for the child, and
 * aborts the process unless it gets one: only a UI manager makes one, one
 * already built, and only for a widget at the top of its <ui> that has the
 * child's id as name (the id is a path there).  Its pop-up menu lives in a
 * window of its own and is no one's child.  A constructor that names no
 * object yet is the builder's to report. */
static void
CheckConstructor(GMarkupParseContext *context, LayoutScan *scan, const gchar *id,
                 const gchar *constructor, GError **error)
{
    KnownObject *made = constructor ? (KnownObject *) g_hash_table_lookup(scan->ids, constructor)
                                    : NULL;
    gboolean isChild = ParentElementIs(context, "child");
    gpointer widget = GINT_TO_POINTER(UI_NO_WIDGET);

    if (!made || !id)
        return;
    if (made->uiWidgets && *id && !strchr(id, '/'))
        g_hash_table_lookup_extended(made->uiWidgets, id, NULL, &widget);
    if (!made->built || GPOINTER_TO_INT(widget) == UI_NO_WIDGET ||
        (isChild && GPOINTER_TO_INT(widget) == UI_POPUP_MENU))
        FailLayout(error, "object \"%s\" has constructor \"%s\", which cannot build it", id,
                   constructor);
}

static void
FreeKnownObject(gpointer data)
{
    KnownObject *object = (KnownObject *) data;

    if (object->uiWidgets)
        g_hash_table_destroy(object->uiWidgets);
    g_free(object);
}

static KnownObject *
NoteObject(LayoutScan *scan, const gchar *id, GType type)
{
    KnownObject *object;

    if (!id || g_hash_table_lookup(scan->ids, id))
        return NULL;
    object = g_new0(KnownObject, 1);
    object->type = type;
    if (type != G_TYPE_INVALID && g_type_is_a(type, GTK_TYPE_UI_MANAGER))
        object->uiWidgets = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
    g_hash_table_insert(scan->ids, g_strdup(id), object);
    return object;
}

/* The builder calls a type function by name, whatever it is. */
static void
StartObject(GMarkupParseContext *context, LayoutScan *scan, const gchar **names,
            const gchar **values, GError **error)
{
    const gchar *id = Attribute(names, values, "id");
    const gchar *typeFunction = Attribute(names, values, "type-func");
    OpenObject object = { CheckObject(context, scan, names, values, error), 0, 0, NULL };

    if (typeFunction)
        FailLayout(error, "type function %s: an object is of the class that it names",
                   typeFunction);
    /* The builder hands what an object's own parser reads to that parser. */
    if (!scan->custom) {
        CheckConstructor(context, scan, id, Attribute(names, values, "constructor"), error);
        object.known = NoteObject(scan, id, object.type);
    }
    g_array_append_val(scan->open, object);
    scan->objects++;
}

/* ---- What the objects' own parsers read ---------------------------------- */

/* Elements that the builder reads itself.  Any other is handed, with all
 * that it holds, to the parser of the object that it is in, up to the first
 * end tag of its name. */
static gboolean
IsBuilderElement(const gchar *name)
{
    static const char *const own[] = { "interface", "requires", "object", "child",
                                       "property",  "signal",   "placeholder" };

    for (size_t i = 0; i < G_N_ELEMENTS(own); i++)
        if (strcmp(name, own[i]) == 0)
            return TRUE;
    return FALSE;
}

/* A UI manager reads the <ui> directly inside its own element. */
static void
StartCustom(GMarkupParseContext *context, LayoutScan *scan, const gchar *name)
{
    OpenObject *object = InnermostObject(scan);
    gboolean managersUi = strcmp(name, "ui") == 0 && ParentElementIs(context, "object") &&
                          object && object->known && object->known->uiWidgets;

    scan->custom = g_strdup(name);
    scan->customDepth = scan->depth;
    scan->uiManager = managersUi ? object->known : NULL;
}

/* A UI manager names a top-level node by its name, its action or its
 * element.  The first element of a name decides what the node is, and
 * only a menu bar, a toolbar or a pop-up menu makes a widget. */
static void
NoteUiWidget(KnownObject *manager, const gchar *element, const gchar **names,
             const gchar **values)
{
    const gchar *name = Attribute(names, values, "name");
    int widget = strcmp(element, "menubar") == 0 || strcmp(element, "toolbar") == 0 ? UI_BAR
                 : strcmp(element, "popup") == 0                                    ? UI_POPUP_MENU
                                                                                    : UI_NO_WIDGET;

    if (!name)
        name = Attribute(names, values, "action");
    if (!name)
        name = element;
    if (!g_hash_table_lookup_extended(manager->uiWidgets, name, NULL, NULL))
        g_hash_table_insert(manager->uiWidgets, g_strdup(name), GINT_TO_POINTER(widget));
}

/* An element inside another of its name would end the outer one for the
 * builder, which then aborts the process on the outer end tag. */
static void
ScanInsideCustom(LayoutScan *scan, const gchar *name, const gchar **names,
                 const gchar **values, GError **error)
{
    if (strcmp(name, scan->custom) == 0)
        FailLayout(error, "a <%s> inside a <%s>", name, name);
    else if (scan->uiManager && scan->depth == scan->customDepth + 1)
        NoteUiWidget(scan->uiManager, name, names, values);
}

static void
EndCustom(LayoutScan *scan)
{
    g_free(scan->custom);
    scan->custom = NULL;
    scan->uiManager = NULL;
}

/* ---- Translation domain and accessibility relations ------------------------ */

/* GTK 2.24's parser frees the builder's translation domain when the text
 * names another, then sets the freed one back: the text's own becomes the
 * builder's before the parse (ScanLayout's caller), and a text that names
 * two is refused. */
static void
NoteDomains(LayoutScan *scan, const gchar **names, const gchar **values, GError **error)
{
    for (; *names; names++, values++) {
        if (strcmp(*names, "domain") != 0)
            continue;
        if (!scan->domain)
            scan->domain = g_strdup(*values);
        else if (strcmp(scan->domain, *values) != 0)
            FailLayout(error, "two translation domains, \"%s\" and \"%s\"", scan->domain,
                       *values);
    }
}

static void
NoteRelation(LayoutScan *scan, const gchar **names, const gchar **values)
{
    const gchar *target = Attribute(names, values, "target");

    if (target)
        g_ptr_array_add(scan->relationTargets, g_strdup(target));
}

/* The builder resolves relations once the whole text is built, and aborts
 * the process on a target that is an object but not a widget. */
static void
CheckRelationTargets(LayoutScan *scan, GError **error)
{
    for (guint i = 0; i < scan->relationTargets->len; i++) {
        const gchar *target = (const gchar *) g_ptr_array_index(scan->relationTargets, i);
        KnownObject *object = (KnownObject *) g_hash_table_lookup(scan->ids, target);

        if (object && !g_type_is_a(object->type, GTK_TYPE_WIDGET))
            FailLayout(error, "a relation to \"%s\", which is not a widget", target);
    }
}

/* ---- The text ------------------------------------------------------------- */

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
    OpenObject *innermost = InnermostObject(scan);

    scan->depth++;
    scan->elements++;
    if (scan->custom)
        ScanInsideCustom(scan, name, names, values, error);
    else if (!IsBuilderElement(name))
        StartCustom(context, scan, name);
    else if (strcmp(name, "interface") == 0)
        NoteDomains(scan, names, values, error);

    if (strcmp(name, "child") == 0) {
        g_free(scan->childType);
        scan->childType = g_strdup(Attribute(names, values, "type"));
        g_free(scan->internalChild);
        scan->internalChild = g_strdup(Attribute(names, values, "internal-child"));
    } else if (strcmp(name, "column") == 0 && innermost) {
        CheckColumnType(scan, Attribute(names, values, "type"), error);
        innermost->columns++;
    } else if (strcmp(name, "data") == 0 && innermost && innermost->columns == 0) {
        FailLayout(error, "rows before the columns of a store");
    } else if (strcmp(name, "object") == 0) {
        StartObject(context, scan, names, values, error);
    } else if (strcmp(name, "relation") == 0) {
        NoteRelation(scan, names, values);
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
    OpenObject *innermost = InnermostObject(scan);

    scan->depth--;
    if (scan->custom && strcmp(name, scan->custom) == 0)
        EndCustom(scan);
    if (strcmp(name, "object") == 0 && innermost) {
        if (innermost->known)
            innermost->known->built = TRUE;
        g_array_set_size(scan->open, scan->open->len - 1);
    }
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
ScanLayout(GtkBuilder *builder, const char *text, size_t length, gchar **domain,
           GError **error)
{
    static const GMarkupParser scanner = { ScanStart, ScanEnd, ScanText, NULL, NULL };
    LayoutScan scan;
    GError *scanError = NULL;
    GMarkupParseContext *context;

    *domain = NULL;
    if (length > MAX_LAYOUT_BYTES)
        return FailLayout(error, "the text is longer than %d bytes", MAX_LAYOUT_BYTES);
    memset(&scan, 0, sizeof scan);
    scan.builder = builder;
    scan.open = g_array_new(FALSE, FALSE, sizeof(OpenObject));
    scan.ids = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, FreeKnownObject);
    scan.relationTargets = g_ptr_array_new_with_free_func(g_free);
    context = g_markup_parse_context_new(&scanner, (GMarkupParseFlags) 0, &scan, NULL);
    g_markup_parse_context_parse(context, text, length, &scanError);
    g_markup_parse_context_free(context);
    /* The builder stops at the same markup error, before any relation. */
    if (scanError && scanError->domain != GTK_BUILDER_ERROR)
        g_clear_error(&scanError);
    else if (!scanError)
        CheckRelationTargets(&scan, &scanError);

    g_array_free(scan.open, TRUE);
    g_hash_table_destroy(scan.ids);
    g_ptr_array_free(scan.relationTargets, TRUE);
    g_free(scan.childType);
    g_free(scan.internalChild);
    g_free(scan.custom);
    if (scanError) {
        g_free(scan.domain);
        g_propagate_error(error, scanError);
        return FALSE;
    }
    *domain = scan.domain;
    return TRUE;
}
