/*
 * ScreenSelectorLayoutValues.h: the values of a layout text's properties
 * and store rows that name a file, or a widget that goes inside another,
 * read as the builder reads them.
 */
#ifndef SCREEN_SELECTOR_LAYOUT_VALUES_H
#define SCREEN_SELECTOR_LAYOUT_VALUES_H

#include "ScreenSelectorLayoutTree.h"
#include "ScreenSelectorLayoutTypes.h"

#include <gtk/gtk.h>

/* The value of the attribute `wanted` of an element, as the builder reads
 * it, or null. */
const gchar *ElementAttribute(const gchar **names, const gchar **values, const char *wanted);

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

/* Starts reading a value of `kind` (none for VALUE_PLAIN) of the object
 * `holder`, from the attributes of its element. */
void StartLayoutValue(LayoutValue *value, PropertyValue kind, gboolean byText,
                      const char *holder, const gchar **names, const gchar **values,
                      GtkBuilder *builder);
/* Takes a text of the value, translated as the builder translates it in
 * `domain`; what a whole value names goes into `tree`.  False for a file
 * that may not be read: *file is then its name, to be freed. */
gboolean AddLayoutValueText(LayoutValue *value, const gchar *text, gsize length,
                            const gchar *domain, LayoutTree *tree, gchar **file);
gboolean FinishLayoutValue(LayoutValue *value, const gchar *domain, LayoutTree *tree,
                           gchar **file);
void ClearLayoutValue(LayoutValue *value);

#endif /* SCREEN_SELECTOR_LAYOUT_VALUES_H */
