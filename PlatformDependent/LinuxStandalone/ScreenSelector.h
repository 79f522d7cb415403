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

/* A text value: the address of NUL-terminated characters. */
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

/* The eight host callbacks, in registration order. */

/* Writes the name, primary and secondary binding of axis `index` into the
 * three buffers (each VELQUIN_AXIS_TEXT_SIZE bytes), or an empty name when
 * the host has no axis at that index. */
typedef void (*VelquinGetAxisDescriptionFunc)(int32_t index, char *name,
                                              char *primary, char *secondary);
/* Lets the user rebind axis `index`; returns true when the binding changed. */
typedef VelquinBool (*VelquinConfigureAxisFunc)(int32_t index,
                                               VelquinBool secondary);
/* The host's resolutions; the list must stay unchanged until the dialog
 * has returned. */
typedef const VelquinResolutionList *(*VelquinGetResolutionsFunc)(void);
/* Writes the current width, height and windowed flag. */
typedef void (*VelquinGetSelectedResolutionFunc)(int32_t *width,
                                                 int32_t *height,
                                                 VelquinBool *windowed);
typedef void (*VelquinSetSelectedResolutionFunc)(int32_t width, int32_t height,
                                                 VelquinBool windowed);
/* The host's quality level names; read while the dialog is set up. */
typedef const VelquinStringList *(*VelquinGetQualityLevelsFunc)(void);
/* Position of the current quality level, counted from 0. */
typedef int32_t (*VelquinGetSelectedQualityLevelFunc)(void);
typedef void (*VelquinSetSelectedQualityLevelFunc)(int32_t level);

/* Registers the callbacks; the last call wins.  It may also be called
 * while a dialog runs, from a callback or from the dialog's main loop: the
 * new functions are called from then on, and a null slot is skipped (a
 * getter reads as nothing there, a setter is not called). */
void SetupVelquinCallbacks(VelquinGetAxisDescriptionFunc getAxisDescription,
                           VelquinConfigureAxisFunc configureAxis,
                           VelquinGetResolutionsFunc getResolutions,
                           VelquinGetSelectedResolutionFunc getSelectedResolution,
                           VelquinSetSelectedResolutionFunc setSelectedResolution,
                           VelquinGetQualityLevelsFunc getQualityLevels,
                           VelquinGetSelectedQualityLevelFunc getSelectedQualityLevel,
                           VelquinSetSelectedQualityLevelFunc setSelectedQualityLevel);

/* Unloading: once opened, the library stays loaded until the process ends
 * (dlclose leaves it in place), since the toolkit that it starts cannot be
 * unloaded; opening it again gives the same library.
 *
 * Locale: the dialog runs in the person's locale, from the environment,
 * whether or not the host called gtk_disable_setlocale().  The host's own
 * (setlocale(LC_ALL, NULL) at the call) is back when the call returns, and
 * before the process exits on Cancel.
 *
 * Pictures: `iconPath` and `bannerPath` name regular files in PNG, JPEG or
 * BMP of at most 4096 x 4096 pixels' worth (16,777,216) and 32 MiB; any
 * other path shows no picture, without a message.  The banner is shown 576
 * pixels wide, its aspect kept, unless it would then be taller than 240:
 * then it is fitted within 576 x 240.  The icon is fitted within 256 x 256,
 * never enlarged. */

/* Shows the dialog and runs it.  `module` is the handle under which the host
 * opened this library (dlopen).  Returns true after OK, false when the dialog
 * could not be built; Cancel and closing the window end the process with
 * status 0.  One dialog at a time: a call made while a dialog is being built
 * or runs (from inside a callback) is refused with a line on standard output
 * and false, and the open dialog goes on.  A callback may run a main loop of
 * its own (a rebinding window): the dialog ends only by its own buttons or
 * window, and ends only its own loop; a stray gtk_main_quit does not end it. */
VelquinBool LoadScreenSelectorWindow(void *module, const VelquinString *title,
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
 * binding of one of the library's exports that cannot work (below).  A text
 * that the toolkit itself asserts on while it builds it (a notebook tab
 * without a page, say) stays the toolkit's to report. */
extern const char *ScreenSelectorUI;

/* Signal handlers, exported so that the layout can name them; hosts do not
 * call them.  A layout may bind each of them only to a signal of its own
 * shape: OnScreenSelectorOK to a signal with no parameters and no result
 * (clicked), OnScreenSelectorQuit to such a signal or to an event signal
 * (delete-event), OnInputListRowActivated to a tree view's row-activated;
 * and the other exports never.  A layout that binds them otherwise is
 * refused.  A handler name that is none of the library's is looked up and
 * connected as it stands: a host that writes its own layout vouches for the
 * functions that it names.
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
