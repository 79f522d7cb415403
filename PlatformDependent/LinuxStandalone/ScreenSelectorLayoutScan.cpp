/*
 * ScreenSelectorLayoutScan.cpp: a layout text is read once with GLib's
 * markup parser before the builder sees it, as the builder reads it: for
 * its size and depth and the length of each text, which the builder would
 * take whole, for what the builder would abort, crash or hang the process
 * on (objects, constructors, elements inside others, accessibility
 * relations, size groups, files that never open), and for the translation
 * domain that it names.  The values that name files or widgets are read
 * as the builder takes them, translated where they are marked so.  What
 * each class may hold is judged in ScreenSelectorLayoutTypes.cpp, and the
 * size groups in ScreenSelectorLayoutTree.cpp, once the whole text is
 * read.
 */
#include "ScreenSelectorLayoutScan.h"

#include "ScreenSelectorLayoutError.h"
#include "ScreenSelectorLayoutTree.h"
#include "ScreenSelectorLayoutTypes.h"

#include <stdlib.h>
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

/* A value being read: a property's, which the builder takes once its text
 * is whole, or a store row's, which the store takes text by text. */
typedef struct {
    PropertyValue kind; /* VALUE_PLAIN: none is being read */
    gboolean byText;    /* a row's */
    gchar *name;        /* a property's */
    gchar *holder;      /* the id of the object whose value it is */
    gboolean translatable;
    gchar *context;
    GString *text;
} LayoutValue;

/* An object of the text by its id (the first of an id: the builder
 * refuses a second), as the builder makes it. */
typedef struct {
    GType type;            /* an internal child's is the toolkit's, not the text's */
    gboolean built;        /* its element has ended */
    GHashTable *uiWidgets; /* a UI manager's top-level names: the UiWidget of each */
} KnownObject;

/* What a UI manager makes of a top-level name. */
enum UiWidget { UI_NONE, UI_BAR, UI_POPUP /* menu */ };

/* An object open in the text: its class, and what it has been given so
 * far. */
typedef struct {
    GType type;         /* an internal child's is the toolkit's */
    GType declared;     /* the text's, by which the builder reads its values */
    gchar *id;
    int pages;          /* a notebook's */
    GArray *columns;    /* a store's column types */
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
    LayoutTree *tree;           /* what may be inside what, and the size groups */
    gsize textBytes;            /* the innermost element's text so far */
    LayoutValue value;          /* a value that names a file or a widget */
    gchar *domain;              /* the translation domain that the text names */
} LayoutScan;

/* The builder and the objects' own parsers take the last value of an
 * attribute given twice. */
static const gchar *
ElementAttribute(const gchar **names, const gchar **values, const char *wanted)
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

/* The element that the one being started is directly inside, or null. */
static const gchar *
ParentElement(GMarkupParseContext *context)
{
    const GSList *stack = g_markup_parse_context_get_element_stack(context);

    return stack->next ? (const gchar *) stack->next->data : NULL;
}

static gboolean
ParentElementIs(GMarkupParseContext *context, const char *name)
{
    const gchar *parent = ParentElement(context);

    return parent && strcmp(parent, name) == 0;
}

/* ---- Objects ------------------------------------------------------------ */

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
 * have instances (GtkWidget, an interface); objects of classes that no
 * layout holds (GDK's and Pango's, print jobs...) crash it.  It would also
 * abort or crash on one inside an object that takes no children or not of
 * its kind, and on a notebook tab before any page; a window (or an
 * invisible, the other top-level widget) inside another widget is left
 * half added, and crashes the first frame. */
