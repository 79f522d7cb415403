/*
 * ScreenSelectorAccess.cpp: the dialog for everyone.  The library's own
 * translations of the layout's labels, Escape and Return, names that a
 * screen reader announces for the three lists, a visible focus column in
 * the input list, and a window that fits the screen's work area.  All of
 * it is done at run time; the layout text stays as it is.
 */
#include "ScreenSelectorPrivate.h"

#include <dlfcn.h>
#include <libintl.h>

#include <gdk/gdkkeysyms.h>

USE_FIRST_GLIBC_VERSION(dladdr);

#define TEXT_DOMAIN "screen-selector"

/* Relative to the installed library's folder; set by the build. */
#ifndef SELECTOR_INSTALLED_CATALOGS
#define SELECTOR_INSTALLED_CATALOGS "../share/locale"
#endif

/* A layout object of the class asked for, or null: a host may hand over a
 * layout text that lacks one, or has it as something else. */
static GtkWidget *
LayoutWidget(const char *id, GType type)
{
    GObject *object = gtk_builder_get_object(builder, id);

    return object && G_TYPE_CHECK_INSTANCE_TYPE(object, type) ? GTK_WIDGET(object) : NULL;
}

/* ------------------------------------------------------------------------
 * Translations
 * ------------------------------------------------------------------------ */

/* The catalogs go with the library's own file: share/locale of the prefix
 * it is installed in, or the locale/ folder beside it in the build tree. */
static gchar *
FindCatalogs(void)
{
    Dl_info self;
    gchar *folder, *installed, *built;

    if (!dladdr((void *) FindCatalogs, &self) || !self.dli_fname)
        return NULL;
    folder = g_path_get_dirname(self.dli_fname);
    installed = g_build_filename(folder, SELECTOR_INSTALLED_CATALOGS, NULL);
    built = g_build_filename(folder, "locale", NULL);
    g_free(folder);
    if (g_file_test(installed, G_FILE_TEST_IS_DIR)) {
        g_free(built);
        return installed;
    }
    g_free(installed);
    return built;
}

/* The layout's labels in the person's language; the stock buttons follow
 * it already through the toolkit's own catalogs.  In the C locale gettext
 * gives every text back as it is. */
void
UseLibraryTranslations(void)
{
    gchar *catalogs = FindCatalogs();

    if (catalogs)
        bindtextdomain(TEXT_DOMAIN, catalogs);
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
    g_free(catalogs);
    gtk_builder_set_translation_domain(builder, TEXT_DOMAIN);
}

/* ------------------------------------------------------------------------
 * Keys
 * ------------------------------------------------------------------------ */

/* Escape clicks Cancel, so that the layout's own binding of Cancel runs. */
static void
BindEscapeToCancel(GtkWindow *window)
{
    GtkWidget *cancel = LayoutWidget("quitButton", GTK_TYPE_BUTTON);
    GtkAccelGroup *keys;

    if (!cancel)
        return;
    keys = gtk_accel_group_new();
    gtk_window_add_accel_group(window, keys);
    gtk_widget_add_accelerator(cancel, "clicked", keys, GDK_Escape,
                               (GdkModifierType) 0, (GtkAccelFlags) 0);
    g_object_unref(keys);
}

/* Return presses OK unless the focus is on a widget that takes Return
 * itself: a button (Cancel stays Cancel) or a list. */
static void
MakeOkTheDefault(GtkWindow *window)
{
    GtkWidget *ok = LayoutWidget("playButton", GTK_TYPE_BUTTON);

    if (!ok || !gtk_widget_is_ancestor(ok, GTK_WIDGET(window)))
        return;
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    gtk_window_set_default(window, ok);
}

static gboolean
IsPlainReturn(const GdkEventKey *event)
{
    return (event->state & gtk_accelerator_get_default_mod_mask()) == 0 &&
           (event->keyval == GDK_Return || event->keyval == GDK_KP_Enter ||
            event->keyval == GDK_ISO_Enter);
}

