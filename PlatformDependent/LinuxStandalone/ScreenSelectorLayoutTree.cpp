/*
 * ScreenSelectorLayoutTree.cpp: which objects of a layout text may end up
 * inside which, as the scan reads it, and the check of its size groups.
 *
 * GTK 2.24 sizes a size group's widgets together, and the groups that
 * share a widget with it: one that holds a widget and another inside it
 * asks each for its size while it is being sized, and recurses until the
 * stack ends, in the builder's parse already.  The parse is where the
 * groups are filled, so the check is made on the text before it: an
 * object may be inside another when its element is, or when a property
 * of the other names it (a frame's label widget, a button's image...).
 */
#include "ScreenSelectorLayoutTree.h"

struct LayoutTree {
    GStringChunk *names;  /* every id once: ids compare as pointers */
    GHashTable *outers;   /* GPtrArray of the ids that each id may be inside */
    GPtrArray *inners;    /* the keys of `outers`, in the text's order */
    GPtrArray *groups;    /* GroupWidget, in the text's order */
};

typedef struct {
    const char *group, *widget;
} GroupWidget;

LayoutTree *
NewLayoutTree(void)
{
    LayoutTree *tree = g_new0(LayoutTree, 1);

    tree->names = g_string_chunk_new(1024);
    tree->outers = g_hash_table_new_full(g_direct_hash, g_direct_equal, NULL,
                                         (GDestroyNotify) g_ptr_array_unref);
    tree->inners = g_ptr_array_new();
    tree->groups = g_ptr_array_new_with_free_func(g_free);
    return tree;
}

void
FreeLayoutTree(LayoutTree *tree)
{
    g_hash_table_destroy(tree->outers);
    g_ptr_array_free(tree->inners, TRUE);
    g_ptr_array_free(tree->groups, TRUE);
    g_string_chunk_free(tree->names);
    g_free(tree);
}

static const char *
Name(LayoutTree *tree, const char *id)
{
    return g_string_chunk_insert_const(tree->names, id);
}

void
NoteInside(LayoutTree *tree, const char *inner, const char *outer)
{
    const char *key = Name(tree, inner);
    GPtrArray *outers = (GPtrArray *) g_hash_table_lookup(tree->outers, key);

    if (!outers) {
        outers = g_ptr_array_new();
        g_hash_table_insert(tree->outers, (gpointer) key, outers);
        g_ptr_array_add(tree->inners, (gpointer) key);
    }
    g_ptr_array_add(outers, (gpointer) Name(tree, outer));
}

/* ---- Objects inside themselves ------------------------------------------------ */

/* Where the walk from an object outwards is: the object, and the next of
 * its outers to take. */
typedef struct {
    const char *at;
    guint next;
} WalkStep;

enum { ON_WALK = 1, WALKED = 2 };

/* Walks outwards from `start` through what has not been walked yet; the
 * first object met again on the same walk is inside itself. */
static const char *
WalkOutwards(const LayoutTree *tree, const char *start, GHashTable *marks)
{
    GArray *walk = g_array_new(FALSE, FALSE, sizeof(WalkStep));
    WalkStep first = { start, 0 };
    const char *found = NULL;

    g_array_append_val(walk, first);
    g_hash_table_insert(marks, (gpointer) start, GINT_TO_POINTER(ON_WALK));
    while (walk->len && !found) {
        WalkStep *step = &g_array_index(walk, WalkStep, walk->len - 1);
        GPtrArray *outers = (GPtrArray *) g_hash_table_lookup(tree->outers, step->at);
        if (!outers || step->next == outers->len) {
            g_hash_table_insert(marks, (gpointer) step->at, GINT_TO_POINTER(WALKED));
            g_array_set_size(walk, walk->len - 1);
            continue;
        }
        WalkStep outer = { (const char *) outers->pdata[step->next++], 0 };
        gint mark = GPOINTER_TO_INT(g_hash_table_lookup(marks, outer.at));
        if (mark == ON_WALK)
            found = outer.at;
        else if (mark == 0) {
            g_hash_table_insert(marks, (gpointer) outer.at, GINT_TO_POINTER(ON_WALK));
            g_array_append_val(walk, outer);
        }
    }
    g_array_free(walk, TRUE);
    return found;
}

/* A widget put inside one that is inside it leaves the toolkit's walks up
 * the widget tree without an end. */
