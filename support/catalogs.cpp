// The catalogs' sources as gettext's tools read them: the languages that
// a LINGUAS file lists, and the translations of a LANG.po.
#include "rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::vector<std::string> CatalogLanguages(const std::string &linguas)
{
    std::ifstream in(linguas);
    std::vector<std::string> languages;

    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;)
            languages.push_back(word);
    }
    return languages;
}

// The text of a line's quoted string, its escapes undone.
static std::string Unquoted(const std::string &line)
{
    const size_t open = line.find('"'), close = line.rfind('"');
    std::string text;

    for (size_t i = open + 1; i < close; i++) {
        char c = line[i];
        if (c == '\\' && i + 1 < close) {
            c = line[++i];
            c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        text += c;
    }
    return text;
}

// One entry of a catalog's source as it is read.
struct Entry {
    std::string message, text, *field = nullptr;  // field: where a continued string goes
    bool fuzzy = false, other = false;  // other: with a context or plural forms
    bool read = false;                  // its text has begun
};

// Keeps an entry's translation the way msgfmt does: not the header, and
// nothing fuzzy or untranslated.
static void Keep(const Entry &entry, Catalog *catalog)
{
    if (entry.read && !entry.fuzzy && !entry.other && !entry.message.empty() &&
        !entry.text.empty())
        (*catalog)[entry.message] = entry.text;
}

static bool StartsWith(const std::string &line, const char *start)
{
    return line.rfind(start, 0) == 0;
}

Catalog ReadCatalog(const std::string &po)
{
    std::ifstream in(po);
    EXPECT_TRUE(in.is_open()) << "cannot read " << po;
    Catalog catalog;
    Entry entry;

    for (std::string line; std::getline(in, line);) {
        bool starts = line.empty() || line[0] == '#' || StartsWith(line, "msgctxt") ||
                      StartsWith(line, "msgid ");
        if (starts && entry.read) {
            Keep(entry, &catalog);
            entry = Entry();
        }
        if (StartsWith(line, "#,") && line.find("fuzzy") != std::string::npos)
            entry.fuzzy = true;
        else if (StartsWith(line, "msgctxt") || StartsWith(line, "msgid_plural") ||
                 StartsWith(line, "msgstr[")) {
            entry.other = true;
            entry.read = entry.read || StartsWith(line, "msgstr[");
            entry.field = nullptr;
        } else if (StartsWith(line, "msgid ")) {
            entry.message = Unquoted(line);
            entry.field = &entry.message;
        } else if (StartsWith(line, "msgstr ")) {
            entry.text = Unquoted(line);
            entry.field = &entry.text;
            entry.read = true;
        } else if (StartsWith(line, "\"") && entry.field) {
            *entry.field += Unquoted(line);
        }
    }
    Keep(entry, &catalog);
    return catalog;
}

std::string Translated(const Catalog &catalog, const std::string &message)
{
    auto found = catalog.find(message);
    return found == catalog.end() ? message : found->second;
}
