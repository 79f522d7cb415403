/*
 * ScreenSelectorPictures.h: the window's icon and banner from the host's
 * files, and the test of the files that a layout names.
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

/* Whether `path` names a picture that the two above would show (a regular
 * file of a plain format within their limits), from its header alone; and
 * whether it names a regular file within their size limit, which opening
 * cannot block on. */
gboolean IsShowablePicture(const char *path);
gboolean IsReadableFile(const char *path);

#endif /* SCREEN_SELECTOR_PICTURES_H */
