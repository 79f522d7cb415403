/*
 * ScreenSelectorLayoutTree.h: which of a layout text's objects may end up
 * inside which, and the widgets of its size groups: a widget inside itself
 * and a size group that holds a widget and one around it make the toolkit
 * loop or recurse without end.
 */
#ifndef SCREEN_SELECTOR_LAYOUT_TREE_H
#define SCREEN_SELECTOR_LAYOUT_TREE_H

#include <glib.h>

typedef struct LayoutTree LayoutTree;

LayoutTree *NewLayoutTree(void);
void FreeLayoutTree(LayoutTree *tree);

/* The object `inner` may go inside `outer`: its element is in outer's, or
 * a property puts it there.  Ids as the text writes them. */
void NoteInside(LayoutTree *tree, const char *inner, const char *outer);
/* The size group `group` holds the widget `widget`. */
void NoteGroupWidget(LayoutTree *tree, const char *group, const char *widget);

/* False when an object may be inside itself, through objects inside it:
 * *object is then the first such, valid while the tree is. */
gboolean CheckNothingInsideItself(const LayoutTree *tree, const char **object);
/* A widget of a size group that may be inside a widget of another (or of
 * the same) group, with the two groups; valid while the tree is. */
typedef struct {
    const char *innerGroup, *inner;
    const char *outerGroup, *outer;
} GroupWidgetPair;

/* False when the size groups would have the toolkit size them without
 * end: when a group, with those that it shares widgets with (the toolkit
 * sizes them together), holds a widget inside one of its own, or groups
 * hold widgets inside each other's.  *inside is then the first such, in
 * the text's order. */
gboolean CheckSizeGroups(const LayoutTree *tree, GroupWidgetPair *inside);
/* False when a size group names what `isWidget` says is no widget:
 * *group and *widget are then the first such. */
gboolean CheckGroupWidgets(const LayoutTree *tree, gboolean (*isWidget)(const char *id, gpointer data),
                           gpointer data, const char **group, const char **widget);

#endif /* SCREEN_SELECTOR_LAYOUT_TREE_H */
