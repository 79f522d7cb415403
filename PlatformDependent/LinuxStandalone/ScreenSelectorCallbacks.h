/*
 * ScreenSelectorCallbacks.h: the host's callbacks, written once.  The
 * slots, their registration, the check that they are set and the calls
 * through them (ScreenSelectorHost.cpp) are made from these rows.
 */
#ifndef SCREEN_SELECTOR_CALLBACKS_H
#define SCREEN_SELECTOR_CALLBACKS_H

/* One row per callback: X(Name, KIND, result, parameters, arguments,
 * empty).  The callback's type is VelquinNameFunc (ScreenSelector.h), and
 * its slot is read once per call by CallName, which takes the parameters
 * and passes the arguments on in the host's locale.  A slot that is empty
 * (emptied while a dialog runs, or never set), or that a host's exception
 * left skipped, is never called: a VALUE callback then gives `empty`, a
 * VOID one does it.
 *
 * The eight that SetupVelquinCallbacks registers, in its order, rows
 * separated by `_`; a dialog needs all of them set. */
#define REGISTERED_TOGETHER(X, _)                                                          \
    /* An emptied slot leaves an empty name: no axis. */                              \
    X(GetAxisDescription, VOID, void,                                                 \
      (gint32 index, char *name, char *primary, char *secondary),                     \
      (index, name, primary, secondary), name[0] = '\0') _                            \
    /* Whether the binding changed; false for an emptied slot. */                     \
    X(ConfigureAxis, VALUE, VelquinBool, (gint32 index, VelquinBool secondary),       \
      (index, secondary), 0) _                                                        \
    /* The host's list, or null for an emptied slot. */                               \
    X(GetResolutions, VALUE, const VelquinResolutionList *, (void), (), NULL) _       \
    /* The out-parameters keep what the caller put there for an emptied slot. */      \
    X(GetSelectedResolution, VOID, void,                                              \
      (gint32 *width, gint32 *height, VelquinBool *windowed), (width, height, windowed), \
      (void) 0) _                                                                     \
    X(SetSelectedResolution, VOID, void,                                              \
      (gint32 width, gint32 height, VelquinBool windowed), (width, height, windowed), \
      (void) 0) _                                                                     \
    /* The host's list, or null for an emptied slot. */                               \
    X(GetQualityLevels, VALUE, const VelquinStringList *, (void), (), NULL) _         \
    /* -1, which selects no row, for an emptied slot. */                              \
    X(GetSelectedQualityLevel, VALUE, gint32, (void), (), -1) _                       \
    X(SetSelectedQualityLevel, VOID, void, (gint32 level), (level), (void) 0)

/* Every callback.  SetupVelquinCallbacks cannot take a ninth: one that
 * comes later needs a list of rows of its own, joined to this one, whose
 * rows each make an export SetupVelquinNameCallback(VelquinNameFunc) that
 * registers it (a row of ScreenSelectorExports.h too); a dialog runs
 * without it, as with an empty slot. */
#define HOST_CALLBACKS(X) REGISTERED_TOGETHER(X, )

#endif /* SCREEN_SELECTOR_CALLBACKS_H */
