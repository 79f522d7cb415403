/*
 * ScreenSelectorWindow.cpp: dresses the dialog's window with the host's
 * title, icon and banner.
 */
#include "ScreenSelectorPrivate.h"

void
SetupMainWindow(const char *title, const char *iconPath, const char *bannerPath)
{
    GtkWindow *window =
        GTK_WINDOW(gtk_builder_get_object(builder, "screenSelectorWindow"));
    GtkImage *banner = GTK_IMAGE(gtk_builder_get_object(builder, "bannerImage"));
    GError *error = NULL;
    GdkPixbuf *picture;
    gchar *copy;

    gtk_window_set_title(window, ShownText(title, &copy));
    g_free(copy);

    /* A missing icon is not worth a message; the error record keeps the
     * toolkit from printing one. */
    if (!gtk_window_set_icon_from_file(window, iconPath, &error))
        g_clear_error(&error);

    picture = gdk_pixbuf_new_from_file_at_scale(bannerPath, 576, -1, TRUE, NULL);
    if (picture) {
        gtk_image_set_from_pixbuf(banner, picture);
        g_object_unref(picture);
    }
}