/* A row of the resolution or quality list does nothing when activated, so
 * Return there presses OK with the row under the cursor. */
static gboolean
OnChoiceListKeyPress(GtkWidget *list, GdkEventKey *event, gpointer)
{
    GtkWidget *window = gtk_widget_get_toplevel(list);

    return IsPlainReturn(event) && GTK_IS_WINDOW(window) &&
           gtk_window_activate_default(GTK_WINDOW(window));
}

static void
PressOkOnReturnIn(const char *listId)
{
    GtkWidget *list = LayoutWidget(listId, GTK_TYPE_TREE_VIEW);

    if (list)
        g_signal_connect(list, "key-press-event", G_CALLBACK(OnChoiceListKeyPress), NULL);
}

/* ------------------------------------------------------------------------
 * Screen readers
 * ------------------------------------------------------------------------ */

static void
Relate(AtkObject *from, AtkRelationType type, AtkObject *to, AtkRelationType back)
{
    atk_object_add_relationship(from, type, to);
    atk_object_add_relationship(to, back, from);
}

/* A list is announced by the label that stands for it on screen (its
 * name), or by a hint beside it (its description). */
static void
RelateListToLabel(const char *listId, const char *labelId, gboolean asName)
{
    GtkWidget *list = LayoutWidget(listId, GTK_TYPE_TREE_VIEW);
    GtkWidget *label = LayoutWidget(labelId, GTK_TYPE_LABEL);
    AtkObject *listObject, *labelObject;
    const char *text;

    if (!list || !label)
        return;
    listObject = gtk_widget_get_accessible(list);
    labelObject = gtk_widget_get_accessible(label);
    text = gtk_label_get_text(GTK_LABEL(label));
    if (asName) {
        atk_object_set_name(listObject, text);
        Relate(listObject, ATK_RELATION_LABELLED_BY, labelObject, ATK_RELATION_LABEL_FOR);
    } else {
        atk_object_set_description(listObject, text);
        Relate(listObject, ATK_RELATION_DESCRIBED_BY, labelObject,
               ATK_RELATION_DESCRIPTION_FOR);
    }
}

/* ------------------------------------------------------------------------
 * The input list's focus column
 * ------------------------------------------------------------------------ */

/* Left and Right move the column that Return rebinds; the toolkit frames
 * only the whole row, so the cursor's cell in that column gets a frame of
 * its own, in the colour of the row's text, while the list has the focus. */
static gboolean
OnInputListExposed(GtkWidget *widget, GdkEventExpose *event, gpointer)
{
    GtkTreeView *view = GTK_TREE_VIEW(widget);
    GtkTreePath *cursor = NULL;
    GtkTreeViewColumn *column = NULL;
    GdkRectangle cell;
    GtkStateType state;
    GdkGC *pen;

    if (event->window != gtk_tree_view_get_bin_window(view) || !GTK_WIDGET_HAS_FOCUS(widget))
        return FALSE;
    gtk_tree_view_get_cursor(view, &cursor, &column);
    if (cursor && column) {
        gtk_tree_view_get_background_area(view, cursor, column, &cell);
        state = gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(view), cursor)
                    ? GTK_STATE_SELECTED
                    : GTK_STATE_NORMAL;
        pen = widget->style->text_gc[state];
        gdk_gc_set_clip_rectangle(pen, &event->area);
        for (int inset = 0; inset < 2 && cell.width > 2 * inset + 1 &&
                            cell.height > 2 * inset + 1; inset++)
            gdk_draw_rectangle(event->window, pen, FALSE, cell.x + inset, cell.y + inset,
                               cell.width - 2 * inset - 1, cell.height - 2 * inset - 1);
        gdk_gc_set_clip_rectangle(pen, NULL);
    }
    if (cursor)
        gtk_tree_path_free(cursor);
    return FALSE;
}

static void
OnInputListCursorChanged(GtkTreeView *view, gpointer)
{
    gtk_widget_queue_draw(GTK_WIDGET(view));
}

