/*
 * ScreenSelectorAccess.cpp: the dialog for every way of using it: Escape,
 * Return and Ctrl+Page_Up/Down, rows chosen by any means, a visible focus
 * column in the input list, what a screen reader announces (the three
 * lists, each once, the input list's columns, the banner, no empty
 * labels), and the window's role, by which a host's rebinding window finds
 * the dialog.  All of it is added at run time; the layout text stays as it
 * is.
 */
#include "ScreenSelectorAccess.h"

#include "ScreenSelectorBuilder.h"
#include "ScreenSelectorLists.h"

#include <gdk/gdkkeysyms.h>

/* ------------------------------------------------------------------------
 * Keys
 * ------------------------------------------------------------------------ */

/* Escape clicks Cancel, so that the layout's own binding of Cancel runs. */
static void
BindEscapeToCancel(GtkWindow *window)
{
    GtkWidget *cancel = LayoutWidget(CANCEL_BUTTON_ID, GTK_TYPE_BUTTON);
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
    GtkWidget *ok = LayoutWidget(OK_BUTTON_ID, GTK_TYPE_BUTTON);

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

/* The notebook's Ctrl+Page_Up and Ctrl+Page_Down turn its pages only from
 * its tab strip: in a list they move the list's cursor instead.  They turn
 * the pages from anywhere in the dialog, as the notebook itself does it
 * (wrapping around where the toolkit's settings say so, and taking the
 * focus into the new page when it was in the old one). */
static gboolean
OnWindowKeyPress(GtkWidget *, GdkEventKey *event, gpointer notebook)
{
    gboolean changed = FALSE;
    gint offset;

    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK)
        return FALSE;
    if (event->keyval == GDK_Page_Up || event->keyval == GDK_KP_Page_Up)
        offset = -1;
    else if (event->keyval == GDK_Page_Down || event->keyval == GDK_KP_Page_Down)
        offset = 1;
    else
        return FALSE;
    g_signal_emit_by_name(notebook, "change-current-page", offset, &changed);
    return TRUE;
}

/* The notebook that holds the pages' lists; a host's layout may have
 * none. */
static void
TurnPagesFromAnywhere(GtkWindow *window, const DialogPage *pages, size_t count)
{
    GtkWidget *notebook = NULL;

    for (size_t i = 0; i < count && !notebook; i++) {
        GtkWidget *list = LayoutWidget(pages[i].view, GTK_TYPE_TREE_VIEW);
        if (list)
            notebook = gtk_widget_get_ancestor(list, GTK_TYPE_NOTEBOOK);
    }
    if (notebook)
        g_signal_connect_object(window, "key-press-event", G_CALLBACK(OnWindowKeyPress),
                                notebook, (GConnectFlags) 0);
}

/* ------------------------------------------------------------------------
 * Rows chosen by any means
 * ------------------------------------------------------------------------ */

/* A screen reader or switch access selects a row without moving the
 * cursor that OK reads, and the toolkit's Ctrl keys move the cursor without
 * the highlight: each follows the other. */
static void
KeepCursorAndHighlightTogetherIn(const char *listId)
{
    GtkWidget *list = LayoutWidget(listId, GTK_TYPE_TREE_VIEW);

    if (list)
        KeepCursorAndHighlightTogether(GTK_TREE_VIEW(list));
}

/* ------------------------------------------------------------------------
 * Screen readers
 * ------------------------------------------------------------------------ */

/* What a screen reader hears comes through an accessibility module (GAIL)
 * that the toolkit loads for it; without one, every widget's accessible is
 * the toolkit's no-op object, which nobody reads, and making it costs more
 * than the rest of the keys and lists together.  Null then. */
static AtkObject *
AccessibleOf(GtkWidget *widget)
{
    AtkObjectFactory *factory =
        atk_registry_get_factory(atk_get_default_registry(), G_OBJECT_TYPE(widget));

    if (!factory || ATK_IS_NO_OP_OBJECT_FACTORY(factory))
        return NULL;
    return gtk_widget_get_accessible(widget);
}

static void
Relate(AtkObject *from, AtkRelationType type, AtkObject *to, AtkRelationType back)
{
    atk_object_add_relationship(from, type, to);
    atk_object_add_relationship(to, back, from);
}

/* A frame whose label is the list's own label holds nothing but the list:
 * announced as a panel of that name, it would make a screen reader say
 * the name twice as the focus enters the list ("Screen resolution panel.
 * Screen resolution. table").  It is a filler for them, which they pass
 * over; the list keeps the name. */
static void
PassOverFrameNamedLike(GtkWidget *label, GtkWidget *list)
{
    GtkWidget *frame = gtk_widget_get_parent(label);
    AtkObject *object;

    if (GTK_IS_FRAME(frame) && gtk_frame_get_label_widget(GTK_FRAME(frame)) == label &&
        gtk_widget_is_ancestor(list, frame) && (object = AccessibleOf(frame)))
        atk_object_set_role(object, ATK_ROLE_FILLER);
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

    if (!list || !label || !(listObject = AccessibleOf(list)) ||
        !(labelObject = AccessibleOf(label)))
        return;
    text = gtk_label_get_text(GTK_LABEL(label));
    if (asName) {
        atk_object_set_name(listObject, text);
        Relate(listObject, ATK_RELATION_LABELLED_BY, labelObject, ATK_RELATION_LABEL_FOR);
        PassOverFrameNamedLike(label, list);
    } else {
        atk_object_set_description(listObject, text);
        Relate(listObject, ATK_RELATION_DESCRIBED_BY, labelObject,
               ATK_RELATION_DESCRIPTION_FOR);
    }
}

/* A screen reader's review of the window reads every object in turn: the
 * banner picture says which game this is, as the title does. */
