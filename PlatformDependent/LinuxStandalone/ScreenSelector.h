/*
 * ScreenSelector.h: what a game player needs to show the game configuration
 * dialog of libScreenSelector.so.
 *
 * The host registers its eight callbacks once, then calls
 * LoadScreenSelectorWindow for each dialog.  Every callback is called on the
 * thread that called LoadScreenSelectorWindow, nested inside that call.
 *
 * The records below mirror the host's own vector and string objects: a
 * vector is a pair of addresses (first element, one past the last), a string
 * is the address of its NUL-terminated characters.  The fields are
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

/* The eight host callbacks, in registration order.  Each is called on the
 * thread that called LoadScreenSelectorWindow, nested inside that call, and
 * never before it or after it returns; each is a plain blocking call.
 *
 * Each runs in the thread's own locale as at the call (one that a callback
 * gives its thread with uselocale stays the thread's), so that a callback
 * reads and writes numbers as the host does outside the call, while the
 * dialog shows the person's language; and with SIGPIPE as the host has it
 * (see the guest's list below).
 * A C++ exception thrown by a callback ends the dialog there (no further
 * callback is called, no window is left) and is rethrown by
 * LoadScreenSelectorWindow itself once the dialog is gone, never through
 * the toolkit's frames; the library can be called again.  So with any C++
 * runtime (libstdc++ or libc++, shared or linked into the player); one that
 * nothing in the host catches makes the call return false with a line.  An
 * error of another language (a LuaJIT error()) ends the dialog the same
 * way, but cannot outlast it: the call returns false with a line that
 * names it.  Each runs with
 * the thread's cancellation disabled, and has it disabled again when it
 * returns if it enabled it; a callback that ends its thread (pthread_exit,
 * or a cancel that it enabled and acted on) ends the process with exit(1)
 * and one line instead, since the thread cannot unwind through the
 * toolkit. */

/* Writes the name, primary and secondary binding of axis `index` into the
 * three buffers (each VELQUIN_AXIS_TEXT_SIZE bytes, owned by the library
 * and valid for this call only), or an empty name when the host has no axis
 * at that index.  While the dialog is set up it is asked for 0, 1, 2, ...
 * until the first empty name, and never beyond index 9999: at most 10,000
 * axes are listed.  Later it is asked again for one axis after
 * ConfigureAxis reported a change (an empty name then keeps the row as it
 * was).  A text is cut at the buffer's last byte if the host wrote no zero
 * before it. */
typedef void (*VelquinGetAxisDescriptionFunc)(int32_t index, char *name,
                                              char *primary, char *secondary);
/* Lets the user rebind axis `index` (the row's position, which may be one
 * past the last axis for no row at all); `secondary` is true for an
 * activation in the "Secondary" column.  Returns true when the binding
 * changed.  It may run a main loop of its own (a rebinding window).
 *
 * Capturing a key or a button, as the sample player (demo/) does, and as
 * docs/sample-player.md prints it whole: create a modal GtkWindow
 * transient for the dialog's window, which is the toplevel whose role
 * (gtk_window_get_role) is "screen-selector"; give it its instructions as
 * its accessible description (atk_object_set_description of
 * gtk_widget_get_accessible), which a screen reader reads with its title;
 * connect its "key-press-event" and "button-press-event" to handlers that
 * note the key's name (gdk_keyval_name) or the button's number and call
 * gtk_main_quit(), the button handler for GDK_BUTTON_PRESS only (a
 * double-click that activates a row sends its GDK_2BUTTON_PRESS, and a
 * triple-click its GDK_3BUTTON_PRESS, to the new window); show it, run
 * gtk_main() and destroy the window.  Escape, or closing it, leaves the
 * binding as it was.  GTK+ 2 is loaded and started in the process by
 * then: a host that links no toolkit links gtk+-2.0 for these calls (the
 * same library, loaded once). */
typedef VelquinBool (*VelquinConfigureAxisFunc)(int32_t index,
                                               VelquinBool secondary);
/* The host's resolutions, once per dialog; the list is read in place and
 * must stay alive and unchanged until LoadScreenSelectorWindow returns. */
typedef const VelquinResolutionList *(*VelquinGetResolutionsFunc)(void);
/* Writes the current width, height and windowed flag; called only when
 * the list has entries. */
typedef void (*VelquinGetSelectedResolutionFunc)(int32_t *width,
                                                 int32_t *height,
                                                 VelquinBool *windowed);
/* Called once on OK, with the resolution under the list's cursor, or,
 * when the user left the list alone, the host's current one (the last
 * entry equal to it), else the first entry; with an empty list, the
 * previous dialog's fallback (640 x 480 in the first).  `windowed` is the
 * state of the "Windowed" box.  Not called when the cursor row is no
 * longer in the host's list. */
