// The labels and column titles in the player's language: every catalog
// that po/LINGUAS lists for its language, with the texts of its po/LANG.po;
// the host's own text domain left alone, an installed library finding the
// installed catalogs, and the toolkit's stock buttons in the labels'
// language.
#include "rig.h"

#include <gtest/gtest.h>

#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

const char *const kLabels[] = { RESOLUTION_LABEL_ID, WINDOWED_BUTTON_ID, QUALITY_LABEL_ID,
                                "graphicsLabel",     INPUT_LABEL_ID,     INPUT_HINT_ID };

// The layout's labels, then the input list's column titles, which the code
// sets.
void ReportLabels()
{
    std::string texts;
    for (const char *id : kLabels)
        texts += (texts.empty() ? "" : "|") + LabelText(id);
    Fact("labels", texts + "|" + ColumnTitles(View(INPUT_LIST_ID)));
    Fact("hostDomain", textdomain(nullptr));
}

// The child runs in the person's locale: `language` for LANGUAGE, and the
// German locale for LANG (gettext reads LANGUAGE only outside the C locale),
// from the locales that the build made (TEST_LOCALE_DIR).
void InLanguage(const char *lang, const char *language)
{
    setenv("LOCPATH", TEST_LOCALE_DIR, 1);
    setenv("LANG", lang, 1);
    setenv("LANGUAGE", language, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}

void ReportLabelsAndOk(const Library &lib)
{
    RegisterHost(lib);
    ShowDialogThenOK(lib, 0, ReportLabels);
}

Lines Split(const std::string &joined)
{
    Lines parts;
    std::istringstream in(joined);
    for (std::string part; std::getline(in, part, '|');)
        parts.push_back(part);
    return parts;
}

// The first of the labels that ReportLabels reported: the resolution frame's.
std::string FrameLabel(const Transcript &run)
{
    const std::string labels = run.Fact("labels");
    return labels.substr(0, labels.find('|'));
}

// One dialog of the typical host in the locale `lang` (German unless
// given) with `language` for LANGUAGE; its labels as facts.
Transcript LabelsIn(const char *language, const char *lang = "de_DE.UTF-8")
{
    return RunChild([language, lang] {
        InLanguage(lang, language);
        UseTypicalHost();
        ReportLabelsAndOk(OpenLibrary());
    });
}

const char kEnglish[] = "Screen resolution|Windowed|Graphics Quality|Graphics|Input|"
                        "Double-click an entry to change it.|Control|Primary|Secondary";
const char kFrameLabel[] = "Screen resolution";

// The source of the catalog for `language` (CATALOG_SOURCES: po/).
Catalog CatalogOf(const std::string &language)
{
    return ReadCatalog(CATALOG_SOURCES "/" + language + ".po");
}

// The labels as ReportLabels reports them in `language`, from its catalog.
std::string LabelsOf(const std::string &language)
{
    const Catalog catalog = CatalogOf(language);
    std::string labels;
    for (const std::string &english : Split(kEnglish))
        labels += (labels.empty() ? "" : "|") + Translated(catalog, english);
    return labels;
}

// The resolution frame's label in `language`, or in English (null).
std::string FrameLabelOf(const char *language)
{
    return language ? Translated(CatalogOf(language), kFrameLabel) : kFrameLabel;
}

struct SettingCase {
    const char *what, *lang, *language;
    const char *catalog;  // whose labels are shown, or null for English
};

const std::vector<SettingCase> kSettings = {
    { "German", "de_DE.UTF-8", "de", "de" },
    // gettext ignores LANGUAGE in the C locale: the dialog as it always was.
    { "the C locale", "C", "de", nullptr },
    { "a language without a catalog", "de_DE.UTF-8", "eo", nullptr },
};

class LanguageVariable : public ::testing::TestWithParam<SettingCase> {};

TEST_P(LanguageVariable, PicksTheLabelsCatalogOutsideTheCLocale)
{
    const SettingCase &c = GetParam();
    Transcript run = LabelsIn(c.language, c.lang);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.Fact("labels"), c.catalog ? LabelsOf(c.catalog) : kEnglish);
    // The host's own text domain is left alone.
    EXPECT_EQ(run.Fact("hostDomain"), "messages");
}

INSTANTIATE_TEST_SUITE_P(Language, LanguageVariable, ::testing::ValuesIn(kSettings),
                         [](const auto &row) { return CaseName(row.param.what); });

// Each language that po/LINGUAS lists: its catalog is found, and every
// label is its translation there, none left in English.
class EachCatalog : public ::testing::TestWithParam<std::string> {};

