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
/* False when a size group, with those that it shares widgets with (the
 * toolkit sizes them together), holds an object and one that may be
 * inside it: *group, *outer and *inner are then the first such, in the
 * text's order, valid while the tree is. */
gboolean CheckSizeGroups(const LayoutTree *tree, const char **group, const char **outer,
                         const char **inner);

#endif /* SCREEN_SELECTOR_LAYOUT_TREE_H */
