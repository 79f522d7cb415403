/*
 * ScreenSelectorLayoutTypes.cpp: what a layout text may hold, judged from
 * the toolkit's classes: which classes a layout's objects may be of, what
 * a store can hold, what a child may be, and which property values name a
 * file that the builder or the object reads, or put one widget inside
 * another.
 */
#include "ScreenSelectorLayoutTypes.h"

#include "ScreenSelectorPictures.h"

#include <string.h>

/* ---- Classes ------------------------------------------------------------ */

gboolean
CanHaveObjects(GType type)
{
    return g_type_is_a(type, G_TYPE_OBJECT) && G_TYPE_IS_INSTANTIATABLE(type) &&
           !G_TYPE_IS_ABSTRACT(type);
}

/* The plain objects (neither GtkObject nor GtkBuildable) that GTK+ 2
 * layouts hold, by name, so that none of them is registered for the
 * asking: text buffers and their tags, tree model filters and sorts,
 * accelerator groups, entry buffers, status icons, recent managers, and
 * the two internal children that Glade writes out, a view's selection and
 * a widget's accessible.  Every other plain object (GDK's windows,
 * pixmaps, displays and display managers, Pango's objects, print jobs...)
 * is made by the toolkit for its own use, and taken bare from a layout
 * crashes the parse or the release. */
static const char *const plainLayoutClasses[] = {
    "GtkTextBuffer",    "GtkTextTag",    "GtkTreeModelFilter", "GtkTreeModelSort",
    "GtkAccelGroup",    "GtkEntryBuffer", "GtkStatusIcon",     "GtkRecentManager",
    "GtkTreeSelection", "AtkObject",
};

static gboolean
IsPlainLayoutClass(GType type)
{
    for (; type; type = g_type_parent(type))
        for (size_t i = 0; i < G_N_ELEMENTS(plainLayoutClasses); i++)
            if (strcmp(g_type_name(type), plainLayoutClasses[i]) == 0)
                return TRUE;
    return FALSE;
}

gboolean
IsLayoutClass(GType type)
{
    return g_type_is_a(type, GTK_TYPE_OBJECT) || g_type_is_a(type, GTK_TYPE_BUILDABLE) ||
           IsPlainLayoutClass(type);
}

/* A container adds what it holds as widgets (views take columns, and cell
 * layouts take renderers), and an action group as actions: anything else
 * aborts or crashes the parse. */
gboolean
CanBeChildOf(GType child, GType parent)
{
    if (g_type_is_a(parent, GTK_TYPE_CONTAINER) && !g_type_is_a(parent, GTK_TYPE_TREE_VIEW) &&
        !g_type_is_a(parent, GTK_TYPE_CELL_LAYOUT))
        return g_type_is_a(child, GTK_TYPE_WIDGET);
    if (g_type_is_a(parent, GTK_TYPE_ACTION_GROUP))
        return g_type_is_a(child, GTK_TYPE_ACTION);
    return TRUE;
}

/* The kinds of value that GTK 2.24's stores keep; a store that is given
 * another leaves the column out, and crashes on the first row. */
gboolean
StoreHoldsType(GType type)
{
    static const GType kinds[] = {
        G_TYPE_BOOLEAN, G_TYPE_CHAR,  G_TYPE_UCHAR,  G_TYPE_INT,    G_TYPE_UINT,    G_TYPE_LONG,
        G_TYPE_ULONG,   G_TYPE_INT64, G_TYPE_UINT64, G_TYPE_ENUM,   G_TYPE_FLAGS,   G_TYPE_FLOAT,
        G_TYPE_DOUBLE,  G_TYPE_STRING, G_TYPE_POINTER, G_TYPE_BOXED, G_TYPE_OBJECT,
    };

    if (!G_TYPE_IS_VALUE_TYPE(type))
        return FALSE;
    for (size_t i = 0; i < G_N_ELEMENTS(kinds); i++)
        if (g_type_is_a(type, kinds[i]))
            return TRUE;
    return FALSE;
}

/* ---- Property values ---------------------------------------------------- */

/* Text properties that name a file that the object reads at once. */
static const struct {
    const char *owner, *name;
    PropertyValue value;
} fileProperties[] = {
    { "GtkImage", "file", VALUE_PICTURE },
    { "GtkStatusIcon", "file", VALUE_PICTURE },
    { "GtkRecentManager", "filename", VALUE_FILE },
};

/* Widget properties that only point at a widget somewhere else; every
 * other one may put the widget inside the object (a label widget, an
 * image, a container's child...). */
static const char *const widgetReferences[] = {
    "mnemonic-widget", "accel-widget", "attach-widget", "transient-for", "group", "caller",
};

static GParamSpec *
FindProperty(GType type, const char *name, gboolean packing)
{
    gpointer typeClass;
    GParamSpec *property = NULL;

    if (!g_type_is_a(type, G_TYPE_OBJECT) || !G_TYPE_IS_CLASSED(type))
        return NULL;
    typeClass = g_type_class_ref(type);
    if (!packing)
        property = g_object_class_find_property(G_OBJECT_CLASS(typeClass), name);
    else if (g_type_is_a(type, GTK_TYPE_CONTAINER))
        property = gtk_container_class_find_child_property(G_OBJECT_CLASS(typeClass), name);
    g_type_class_unref(typeClass);
    return property;
}

static gboolean
IsWidgetReference(const GParamSpec *property)
{
    for (size_t i = 0; i < G_N_ELEMENTS(widgetReferences); i++)
        if (strcmp(property->name, widgetReferences[i]) == 0)
            return TRUE;
    return FALSE;
}

static PropertyValue
WidgetValueOf(const GParamSpec *property)
{
    if (property->owner_type == GTK_TYPE_WIDGET && strcmp(property->name, "parent") == 0)
        return VALUE_PARENT;
    return IsWidgetReference(property) ? VALUE_PLAIN : VALUE_CHILD;
}

/* The builder reads a picture for every property of type GdkPixbuf. */
PropertyValue
PropertyValueOf(GType type, const char *name, gboolean packing)
{
    GParamSpec *property = FindProperty(type, name, packing);

    if (!property)
        return VALUE_PLAIN;
    if (property->value_type == GDK_TYPE_PIXBUF)
        return VALUE_PICTURE;
    if (g_type_is_a(property->value_type, GTK_TYPE_WIDGET))
        return packing ? VALUE_PLAIN : WidgetValueOf(property);
    for (size_t i = 0; i < G_N_ELEMENTS(fileProperties); i++)
        if (strcmp(g_type_name(property->owner_type), fileProperties[i].owner) == 0 &&
            strcmp(property->name, fileProperties[i].name) == 0)
            return fileProperties[i].value;
    return VALUE_PLAIN;
}

PropertyValue
ColumnValueOf(GType type)
{
    return type == GDK_TYPE_PIXBUF ? VALUE_PICTURE : VALUE_PLAIN;
}

/* A file that is read as the text is parsed must open at once and be
 * small: the host's own pictures are held to the same limits. */
gboolean
IsFileForValue(const char *path, PropertyValue value)
{
    if (value == VALUE_PICTURE)
        return IsShowablePicture(path);
    if (value == VALUE_FILE)
        return IsReadableFile(path);
    return TRUE;
}