TEST_P(EachCatalog, IsFoundForItsLanguage)
{
    const std::string &language = GetParam();
    Transcript run = LabelsIn(language.c_str());
    ASSERT_EQ(run.status, 0) << run.errors;
    const Lines labels = Split(run.Fact("labels")), english = Split(kEnglish);
    ASSERT_EQ(labels.size(), english.size());
    EXPECT_EQ(run.Fact("labels"), LabelsOf(language));
    for (size_t i = 0; i < labels.size(); i++)
        EXPECT_NE(labels[i], english[i]);
}

INSTANTIATE_TEST_SUITE_P(Language, EachCatalog,
                         ::testing::ValuesIn(CatalogLanguages(CATALOG_SOURCES "/LINGUAS")),
                         [](const auto &row) { return CaseName(row.param); });
struct NameFormCase {
    const char *language;  // for LANGUAGE
    const char *catalog;   // whose labels it finds, or null for English
};

const std::vector<NameFormCase> kNameForms = {
    { "de_DE", "de" },       { "de_AT.UTF-8", "de" }, { "de.utf8@euro", "de" },
    { "eo:de", "de" },       { "eo:fr:de", "fr" },    { "pt_BR.UTF-8", "pt_BR" },
    { "pt", nullptr },       { "eo:xx_YY", nullptr },
    // A name of the system's alias file, as gettext expands it.
    { "german", "de" },
};

// gettext's forms of a language name: territory, codeset and modifier are
// left out in turn, an alias is expanded, and LANGUAGE may list several,
// the first with a catalog winning.
class NameForm : public ::testing::TestWithParam<NameFormCase> {};

TEST_P(NameForm, FindsItsCatalog)
{
    Transcript run = LabelsIn(GetParam().language);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FrameLabel(run), FrameLabelOf(GetParam().catalog));
}

INSTANTIATE_TEST_SUITE_P(Language, NameForm, ::testing::ValuesIn(kNameForms),
                         [](const auto &row) { return CaseName(row.param.language); });

// A catalog in gettext's file format: the header and `messages`, sorted.
void WriteCatalog(const std::string &path, std::map<std::string, std::string> messages)
{
    messages[""] = "Content-Type: text/plain; charset=UTF-8\n";
    const uint32_t count = messages.size(), tables = 28;
    std::vector<uint32_t> words = { 0x950412de, 0, count, tables, tables + 8 * count, 0, 0 };
    std::string strings;
    uint32_t at = tables + 16 * count;
    for (int pass = 0; pass < 2; pass++)
        for (const auto &[id, text] : messages) {
            const std::string &s = pass == 0 ? id : text;
            words.push_back(s.size());
            words.push_back(at + strings.size());
            strings += s + '\0';
        }
    std::ofstream out(path, std::ios::binary);
    out.write((const char *) words.data(), words.size() * sizeof(uint32_t));
    out << strings;
}

// The host's own text domain, with a catalog for the person's language
// that has the labels' texts too, does not translate them when the library
// has no catalog for that language.
TEST(Language, TheHostsOwnCatalogLeavesTheLabelsAlone)
{
    char folder[] = "/tmp/selector-host-catalog-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string messages = std::string(folder) + "/eo/LC_MESSAGES";
    ASSERT_EQ(system(("mkdir -p '" + messages + "'").c_str()), 0);
    WriteCatalog(messages + "/hostgame.mo",
                 { { "Screen resolution", "Ekrana distingivo" }, { "Input", "Enigo" } });
    Transcript run = RunChild([&folder] {
        InLanguage("de_DE.UTF-8", "eo");
        setlocale(LC_ALL, "");
        bindtextdomain("hostgame", folder);
        textdomain("hostgame");
        Fact("hostTranslation", gettext("Input"));
        UseTypicalHost();
        ReportLabelsAndOk(OpenLibrary());
    });
    RemoveFolder(folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.Fact("hostTranslation"), "Enigo") << "the host's catalog is not read";
    EXPECT_EQ(run.Fact("labels"), kEnglish);
    EXPECT_EQ(run.Fact("hostDomain"), "hostgame");
}

std::string CopyFile(const std::string &from, const std::string &to)
{
    std::string command = "mkdir -p \"$(dirname '" + to + "')\" && cp '" + from + "' '" + to + "'";
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return to;
}

