/*
 * ScreenSelectorTranslations.cpp: the library's own text domain, bound to
 * the catalogs that go with the library's file, and only where one of them,
 * or one of the host's default domain, applies to the person's language;
 * the code's own texts translated through it, and the toolkit's stock
 * buttons put in the same language as the labels.
 */
#include "ScreenSelectorTranslations.h"

#include "ScreenSelectorCompat.h"
#include "ScreenSelectorState.h"

#include <dlfcn.h>
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <glib.h>
#include <gtk/gtk.h>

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

/* The thread's message locale, which gettext follows: the dialog runs in a
 * locale of its own thread.  A C library too old to name it gives "". */
static const char *
MessageLocale(void)
{
    const char *name = nl_langinfo(NL_LOCALE_NAME(LC_MESSAGES));

    return name && name[0] ? name : setlocale(LC_MESSAGES, NULL);
}

/* The names that gettext looks for the messages' catalogs under, in its
 * order, each followed by its alias when it has one. */
static GPtrArray *
MessageLocaleNames(void)
{
    const char *locale = MessageLocale(), *language = getenv("LANGUAGE");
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

/* The catalog of `domain` in `folder` for the locale name `name`,
 * language[_territory][.codeset][@modifier], in the first form that gettext
 * tries, in its order: each of the last three parts kept or left out (the
 * modifier last), the codeset as written or normalized; null where there
 * is none. */
static gchar *
CatalogFor(const char *folder, const char *domain, const char *name)
{
    size_t languageEnd = strcspn(name, "_.@"), modifierAt = strcspn(name, "@");
    size_t codesetAt = MIN(strcspn(name, "."), modifierAt);
    gchar *language = g_strndup(name, languageEnd);
    gchar *territory = g_strndup(name + languageEnd, MAX(codesetAt, languageEnd) - languageEnd);
    gchar *codeset = g_strndup(name + codesetAt, modifierAt - codesetAt);
    gchar *normal = codeset[0] ? NormalizedCodeset(codeset + 1) : g_strdup("");
    const char *modifier = name + modifierAt;
    const char *codesets[] = { codeset, normal, "" };
    gchar *found = NULL;

    for (int m = 1; m >= 0 && !found; m--)
        for (int t = 1; t >= 0 && !found; t--)
            for (int c = 0; c < 3 && !found; c++) {
                if ((t && !territory[0]) || (c < 2 && !codeset[0]) || (m && !modifier[0]))
                    continue;
                found = g_strconcat(folder, "/", language, t ? territory : "", codesets[c],
                                    m ? modifier : "", "/LC_MESSAGES/", domain, ".mo", NULL);
                if (!g_file_test(found, G_FILE_TEST_EXISTS)) {
                    g_free(found);
                    found = NULL;
                }
            }
    g_free(language);
    g_free(territory);
    g_free(codeset);
    g_free(normal);
    return found;
}

/* The first of `names` for which `folder` has a catalog of `domain`: the
 * one whose texts gettext shows; null where none has. */
static const char *
FirstWithCatalog(const GPtrArray *names, const char *folder, const char *domain)
{
    for (guint i = 0; folder && i < names->len; i++) {
        const char *name = (const char *) g_ptr_array_index(names, i);
        gchar *catalog = CatalogFor(folder, domain, name);
        gboolean found = catalog != NULL;
        g_free(catalog);
        if (found)
            return name;
    }
    return NULL;
}

static gboolean
HasCatalog(const GPtrArray *names, const char *folder, const char *domain)
{
    return FirstWithCatalog(names, folder, domain) != NULL;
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

/* The dialog's domain and language are the current dialog's
 * (currentDialog.textDomain, .language), set here for each dialog. */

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
    /* GLib translates nothing, the layout's labels and the toolkit's texts
     * included, where the host's default domain has no catalog for a
     * language other than English (the header, the translation of "", is
     * then empty everywhere). */
    g_free(currentDialog.language);
    currentDialog.language = domain && g_dgettext(domain, "")[0]
                         ? g_strdup(FirstWithCatalog(names, bindtextdomain(domain, NULL), domain))
                         : NULL;
    g_ptr_array_free(names, TRUE);
    g_free(catalogs);
    currentDialog.textDomain = domain;
    return domain;
}

const char *
LibraryText(const char *text)
{
    /* As the layout's labels are translated, GLib's rule included. */
    return currentDialog.textDomain ? g_dgettext(currentDialog.textDomain, text) : text;
}

/* ------------------------------------------------------------------------
 * The stock buttons, in the labels' language
 * ------------------------------------------------------------------------ */

/* The toolkit translates its stock texts in its own domain, and gettext
 * picks each domain's language by itself: where the library has no
 * catalog for the person's language (a game that ships it without them)
 * the labels are English and the toolkit's buttons are not, and with
 * LANGUAGE=sr@latin:de the labels are German and the buttons Serbian.  The
 * buttons follow the labels instead: English where they are, else the
 * toolkit's catalog for the same name, read here, since gettext gives no
 * other language than the one it picked. */

/* The context of the toolkit's stock texts in its catalogs. */
#define STOCK_CONTEXT "Stock label"

/* Word `at` of a catalog, in the machine's byte order: msgfmt's, in which
 * the toolkit's catalogs come on x86 (one of the other order is not read,
 * and the buttons are left English). */
static guint32
CatalogWord(const guchar *data, guint64 at)
{
    guint32 word;

    memcpy(&word, data + at, sizeof word);
    return word;
}

/* String `index` of the catalog's table at `table`, or null where the file
 * is cut short. */
static const char *
CatalogString(const guchar *data, gsize size, guint32 table, guint32 index)
{
    guint64 at = table + (guint64) index * 8;
    guint32 length, offset;

    if (at > size || size - at < 8)
        return NULL;
    length = CatalogWord(data, at);
    offset = CatalogWord(data, at + 4);
    if (offset >= size || length >= size - offset || data[offset + length] != '\0')
        return NULL;
    return (const char *) data + offset;
}

/* The translation of `message` in a compiled catalog (gettext's .mo file,
 * whose messages are sorted), as it is written there, or null. */
static const char *
CatalogLookUp(const guchar *data, gsize size, const char *message)
{
    guint32 count, originals, translations, low = 0, high;

    if (size < 20 || CatalogWord(data, 0) != 0x950412de)
        return NULL;
    count = CatalogWord(data, 8);
    originals = CatalogWord(data, 12);
    translations = CatalogWord(data, 16);
    high = count;
    while (low < high) {
        guint32 middle = low + (high - low) / 2;
        const char *original = CatalogString(data, size, originals, middle);
        int order;
        if (!original)
            return NULL;
        order = strcmp(message, original);
        if (order == 0)
            return CatalogString(data, size, translations, middle);
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return NULL;
}

/* A stock text in the catalog `path`, in UTF-8, or null. */
static gchar *
StockTextInCatalog(const char *path, const char *english)
{
    GMappedFile *file = g_mapped_file_new(path, FALSE, NULL);
    const guchar *data = file ? (const guchar *) g_mapped_file_get_contents(file) : NULL;
    gsize size = file ? g_mapped_file_get_length(file) : 0;
    gchar *key = g_strconcat(STOCK_CONTEXT "\004", english, NULL);
    const char *text = data ? CatalogLookUp(data, size, key) : NULL;
    const char *header = data ? CatalogLookUp(data, size, "") : NULL;
    const char *charset = header ? strstr(header, "charset=") : NULL;
    gchar *utf8 = NULL;

    if (!text && data)
        text = CatalogLookUp(data, size, english);
    if (text && text[0]) {
        gchar *name = charset ? g_strndup(charset + 8, strcspn(charset + 8, " \t\n;")) : NULL;
        if (!name || !name[0] || g_ascii_strcasecmp(name, "UTF-8") == 0)
            utf8 = g_utf8_validate(text, -1, NULL) ? g_strdup(text) : NULL;
        else
            utf8 = g_convert(text, -1, "UTF-8", name, NULL, NULL, NULL);
        g_free(name);
    }
    g_free(key);
    if (file)
        g_mapped_file_unref(file);
    return utf8;
}

/* The stock item's text as it is written, not translated (gettext gives
 * every text back as it is in the C locale, here the thread's), and its
 * domain; false for an id that is no stock item. */
static gboolean
EnglishStockItem(const char *id, gchar **english, gchar **domain)
{
    locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t) 0);
    locale_t before = c ? uselocale(c) : (locale_t) 0;
    GtkStockItem item;
    gboolean found = c && gtk_stock_lookup(id, &item) && item.label;

    if (found) {
        *english = g_strdup(item.label);
        *domain = g_strdup(item.translation_domain);
    }
    if (c) {
        uselocale(before);
        freelocale(c);
    }
    return found;
}