gboolean
CheckNothingInsideItself(const LayoutTree *tree, const char **object)
{
    GHashTable *marks = g_hash_table_new(g_direct_hash, g_direct_equal);
    const char *found = NULL;

    for (guint i = 0; i < tree->inners->len && !found; i++)
        if (!g_hash_table_contains(marks, tree->inners->pdata[i]))
            found = WalkOutwards(tree, (const char *) tree->inners->pdata[i], marks);
    g_hash_table_destroy(marks);
    *object = found;
    return found == NULL;
}

void
NoteGroupWidget(LayoutTree *tree, const char *group, const char *widget)
{
    GroupWidget *member = g_new(GroupWidget, 1);

    member->group = Name(tree, group);
    member->widget = Name(tree, widget);
    g_ptr_array_add(tree->groups, member);
}

/* ---- Groups sized together -------------------------------------------------- */

static const GroupWidget *
Member(const LayoutTree *tree, guint i)
{
    return (const GroupWidget *) g_ptr_array_index(tree->groups, i);
}

/* Adds `value` to the list of `key` in `lists` (of GPtrArray). */
static void
AddToList(GHashTable *lists, const char *key, const char *value)
{
    GPtrArray *list = (GPtrArray *) g_hash_table_lookup(lists, key);

    if (!list) {
        list = g_ptr_array_new();
        g_hash_table_insert(lists, (gpointer) key, list);
    }
    g_ptr_array_add(list, (gpointer) value);
}

static GHashTable *
NewLists(void)
{
    return g_hash_table_new_full(g_direct_hash, g_direct_equal, NULL,
                                 (GDestroyNotify) g_ptr_array_unref);
}

/* Gives `widget`, and every widget of a group that it shares with others
 * directly or through further groups, the set number `set`. */
static void
MarkSet(GHashTable *groupsOf, GHashTable *widgetsOf, const char *widget, gint set,
        GHashTable *sets)
{
    GPtrArray *pending = g_ptr_array_new();

    g_hash_table_insert(sets, (gpointer) widget, GINT_TO_POINTER(set));
    g_ptr_array_add(pending, (gpointer) widget);
    while (pending->len) {
        GPtrArray *groups = (GPtrArray *) g_hash_table_lookup(
            groupsOf, g_ptr_array_remove_index(pending, pending->len - 1));
        for (guint i = 0; i < groups->len; i++) {
            GPtrArray *widgets = (GPtrArray *) g_hash_table_lookup(widgetsOf, groups->pdata[i]);
            for (guint j = 0; j < widgets->len; j++)
                if (!g_hash_table_contains(sets, widgets->pdata[j])) {
                    g_hash_table_insert(sets, widgets->pdata[j], GINT_TO_POINTER(set));
                    g_ptr_array_add(pending, widgets->pdata[j]);
                }
        }
    }
    g_ptr_array_free(pending, TRUE);
}

/* The set number of each widget of a group, from 1: the widgets that the
 * toolkit sizes together have one. */
static GHashTable *
WidgetSets(const LayoutTree *tree)
{
    GHashTable *sets = g_hash_table_new(g_direct_hash, g_direct_equal);
    GHashTable *groupsOf = NewLists(), *widgetsOf = NewLists();
    gint count = 0;

    for (guint i = 0; i < tree->groups->len; i++) {
        AddToList(groupsOf, Member(tree, i)->widget, Member(tree, i)->group);
        AddToList(widgetsOf, Member(tree, i)->group, Member(tree, i)->widget);
    }
    for (guint i = 0; i < tree->groups->len; i++)
        if (!g_hash_table_contains(sets, Member(tree, i)->widget))
            MarkSet(groupsOf, widgetsOf, Member(tree, i)->widget, ++count, sets);
    g_hash_table_destroy(groupsOf);
    g_hash_table_destroy(widgetsOf);
    return sets;
}

/* A widget of a group inside another widget of a group: sizing the outer
 * one's set sizes the inner one's. */
typedef struct {
    gint from, to; /* set numbers */
    const char *inner, *outer;
} SetEdge;

/* An edge from `inner`'s set for each widget of a group that it may be
 * inside, at any depth. */
