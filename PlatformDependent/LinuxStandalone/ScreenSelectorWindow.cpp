/*
 * ScreenSelectorWindow.cpp: the dialog's window: the host's title, icon and
 * banner, and a size that fits the screen with the window manager's frame
 * and panels, with each list's choice in view, above a game's fullscreen
 * window.
 */
#include "ScreenSelectorWindow.h"

#include "ScreenSelectorBuilder.h"
#include "ScreenSelectorHost.h"
#include "ScreenSelectorPictures.h"

#include <string.h>
#include <unistd.h>

#include <X11/Xatom.h>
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
/* _NET_WM_STRUT gives the left, right, top and bottom struts;
 * _NET_WM_STRUT_PARTIAL adds where each starts and ends along its side. */
#define STRUT_VALUES 4
#define STRUT_PARTIAL_VALUES 12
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

/* A property of format 32 of any window (a panel's may be gone by the
 * time it is read) as longs, the form in which the X library gives such
 * data; the caller frees it with g_free. */
static long *
GetLongs(Window xid, const char *name, Atom type, size_t *count)
{
    GdkDisplay *display = gdk_display_get_default();
    Atom actual = None;
    int format = 0;
    unsigned long length = 0, after = 0;
    unsigned char *data = NULL;
    long *values = NULL;

    *count = 0;
    gdk_error_trap_push();
    if (XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), xid,
                           gdk_x11_get_xatom_by_name_for_display(display, name), 0,
                           MAX_PROPERTY_VALUES, False, type, &actual, &format, &length, &after,
                           &data) == Success &&
        format == 32 && length > 0) {
        values = g_new(long, length);
        memcpy(values, data, length * sizeof(long));
        *count = length;
    }
    if (data)
        XFree(data);
    gdk_error_trap_pop();
    return values;
}

static long *
GetCardinals(Window xid, const char *name, size_t *count)
{
    return GetLongs(xid, name, XA_CARDINAL, count);
}

/* The sides of the screen that a panel keeps for itself (_NET_WM_STRUT_PARTIAL,
 * else _NET_WM_STRUT: the whole length of each side), taken off the area
 * where they reach into it; a strut that would leave nothing is not taken. */
static void
LeaveStrut(Window panel, gint screenWidth, gint screenHeight, GdkRectangle *area)
{
    size_t count = 0;
    long *strut = GetCardinals(panel, "_NET_WM_STRUT_PARTIAL", &count);
    long s[STRUT_PARTIAL_VALUES] = { 0, 0, 0, 0, 0, screenHeight - 1, 0, screenHeight - 1,
                                     0, screenWidth - 1, 0, screenWidth - 1 };
    gint left = area->x, top = area->y;
    gint right = area->x + area->width, bottom = area->y + area->height;

    if (count < STRUT_PARTIAL_VALUES) {
        g_free(strut);
        strut = GetCardinals(panel, "_NET_WM_STRUT", &count);
        count = MIN(count, STRUT_VALUES);
    }
    if (count < STRUT_VALUES) {
        g_free(strut);
        return;
    }
    memcpy(s, strut, MIN(count, (size_t) STRUT_PARTIAL_VALUES) * sizeof(long));
    g_free(strut);
    /* Each side's strut and the stretch of that side that it covers. */
    if (s[0] > 0 && s[4] < bottom && s[5] >= top)
        left = MAX(left, (gint) MIN(s[0], screenWidth));
    if (s[1] > 0 && s[6] < bottom && s[7] >= top)
        right = MIN(right, (gint) MAX(screenWidth - s[1], 0));
    if (s[2] > 0 && s[8] < right && s[9] >= left)
        top = MAX(top, (gint) MIN(s[2], screenHeight));
    if (s[3] > 0 && s[10] < right && s[11] >= left)
        bottom = MIN(bottom, (gint) MAX(screenHeight - s[3], 0));
    if (left < right && top < bottom) {
        area->x = left;
        area->y = top;
        area->width = right - left;
        area->height = bottom - top;
    }
}

/* Where the window manager names no work area (awesome, enlightenment),
 * the panels are known only by their struts: those of the windows that it
 * manages (a panel such as xfce4-panel) and of the root's own children
 * (awesome's bar, which it does not list). */
