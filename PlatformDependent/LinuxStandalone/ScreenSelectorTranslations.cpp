/*
 * ScreenSelectorTranslations.cpp: the library's own text domain, bound to
 * the catalogs that go with the library's file, and only where one of them,
 * or one of the host's default domain, applies to the person's language;
 * the code's own texts translated through it.
 */
#include "ScreenSelectorTranslations.h"

#include "ScreenSelectorCompat.h"

#include <dlfcn.h>
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <glib.h>

USE_FIRST_GLIBC_VERSION(dladdr);

/* Set by the build: the domain, and where its catalogs are installed,
 * relative to the installed library's folder. */
#define TEXT_DOMAIN SELECTOR_TEXT_DOMAIN

/* A bound text domain makes every later gettext call of the process look
 * through one domain more, the toolkit's thousands of them included, and in
 * C and English locales no catalog of the library's applies.  Without one,
 * the layout is parsed with no domain, which translates through the host's
 * default domain instead: the same as long as no catalog of that domain
 * applies either.  What applies is looked for as gettext looks: in each
 * name of LANGUAGE (unless the locale is C) or else in the locale's name,
 * up to one that is C, each also as the system's alias file expands it, in
 * each form that gettext tries. */

/* Where gettext reads the aliases of locale names from. */
#define LOCALE_ALIASES "/usr/share/locale/locale.alias"

static gboolean
IsCLocale(const char *name)
{
    return strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0;
}

/* What the alias file's text gives for `name`, the first word of a line
 * (compared without regard to case), or null. */
static gchar *
ExpandAlias(const char *aliases, const char *name)
{
    size_t length = strlen(name);
    const char *line = aliases;

    while (line && *line) {
        line += strspn(line, " \t");
        if (g_ascii_strncasecmp(line, name, length) == 0 &&
            (line[length] == ' ' || line[length] == '\t')) {
            const char *value = line + length + strspn(line + length, " \t");
            return g_strndup(value, strcspn(value, " \t\r\n"));
        }
        line = strchr(line, '\n');
        line = line ? line + 1 : NULL;
    }
    return NULL;
}

/* The names that gettext looks for the messages' catalogs under, in its
 * order, each followed by its alias when it has one. */
static GPtrArray *
MessageLocaleNames(void)
{
    const char *locale = setlocale(LC_MESSAGES, NULL), *language = getenv("LANGUAGE");
    GPtrArray *names = g_ptr_array_new_with_free_func(g_free);
    gchar *aliases = NULL;
    gchar **list;

    if (!locale || IsCLocale(locale))
        return names;
    g_file_get_contents(LOCALE_ALIASES, &aliases, NULL, NULL);
    list = g_strsplit(language && language[0] ? language : locale, ":", -1);
    for (gchar **name = list; *name && !IsCLocale(*name); name++) {
        gchar *alias = (*name)[0] ? ExpandAlias(aliases, *name) : NULL;
        if ((*name)[0])
            g_ptr_array_add(names, g_strdup(*name));
        if (alias)
            g_ptr_array_add(names, alias);
    }
    g_strfreev(list);
    g_free(aliases);
    return names;
}

/* A codeset as gettext normalizes it: ".", then letters in lower case and
 * digits only, "iso" before digits alone (".UTF-8" is ".utf8"). */
static gchar *
NormalizedCodeset(const char *codeset)
{
    GString *normal = g_string_new(NULL);
    gboolean letters = FALSE;

    for (const char *c = codeset; *c; c++)
        if (g_ascii_isalnum(*c)) {
            letters = letters || g_ascii_isalpha(*c);
            g_string_append_c(normal, g_ascii_tolower(*c));
        }
    g_string_prepend(normal, letters ? "." : ".iso");
    return g_string_free(normal, FALSE);
}

/* Whether `folder` has a catalog of `domain` for the locale name `name`,
 * language[_territory][.codeset][@modifier], in a form that gettext tries:
 * each of the last three parts kept or left out, the codeset as written or
 * normalized. */
static gboolean
HasCatalogFor(const char *folder, const char *domain, const char *name)
{
    size_t languageEnd = strcspn(name, "_.@"), modifierAt = strcspn(name, "@");
    size_t codesetAt = MIN(strcspn(name, "."), modifierAt);
    gchar *language = g_strndup(name, languageEnd);
    gchar *territory = g_strndup(name + languageEnd, MAX(codesetAt, languageEnd) - languageEnd);
    gchar *codeset = g_strndup(name + codesetAt, modifierAt - codesetAt);
    gchar *normal = codeset[0] ? NormalizedCodeset(codeset + 1) : g_strdup("");
    const char *modifier = name + modifierAt;
    const char *codesets[] = { "", codeset, normal };
    gboolean found = FALSE;

    for (int t = 0; t < 2 && !found; t++)
        for (int c = 0; c < 3 && !found; c++)
            for (int m = 0; m < 2 && !found; m++) {
                gchar *path;
                if ((t && !territory[0]) || (c && !codeset[0]) || (m && !modifier[0]))
                    continue;
                path = g_strconcat(folder, "/", language, t ? territory : "", codesets[c],
                                   m ? modifier : "", "/LC_MESSAGES/", domain, ".mo", NULL);
                found = g_file_test(path, G_FILE_TEST_EXISTS);
                g_free(path);
            }
    g_free(language);
    g_free(territory);
    g_free(codeset);
    g_free(normal);
    return found;
}

static gboolean
HasCatalog(const GPtrArray *names, const char *folder, const char *domain)
{
    for (guint i = 0; folder && i < names->len; i++)
        if (HasCatalogFor(folder, domain, (const char *) g_ptr_array_index(names, i)))
            return TRUE;
    return FALSE;
}

/* The catalogs go with the library's own file: share/locale of the prefix
 * it is installed in, or the locale/ folder beside it in the build tree.
 * The one taken is the one that holds a catalog for the person's language,
 * since a game's folder may well have a share/locale of other programs. */
static gchar *
FindCatalogs(const GPtrArray *names)
{
    Dl_info self;
    gchar *folder, *found = NULL;
    const char *beside[] = { SELECTOR_INSTALLED_CATALOGS, "locale" };

    if (!dladdr((void *) FindCatalogs, &self) || !self.dli_fname)
        return NULL;
    folder = g_path_get_dirname(self.dli_fname);
    for (size_t i = 0; i < G_N_ELEMENTS(beside) && !found; i++) {
        found = g_build_filename(folder, beside[i], NULL);
        if (!HasCatalog(names, found, TEXT_DOMAIN)) {
            g_free(found);
            found = NULL;
        }
    }
    g_free(folder);
    return found;
}

/* The domain of the dialog being built, as LibraryTextDomain found it. */
static const char *dialogDomain;

const char *
LibraryTextDomain(void)
{
    GPtrArray *names = MessageLocaleNames();
    gchar *catalogs = FindCatalogs(names);
    const char *hostDomain = textdomain(NULL), *domain = NULL;

    if (catalogs || HasCatalog(names, bindtextdomain(TEXT_DOMAIN, NULL), TEXT_DOMAIN) ||
        HasCatalog(names, bindtextdomain(hostDomain, NULL), hostDomain)) {
        if (catalogs)
            bindtextdomain(TEXT_DOMAIN, catalogs);
        bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
        domain = TEXT_DOMAIN;
    }
    g_ptr_array_free(names, TRUE);
    g_free(catalogs);
    dialogDomain = domain;
    return domain;
}

const char *
LibraryText(const char *text)
{
    return dialogDomain ? dgettext(dialogDomain, text) : text;
}