static void
NameBanner(GtkWindow *window)
{
    GtkWidget *banner = LayoutWidget(BANNER_ID, GTK_TYPE_IMAGE);
    const char *title = gtk_window_get_title(window);
    AtkObject *object;

    if (banner && title && title[0] != '\0' && (object = AccessibleOf(banner)))
        atk_object_set_name(object, title);
}

/* The layout's empty labels only make room; as labels they would be read
 * as unnamed ones.  A label that a host's layout gives a text stays one. */
static void
MarkSpacer(const char *labelId)
{
    GtkWidget *label = LayoutWidget(labelId, GTK_TYPE_LABEL);
    AtkObject *object;

    if (label && gtk_label_get_text(GTK_LABEL(label))[0] == '\0' &&
        (object = AccessibleOf(label)))
        atk_object_set_role(object, ATK_ROLE_FILLER);
}

/* Screen readers do not read a GTK+ 2 list's column titles, so Primary and
 * Secondary cannot be told apart by ear.  Each cell of the cursor's row
 * gets its column's title as its description, in the person's language,
 * before the toolkit's accessibility module (which answers a cursor move
 * from an idle) announces the cell.  The module keeps a cell only while
 * someone holds it, so the table holds the cursor row's cells until the
 * cursor moves on. */
#define DESCRIBED_CELLS_KEY "screen-selector-described-cells"

/* The title of the list's column at `index` among its visible ones, which
 * are the columns of the module's table. */
static const char *
VisibleColumnTitle(GtkTreeView *view, gint index)
{
    GtkTreeViewColumn *column;

    for (gint c = 0; (column = gtk_tree_view_get_column(view, c)); c++)
        if (gtk_tree_view_column_get_visible(column) && index-- == 0)
            return gtk_tree_view_column_get_title(column);
    return NULL;
}

static void
OnCursorDescribeColumns(GtkTreeView *view, gpointer table)
{
    GPtrArray *cells = g_ptr_array_new_with_free_func(g_object_unref);
    gint row;

    if (GetCursorRow(view, &row) && row >= 0) {
        for (gint c = 0; c < atk_table_get_n_columns(ATK_TABLE(table)); c++) {
            const char *title = VisibleColumnTitle(view, c);
            AtkObject *cell = atk_table_ref_at(ATK_TABLE(table), row, c);

            if (!cell)
                continue;
            if (title && g_strcmp0(atk_object_get_description(cell), title) != 0)
                atk_object_set_description(cell, title);
            g_ptr_array_add(cells, cell);
        }
    }
    g_object_set_data_full(G_OBJECT(table), DESCRIBED_CELLS_KEY, cells,
                           (GDestroyNotify) g_ptr_array_unref);
}

static void
DescribeCellsByColumn(const char *listId)
{
    GtkWidget *list = LayoutWidget(listId, GTK_TYPE_TREE_VIEW);
    AtkObject *table;

    if (list && (table = AccessibleOf(list)) && ATK_IS_TABLE(table))
        g_signal_connect_object(list, "cursor-changed", G_CALLBACK(OnCursorDescribeColumns),
                                table, (GConnectFlags) 0);
}

/* ------------------------------------------------------------------------
 * The window's role
 * ------------------------------------------------------------------------ */

/* A host's ConfigureAxis makes its rebinding window transient for the
 * dialog's, which it finds by this role (the public header says so); the
 * host's own windows have other roles, or none. */
#define DIALOG_WINDOW_ROLE "screen-selector"

/* ------------------------------------------------------------------------
 * The input list's focus column
 * ------------------------------------------------------------------------ */

/* Pixels: thick enough to be seen beside the row's own focus line. */
#define FOCUS_FRAME_WIDTH 2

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
        for (int inset = 0; inset < FOCUS_FRAME_WIDTH && cell.width > 2 * inset + 1 &&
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
ShowFocusColumn(const char *listId)
{
    GtkWidget *list = LayoutWidget(listId, GTK_TYPE_TREE_VIEW);

    if (!list)
        return;
    g_signal_connect_after(list, "expose-event", G_CALLBACK(OnInputListExposed), NULL);
    g_signal_connect(list, "cursor-changed", G_CALLBACK(OnInputListCursorChanged), NULL);
    g_signal_connect(list, "focus-in-event", G_CALLBACK(OnInputListFocusChanged), NULL);
    g_signal_connect(list, "focus-out-event", G_CALLBACK(OnInputListFocusChanged), NULL);
}

/* ------------------------------------------------------------------------
 * All of it, once the pages are filled and before the window is shown
 * ------------------------------------------------------------------------ */

void
SetupAccess(const DialogPage *pages, size_t count)
{
    GtkWindow *window = DialogWindow();

    gtk_window_set_role(window, DIALOG_WINDOW_ROLE);
    BindEscapeToCancel(window);
    MakeOkTheDefault(window);
    TurnPagesFromAnywhere(window, pages, count);
    for (size_t i = 0; i < count; i++) {
        /* Return presses OK where rows do nothing, and activates the cell
         * under the cursor where they do. */
        if (pages[i].returnPressesOk) {
            PressOkOnReturnIn(pages[i].view);
        } else {
            ShowFocusColumn(pages[i].view);
            DescribeCellsByColumn(pages[i].view);
        }
        KeepCursorAndHighlightTogetherIn(pages[i].view);
        RelateListToLabel(pages[i].view, pages[i].label, TRUE);
        if (pages[i].hint)
            RelateListToLabel(pages[i].view, pages[i].hint, FALSE);
    }
    NameBanner(window);
    MarkSpacer(FRAME_LABEL_ID);
    MarkSpacer(BUTTON_SPACER_ID);
    MarkSpacer(BUTTON_PLACEHOLDER_ID);
}
