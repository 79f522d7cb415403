// Real input through the X server, as a person or a window manager gives it.
#include "host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Blocks until the tool has ended, and the main loop with it: the dialog handles the input only
// after the calling step returns. Failures are reported as facts and do not stop the script.
void Xdotool(const std::string &args)
{
    std::string command = "xdotool " + args;
    gint status = 0;
    GError *error = nullptr;

    // False means that the tool did not start, and only then is `error` set; a start that ended
    // badly shows in `status`.
    if (!g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, &error)) {
        Fact("error", std::string("xdotool: ") + error->message);
        g_error_free(error);
    } else if (status != 0) {
        Fact("error", "xdotool failed: " + command);
    }
}

// The pointer goes 3 pixels inside the dialog's corner first, so that the keys reach it where the
// focus follows the pointer.
void SendKeys(const std::string &keys)
{
    GtkWidget *window = Widget(WINDOW_ID);
    int x = 0, y = 0;

    gdk_window_get_origin(window->window, &x, &y);
    Xdotool("mousemove " + std::to_string(x + 3) + " " + std::to_string(y + 3) +
            " key --delay 60 " + keys);
}

void RealClick(int x, int y, int count)
{
    // No --sync: it waits for the pointer to move, which takes seconds when
    // it is there already; the server handles the move before the clicks.
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) +
            " click --repeat " + std::to_string(count) + " --delay 80 1");
}

void RealClickWidget(GtkWidget *widget)
{
    int x, y;
    WidgetCentre(widget, &x, &y);
    RealClick(x, y);
}

// In screen coordinates, as xdotool needs them.
GdkRectangle WidgetArea(GtkWidget *widget)
{
    GdkRectangle area = { 0, 0, widget->allocation.width, widget->allocation.height };

    gdk_window_get_origin(widget->window, &area.x, &area.y);
    // A widget without a window draws on its parent's: with that window at 100,50 and the
    // allocation at 10,20, the area starts at 110,70.
    if (!gtk_widget_get_has_window(widget)) {
        area.x += widget->allocation.x;
        area.y += widget->allocation.y;
    }
    return area;
}

void WidgetCentre(GtkWidget *widget, int *x, int *y)
{
    GdkRectangle area = WidgetArea(widget);

    *x = area.x + area.width / 2;
    *y = area.y + area.height / 2;
}

// A negative column means the first one. The cell area is relative to the bin window, which holds
// the rows without the headers, so that window's origin is added.
void CellCentre(GtkTreeView *view, int row, int column, int *x, int *y)
{
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle cell;
    int originX = 0, originY = 0;

    gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, column < 0 ? 0 : column),
                                &cell);
    gtk_tree_path_free(path);
    gdk_window_get_origin(gtk_tree_view_get_bin_window(view), &originX, &originY);
    *x = originX + cell.x + cell.width / 2;
    *y = originY + cell.y + cell.height / 2;
}

// Needs a finished WaitForDialog step, which stores the id.
void SendDeleteWindow()
{
    SendDeleteWindow(DialogXid());
}

void SendDeleteWindow(unsigned long xid)
{
    // A separate connection, as a window manager has.
    Display *display = XOpenDisplay(nullptr);
    XEvent event = {};

    if (!display) {
        Fact("error", "no second connection to the X server");
        return;
    }
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, xid, False, NoEventMask, &event);
    // Closing also sends what is still queued, so the event needs no flush of its own.
    XCloseDisplay(display);
}
