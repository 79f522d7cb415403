/*
 * ScreenSelectorLayoutError.h: how a layout that cannot make a dialog is
 * told, by the scan of its text and by the builder's checks alike: one
 * builder error, with the first reason found.
 */
#ifndef SCREEN_SELECTOR_LAYOUT_ERROR_H
#define SCREEN_SELECTOR_LAYOUT_ERROR_H

#include <gtk/gtk.h>

/* Sets *error to a builder error with the message given, unless it is set
 * already (the first reason is the one reported); returns false. */
gboolean FailLayout(GError **error, const char *format, ...) G_GNUC_PRINTF(2, 3);

#endif /* SCREEN_SELECTOR_LAYOUT_ERROR_H */