static void
AddEdgesFrom(const LayoutTree *tree, const char *inner, GHashTable *sets, GArray *edges)
{
    GHashTable *seen = g_hash_table_new(g_direct_hash, g_direct_equal);
    GPtrArray *pending = g_ptr_array_new();

    g_ptr_array_add(pending, (gpointer) inner);
    while (pending->len) {
        GPtrArray *outers = (GPtrArray *) g_hash_table_lookup(
            tree->outers, g_ptr_array_remove_index(pending, pending->len - 1));
        for (guint i = 0; outers && i < outers->len; i++) {
            SetEdge edge = { GPOINTER_TO_INT(g_hash_table_lookup(sets, inner)),
                             GPOINTER_TO_INT(g_hash_table_lookup(sets, outers->pdata[i])),
                             inner, (const char *) outers->pdata[i] };
            if (g_hash_table_contains(seen, edge.outer))
                continue;
            g_hash_table_add(seen, (gpointer) edge.outer);
            g_ptr_array_add(pending, (gpointer) edge.outer);
            if (edge.to != 0 && edge.outer != inner)
                g_array_append_val(edges, edge);
        }
    }
    g_ptr_array_free(pending, TRUE);
    g_hash_table_destroy(seen);
}

/* Whether the edges lead from set `start` to set `goal`. */
static gboolean
Leads(const GArray *edges, gint start, gint goal)
{
    GHashTable *reached = g_hash_table_new(g_direct_hash, g_direct_equal);
    GArray *pending = g_array_new(FALSE, FALSE, sizeof(gint));
    gboolean found = start == goal;

    g_array_append_val(pending, start);
    while (pending->len && !found) {
        gint at = g_array_index(pending, gint, pending->len - 1);
        g_array_set_size(pending, pending->len - 1);
        for (guint i = 0; i < edges->len && !found; i++) {
            const SetEdge *edge = &g_array_index(edges, SetEdge, i);
            if (edge->from != at || g_hash_table_contains(reached, GINT_TO_POINTER(edge->to)))
                continue;
            found = edge->to == goal;
            g_hash_table_add(reached, GINT_TO_POINTER(edge->to));
            g_array_append_val(pending, edge->to);
        }
    }
    g_array_free(pending, TRUE);
    g_hash_table_destroy(reached);
    return found;
}

/* The first group, in the text's order, that holds `widget`. */
static const char *
GroupOf(const LayoutTree *tree, const char *widget)
{
    for (guint i = 0; i < tree->groups->len; i++)
        if (Member(tree, i)->widget == widget)
            return Member(tree, i)->group;
    return NULL;
}

/* The toolkit, told that one group's widget needs sizing, tells the others
 * of its set, and each group of a set that any of them is inside: sizing
 * comes back to where it started when the sets inside each other make a
 * circle (a set inside itself among them).  Each widget's objects around
 * it are looked at once, however many groups name it. */
gboolean
CheckSizeGroups(const LayoutTree *tree, GroupWidgetPair *inside)
{
    GHashTable *sets = WidgetSets(tree), *walked = g_hash_table_new(g_direct_hash, g_direct_equal);
    GArray *edges = g_array_new(FALSE, FALSE, sizeof(SetEdge));
    const SetEdge *circle = NULL;

    for (guint i = 0; i < tree->groups->len; i++) {
        const char *widget = Member(tree, i)->widget;
        if (!g_hash_table_contains(walked, widget)) {
            g_hash_table_add(walked, (gpointer) widget);
            AddEdgesFrom(tree, widget, sets, edges);
        }
    }
    for (guint i = 0; i < edges->len && !circle; i++)
        if (Leads(edges, g_array_index(edges, SetEdge, i).to, g_array_index(edges, SetEdge, i).from))
            circle = &g_array_index(edges, SetEdge, i);
    if (circle) {
        inside->innerGroup = GroupOf(tree, circle->inner);
        inside->inner = circle->inner;
        inside->outerGroup = GroupOf(tree, circle->outer);
        inside->outer = circle->outer;
    }
    g_array_free(edges, TRUE);
    g_hash_table_destroy(walked);
    g_hash_table_destroy(sets);
    return circle == NULL;
}

/* Every widget that a group names is one of the text's widgets. */
gboolean
CheckGroupWidgets(const LayoutTree *tree, gboolean (*isWidget)(const char *id, gpointer data),
                  gpointer data, const char **group, const char **widget)
{
    for (guint i = 0; i < tree->groups->len; i++)
        if (!isWidget(Member(tree, i)->widget, data)) {
            *group = Member(tree, i)->group;
            *widget = Member(tree, i)->widget;
            return FALSE;
        }
    return TRUE;
}
