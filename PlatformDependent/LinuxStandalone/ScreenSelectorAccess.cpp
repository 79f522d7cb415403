/*
 * ScreenSelectorAccess.cpp: the dialog for every way of using it: Escape
 * and Return, rows chosen by any means, a visible focus column in the
 * input list, and what a screen reader announces: the three lists, the
 * banner, and no empty labels.  All of it is added at run time; the layout
 * text stays as it is.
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

/* ------------------------------------------------------------------------
 * Rows chosen by any means
 * ------------------------------------------------------------------------ */

/* A screen reader or switch access selects a row without moving the
 * cursor that OK reads; the cursor follows such a choice. */
static void
MoveCursorWithSelectionIn(const char *listId)
{
    GtkWidget *list = LayoutWidget(listId, GTK_TYPE_TREE_VIEW);

    if (list)
        MoveCursorWithSelection(GTK_TREE_VIEW(list));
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

    BindEscapeToCancel(window);
    MakeOkTheDefault(window);
    for (size_t i = 0; i < count; i++) {
        /* Return presses OK where rows do nothing, and activates the cell
         * under the cursor where they do. */
        if (pages[i].returnPressesOk)
            PressOkOnReturnIn(pages[i].view);
        else
            ShowFocusColumn(pages[i].view);
        MoveCursorWithSelectionIn(pages[i].view);
        RelateListToLabel(pages[i].view, pages[i].label, TRUE);
        if (pages[i].hint)
            RelateListToLabel(pages[i].view, pages[i].hint, FALSE);
    }
    NameBanner(window);
    MarkSpacer("label1");
    MarkSpacer("label2");
    MarkSpacer("placeholderLabel");
}
