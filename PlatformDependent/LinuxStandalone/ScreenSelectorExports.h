/*
 * ScreenSelectorExports.h: the library's exports, written once.  The
 * linker's version script (ScreenSelector.map.in) exports exactly these,
 * the builder checks a layout's signal bindings of them against the table
 * made from here, and the test of the exports holds the library, this list
 * and the public header to each other.
 *
 * One row each: X(name, signals), `signals` the HANDLES_* kinds of signal
 * (ScreenSelectorBuilder.h) that a layout may bind the export to, 0 for
 * an export that is no handler.
 */
#ifndef SCREEN_SELECTOR_EXPORTS_H
#define SCREEN_SELECTOR_EXPORTS_H

#define LIBRARY_EXPORTS(X)                                  \
    X(OnScreenSelectorOK, HANDLES_CLICKED)                  \
    X(OnScreenSelectorQuit, HANDLES_CLICKED | HANDLES_EVENT) \
    X(OnInputListRowActivated, HANDLES_ROW_ACTIVATED)       \
    X(LoadScreenSelectorWindow, 0)                          \
    X(SetupVelquinCallbacks, 0)                             \
    X(ScreenSelectorUI, 0)

#endif /* SCREEN_SELECTOR_EXPORTS_H */
