/*
 * ScreenSelectorLayoutTypes.h: what a layout text may hold, class by
 * class: the objects, store columns and children that the toolkit's
 * builder can make, and what a property's value makes it do.
 */
#ifndef SCREEN_SELECTOR_LAYOUT_TYPES_H
#define SCREEN_SELECTOR_LAYOUT_TYPES_H

#include <gtk/gtk.h>

/* Whether the type system can make an object of class `type`: none of an
 * abstract class or an interface. */
gboolean CanHaveObjects(GType type);
/* Whether `type` is a class that GTK+ 2 layouts hold: widgets and the
 * toolkit's other GtkObject classes, classes that take part in the
 * builder's parse (GtkBuildable), and the few plain objects that layouts
 * hold besides (text buffers, tree model filters, ...). */
gboolean IsLayoutClass(GType type);
/* Whether an object of class `child` can be a child of one of `parent`,
 * for the parents that take it without looking: an action group takes
 * actions only. */
gboolean CanBeChildOf(GType child, GType parent);
/* Whether a list or tree store can hold a column of `type`. */
gboolean StoreHoldsType(GType type);

/* What a property's value makes the builder or the object do. */
typedef enum {
    VALUE_PLAIN,   /* nothing that the scan looks at */
    VALUE_PICTURE, /* reads the picture file that it names */
    VALUE_FILE,    /* reads the file that it names */
    VALUE_CHILD,   /* puts the widget that it names inside the object */
    VALUE_PARENT,  /* puts the object inside the container that it names */
} PropertyValue;

/* Of property `name` of an object of class `type`, or with `packing` of
 * the child property `name` of a child of container class `type`. */
PropertyValue PropertyValueOf(GType type, const char *name, gboolean packing);
/* What a store's column of `type` makes of a row's value. */
PropertyValue ColumnValueOf(GType type);
/* Whether the file at `path` may be read as `value` names it. */
gboolean IsFileForValue(const char *path, PropertyValue value);

#endif /* SCREEN_SELECTOR_LAYOUT_TYPES_H */
