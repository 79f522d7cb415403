/*
 * ScreenSelectorPictures.h: the window's icon and banner from the host's
 * files.
 */
#ifndef SCREEN_SELECTOR_PICTURES_H
#define SCREEN_SELECTOR_PICTURES_H

#include <gtk/gtk.h>

/* The picture at `path` fitted as the window's icon (within 256 x 256,
 * never enlarged) or as its banner (576 pixels wide, at most 240 high), or
 * null for a path that names no picture that can be shown.  The caller
 * owns a reference. */
GdkPixbuf *LoadIconPicture(const char *path);
GdkPixbuf *LoadBannerPicture(const char *path);

#endif /* SCREEN_SELECTOR_PICTURES_H */