static gboolean
OnInputListFocusChanged(GtkWidget *view, GdkEventFocus *, gpointer)
{
    gtk_widget_queue_draw(view);
    return FALSE;
}

static void
ShowFocusColumn(void)
{
    GtkWidget *list = LayoutWidget("inputList", GTK_TYPE_TREE_VIEW);

    if (!list)
        return;
    g_signal_connect_after(list, "expose-event", G_CALLBACK(OnInputListExposed), NULL);
    g_signal_connect(list, "cursor-changed", G_CALLBACK(OnInputListCursorChanged), NULL);
    g_signal_connect(list, "focus-in-event", G_CALLBACK(OnInputListFocusChanged), NULL);
    g_signal_connect(list, "focus-out-event", G_CALLBACK(OnInputListFocusChanged), NULL);
}

/* ------------------------------------------------------------------------
 * Window size
 * ------------------------------------------------------------------------ */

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
                          gdk_atom_intern("CARDINAL", FALSE), 0, 4096, FALSE, &type,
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

    /* Four values per desktop: x, y, width, height. */
    if (desktops > 0 && current[0] >= 0 && (size_t) current[0] < values / 4)
        desktop = (size_t) current[0];
    if (values >= 4) {
        clear.x = (gint) workArea[4 * desktop];
        clear.y = (gint) workArea[4 * desktop + 1];
        clear.width = (gint) workArea[4 * desktop + 2];
        clear.height = (gint) workArea[4 * desktop + 3];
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
    GtkImage *banner = GTK_IMAGE(LayoutWidget("bannerImage", GTK_TYPE_IMAGE));
    GdkPixbuf *picture, *smaller;
    gint width, height, widthLeft, heightLeft;
    double scale;

    if (!banner || gtk_image_get_storage_type(banner) != GTK_IMAGE_PIXBUF)
        return;
    picture = gtk_image_get_pixbuf(banner);
    width = gdk_pixbuf_get_width(picture);
    height = gdk_pixbuf_get_height(picture);
    widthLeft = width - MAX(needed->width - area->width, 0);
    heightLeft = MIN(height - MAX(needed->height - area->height, 0), area->height / 4);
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

/* A window that would open larger than the work area opens as large as
 * it, centred in it, with the lists scrolling (and the banner smaller when
 * need be); one that fits is left alone. */
static void
FitWindowToWorkArea(GtkWindow *window)
{
    GdkRectangle area;
    GtkRequisition needed;
    gint width, height;

    GetWorkArea(window, &area);
    gtk_window_get_default_size(window, &width, &height);
    gtk_widget_size_request(GTK_WIDGET(window), &needed);
    if (MAX(width, needed.width) <= area.width && MAX(height, needed.height) <= area.height)
        return;

    FitBanner(window, &needed, &area);
    width = MIN(MAX(width, needed.width), area.width);
    height = MIN(MAX(height, needed.height), area.height);
    gtk_window_set_default_size(window, width, height);
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
    gtk_window_move(window, area.x + MAX(area.width - width, 0) / 2,
                    area.y + MAX(area.height - height, 0) / 2);
}

/* ------------------------------------------------------------------------
 * All of it, once the pages are filled and before the window is shown
 * ------------------------------------------------------------------------ */

void
SetupAccess(void)
{
    GtkWindow *window = GTK_WINDOW(gtk_builder_get_object(builder, "screenSelectorWindow"));

    BindEscapeToCancel(window);
    MakeOkTheDefault(window);
    PressOkOnReturnIn("resolutionList");
    PressOkOnReturnIn("qualityList");

    RelateListToLabel("resolutionList", "screenResolutionLabel", TRUE);
    RelateListToLabel("qualityList", "qualityLabel", TRUE);
    RelateListToLabel("inputList", "inputLabel", TRUE);
    RelateListToLabel("inputList", "doubleclickLabel", FALSE);

    ShowFocusColumn();
    FitWindowToWorkArea(window);
}
