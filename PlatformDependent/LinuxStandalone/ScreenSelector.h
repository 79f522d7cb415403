/*
 * ScreenSelector.h: what a game player needs to show the game configuration
 * dialog of libScreenSelector.so.
 *
 * The host registers its eight callbacks with SetupVelquinCallbacks, then
 * calls LoadScreenSelectorWindow for each dialog; the callbacks are called
 * on that call's thread, nested inside it.  Each function's comment says
 * what it does, then, in this order: Thread (where it may be called from),
 * Fails (how it fails), its parameters, Returns.  The callbacks share one
 * Thread and Fails, before them; each callback's own says Called (when the
 * library calls it).
 *
 * The rest of the contract is in the library's docs (docs/ in its sources,
 * share/doc/screen-selector/ where it is installed): docs/host-contract.md
 * (how a call goes, the lines it prints, the pictures, and what the
 * library, a guest in the host's process, borrows there and gives back)
 * and docs/layouts.md (what a layout of the host's own must hold).
 *
 * The records below mirror the host's own vector and string objects: a
 * vector is a pair of addresses (first element, one past the last), a
 * string is the address of its NUL-terminated characters.  The fields are
 * pointer-sized, so the same header serves the 32-bit player (4-byte
 * addresses) and a native x86_64 build (8-byte addresses).
 */
#ifndef SCREEN_SELECTOR_H
#define SCREEN_SELECTOR_H

#include <stdint.h>

/* The version of this header and of the library that it comes with
 * (the build checks these against the project's version). */
#define SCREEN_SELECTOR_VERSION_MAJOR 1
#define SCREEN_SELECTOR_VERSION_MINOR 0
#define SCREEN_SELECTOR_VERSION_MICRO 0
#define SCREEN_SELECTOR_VERSION "1.0.0"