static GType
CheckObject(GMarkupParseContext *context, LayoutScan *scan, GType type, const gchar **names,
            const gchar **values, GError **error)
{
    const gchar *className = ElementAttribute(names, values, "class");
    OpenObject *parent = InnermostObject(scan);

    if (type != G_TYPE_INVALID && !CanHaveObjects(type))
        FailLayout(error, "class %s cannot have objects", className);
    else if (type != G_TYPE_INVALID && !IsLayoutClass(type))
        FailLayout(error, "class %s is not one that layouts hold", className);
    if (!parent || parent->type == G_TYPE_INVALID || !ParentElementIs(context, "child"))
        return type;
    if (!g_type_is_a(parent->type, GTK_TYPE_BUILDABLE))
        FailLayout(error, "an object inside a %s, which takes none", g_type_name(parent->type));
    else if (g_type_is_a(type, GTK_TYPE_WINDOW) || g_type_is_a(type, GTK_TYPE_INVISIBLE))
        FailLayout(error, "a %s inside another object", className);
    else if (scan->internalChild)
        return InternalChildType(scan->internalChild, type);
    else if (!CanBeChildOf(type, parent->type))
        FailLayout(error, "a %s inside a %s", className, g_type_name(parent->type));
    else if (g_type_is_a(parent->type, GTK_TYPE_NOTEBOOK))
        CheckNotebookChild(scan, parent, type,
                           ElementAttribute(names, values, "constructor") != NULL, error);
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
    gpointer widget = GINT_TO_POINTER(UI_NONE);

    if (!made || !id)
        return;
    if (made->uiWidgets && *id && !strchr(id, '/'))
        g_hash_table_lookup_extended(made->uiWidgets, id, NULL, &widget);
    if (!made->built || GPOINTER_TO_INT(widget) == UI_NONE ||
        (isChild && GPOINTER_TO_INT(widget) == UI_POPUP))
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

/* The builder takes an <object> directly inside <interface> or <child>
 * only; inside any other of its own elements, it takes the element's
 * record for the object's parent, and frees or writes what is not there. */
static void
CheckObjectPlace(GMarkupParseContext *context, GError **error)
{
    const gchar *parent = ParentElement(context);

    if (parent && strcmp(parent, "interface") != 0 && strcmp(parent, "child") != 0)
        FailLayout(error, "an <object> inside a <%s>", parent);
}

/* The builder looks an object's class up again as it makes the object,
 * when more classes may be registered than when the scan looked: the
 * scan's look at the rest of the text and the objects that the builder
 * made before register classes of their own (an image's class GIO's icon,
 * a file chooser GIO's file), whose type functions the builder cannot find
 * by their names.  An object of such an interface aborts the process, so
 * an object's class is one that the scan finds now as the builder does:
 * registered, or by the type function that the builder makes of its name. */
static void
CheckClassFound(const gchar *className, GType type, GError **error)
{
    if (className && type == G_TYPE_INVALID)
        FailLayout(error, "an object of unknown class %s", className);
}

/* The builder calls a type function by name, whatever it is. */
static void
StartObject(GMarkupParseContext *context, LayoutScan *scan, const gchar **names,
            const gchar **values, GError **error)
{
    const gchar *id = ElementAttribute(names, values, "id");
    const gchar *className = ElementAttribute(names, values, "class");
    const gchar *typeFunction = ElementAttribute(names, values, "type-func");
    GType declared = className ? gtk_builder_get_type_from_name(scan->builder, className)
                               : G_TYPE_INVALID;
    OpenObject *parent = InnermostObject(scan);
    OpenObject object = { CheckObject(context, scan, declared, names, values, error), declared,
                          g_strdup(id), 0, g_array_new(FALSE, FALSE, sizeof(GType)), NULL };

    if (typeFunction)
        FailLayout(error, "type function %s: an object is of the class that it names",
                   typeFunction);
    /* The builder hands what an object's own parser reads to that parser. */
    if (!scan->custom) {
        CheckClassFound(className, declared, error);
        CheckObjectPlace(context, error);
        CheckConstructor(context, scan, id, ElementAttribute(names, values, "constructor"), error);
        object.known = NoteObject(scan, id, object.type);
        if (id && parent && parent->id && ParentElementIs(context, "child"))
            NoteInside(scan->tree, id, parent->id);
    }
    g_array_append_val(scan->open, object);
    scan->objects++;
}

static void
FreeOpenObject(OpenObject *object)
{
    g_free(object->id);
    g_array_free(object->columns, TRUE);
}

static void
EndObject(LayoutScan *scan, GError **)
{
    OpenObject *object = InnermostObject(scan);

    if (!object)
        return;
    if (object->known)
        object->known->built = TRUE;
    FreeOpenObject(object);
    g_array_set_size(scan->open, scan->open->len - 1);
}

/* ---- Values that name files or widgets --------------------------------------- */

/* As the builder reads a boolean attribute. */
static gboolean
IsTrue(GtkBuilder *builder, const gchar *text)
{
    GValue value = G_VALUE_INIT;
    gboolean yes = text && gtk_builder_value_from_string_type(builder, G_TYPE_BOOLEAN, text,
                                                              &value, NULL) &&
                   g_value_get_boolean(&value);

    if (G_IS_VALUE(&value))
        g_value_unset(&value);
    return yes;
}

/* Starts reading a value of `kind` (none for VALUE_PLAIN) of the innermost
 * object, from the attributes of its element. */
static void
StartValue(LayoutScan *scan, PropertyValue kind, gboolean byText, const gchar **names,
           const gchar **values)
{
    const gchar *holder = InnermostObject(scan)->id;
    LayoutValue *value = &scan->value;

    if (kind == VALUE_PLAIN)
        return;
    value->kind = kind;
    value->byText = byText;
    value->name = g_strdup(ElementAttribute(names, values, "name"));
    value->holder = g_strdup(holder ? holder : "");
    value->translatable = IsTrue(scan->builder, ElementAttribute(names, values, "translatable"));
    value->context = g_strdup(ElementAttribute(names, values, "context"));
    value->text = g_string_new(NULL);
}

static void
ClearValue(LayoutValue *value)
{
    g_free(value->name);
    g_free(value->holder);
    g_free(value->context);
    if (value->text)
        g_string_free(value->text, TRUE);
    memset(value, 0, sizeof *value);
}

/* A property of the innermost object, or of the child that was just read
 * (its packing): what its value names. */
static void
StartProperty(GMarkupParseContext *context, LayoutScan *scan, const gchar **names,
              const gchar **values, GError **)
{
    OpenObject *object = InnermostObject(scan);
    const gchar *name = ElementAttribute(names, values, "name");
    gboolean packing = scan->custom && strcmp(scan->custom, "packing") == 0;

    if (!object || !name || (scan->custom && !packing) ||
        (!packing && !ParentElementIs(context, "object")))
        return;
    StartValue(scan, PropertyValueOf(object->declared, name, packing), FALSE, names, values);
}

/* A store row's value, for a column of a type that names a file. */
static void
StartRowValue(GMarkupParseContext *, LayoutScan *scan, const gchar **names,
              const gchar **values, GError **)
{
    OpenObject *store = InnermostObject(scan);
    const gchar *id = ElementAttribute(names, values, "id");
    int column = id ? atoi(id) : -1;

    if (!store || !scan->custom || column < 0 || column >= (int) store->columns->len)
        return;
    StartValue(scan, ColumnValueOf(g_array_index(store->columns, GType, column)), TRUE, names,
               values);
}

/* The text as the builder or the store takes it: translated, where it is
 * marked so, in the domain that the builder has then. */
static gchar *
TakenText(LayoutScan *scan, const gchar *text, gsize length)
{
    const gchar *domain = scan->domain ? scan->domain
                                       : gtk_builder_get_translation_domain(scan->builder);
    gchar *raw = g_strndup(text, length);
    gchar *translated;

    if (!scan->value.translatable || length == 0)
        return raw;
    translated = g_strdup(scan->value.context ? g_dpgettext2(domain, scan->value.context, raw)
                                              : g_dgettext(domain, raw));
    g_free(raw);
    return translated;
}

static void
RefuseFile(LayoutScan *scan, const gchar *file, GError **error)
{
    const char *what = scan->value.kind == VALUE_PICTURE ? "a picture that can be shown"
                                                         : "a file that can be read";

    if (scan->value.byText)
        FailLayout(error, "a row of \"%s\" names \"%.200s\", which is not %s",
                   scan->value.holder, file, what);
    else
        FailLayout(error, "property \"%s\" of \"%s\" names \"%.200s\", which is not %s",
                   scan->value.name, scan->value.holder, file, what);
}

/* A file is named by a picture or file value; a widget by a value that
 * puts it inside its object, or the object inside it. */
static void
TakeValue(LayoutScan *scan, const gchar *text, gsize length, GError **error)
{
    const LayoutValue *value = &scan->value;
    gchar *taken = TakenText(scan, text, length);

    if (value->kind == VALUE_CHILD && *value->holder)
        NoteInside(scan->tree, taken, value->holder);
    else if (value->kind == VALUE_PARENT && *value->holder)
        NoteInside(scan->tree, value->holder, taken);
    else if (!IsFileForValue(taken, value->kind))
        RefuseFile(scan, taken, error);
    g_free(taken);
}

static void
ReadValueText(LayoutScan *scan, const gchar *text, gsize length, GError **error)
{
    if (scan->value.kind == VALUE_PLAIN)
        return;
    if (scan->value.byText)
        TakeValue(scan, text, length, error);
    else
        g_string_append_len(scan->value.text, text, (gssize) length);
}

static void
EndValue(LayoutScan *scan, GError **error)
{
    if (scan->value.kind != VALUE_PLAIN && !scan->value.byText)
        TakeValue(scan, scan->value.text->str, scan->value.text->len, error);
    ClearValue(&scan->value);
}

/* ---- What the objects' own parsers read ---------------------------------- */

/* Up to the first end tag of its name. */
static void
StartCustom(LayoutScan *scan, const gchar *name)
{
    scan->custom = g_strdup(name);
    scan->customDepth = scan->depth;
}

/* A UI manager reads the <ui> directly inside its own element. */
static void
StartUi(GMarkupParseContext *context, LayoutScan *scan, const gchar **, const gchar **,
        GError **)
{
    OpenObject *object = InnermostObject(scan);

    if (ParentElementIs(context, "object") && object->known && object->known->uiWidgets)
        scan->uiManager = object->known;
}

/* A UI manager names a top-level node by its name, its action or its
 * element.  The first element of a name decides what the node is:
 * `widget`, what the element makes (a menu bar, a toolbar, a pop-up menu
 * or none). */
static void
NoteUiWidget(KnownObject *manager, const gchar *element, int widget, const gchar **names,
             const gchar **values)
{
    const gchar *name = ElementAttribute(names, values, "name");

    if (!name)
        name = ElementAttribute(names, values, "action");
    if (!name)
        name = element;
    if (!g_hash_table_lookup_extended(manager->uiWidgets, name, NULL, NULL))
        g_hash_table_insert(manager->uiWidgets, g_strdup(name), GINT_TO_POINTER(widget));
}

/* A size group's parser takes every name of a <widget>. */
static void
NoteGroupWidgets(GMarkupParseContext *, LayoutScan *scan, const gchar **names,
                 const gchar **values, GError **)
{
    const OpenObject *group = InnermostObject(scan);

    for (; *names; names++, values++)
        if (strcmp(*names, "name") == 0)
            NoteGroupWidget(scan->tree, group->id, *values);
}

/* An icon factory reads its sources' files once an icon of theirs is
 * drawn, on the first frame, where a FIFO would block it. */
static void
CheckIconSource(GMarkupParseContext *, LayoutScan *scan, const gchar **names,
                const gchar **values, GError **error)
{
    const OpenObject *factory = InnermostObject(scan);
    const gchar *file = ElementAttribute(names, values, "filename");

    if (file && !IsFileForValue(file, VALUE_PICTURE))
        FailLayout(error, "an icon source of \"%s\" names \"%.200s\", which is not a picture "
                          "that can be shown", factory->id, file);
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
NoteDomains(GMarkupParseContext *, LayoutScan *scan, const gchar **names, const gchar **values,
            GError **error)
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
NoteRelation(GMarkupParseContext *, LayoutScan *scan, const gchar **names,
             const gchar **values, GError **)
{
    const gchar *target = ElementAttribute(names, values, "target");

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

/* ---- Stores and children ---------------------------------------------------- */

/* A store's rows of a column of unknown type, or rows before its columns,
 * abort the process; a column of a type that it cannot hold crashes it on
 * the first row. */
static void
StartColumn(GMarkupParseContext *, LayoutScan *scan, const gchar **names,
            const gchar **values, GError **error)
{
    OpenObject *store = InnermostObject(scan);
    const gchar *typeName = ElementAttribute(names, values, "type");
    GType type = typeName ? gtk_builder_get_type_from_name(scan->builder, typeName)
                          : G_TYPE_INVALID;

    if (!store)
        return;
    if (typeName && type == G_TYPE_INVALID)
        FailLayout(error, "a store column of unknown type %s", typeName);
    else if (typeName && !StoreHoldsType(type))
        FailLayout(error, "a store column of type %s, which a store cannot hold", typeName);
    g_array_append_val(store->columns, type);
}

static void
StartRows(GMarkupParseContext *, LayoutScan *scan, const gchar **, const gchar **,
          GError **error)
{
    OpenObject *store = InnermostObject(scan);

    if (store && store->columns->len == 0)
        FailLayout(error, "rows before the columns of a store");
}

static void
StartChild(GMarkupParseContext *, LayoutScan *scan, const gchar **names, const gchar **values,
           GError **)
{
    g_free(scan->childType);
    scan->childType = g_strdup(ElementAttribute(names, values, "type"));
    g_free(scan->internalChild);
    scan->internalChild = g_strdup(ElementAttribute(names, values, "internal-child"));
}

/* ---- Elements ---------------------------------------------------------------
 * The builder reads its own elements wherever they are; any other, with
 * all that it holds, is handed to the own parser of the object that it is
 * in.  What the scan reads in an element depends on its name and on where
 * it is. */

typedef enum {
    ANYWHERE,      /* wherever it is, whoever reads it */
    IN_BUILDER,    /* where the builder reads it */
    IN_PARSER,     /* in what the own parser of a named object reads */
    AT_UI_TOP,     /* at the top of a UI manager's <ui> */
} ElementPlace;

typedef struct {
    const char *name;
    gboolean builders;  /* the builder reads it itself */
    ElementPlace place; /* where `start` reads it */
    const char *owner;  /* the class of the object that it is in there; null: any */
    void (*start)(GMarkupParseContext *context, LayoutScan *scan, const gchar **names,
                  const gchar **values, GError **error);
    void (*end)(LayoutScan *scan, GError **error);
    int uiWidget; /* what a UI manager makes of it at the top of its <ui> */
} ElementRule;

static const ElementRule elementRules[] = {
    { "interface",   TRUE,  IN_BUILDER, NULL,             NoteDomains,      NULL,      UI_NONE },
    { "requires",    TRUE,  ANYWHERE,   NULL,             NULL,             NULL,      UI_NONE },
    { "object",      TRUE,  ANYWHERE,   NULL,             StartObject,      EndObject, UI_NONE },
    { "child",       TRUE,  ANYWHERE,   NULL,             StartChild,       NULL,      UI_NONE },
    { "property",    TRUE,  ANYWHERE,   NULL,             StartProperty,    EndValue,  UI_NONE },
    { "signal",      TRUE,  ANYWHERE,   NULL,             NULL,             NULL,      UI_NONE },
    { "placeholder", TRUE,  ANYWHERE,   NULL,             NULL,             NULL,      UI_NONE },
    { "column",      FALSE, ANYWHERE,   NULL,             StartColumn,      NULL,      UI_NONE },
    { "data",        FALSE, ANYWHERE,   NULL,             StartRows,        NULL,      UI_NONE },
    { "col",         FALSE, ANYWHERE,   NULL,             StartRowValue,    EndValue,  UI_NONE },
    { "relation",    FALSE, ANYWHERE,   NULL,             NoteRelation,     NULL,      UI_NONE },
    { "ui",          FALSE, IN_BUILDER, "GtkUIManager",   StartUi,          NULL,      UI_NONE },
    { "menubar",     FALSE, AT_UI_TOP,  NULL,             NULL,             NULL,      UI_BAR },
    { "toolbar",     FALSE, AT_UI_TOP,  NULL,             NULL,             NULL,      UI_BAR },
    { "popup",       FALSE, AT_UI_TOP,  NULL,             NULL,             NULL,      UI_POPUP },
    { "widget",      FALSE, IN_PARSER,  "GtkSizeGroup",   NoteGroupWidgets, NULL,      UI_NONE },
    { "source",      FALSE, IN_PARSER,  "GtkIconFactory", CheckIconSource,  NULL,      UI_NONE },
};

static const ElementRule *
FindElementRule(const gchar *name)
{
    for (size_t i = 0; i < G_N_ELEMENTS(elementRules); i++)
        if (strcmp(name, elementRules[i].name) == 0)
            return &elementRules[i];
    return NULL;
}

/* Where the element that starts now is. */
static ElementPlace
CurrentPlace(LayoutScan *scan)
{
    if (!scan->custom)
        return IN_BUILDER;
    if (scan->uiManager && scan->depth == scan->customDepth + 1)
        return AT_UI_TOP;
    return IN_PARSER;
}

/* An owner that is not registered has no objects yet. */
static gboolean
IsInOwner(LayoutScan *scan, const ElementRule *rule)
{
    OpenObject *object = InnermostObject(scan);
    GType owner = rule->owner ? g_type_from_name(rule->owner) : G_TYPE_INVALID;

    if (!rule->owner)
        return TRUE;
    return owner && object && g_type_is_a(object->type, owner) &&
           (rule->place != IN_PARSER || object->id);
}

/* In what an object's own parser reads, an element of the same name would
 * end the outer one for the builder, which then aborts the process on the
 * outer end tag. */
static void
StartElement(GMarkupParseContext *context, LayoutScan *scan, const gchar *name,
             const gchar **names, const gchar **values, GError **error)
{
    const ElementRule *rule = FindElementRule(name);
    ElementPlace place = CurrentPlace(scan);

    if (scan->custom && strcmp(name, scan->custom) == 0)
        FailLayout(error, "a <%s> inside a <%s>", name, name);
    else if (place == AT_UI_TOP)
        NoteUiWidget(scan->uiManager, name, rule ? rule->uiWidget : UI_NONE, names, values);
    else if (place == IN_BUILDER && (!rule || !rule->builders))
        StartCustom(scan, name);
    if (rule && rule->start &&
        (rule->place == ANYWHERE || (rule->place == place && IsInOwner(scan, rule))))
        rule->start(context, scan, names, values, error);
}

static void
EndElement(LayoutScan *scan, const gchar *name, GError **error)
{
    const ElementRule *rule = FindElementRule(name);

    if (scan->custom && strcmp(name, scan->custom) == 0)
        EndCustom(scan);
    if (rule && rule->end)
        rule->end(scan, error);
}

static void
CheckSizes(LayoutScan *scan, const gchar **values, GError **error)
{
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
ScanStart(GMarkupParseContext *context, const gchar *name, const gchar **names,
          const gchar **values, gpointer data, GError **error)
{
    LayoutScan *scan = (LayoutScan *) data;

    scan->depth++;
    scan->elements++;
    scan->textBytes = 0;
    StartElement(context, scan, name, names, values, error);
    CheckSizes(scan, values, error);
}

static void
ScanEnd(GMarkupParseContext *, const gchar *name, gpointer data, GError **error)
{
    LayoutScan *scan = (LayoutScan *) data;

    scan->depth--;
    scan->textBytes = 0;
    EndElement(scan, name, error);
}

/* The builder joins an element's texts (CDATA sections, and texts that
 * comments split) into one value. */
static void
ScanText(GMarkupParseContext *, const gchar *text, gsize length, gpointer data, GError **error)
{
    LayoutScan *scan = (LayoutScan *) data;

    scan->textBytes += length;
    if (scan->textBytes > MAX_VALUE_BYTES)
        FailLayout(error, "a text longer than %d bytes", MAX_VALUE_BYTES);
    else
        ReadValueText(scan, text, length, error);
}

static gboolean
IsKnownWidget(const char *id, gpointer data)
{
    KnownObject *object = (KnownObject *) g_hash_table_lookup(((LayoutScan *) data)->ids, id);

    return object && g_type_is_a(object->type, GTK_TYPE_WIDGET);
}

/* The builder fills the size groups once the whole text is built, and
 * warns, leaks or crashes on a name that is no widget of the text. */
static void
CheckSizeGroupsOf(LayoutScan *scan, GError **error)
{
    GroupWidgetPair inside = { NULL, NULL, NULL, NULL };
    const char *group, *widget;

    if (!CheckGroupWidgets(scan->tree, IsKnownWidget, scan, &group, &widget))
        FailLayout(error, "size group \"%s\" holds \"%s\", which is no widget of the layout",
                   group, widget);
    else if (!CheckSizeGroups(scan->tree, &inside) && inside.innerGroup == inside.outerGroup)
        FailLayout(error, "size group \"%s\" holds \"%s\" and \"%s\" inside it",
                   inside.innerGroup, inside.outer, inside.inner);
    else if (inside.innerGroup)
        FailLayout(error, "size group \"%s\" holds \"%s\", which is inside \"%s\" of size "
                          "group \"%s\": the toolkit would size them without end",
                   inside.innerGroup, inside.inner, inside.outer, inside.outerGroup);
}

/* What the text told once it is read whole: relations and size groups
 * are resolved by the builder at the end of the parse. */
static void
CheckWholeText(LayoutScan *scan, GError **error)
{
    const char *inner;

    CheckRelationTargets(scan, error);
    if (!CheckNothingInsideItself(scan->tree, &inner))
        FailLayout(error, "widget \"%s\" would be inside itself", inner);
    else
        CheckSizeGroupsOf(scan, error);
}

static void
FreeScan(LayoutScan *scan)
{
    for (guint i = 0; i < scan->open->len; i++)
        FreeOpenObject(&g_array_index(scan->open, OpenObject, i));
    g_array_free(scan->open, TRUE);
    g_hash_table_destroy(scan->ids);
    g_ptr_array_free(scan->relationTargets, TRUE);
    FreeLayoutTree(scan->tree);
    ClearValue(&scan->value);
    g_free(scan->childType);
    g_free(scan->internalChild);
    g_free(scan->custom);
}

/* Counts before the builder sees the text, which it would take whole, and
 * looks at each object's class.  CDATA is text to the builder. */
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
    scan.tree = NewLayoutTree();
    context = g_markup_parse_context_new(&scanner, G_MARKUP_TREAT_CDATA_AS_TEXT, &scan, NULL);
    g_markup_parse_context_parse(context, text, length, &scanError);
    g_markup_parse_context_free(context);
    /* The builder stops at the same markup error, before any relation or
     * size group. */
    if (scanError && scanError->domain != GTK_BUILDER_ERROR)
        g_clear_error(&scanError);
    else if (!scanError)
        CheckWholeText(&scan, &scanError);
    FreeScan(&scan);
    if (scanError) {
        g_free(scan.domain);
        g_propagate_error(error, scanError);
        return FALSE;
    }
    *domain = scan.domain;
    return TRUE;
}