typedef void (*VelquinSetSelectedResolutionFunc)(int32_t width, int32_t height,
                                                 VelquinBool windowed);
/* The host's quality level names, once per dialog; read in place only
 * while the list is filled, before the window is shown. */
typedef const VelquinStringList *(*VelquinGetQualityLevelsFunc)(void);
/* Position of the current quality level, counted from 0; called only when
 * there are names.  A position outside the list highlights no row. */
typedef int32_t (*VelquinGetSelectedQualityLevelFunc)(void);
/* Called on OK with the position of the row under the list's cursor; not
 * called when the user left the list alone (the host keeps its level). */
typedef void (*VelquinSetSelectedQualityLevelFunc)(int32_t level);

/* Registers the callbacks; the last call wins.  It may also be called
 * while a dialog runs, from a callback or from the dialog's main loop: the
 * new functions are called from then on, and a null slot is skipped (a
 * getter reads as nothing there, a setter is not called).  All eight must
 * be set before a dialog: LoadScreenSelectorWindow refuses otherwise. */
void SetupVelquinCallbacks(VelquinGetAxisDescriptionFunc getAxisDescription,
                           VelquinConfigureAxisFunc configureAxis,
                           VelquinGetResolutionsFunc getResolutions,
                           VelquinGetSelectedResolutionFunc getSelectedResolution,
                           VelquinSetSelectedResolutionFunc setSelectedResolution,
                           VelquinGetQualityLevelsFunc getQualityLevels,
                           VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
                           VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel);
/* Its type, for the host's dlsym. */
typedef void (*SetupVelquinCallbacksFunc)(
    VelquinGetAxisDescriptionFunc getAxisDescription, VelquinConfigureAxisFunc configureAxis,
    VelquinGetResolutionsFunc getResolutions,
    VelquinGetSelectedResolutionFunc getSelectedResolution,
    VelquinSetSelectedResolutionFunc setSelectedResolution,
    VelquinGetQualityLevelsFunc getQualityLevels,
    VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
    VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel);