enum Where { kNowhere, kInstalled, kBesideWithOthersInstalled };
// Where gettext looks for the domain when the library finds no catalog of
// its own: in its own folder as this machine has it, or in a folder that
// the host bound the domain to, empty or with the German catalog.
enum GettextLooks { kInMachinesFolder, kInEmptyFolder, kInFolderWithCatalog };

struct InstallCase {
    const char *what;
    Where catalog;         // where the German catalog is
    GettextLooks gettext;
    const char *language;  // whose labels are shown, or null for English
};

// Whether gettext's own folder for the library's domain has its German
// catalog: a machine with the package installed has it.
bool MachineHasGermanCatalog()
{
    const std::string folder = bindtextdomain("screen-selector", nullptr);
    return access((folder + "/de/LC_MESSAGES/screen-selector.mo").c_str(), F_OK) == 0;
}

const std::vector<InstallCase> kInstalls = {
    { "catalog installed", kInstalled, kInMachinesFolder, "de" },
    { "no catalog installed, none where gettext looks", kNowhere, kInEmptyFolder, nullptr },
    { "no catalog installed, one where gettext looks", kNowhere, kInFolderWithCatalog, "de" },
    { "no catalog installed, gettext's folder as this machine has it", kNowhere,
      kInMachinesFolder, MachineHasGermanCatalog() ? "de" : nullptr },
    { "catalog beside, others installed", kBesideWithOthersInstalled, kInMachinesFolder, "de" },
};

// Installed, the library finds its catalogs in share/locale of its prefix,
// relative to its own file, wherever the prefix is; shipped in a game's
// folder, in locale/ beside it, even where the prefix's share/locale holds
// other programs' catalogs.  Where it finds none, gettext looks in its own
// folder for the domain: the machine's (which may hold an installed copy),
// or the one that the host bound it to.
class InstalledLibrary : public ::testing::TestWithParam<InstallCase> {};

TEST_P(InstalledLibrary, FindsTheInstalledCatalogs)
{
    const InstallCase &c = GetParam();
    const std::string catalog = BUILT_CATALOGS "/de/LC_MESSAGES/screen-selector.mo";
    char prefix[] = "/tmp/selector-prefix-XXXXXX";
    ASSERT_TRUE(mkdtemp(prefix));
    const std::string libdir = std::string(prefix) + "/" INSTALL_LIBDIR;
    const std::string installed = std::string(prefix) + "/" INSTALL_LOCALEDIR "/de/LC_MESSAGES/";
    std::string library = CopyFile(SELECTOR_LIBRARY, libdir + "/libScreenSelector.so");
    if (c.catalog == kInstalled)
        CopyFile(catalog, installed + "screen-selector.mo");
    if (c.catalog == kBesideWithOthersInstalled) {
        CopyFile(catalog, installed + "another-program.mo");
        CopyFile(catalog, libdir + "/locale/de/LC_MESSAGES/screen-selector.mo");
    }
    std::string gettextFolder;
    if (c.gettext != kInMachinesFolder)
        gettextFolder = std::string(prefix) + "/gettext";
    if (c.gettext == kInFolderWithCatalog)
        CopyFile(catalog, gettextFolder + "/de/LC_MESSAGES/screen-selector.mo");
    Transcript run = RunChild([&library, &gettextFolder] {
        InLanguage("de_DE.UTF-8", "de");
        if (!gettextFolder.empty())
            bindtextdomain("screen-selector", gettextFolder.c_str());
        UseTypicalHost();
        ReportLabelsAndOk(OpenLibraryFile(library.c_str()));
    });
    RemoveFolder(prefix);
    ASSERT_EQ(run.status, 0) << run.Fact("error") << run.errors;
    EXPECT_EQ(FrameLabel(run), FrameLabelOf(c.language));
}

INSTANTIATE_TEST_SUITE_P(Language, InstalledLibrary, ::testing::ValuesIn(kInstalls),
                         [](const auto &row) { return CaseName(row.param.what); });

// ---- One language per dialog --------------------------------------------

// The text (mnemonic included) that a stock button shows, or "<none>".
std::string ShownStockText(const char *id)
{
    GtkWidget *widget = Widget(id);
    while (GTK_IS_BIN(widget) || GTK_IS_BOX(widget)) {
        if (GTK_IS_BIN(widget)) {
            widget = gtk_bin_get_child(GTK_BIN(widget));
            continue;
        }
        GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
        widget = nullptr;
        for (GList *child = children; child && !widget; child = child->next)
            if (GTK_IS_LABEL(child->data))
                widget = GTK_WIDGET(child->data);
        g_list_free(children);
    }
    return GTK_IS_LABEL(widget) ? gtk_label_get_label(GTK_LABEL(widget)) : "<none>";
}

