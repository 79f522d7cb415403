/*
 * ScreenSelectorWindow.cpp: the dialog's window: the host's title, icon and
 * banner, and a size that fits the screen with the window manager's frame.
 */
#include "ScreenSelectorWindow.h"

#include "ScreenSelectorBuilder.h"
#include "ScreenSelectorHost.h"
#include "ScreenSelectorPictures.h"

#include <string.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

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
    SetupBanner(GTK_IMAGE(LayoutWidget(BANNER_ID, GTK_TYPE_IMAGE)), bannerPath);
}

/* ------------------------------------------------------------------------
 * A window that fits the screen
 * ------------------------------------------------------------------------ */

/* The values of a window manager's property that are read: four for each
 * of up to 1,024 desktops. */
#define MAX_PROPERTY_VALUES 4096
/* _NET_WORKAREA gives x, y, width and height for each desktop. */
#define WORKAREA_VALUES 4
/* _NET_FRAME_EXTENTS gives the frame's left, right, top and bottom. */
#define FRAME_VALUES 4
/* How long a window manager that offers to tell its frame before the
 * window is shown may take to answer (those tried answer within 2 ms), and
 * how often the answer is looked for: the dialog never waits longer for
 * one that does not answer. */
#define FRAME_WAIT_MS 100
#define FRAME_POLL_MS 2
/* Room to spare, across and down, that takes any window manager's frame:
 * a window with that much room is not held up asking for its frame. */
#define ANY_FRAME 128
/* On a screen that the window does not fit, the banner takes at most the
 * work area's height divided by this, so that the lists keep some rows. */
#define BANNER_HEIGHT_DIVISOR 4

/* A CARDINAL property of a window as longs, the form in which format 32
 * data comes from the X library; the caller frees it. */
