/*
 * ScreenSelectorAccess.h: keys, the input list's focus column and names
 * for screen readers.
 */
#ifndef SCREEN_SELECTOR_ACCESS_H
#define SCREEN_SELECTOR_ACCESS_H

#include "ScreenSelectorPage.h"

#include <stddef.h>

/* Escape clicks Cancel, Return presses OK (but in a list whose rows it
 * activates, and on a button), Ctrl+Page_Up/Down turn the pages from
 * anywhere; a row selected by any means gets its list's cursor and the
 * cursor takes the highlight along; the input list frames its cursor's
 * cell and describes the cursor row's cells by their columns; the pages'
 * lists get the names and relations of the labels that stand for them (a
 * frame labelled so is passed over), the banner the window's title as its
 * name, the empty spacer labels the filler role, and the window the role
 * "screen-selector".  Once the pages are filled and the window has its
 * title, before the window is shown. */
void SetupAccess(const DialogPage *pages, size_t count);

#endif /* SCREEN_SELECTOR_ACCESS_H */