// What the toolkit alone shows on the two buttons (Cancel|OK) with
// `language` for LANGUAGE in the German locale, or in the C locale (null):
// its stock texts through gettext, with no library loaded.
std::string ToolkitStockTexts(const char *language)
{
    static std::map<std::string, std::string> known;
    const std::string key = language ? language : "C";
    if (!known.count(key)) {
        Transcript run = RunChild([language] {
            InLanguage(language ? "de_DE.UTF-8" : "C", language ? language : "");
            if (!gtk_init_check(nullptr, nullptr))
                exit(2);
            GtkStockItem cancel, ok;
            if (!gtk_stock_lookup(GTK_STOCK_CANCEL, &cancel) || !gtk_stock_lookup(GTK_STOCK_OK, &ok))
                exit(3);
            Fact("stock", std::string(cancel.label) + "|" + ok.label);
        });
        EXPECT_EQ(run.status, 0) << run.errors;
        known[key] = run.Fact("stock");
    }
    return known[key];
}

struct OneLanguageCase {
    const char *what;
    const char *language;  // for LANGUAGE, in the German locale
    bool catalogs;         // the library with its catalogs beside it
    bool hostDomain;       // the host's default domain, with no catalog of its own
    const char *shown;     // whose labels and buttons the dialog shows, null English
    const char *toolkit;   // the language of the buttons that the toolkit alone shows
};

const std::vector<OneLanguageCase> kOneLanguage = {
    { "German, the library shipped without its catalogs", "de", false, false, nullptr, "de" },
    { "German, with its catalogs", "de", true, false, "de", "de" },
    // The library has pt_BR only, the toolkit pt.
    { "pt_PT", "pt_PT", true, false, nullptr, "pt_PT" },
    // The library has no Serbian, the toolkit has.
    { "sr@latin then German", "sr@latin:de", true, false, "de", "sr@latin" },
    // GLib translates nothing then, in any domain: the column titles, which
    // the code translates, stay English with the layout's labels.
    { "German, a host domain without a catalog", "de", true, true, nullptr, nullptr },
};

// The dialog's labels, column titles and stock buttons are in one language:
// the first of LANGUAGE that the library has a catalog for, as gettext
// falls back for one domain, else English; not in the toolkit's own pick.
class OneLanguage : public ::testing::TestWithParam<OneLanguageCase> {};

TEST_P(OneLanguage, ForTheLabelsAndTheStockButtons)
{
    const OneLanguageCase &c = GetParam();
    char prefix[] = "/tmp/selector-one-language-XXXXXX";
    ASSERT_TRUE(mkdtemp(prefix));
    // Alone in a folder, and gettext's own folder for the domain empty, as
    // for a game that ships the library without its catalogs.
    const std::string library =
        c.catalogs ? SELECTOR_LIBRARY
                   : CopyFile(SELECTOR_LIBRARY, std::string(prefix) + "/libScreenSelector.so");
    const std::string empty = std::string(prefix) + "/gettext";
    Transcript run = RunChild([&c, &library, &empty] {
        InLanguage("de_DE.UTF-8", c.language);
        if (!c.catalogs)
            bindtextdomain("screen-selector", empty.c_str());
        if (c.hostDomain) {
            setlocale(LC_ALL, "");
            bindtextdomain("hostgame", empty.c_str());
            textdomain("hostgame");
        }
        UseTypicalHost();
        Library lib = OpenLibraryFile(library.c_str());
        RegisterHost(lib);
        ShowDialogThenOK(lib, 0, [] {
            ReportLabels();
            Fact("stock", ShownStockText(CANCEL_BUTTON_ID) + "|" + ShownStockText(OK_BUTTON_ID));
        });
    });
    RemoveFolder(prefix);
    ASSERT_EQ(run.status, 0) << run.Fact("error") << run.errors;
    EXPECT_EQ(run.Fact("labels"), c.shown ? LabelsOf(c.shown) : kEnglish);
    EXPECT_EQ(run.Fact("stock"), ToolkitStockTexts(c.shown));
    // Where the toolkit alone would show another language, the case shows
    // that the library made the buttons follow the labels.
    if (g_strcmp0(c.toolkit, c.shown) != 0) {
        EXPECT_NE(ToolkitStockTexts(c.toolkit), ToolkitStockTexts(c.shown));
    }
}

INSTANTIATE_TEST_SUITE_P(Language, OneLanguage, ::testing::ValuesIn(kOneLanguage),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
