/*
 * ScreenSelectorWindow.h: the dialog's window: its title, its pictures and its
 * size on the screen.
 */
#ifndef SCREEN_SELECTOR_WINDOW_H
#define SCREEN_SELECTOR_WINDOW_H

/* Gives the window the host's title (repaired to UTF-8), the icon and the
 * banner; a picture that cannot be read, or is too large, is left out
 * without a message. */
void SetupMainWindow(const char *title, const char *iconPath, const char *bannerPath);
/* A window that would open larger than the monitor's work area (the
 * window manager's, or the monitor less its panels' struts), with the
 * window manager's frame, opens as large as it, centred in it, with the
 * lists scrolling and the banner smaller when need be; one that fits keeps
 * its size, and its place unless that is partly off the work area.  Once
 * the pages are filled, before the window is shown, and again whenever
 * the window manager's frame grows while the dialog runs; each list's
 * selected row is brought into view whenever the list's height changes.
 * Over an active fullscreen window the dialog is a dialog kept above, and
 * belongs to that window where it is the process's own. */
void FitWindowToWorkArea(void);

#endif /* SCREEN_SELECTOR_WINDOW_H */