/* Shows the dialog and runs it, in a window that fits the monitor's work
 * area: where a large font makes the pages wider or taller than the
 * screen, the pages scroll and the buttons stay on it.  Returns true after
 * OK, once the setters have been called; false when the dialog could not
 * be built, with no callback called (but the set-up's, where a layout's
 * binding destroys its window during the set-up: ScreenSelectorUI) and
 * one line on standard output that says why ("Error initializing Gtk+"
 * without a display, "Error creating ui builder", "Error loading ui
 * description: %s", or one of the refusals below).  Cancel, Escape and closing the window end the process with
 * exit(0) from inside the call: the host's exit handlers run, and the
 * setters are not called.
 *
 * `module` is the handle under which the host opened this library
 * (dlopen); it is used only to look up a layout's handler names that the
 * default lookup misses (null: the default lookup alone).  `title` is the
 * window's title.  `iconPath` and `bannerPath` name regular files in PNG,
 * JPEG or BMP of at most 4096 x 4096 pixels' worth (16,777,216) and 32 MiB;
 * any other path shows no picture, without a message.  The banner is shown
 * 576 pixels wide, its aspect kept, unless it would then be taller than
 * 240: then it is fitted within 576 x 240.  The icon is fitted within
 * 256 x 256, never enlarged.  A relative path is taken from the process's
 * current directory at the call.  A later dialog shows the pictures fitted
 * for the one before while the file at each path is unchanged (same file,
 * size and times); the library keeps at most one icon and one banner so,
 * and lets one go when a dialog gives another path, a changed file or no
 * picture there, or when the process ends.
 *
 * Standard output: every dialog's start prints "Preloaded type %s" for each
 * of the twelve widget classes that it registers; a layout handler name
 * that the lookups miss prints "Couldn't find %s in main module; checking
 * child" and "Couldn't find %s in child module; giving up"; an activation
 * without a row prints "Invalid path!".  Plain lines, no prefix, each
 * written at once: through stdout where the host has made it byte or wide,
 * and straight to descriptor 1 where it has no orientation yet, which it
 * keeps; nothing of the library's is left in stdout's buffer when the call
 * returns, and a line to a pipe that nobody reads is lost without a
 * SIGPIPE.
 *
 * One dialog at a time: a call made while a dialog is being built or runs
 * (from inside a callback) is refused with "A dialog is already open;
 * LoadScreenSelectorWindow cannot be called from inside it" and false, and
 * the open dialog goes on; a call from another thread meanwhile gets "A
 * dialog is already open in another thread; one dialog runs at a time" and
 * false (calls from different threads one after the other are served); a
 * call before all eight callbacks are set is refused with "Host callbacks
 * are not set up; call SetupVelquinCallbacks first".  A callback may run a
 * main loop of its own (a rebinding window): the dialog ends only by its
 * own buttons or window, and ends only its own loop; a stray gtk_main_quit
 * does not end it.
 *
 * The library is a guest in the host's process, and gives back what the
 * process shares:
 *  - Locale: the dialog runs in the person's locale (from the
 *    environment, whether or not the host called gtk_disable_setlocale())
 *    as a locale of the calling thread alone; the process's locale stays
 *    the host's for the whole call, for its other threads, its callbacks
 *    and a setlocale of theirs.  One part of the toolkit reads the
 *    process's: Pango's default language, which picks the forms of a
 *    script's characters (Japanese or Chinese ones) and is taken once per
 *    process, so the first call's toolkit start makes the process's
 *    LC_CTYPE the person's for the instant that Pango reads it (numbers,
 *    LC_NUMERIC, never change).  The thread's own locale is back when the
 *    call returns, and before the host's exit handlers run when the
 *    process ends inside the call (Cancel, a callback's exit, a lost
 *    display).  The library's text domain,
 *    "screen-selector", is bound to its catalogs (share/locale of its
 *    prefix, or locale/ beside its file) only where one applies to the
 *    person's language, and is left bound; where none does, it stays where
 *    it is bound, gettext's /usr/share/locale unless the host bound it,
 *    which holds the catalogs of an installed screen-selector package.
 *    The host's default domain is never changed.
 *  - X handlers: while the dialog runs, callbacks included, an X error or
 *    I/O error on the toolkit's own connection goes to the toolkit's
 *    handler, and one on any other connection (the host's own, from any of
 *    its threads after XInitThreads) to the handler that the host had at
 *    the call; an I/O error gives the host its state back first, as the
 *    process then ends.  While GDK opens its display in the first call,
 *    and while it holds an error trap of its own (moments inside its
 *    calls), an X error on any connection goes to GDK's handler, which for
 *    the length of a call drops it instead of ending the process: the
 *    host's handler misses an error of its own that arrives then, and GDK
 *    may take it for one of its own connection (opening the display, it
 *    then warns that the connection "appears to be untrusted").  The
 *    host's own handlers are back when the call returns, and before the
 *    process ends inside it, unless the host set others during the call,
 *    which stay.
 *  - SIGPIPE and the launch: SIGPIPE's disposition (the whole sigaction)
 *    stays the host's during the call, and programs that the host starts
 *    meanwhile inherit it: the toolkit's first start ignores it for the
 *    process, and the library puts the host's back at once.  Instead the
 *    calling thread blocks SIGPIPE while the dialog runs, so that a write
 *    to a lost X connection is an error, not the end of the process, takes
 *    what the dialog's writes left pending, and has it as the host had it
 *    for each callback and when the call returns.  A disposition that the
 *    host sets during the call stays.  DESKTOP_STARTUP_ID, which GDK takes
 *    out of the environment when it opens its display, is put back at
 *    once.
 *  - Cancellation: the calling thread's cancellation is disabled for the
 *    call, so a pthread_cancel meanwhile acts at the host's next
 *    cancellation point after the call has returned, with nothing of the
 *    dialog left (see the callbacks for one that enables it).
 *  - Standard files: standard input, output or error that are closed at the
 *    call are open on /dev/null for its length, so that nothing the toolkit
 *    opens (its X connection) takes their place and receives the library's
 *    lines; they are closed again on return.
 *  - Where it cannot run: with GTK+ 3 in the process (linked by the host,
 *    opened into the global scope, or started), in a setuid or setgid
 *    process (where GTK+ would end the process) and in a fork of the
 *    process that started the toolkit (the two would share one X
 *    connection), with fewer free file descriptors than the toolkit needs
 *    (3 for its start, besides one for GLib's default main context if the
 *    host has not made it; 1 in a later call), and where another thread
 *    runs a loop on GLib's default main context (the dialog's events would
 *    be handled there), the call prints one line that says so ("Cannot
 *    show the dialog: ...") and returns false, before it touches any
 *    toolkit; it never starts a toolkit other than its own.  GTK+ 3 opened
 *    privately (RTLD_LOCAL) and never started is no obstacle.  The call
 *    owns the default main context for its length: a host thread that
 *    starts a loop on it meanwhile waits until the call returns.
 *  - Unloading: once opened, the library stays loaded until the process
 *    ends (dlclose leaves it in place), since the toolkit that it starts
 *    cannot be unloaded; opening it again gives the same library, and the
 *    toolkit stays started after a dialog.
 *  - Several copies: the library's own handler names in its layout bind to
 *    its own functions, also where another copy of the library was loaded
 *    into the global scope first.
 *  - The host's business: a keyboard grab that the host holds keeps the
 *    keys from the dialog, and a pointer grab (SDL_SetWindowGrab, say) its
 *    clicks; release them before the call; Xlib has no timeout, so a display that accepts
 *    the connection and never answers blocks the call; GLib ends the
 *    process when it cannot create a thread or allocate memory. */
