/*
 * ScreenSelectorWindow.cpp: the dialog's window: the host's title, icon and
 * banner, and a size that fits the screen.
 */
#include "ScreenSelectorWindow.h"

#include "ScreenSelectorBuilder.h"
#include "ScreenSelectorHost.h"
#include "ScreenSelectorPictures.h"

/* ------------------------------------------------------------------------
 * Title, icon and banner
 * ------------------------------------------------------------------------ */

static void
SetupIcon(GtkWindow *window, const char *iconPath)
{
    GdkPixbuf *icon = LoadIconPicture(iconPath);

    if (icon) {
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }
}

static void
SetupBanner(GtkImage *banner, const char *bannerPath)
{
    GdkPixbuf *picture = LoadBannerPicture(bannerPath);

    if (picture) {
        gtk_image_set_from_pixbuf(banner, picture);
        g_object_unref(picture);
    }
}

void
SetupMainWindow(const char *title, const char *iconPath, const char *bannerPath)
{
    GtkWindow *window = DialogWindow();
    gchar *copy;

    gtk_window_set_title(window, ShownText(title, &copy));
    g_free(copy);
    SetupIcon(window, iconPath);
    SetupBanner(GTK_IMAGE(gtk_builder_get_object(builder, BANNER_ID)), bannerPath);
}

/* ------------------------------------------------------------------------
 * A window that fits the screen
 * ------------------------------------------------------------------------ */

/* The values of a window manager's property that are read: four for each
 * of up to 1,024 desktops. */
#define MAX_PROPERTY_VALUES 4096
/* _NET_WORKAREA gives x, y, width and height for each desktop. */
#define WORKAREA_VALUES 4
/* On a screen that the window does not fit, the banner takes at most this
 * share of the work area's height, so that the lists keep some rows. */
#define BANNER_SHARE_OF_HEIGHT 4

/* A CARDINAL property of the root window as longs, the form in which format
 * 32 data comes from the X library; the caller frees it. */
static long *
GetRootCardinals(GdkWindow *root, const char *name, size_t *count)
{
    GdkAtom type;
    gint format = 0, length = 0;
    guchar *data = NULL;

    *count = 0;
    if (!gdk_property_get(root, gdk_atom_intern(name, FALSE),
                          gdk_atom_intern("CARDINAL", FALSE), 0, MAX_PROPERTY_VALUES, FALSE, &type,
                          &format, &length, &data))
        return NULL;
    if (format == 32 && length > 0)
        *count = (size_t) length / sizeof(long);
    return (long *) data;
}

/* The part of the window's monitor that a window manager leaves free of
 * panels (_NET_WORKAREA of the current desktop), or the whole monitor
 * without one.  The monitor is the pointer's, as for a centred window. */
static void
GetWorkArea(GtkWindow *window, GdkRectangle *area)
{
    GdkScreen *screen = gtk_window_get_screen(window);
    GdkWindow *root = gdk_screen_get_root_window(screen);
    size_t desktops = 0, values = 0, desktop = 0;
    long *current = GetRootCardinals(root, "_NET_CURRENT_DESKTOP", &desktops);
    long *workArea = GetRootCardinals(root, "_NET_WORKAREA", &values);
    GdkRectangle clear, both;
    gint x = 0, y = 0;

    gdk_display_get_pointer(gdk_screen_get_display(screen), NULL, &x, &y, NULL);
    gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, x, y), area);

    if (desktops > 0 && current[0] >= 0 && (size_t) current[0] < values / WORKAREA_VALUES)
        desktop = (size_t) current[0];
    if (values >= WORKAREA_VALUES) {
        const long *desk = &workArea[WORKAREA_VALUES * desktop];
        clear.x = (gint) desk[0];
        clear.y = (gint) desk[1];
        clear.width = (gint) desk[2];
        clear.height = (gint) desk[3];
        /* A work area off this monitor says nothing about it. */
        if (gdk_rectangle_intersect(area, &clear, &both))
            *area = both;
    }
    g_free(current);
    g_free(workArea);
}

/* The banner is the one part of the window that cannot scroll.  On a
 * screen where the window does not fit, it takes at most a quarter of the
 * work area's height, so that the lists keep some rows, and less when the
 * window cannot shrink enough otherwise; it keeps its shape. */