static long *
GetCardinals(GdkWindow *window, const char *name, size_t *count)
{
    GdkAtom type;
    gint format = 0, length = 0;
    guchar *data = NULL;

    *count = 0;
    if (!gdk_property_get(window, gdk_atom_intern(name, FALSE),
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
GetWorkArea(GtkWindow *window, GdkRectangle *monitor, GdkRectangle *area)
{
    GdkScreen *screen = gtk_window_get_screen(window);
    GdkWindow *root = gdk_screen_get_root_window(screen);
    size_t desktops = 0, values = 0, desktop = 0;
    long *current = GetCardinals(root, "_NET_CURRENT_DESKTOP", &desktops);
    long *workArea = GetCardinals(root, "_NET_WORKAREA", &values);
    GdkRectangle clear;
    gint x = 0, y = 0;

    gdk_display_get_pointer(gdk_screen_get_display(screen), NULL, &x, &y, NULL);
    gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, x, y), monitor);
    *area = *monitor;

    if (desktops > 0 && current[0] >= 0 && (size_t) current[0] < values / WORKAREA_VALUES)
        desktop = (size_t) current[0];
    if (values >= WORKAREA_VALUES) {
        const long *desk = &workArea[WORKAREA_VALUES * desktop];
        clear.x = (gint) desk[0];
        clear.y = (gint) desk[1];
        clear.width = (gint) desk[2];
        clear.height = (gint) desk[3];
        /* A work area off this monitor says nothing about it. */
        if (!gdk_rectangle_intersect(monitor, &clear, area))
            *area = *monitor;
    }
    g_free(current);
    g_free(workArea);
}

/* Two sides of a frame that leave room for a window between them. */
static gboolean
LeavesRoom(long before, long after, gint room)
{
    return before >= 0 && after >= 0 && before < room && after < room - before;
}

/* Whether the window manager has put the frame in _NET_FRAME_EXTENTS; a
 * frame that would leave the window no room in the work area is taken as
 * none. */
static gboolean
ReadFrame(GdkWindow *window, const GdkRectangle *area, GtkBorder *frame)
{
    size_t values = 0;
    long *sides = GetCardinals(window, "_NET_FRAME_EXTENTS", &values);
    gboolean answered = values >= FRAME_VALUES;

    frame->left = frame->right = frame->top = frame->bottom = 0;
    if (answered && LeavesRoom(sides[0], sides[1], area->width) &&
        LeavesRoom(sides[2], sides[3], area->height)) {
        frame->left = (gint) sides[0];
        frame->right = (gint) sides[1];
        frame->top = (gint) sides[2];
        frame->bottom = (gint) sides[3];
    }
    g_free(sides);
    return answered;
}

/* _NET_REQUEST_FRAME_EXTENTS: the window manager puts the frame that it
 * would give the window into the window's _NET_FRAME_EXTENTS. */
static void
RequestFrame(GdkWindow *window)
{
    GdkDisplay *display = gdk_drawable_get_display(window);
    GdkWindow *root = gdk_screen_get_root_window(gdk_drawable_get_screen(window));
    XEvent request;

    memset(&request, 0, sizeof request);
    request.xclient.type = ClientMessage;
    request.xclient.window = GDK_WINDOW_XID(window);
    request.xclient.message_type =
        gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(root), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

static gboolean
ManagerSupports(GtkWindow *window, const char *hint)
{
    return gdk_x11_screen_supports_net_wm_hint(gtk_window_get_screen(window),
                                               gdk_atom_intern_static_string(hint));
}

/* The frame that the window manager will put around the window, asked for
 * before the window is shown: whether it said.  Without a window manager
 * the window has no frame, and none is asked for. */
static gboolean
GetFrame(GtkWindow *window, const GdkRectangle *area, GtkBorder *frame)
{
    gint64 deadline = g_get_monotonic_time() + FRAME_WAIT_MS * G_TIME_SPAN_MILLISECOND;
    GdkWindow *own;

    frame->left = frame->right = frame->top = frame->bottom = 0;
    if (!ManagerSupports(window, "_NET_REQUEST_FRAME_EXTENTS"))
        return FALSE;
    gtk_widget_realize(GTK_WIDGET(window));
    own = GTK_WIDGET(window)->window;
    RequestFrame(own);
    while (!ReadFrame(own, area, frame)) {
        if (g_get_monotonic_time() >= deadline)
            return FALSE;
        g_usleep(FRAME_POLL_MS * G_TIME_SPAN_MILLISECOND);
    }
    return TRUE;
}

/* The size that the window's content asks for; one that a layout's absurd
 * sizes have wrapped negative is larger than any screen. */
static void
RequestSize(GtkWindow *window, GtkRequisition *needed)
{
    gtk_widget_size_request(GTK_WIDGET(window), needed);
    if (needed->width < 0)
        needed->width = G_MAXINT;
    if (needed->height < 0)
        needed->height = G_MAXINT;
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
    gint width, height;
    gint64 widthLeft, heightLeft;
    double scale;

    if (!banner || gtk_image_get_storage_type(banner) != GTK_IMAGE_PIXBUF)
        return;
    picture = gtk_image_get_pixbuf(banner);
    width = gdk_pixbuf_get_width(picture);
    height = gdk_pixbuf_get_height(picture);
    /* In 64 bits: a request can be as large as a gint holds. */
    widthLeft = width - MAX((gint64) needed->width - area->width, 0);
    heightLeft = MIN(height - MAX((gint64) needed->height - area->height, 0),
                     area->height / BANNER_HEIGHT_DIVISOR);
    scale = MAX(MIN((double) widthLeft / width, (double) heightLeft / height), 0.0);
    if (scale >= 1.0)
        return;
    smaller = gdk_pixbuf_scale_simple(picture, MAX((gint) (width * scale), 1),
                                      MAX((gint) (height * scale), 1), GDK_INTERP_BILINEAR);
    if (!smaller)
        return;
    gtk_image_set_from_pixbuf(banner, smaller);
    g_object_unref(smaller);
    RequestSize(window, needed);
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
        return; /* no box, or scrolling already */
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

/* Centred in the work area with its frame.  The position is the frame's
 * top left corner with north-west gravity, whatever the layout says. */
static void
PlaceInWorkArea(GtkWindow *window, gint width, gint height, const GtkBorder *frame,
                const GdkRectangle *area)
{
    gint outerWidth = width + frame->left + frame->right;
    gint outerHeight = height + frame->top + frame->bottom;

    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_set_gravity(window, GDK_GRAVITY_NORTH_WEST);
    gtk_window_move(window, area->x + MAX(area->width - outerWidth, 0) / 2,
                    area->y + MAX(area->height - outerHeight, 0) / 2);
}

static gboolean
Contains(const GdkRectangle *area, const GdkRectangle *part)
{
    return part->x >= area->x && part->y >= area->y &&
           part->x + part->width <= area->x + area->width &&
           part->y + part->height <= area->y + area->height;
}

/* A window that the layout centres, the toolkit centres on the monitor,
 * its frame's top left corner there: with a panel, or with a tall frame,
 * part of it may end up off the work area.  Such a one keeps its size and
 * is centred in the work area instead. */
static void
KeepInWorkArea(GtkWindow *window, gint width, gint height, const GtkBorder *frame,
               const GdkRectangle *monitor, const GdkRectangle *area)
{
    GtkWindowPosition position;
    GdkRectangle centred;

    g_object_get(window, "window-position", &position, NULL);
    if (position != GTK_WIN_POS_CENTER && position != GTK_WIN_POS_CENTER_ALWAYS)
        return;
    centred.x = monitor->x + (monitor->width - width) / 2;
    centred.y = monitor->y + (monitor->height - height) / 2;
    centred.width = width + frame->left + frame->right;
    centred.height = height + frame->top + frame->bottom;
    if (!Contains(area, &centred))
        PlaceInWorkArea(window, width, height, frame, area);
}

/* The window within the work area, its frame included, at the layout's
 * size where that fits: the first time before it is shown, and again once
 * it is framed where the window manager did not say the frame before. */
static void
FitInside(GtkWindow *window, const GdkRectangle *monitor, const GdkRectangle *area,
          const GtkBorder *frame)
{
    GdkRectangle inside = { area->x + frame->left, area->y + frame->top,
                            area->width - frame->left - frame->right,
                            area->height - frame->top - frame->bottom };
    GtkRequisition needed;
    gint width, height;

    gtk_window_get_default_size(window, &width, &height);
    RequestSize(window, &needed);
    if (MAX(width, needed.width) <= inside.width && MAX(height, needed.height) <= inside.height) {
        KeepInWorkArea(window, MAX(width, needed.width), MAX(height, needed.height), frame,
                       monitor, area);
        return;
    }

    if (needed.width > inside.width || needed.height > inside.height) {
        ScrollPages();
        NarrowButtonRow(inside.width);
        RequestSize(window, &needed);
    }
    FitBanner(window, &needed, &inside);
    width = MIN(MAX(width, needed.width), inside.width);
    height = MIN(MAX(height, needed.height), inside.height);
    gtk_window_set_default_size(window, width, height);
    gtk_window_resize(window, width, height);
    PlaceInWorkArea(window, width, height, frame, area);
}

/* A window manager that does not tell the frame beforehand puts it in
 * _NET_FRAME_EXTENTS as it frames the window. */
static gboolean
OnWindowFramed(GtkWidget *widget, GdkEventProperty *event, gpointer)
{
    GdkRectangle monitor, area;
    GtkBorder frame;

    if (event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS") ||
        event->state != GDK_PROPERTY_NEW_VALUE)
        return FALSE;
    g_signal_handlers_disconnect_by_func(widget, (gpointer) OnWindowFramed, NULL);
    GetWorkArea(GTK_WINDOW(widget), &monitor, &area);
    ReadFrame(widget->window, &area, &frame);
    FitInside(GTK_WINDOW(widget), &monitor, &area, &frame);
    return FALSE;
}

static gboolean
FitsAnyFrame(GtkWindow *window, const GdkRectangle *area)
{
    GtkRequisition needed;
    gint width, height;

    gtk_window_get_default_size(window, &width, &height);
    RequestSize(window, &needed);
    return (gint64) MAX(width, needed.width) + ANY_FRAME <= area->width &&
           (gint64) MAX(height, needed.height) + ANY_FRAME <= area->height;
}

void
FitWindowToWorkArea(void)
{
    GtkWindow *window = DialogWindow();
    GdkRectangle monitor, area;
    GtkBorder frame = { 0, 0, 0, 0 };

    GetWorkArea(window, &monitor, &area);
    if (!FitsAnyFrame(window, &area) && !GetFrame(window, &area, &frame) &&
        ManagerSupports(window, "_NET_FRAME_EXTENTS")) {
        gtk_widget_add_events(GTK_WIDGET(window), GDK_PROPERTY_CHANGE_MASK);
        g_signal_connect(window, "property-notify-event", G_CALLBACK(OnWindowFramed), NULL);
    }
    FitInside(window, &monitor, &area, &frame);
}