VelquinBool LoadScreenSelectorWindow(void *module, const VelquinString *title,
                                     const VelquinString *iconPath,
                                     const VelquinString *bannerPath);
/* Its type, for the host's dlsym. */
typedef VelquinBool (*LoadScreenSelectorWindowFunc)(void *module, const VelquinString *title,
                                                    const VelquinString *iconPath,
                                                    const VelquinString *bannerPath);

/* The dialog's layout (a GtkBuilder description), read at every
 * LoadScreenSelectorWindow.  A host may point it at a text of its own.  The
 * library refuses, with "Error loading ui description: ..." and false, a text
 * longer than 1 MiB, nested more than 100 elements deep, with more than
 * 20,000 elements or 2,000 objects or a single value over 64 KiB; one that
 * lacks an object that the code uses (or has it of another class); stores
 * other than three, one and one gchararray columns, or with rows of their
 * own; views with columns of their own or bound to another store; and a
 * binding of one of the library's exports that cannot work (below).  It
 * also refuses what makes the toolkit's builder end the process, or build
 * a dialog that the person cannot use: a constructor that is not an
 * already built GtkUIManager with a menu bar or toolbar of the object's id
 * at the top of its <ui> (a pop-up menu only for an object that is no
 * child); an accessibility relation to an object that is not a widget; an
 * element that an object's own parser reads inside another of its name; a
 * child of an accessible or selection internal child; a window or
 * GtkInvisible inside another object; a notebook tab before any page; a
 * type-func; two different translation domains; and a layout whose window
 * is inside another widget, or whose required widgets (and playButton and
 * quitButton where it has them) are not inside the window.  Nor does it
 * take an object of an interface, or of a class that no GTK+ 2 layout
 * holds (it takes GtkObject and GtkBuildable classes, and of plain objects
 * text buffers and tags, tree model filters and sorts, accelerator groups,
 * entry buffers, status icons, recent managers); an <object> anywhere but
 * in <interface> or <child>; a widget that would be inside itself; a size
 * group that names no widget of the layout, or whose widgets (with those
 * of the groups that it shares one with) are inside each other or inside
 * another group's that are inside its own; a child of an action group
 * that is not an action; a store column of a type that a store cannot
 * hold; a text over 64 KiB however it is split (CDATA, comments); and a
 * file that the layout names (a picture property, an image's, status
 * icon's or icon source's file, a store's picture, a recent manager's
 * file) that is not a regular file within the limits of `iconPath` and
 * `bannerPath` (for a picture, one of theirs).  A window destroyed while the dialog is set
 * up or shown (by a binding of the layout's) ends the call with false and
 * that line, after the set-up callbacks.  A text that names a translation
 * domain is translated in that domain instead of the library's.  A view
 * without a model gets its store before its row is highlighted. */
extern const char *ScreenSelectorUI;

/* Signal handlers, exported so that the layout can name them; hosts do not
 * call them.  A layout may bind each of them only to a signal of its own
 * shape: OnScreenSelectorOK to a signal with no parameters and no result
 * (clicked), OnScreenSelectorQuit to such a signal or to an event signal
 * (delete-event), OnInputListRowActivated to a tree view's row-activated;
 * and the other exports never.  A layout that binds them otherwise is
 * refused.  A handler name that is none of the library's is looked up and
 * connected as it stands, with its swapped and after flags as
 * gtk_builder_connect_signals would: a host that writes its own layout
 * vouches for the functions that it names.  A name that resolves to data
 * rather than a function is refused.
 *
 * The two ending handlers act only while their dialog runs, and only once;
 * at any other time (during set-up or tear-down, or after the dialog) they
 * do nothing.  A window destroyed while its dialog runs ends it as Cancel
 * does.  OnInputListRowActivated acts only for the dialog's input list, and
 * not while the host's ConfigureAxis for an earlier activation runs. */
struct _GtkWidget;
struct _GtkTreeView;
struct _GtkTreePath;
struct _GtkTreeViewColumn;

void OnScreenSelectorOK(struct _GtkWidget *button, void *userData);
/* Ends the process while the dialog runs; otherwise returns true (a
 * delete-event handled: the toolkit leaves the window alone). */
int OnScreenSelectorQuit(struct _GtkWidget *widget, void *userData);
void OnInputListRowActivated(struct _GtkTreeView *view,
                             struct _GtkTreePath *path,
                             struct _GtkTreeViewColumn *column,
                             void *userData);

#ifdef __cplusplus
}
#endif

#endif /* SCREEN_SELECTOR_H */