static void
LeavePanels(GdkScreen *screen, GdkRectangle *area)
{
    Display *x = GDK_SCREEN_XDISPLAY(screen);
    Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));
    Window parent = None, *children = NULL;
    unsigned int childCount = 0;
    size_t clientCount = 0;
    long *clients = GetLongs(root, "_NET_CLIENT_LIST", XA_WINDOW, &clientCount);
    gint width = gdk_screen_get_width(screen), height = gdk_screen_get_height(screen);

    for (size_t i = 0; i < clientCount; i++)
        LeaveStrut((Window) clients[i], width, height, area);
    g_free(clients);
    gdk_error_trap_push();
    if (XQueryTree(x, root, &root, &parent, &children, &childCount)) {
        for (unsigned int i = 0; i < childCount; i++)
            LeaveStrut(children[i], width, height, area);
        XFree(children);
    }
    gdk_error_trap_pop();
}

/* The part of the window's monitor that a window manager leaves free of
 * panels (_NET_WORKAREA of the current desktop, else the struts of its
 * panels), or the whole monitor without one.  The monitor is the
 * pointer's, as for a centred window. */
static void
GetWorkArea(GtkWindow *window, GdkRectangle *monitor, GdkRectangle *area)
{
    GdkScreen *screen = gtk_window_get_screen(window);
    Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));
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
    } else {
        LeavePanels(screen, area);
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
    long *sides = GetCardinals(GDK_WINDOW_XID(window), "_NET_FRAME_EXTENTS", &values);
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

/* The notebook's content, in a large font, can be wider or taller than any
 * screen: it scrolls then, in a scrolled window that takes the notebook's
 * place in its box, so that the buttons stay on screen. */
static void
ScrollNotebook(void)
{
    GtkWidget *notebook = LayoutWidget(NOTEBOOK_ID, GTK_TYPE_NOTEBOOK);
    GtkWidget *box = notebook ? gtk_widget_get_parent(notebook) : NULL;
    GtkWidget *scroller;
    gboolean expand, fill;
    guint padding;
    GtkPackType packType;
    gint position;

    if (!box || !GTK_IS_BOX(box))
        return; /* no box, or scrolling already */
    gtk_box_query_child_packing(GTK_BOX(box), notebook, &expand, &fill, &padding, &packType);
    gtk_container_child_get(GTK_CONTAINER(box), notebook, "position", &position, NULL);
    scroller = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    g_object_ref(notebook);
    gtk_container_remove(GTK_CONTAINER(box), notebook);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scroller), notebook);
    g_object_unref(notebook);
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

/* Centred in the work area with its frame.  The position asked for is the
 * window's own, with static gravity, whatever the layout says: the one
 * meaning that every window manager gives it (enlightenment takes any
 * position as the window's own, also with north-west gravity). */
static void
PlaceInWorkArea(GtkWindow *window, gint width, gint height, const GtkBorder *frame,
                const GdkRectangle *area)
{
    gint outerWidth = width + frame->left + frame->right;
    gint outerHeight = height + frame->top + frame->bottom;

    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
    gtk_window_move(window, area->x + MAX(area->width - outerWidth, 0) / 2 + frame->left,
                    area->y + MAX(area->height - outerHeight, 0) / 2 + frame->top);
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
        ScrollNotebook();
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

/* The frame that the window was last fitted with.  The frame that counts
 * is the window manager's latest, but one that is not larger on any side
 * leaves the window as it is: awesome writes an empty frame before the
 * real one, enlightenment answers the frame request with an empty one and
 * frames the window later, and a frame that shrinks for a while (a
 * maximised window's) and comes back moves nothing. */
static GtkBorder fittedFrame;

static gboolean
FrameGrew(const GtkBorder *frame)
{
    return frame->left > fittedFrame.left || frame->right > fittedFrame.right ||
           frame->top > fittedFrame.top || frame->bottom > fittedFrame.bottom;
}

static void
FitWithFrame(GtkWindow *window, const GdkRectangle *monitor, const GdkRectangle *area,
             const GtkBorder *frame)
{
    fittedFrame = *frame;
    FitInside(window, monitor, area, frame);
}

/* A window manager puts the frame in _NET_FRAME_EXTENTS as it frames the
 * window, and may write it again: the window is fitted again whenever the
 * frame grows, for as long as the dialog runs. */
static gboolean
OnFrameChanged(GtkWidget *widget, GdkEventProperty *event, gpointer)
{
    GdkRectangle monitor, area;
    GtkBorder frame;

    if (event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS") ||
        event->state != GDK_PROPERTY_NEW_VALUE)
        return FALSE;
    GetWorkArea(GTK_WINDOW(widget), &monitor, &area);
    ReadFrame(widget->window, &area, &frame);
    if (FrameGrew(&frame))
        FitWithFrame(GTK_WINDOW(widget), &monitor, &area, &frame);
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

/* ------------------------------------------------------------------------
 * The choice in view
 *
 * A fit gives the window its new size later, as the window manager
 * answers, and a list that was scrolled to its selected row at one size
 * can lose it at the next: each list brings its selected row back into
 * view whenever its height changes.
 * ------------------------------------------------------------------------ */

static void
ShowSelectedRow(GtkTreeView *view)
{
    GList *rows = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(view), NULL);

    if (rows)
        gtk_tree_view_scroll_to_cell(view, (GtkTreePath *) rows->data, NULL, FALSE, 0, 0);
    for (GList *row = rows; row; row = row->next)
        gtk_tree_path_free((GtkTreePath *) row->data);
    g_list_free(rows);
}

static void
OnListAllocated(GtkWidget *list, GtkAllocation *allocation, gpointer)
{
    gint height = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(list), "selector-list-height"));

    if (allocation->height == height)
        return;
    g_object_set_data(G_OBJECT(list), "selector-list-height", GINT_TO_POINTER(allocation->height));
    ShowSelectedRow(GTK_TREE_VIEW(list));
}

