/*
 * ScreenSelectorTranslations.h: the library's own text domain.
 */
#ifndef SCREEN_SELECTOR_TRANSLATIONS_H
#define SCREEN_SELECTOR_TRANSLATIONS_H

#include <gtk/gtk.h>

/* The layout's labels and the code's few texts in the person's language.
 * The library's domain, bound to its catalogs, where one of its catalogs or
 * of the host's default domain applies to the person's language; null
 * elsewhere (C and English locales), where gettext would give every text
 * back as it is and a bound domain would only make each of the process's
 * gettext calls dearer. */
const char *LibraryTextDomain(void);
/* `text` of the code in the person's language, through the domain that
 * the last LibraryTextDomain bound; as it is where that bound none. */
const char *LibraryText(const char *text);

/* The stock buttons inside `window` in the language of its labels, as
 * the last LibraryTextDomain found it (English where that bound no domain
 * or found no catalog of the library's), not in the one that gettext picks
 * for the toolkit's own domain. */
void StockButtonsFollowLabels(GtkWidget *window);

/* Marks a text of the code for the catalogs' template
 * (po/update-template.sh); it is translated where it is used, with
 * LibraryText. */
#define N_(text) text

#endif /* SCREEN_SELECTOR_TRANSLATIONS_H */
