/*
 * ScreenSelectorLayoutScan.h: a look at a layout text before the builder
 * parses it, for what the builder would take whole or abort the process on,
 * and for the translation domain that it names.
 */
#ifndef SCREEN_SELECTOR_LAYOUT_SCAN_H
#define SCREEN_SELECTOR_LAYOUT_SCAN_H

#include <stddef.h>

#include <gtk/gtk.h>

/* False, with *error set, for a text that is too large or too deep, or
 * that holds what the builder aborts on; class names are resolved as
 * `builder` resolves them.  Markup errors are left to the builder, which
 * reports them in its own words.  On true, *domain is the translation
 * domain that the text names (to be freed), or null: the builder must have
 * it before the parse. */
gboolean ScanLayout(GtkBuilder *builder, const char *text, size_t length, gchar **domain,
                    GError **error);

#endif /* SCREEN_SELECTOR_LAYOUT_SCAN_H */
