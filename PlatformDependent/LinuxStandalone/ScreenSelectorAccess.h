/*
 * ScreenSelectorAccess.h: keys, the input list's focus column and names
 * for screen readers.
 */
#ifndef SCREEN_SELECTOR_ACCESS_H
#define SCREEN_SELECTOR_ACCESS_H

/* Escape clicks Cancel, Return presses OK (but in the input list and on a
 * button), the input list frames its cursor's cell, and the lists get the
 * names and relations of the labels that stand for them.  Once the pages
 * are filled, before the window is shown. */
void SetupAccess(void);

#endif /* SCREEN_SELECTOR_ACCESS_H */