static void
KeepSelectedRowsInView(GtkWidget *widget, gpointer)
{
    if (GTK_IS_TREE_VIEW(widget))
        g_signal_connect(widget, "size-allocate", G_CALLBACK(OnListAllocated), NULL);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), KeepSelectedRowsInView, NULL);
}

/* ------------------------------------------------------------------------
 * Above a game's fullscreen window
 * ------------------------------------------------------------------------ */

static gboolean
HasAtom(Window xid, const char *property, const char *value)
{
    GdkDisplay *display = gdk_display_get_default();
    Atom wanted = gdk_x11_get_xatom_by_name_for_display(display, value);
    size_t count = 0;
    long *atoms = GetLongs(xid, property, XA_ATOM, &count);
    gboolean found = FALSE;

    for (size_t i = 0; i < count && !found; i++)
        found = (Atom) atoms[i] == wanted;
    g_free(atoms);
    return found;
}

/* The active window when it is fullscreen (the host's game, in the
 * in-game settings case), or None. */
static Window
ActiveFullscreenWindow(GdkScreen *screen)
{
    size_t count = 0;
    long *active = GetLongs(GDK_WINDOW_XID(gdk_screen_get_root_window(screen)),
                            "_NET_ACTIVE_WINDOW", XA_WINDOW, &count);
    Window found = count > 0 ? (Window) active[0] : None;

    g_free(active);
    if (found == None || !HasAtom(found, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"))
        return None;
    return found;
}

static gboolean
IsOwnWindow(Window xid)
{
    size_t count = 0;
    long *pid = GetCardinals(xid, "_NET_WM_PID", &count);
    gboolean own = count > 0 && pid[0] == (long) getpid();

    g_free(pid);
    return own;
}

/* Over a fullscreen window a new normal window is stacked below it by
 * some window managers (enlightenment), or not shown at all (i3): the
 * dialog goes above it as a dialog kept above, and belongs to it where it
 * is the host's own, which every manager shows above its window.  Only
 * then, so that on a plain desktop it is a window like any other. */
static void
RiseAboveFullscreen(GtkWindow *window)
{
    Window game = ActiveFullscreenWindow(gtk_window_get_screen(window));
    GdkWindow *foreign;

    if (game == None)
        return;
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_keep_above(window, TRUE);
    if (!IsOwnWindow(game))
        return;
    gtk_widget_realize(GTK_WIDGET(window));
    foreign = gdk_window_foreign_new_for_display(gtk_widget_get_display(GTK_WIDGET(window)), game);
    if (foreign) {
        gdk_window_set_transient_for(GTK_WIDGET(window)->window, foreign);
        g_object_unref(foreign);
    }
}

/* ------------------------------------------------------------------------
 * The fit
 * ------------------------------------------------------------------------ */

void
FitWindowToWorkArea(void)
{
    GtkWindow *window = DialogWindow();
    GdkRectangle monitor, area;
    GtkBorder frame = { 0, 0, 0, 0 };

    RiseAboveFullscreen(window);
    GetWorkArea(window, &monitor, &area);
    if (!FitsAnyFrame(window, &area))
        GetFrame(window, &area, &frame);
    gtk_widget_add_events(GTK_WIDGET(window), GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(window, "property-notify-event", G_CALLBACK(OnFrameChanged), NULL);
    KeepSelectedRowsInView(GTK_WIDGET(window), NULL);
    FitWithFrame(window, &monitor, &area, &frame);
}