/* The stock text `english` of `domain` in the labels' language. */
static gchar *
StockTextInDialogLanguage(const char *english, const char *domain)
{
    gchar *catalog, *text = NULL;

    if (!currentDialog.language || !domain)
        return g_strdup(english);
    catalog = CatalogFor(bindtextdomain(domain, NULL), domain, currentDialog.language);
    if (catalog)
        text = StockTextInCatalog(catalog, english);
    g_free(catalog);
    return text ? text : g_strdup(english);
}

/* The label that a stock button shows its text in. */
static GtkWidget *
InnerLabel(GtkWidget *widget)
{
    GtkWidget *found = NULL;
    GList *children;

    if (GTK_IS_LABEL(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return NULL;
    children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child && !found; child = child->next)
        found = InnerLabel(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

static void
RelabelStockButton(GtkButton *button)
{
    const char *id = gtk_button_get_label(button);
    GtkWidget *label = InnerLabel(GTK_WIDGET(button));
    gchar *english, *domain, *text;

    if (!gtk_button_get_use_stock(button) || !id || !label ||
        !EnglishStockItem(id, &english, &domain))
        return;
    text = StockTextInDialogLanguage(english, domain);
    if (g_strcmp0(text, gtk_label_get_label(GTK_LABEL(label))) != 0)
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label), text);
    g_free(text);
    g_free(english);
    g_free(domain);
}

static void
RelabelStockButtons(GtkWidget *widget, gpointer)
{
    if (GTK_IS_BUTTON(widget))
        RelabelStockButton(GTK_BUTTON(widget));
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), RelabelStockButtons, NULL);
}

void
StockButtonsFollowLabels(GtkWidget *window)
{
    RelabelStockButtons(window, NULL);
}