#ifdef __cplusplus
extern "C" {
#endif

/* A one-byte boolean: the library passes 0 or 1, and takes any non-zero
 * value it receives as true. */
typedef unsigned char VelquinBool;

/* Size of each of the three buffers handed to the axis description
 * callback: at most this many bytes, the terminating zero included. */
#define VELQUIN_AXIS_TEXT_SIZE 8192

/* A text value: the address of NUL-terminated characters.  Shown texts
 * (the title, axis texts and quality names) should be UTF-8; in one that
 * is not, each byte that is not part of a valid sequence is shown as
 * U+FFFD.  A null text value, or one whose address is null, reads as "". */
typedef struct {
    const char *chars;
} VelquinString;

/* A vector of text values (the quality level names). */
typedef struct {
    const VelquinString *begin;
    const VelquinString *end;
} VelquinStringList;

/* One screen resolution, width first. */
typedef struct {
    int32_t width;
    int32_t height;
} VelquinResolution;

/* A vector of resolutions, in the host's order. */
typedef struct {
    const VelquinResolution *begin;
    const VelquinResolution *end;
} VelquinResolutionList;

/* The eight host callbacks, in registration order.
 *
 * Thread:  each is called on the thread that called LoadScreenSelectorWindow,
 *          nested inside that call, never before it or after it returns;
 *          each is a plain blocking call.  It runs in the thread's own
 *          locale as at the call (one that a callback gives its thread with
 *          uselocale stays the thread's), so that it reads and writes
 *          numbers as the host does outside the call, while the dialog
 *          shows the person's language; with SIGPIPE as the host has it;
 *          and with the thread's cancellation disabled.
 * Fails:   a C++ exception that a callback throws, of any C++ runtime,
 *          ends the dialog there (no further callback, no window left) and
 *          is rethrown by LoadScreenSelectorWindow once the dialog is gone;
 *          the library can be called again.  An error of another language
 *          ends the dialog too, and the call returns false.  A callback
 *          that ends its thread ends the process with exit(1):
 *          docs/host-contract.md#the-callbacks.
 */

/* Describes axis `index`: writes its name, primary and secondary binding
 * into the three buffers, or an empty name when the host has no axis there.
 *
 * Called:  while the dialog is set up, for 0, 1, 2, ... until the first
 *          empty name, and never beyond 9999: at most 10,000 axes are
 *          listed.  Later, for one axis after ConfigureAxis reported a
 *          change (an empty name then keeps the row as it was).
 * name, primary, secondary: VELQUIN_AXIS_TEXT_SIZE bytes each, owned by the
 *          library and valid for this call only.  A text is cut at the
 *          buffer's last byte if the host wrote no zero before it.
 */
typedef void (*VelquinGetAxisDescriptionFunc)(int32_t index, char *name,
                                              char *primary, char *secondary);

/* Lets the person rebind axis `index`.  It may run a main loop of its own
 * (a rebinding window: docs/host-contract.md#rebinding-an-axis says how
 * the sample player captures a key or a button).
 *
 * Called:  when the person activates a row of the input list.
 * index:   the row's position, which may be one past the last axis for no
 *          row at all.
 * secondary: true for an activation in the "Secondary" column.
 * Returns: true when the binding changed.
 */
typedef VelquinBool (*VelquinConfigureAxisFunc)(int32_t index,
                                               VelquinBool secondary);

/* Gives the host's resolutions.
 *
 * Called:  once per dialog, while it is set up.
 * Returns: the list, read in place; it must stay alive and unchanged until
 *          LoadScreenSelectorWindow returns.
 */
typedef const VelquinResolutionList *(*VelquinGetResolutionsFunc)(void);

/* Writes the current width, height and windowed flag.
 *
 * Called:  once per dialog, after GetResolutions, only when the list has
 *          entries.
 */
typedef void (*VelquinGetSelectedResolutionFunc)(int32_t *width,
                                                 int32_t *height,
                                                 VelquinBool *windowed);

/* Takes the person's resolution.
 *
 * Called:  once on OK; not called when the cursor row is no longer in the
 *          host's list.
 * width, height: the resolution under the list's cursor, or, when the
 *          person left the list alone, the host's current one (the last
 *          entry equal to it), else the first entry; with an empty list,
 *          the previous dialog's fallback (640 x 480 in the first).
 * windowed: the state of the "Windowed" box.
 */
typedef void (*VelquinSetSelectedResolutionFunc)(int32_t width,
                                                 int32_t height,
                                                 VelquinBool windowed);

/* Gives the host's quality level names.
 *
 * Called:  once per dialog, while it is set up, after GetResolutions.
 * Returns: the list, read in place only while the quality list is filled,
 *          before the window is shown.
 */
typedef const VelquinStringList *(*VelquinGetQualityLevelsFunc)(void);

/* Gives the current quality level.
 *
 * Called:  once per dialog, after GetQualityLevels, only when there are
 *          names.
 * Returns: its position, counted from 0; a position outside the list
 *          highlights no row.
 */
typedef int32_t (*VelquinGetSelectedQualityLevelFunc)(void);

/* Takes the person's quality level.
 *
 * Called:  on OK, after SetSelectedResolution; not called when the person
 *          left the list alone (the host keeps its level).
 * level:   the position of the row under the list's cursor.
 */
typedef void (*VelquinSetSelectedQualityLevelFunc)(int32_t level);

/* Registers the eight callbacks; the last call wins.
 *
 * Thread:  any, at any time.  While a dialog runs (from a callback, or from
 *          the dialog's main loop), the new functions are called from then
 *          on, and a null slot is skipped: a getter reads as nothing there,
 *          a setter is not called.
 * Fails:   never; but LoadScreenSelectorWindow refuses to run until all
 *          eight are set.
 */
void SetupVelquinCallbacks(
    VelquinGetAxisDescriptionFunc getAxisDescription,
    VelquinConfigureAxisFunc configureAxis,
    VelquinGetResolutionsFunc getResolutions,
    VelquinGetSelectedResolutionFunc getSelectedResolution,
    VelquinSetSelectedResolutionFunc setSelectedResolution,
    VelquinGetQualityLevelsFunc getQualityLevels,
    VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
    VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel);
/* Its type, for the host's dlsym. */
typedef void (*SetupVelquinCallbacksFunc)(
    VelquinGetAxisDescriptionFunc getAxisDescription,
    VelquinConfigureAxisFunc configureAxis,
    VelquinGetResolutionsFunc getResolutions,
    VelquinGetSelectedResolutionFunc getSelectedResolution,
    VelquinSetSelectedResolutionFunc setSelectedResolution,
    VelquinGetQualityLevelsFunc getQualityLevels,
    VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
    VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel);

/* Shows the dialog, filled from the callbacks, and runs it.  OK hands the
 * person's choices to the setters; Cancel, Escape and closing the window
 * end the process with exit(0) from inside the call (the host's exit
 * handlers run, no setter is called).  For the call's length the library
 * borrows some of what it shares with the host (the calling thread's
 * locale and signal mask, X error handlers, GLib's default main context)
 * and gives it back, and it prints plain lines on standard output:
 * docs/host-contract.md.
 *
 * Thread:  any, one dialog at a time: a call from inside a dialog (from a
 *          callback), from another thread while one is open, or before all
 *          eight callbacks are set is refused.  The dialog ends only by its
 *          own buttons or window: a callback's own main loop, or a stray
 *          gtk_main_quit, does not end it.
 * Fails:   returns false, with one line on standard output that says why,
 *          and no callback called: no display, a refused call, a process
 *          where the toolkit cannot run, a layout that cannot make a dialog
 *          (docs/layouts.md; but a layout that destroys its window during
 *          the set-up ends it after the set-up's callbacks).  A callback's
 *          exception is rethrown here.
 * module:  the handle under which the host opened this library (dlopen);
 *          used only to look up a layout's handler names that the default
 *          lookup misses (null: the default lookup alone).
 * title:   the window's title.
 * iconPath, bannerPath: picture files within the limits, and fitted as,
 *          docs/host-contract.md#pictures says; any other path shows no
 *          picture, without a message.
 * Returns: true after OK, once the setters have been called; else false.
 */
VelquinBool LoadScreenSelectorWindow(void *module, const VelquinString *title,
                                     const VelquinString *iconPath,
                                     const VelquinString *bannerPath);
/* Its type, for the host's dlsym. */
typedef VelquinBool (*LoadScreenSelectorWindowFunc)(
    void *module, const VelquinString *title, const VelquinString *iconPath,
    const VelquinString *bannerPath);

/* The dialog's layout, a GtkBuilder description, read at every
 * LoadScreenSelectorWindow.  A host may point it at a text of its own:
 * docs/layouts.md says what that must hold (ids, classes, store columns,
 * the signals that may take the handlers below) and what is refused.
 *
 * Thread:  set it before the call that is to read it, on its thread.
 * Fails:   a layout that is refused makes the call print "Error loading ui
 *          description: ..." (the reason) and return false.
 */
extern const char *ScreenSelectorUI;

/* Signal handlers, exported so that a layout can name them; hosts do not
 * call them.  A layout may bind OnScreenSelectorOK to a signal with no
 * parameters and no result (clicked), OnScreenSelectorQuit to such a
 * signal or to an event signal (delete-event), OnInputListRowActivated to
 * a tree view's row-activated, and the other exports to nothing; a layout
 * that binds them otherwise is refused.
 *
 * Thread:  the dialog's, from its main loop.
 * Fails:   the two ending handlers act only while their dialog runs, and
 *          only once; at any other time (during set-up or tear-down, or
 *          after the dialog) they do nothing.  OnInputListRowActivated acts
 *          only for the dialog's input list, and not while the host's
 *          ConfigureAxis for an earlier activation runs.
 * Returns: OnScreenSelectorQuit ends the process while the dialog runs;
 *          otherwise it returns true (a delete-event handled: the toolkit
 *          leaves the window alone).
 */
struct _GtkWidget;
struct _GtkTreeView;
struct _GtkTreePath;
struct _GtkTreeViewColumn;

void OnScreenSelectorOK(struct _GtkWidget *button, void *userData);
int OnScreenSelectorQuit(struct _GtkWidget *widget, void *userData);
void OnInputListRowActivated(struct _GtkTreeView *view,
                             struct _GtkTreePath *path,
                             struct _GtkTreeViewColumn *column,
                             void *userData);

#ifdef __cplusplus
}
#endif

#endif /* SCREEN_SELECTOR_H */