static void
FitBanner(GtkWindow *window, GtkRequisition *needed, const GdkRectangle *area)
{
    GtkImage *banner = GTK_IMAGE(LayoutWidget(BANNER_ID, GTK_TYPE_IMAGE));
    GdkPixbuf *picture, *smaller;
    gint width, height, widthLeft, heightLeft;
    double scale;

    if (!banner || gtk_image_get_storage_type(banner) != GTK_IMAGE_PIXBUF)
        return;
    picture = gtk_image_get_pixbuf(banner);
    width = gdk_pixbuf_get_width(picture);
    height = gdk_pixbuf_get_height(picture);
    widthLeft = width - MAX(needed->width - area->width, 0);
    heightLeft = MIN(height - MAX(needed->height - area->height, 0), area->height / BANNER_SHARE_OF_HEIGHT);
    scale = MIN((double) widthLeft / width, (double) heightLeft / height);
    if (scale >= 1.0)
        return;
    smaller = gdk_pixbuf_scale_simple(picture, MAX((gint) (width * scale), 1),
                                      MAX((gint) (height * scale), 1), GDK_INTERP_BILINEAR);
    if (!smaller)
        return;
    gtk_image_set_from_pixbuf(banner, smaller);
    g_object_unref(smaller);
    gtk_widget_size_request(GTK_WIDGET(window), needed);
}

/* The pages' content, in a large font, can be wider or taller than any
 * screen: it scrolls then, in a scrolled window that takes the pages'
 * place in their box, so that the buttons stay on screen. */
static void
ScrollPages(void)
{
    GtkWidget *pages = LayoutWidget("notebook1", GTK_TYPE_NOTEBOOK);
    GtkWidget *box = pages ? gtk_widget_get_parent(pages) : NULL;
    GtkWidget *scroller;
    gboolean expand, fill;
    guint padding;
    GtkPackType packType;
    gint position;

    if (!box || !GTK_IS_BOX(box))
        return;
    gtk_box_query_child_packing(GTK_BOX(box), pages, &expand, &fill, &padding, &packType);
    gtk_container_child_get(GTK_CONTAINER(box), pages, "position", &position, NULL);
    scroller = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    g_object_ref(pages);
    gtk_container_remove(GTK_CONTAINER(box), pages);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scroller), pages);
    g_object_unref(pages);
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(scroller))),
                                 GTK_SHADOW_NONE);
    gtk_box_pack_start(GTK_BOX(box), scroller, expand, fill, padding);
    gtk_box_set_child_packing(GTK_BOX(box), scroller, expand, fill, padding, packType);
    gtk_box_reorder_child(GTK_BOX(box), scroller, position);
}

/* A row of buttons of equal cells is as wide as four of its widest: with
 * a large font, wider than the screen.  Unequal cells keep Cancel at the
 * left end and OK at the right. */
static void
NarrowButtonRow(gint areaWidth)
{
    GtkWidget *ok = LayoutWidget(OK_BUTTON_ID, GTK_TYPE_BUTTON);
    GtkWidget *row = ok ? gtk_widget_get_parent(ok) : NULL;
    GtkRequisition needed;

    if (!row || !GTK_IS_BOX(row) || !gtk_box_get_homogeneous(GTK_BOX(row)))
        return;
    gtk_widget_size_request(row, &needed);
    if (needed.width > areaWidth)
        gtk_box_set_homogeneous(GTK_BOX(row), FALSE);
}

void
FitWindowToWorkArea(void)
{
    GtkWindow *window = DialogWindow();
    GdkRectangle area;
    GtkRequisition needed;
    gint width, height;

    GetWorkArea(window, &area);
    gtk_window_get_default_size(window, &width, &height);
    gtk_widget_size_request(GTK_WIDGET(window), &needed);
    if (MAX(width, needed.width) <= area.width && MAX(height, needed.height) <= area.height)
        return;

    if (needed.width > area.width || needed.height > area.height) {
        ScrollPages();
        NarrowButtonRow(area.width);
        gtk_widget_size_request(GTK_WIDGET(window), &needed);
    }
    FitBanner(window, &needed, &area);
    width = MIN(MAX(width, needed.width), area.width);
    height = MIN(MAX(height, needed.height), area.height);
    gtk_window_set_default_size(window, width, height);
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, area.x + MAX(area.width - width, 0) / 2,
                    area.y + MAX(area.height - height, 0) / 2);
}
