// Reading a layout text's objects (layout_text.h).
#include "layout_text.h"

#include <glib.h>
#include <string.h>

#include <utility>

namespace {

struct Reading {
    std::vector<WrittenObject> objects;
    // Open elements: the name, and the object's position for an <object>
    // (-1 for any other element).
    std::vector<std::pair<std::string, int>> open;
};

std::string Attribute(const gchar **names, const gchar **values, const char *name)
{
    // GMarkup hands over parallel arrays, with a null pointer ending the names, so both pointers
    // must advance together.
    for (; *names; names++, values++)
        if (strcmp(*names, name) == 0)
            return *values;
    return "";
}

// An object is a child of the object whose <child> element holds it.
void OpenElement(GMarkupParseContext *, const gchar *element, const gchar **names,
                 const gchar **values, gpointer data, GError **)
{
    Reading *reading = static_cast<Reading *>(data);
    size_t depth = reading->open.size();
    int position = -1;

    if (strcmp(element, "object") == 0) {
        WrittenObject object{ Attribute(names, values, "id"), Attribute(names, values, "class"),
                              "", {} };
        // While object A and a child element in it are open, the stack ends in (object, 0),
        // (child, -1), so depth - 2 finds A at position 0. An object nested in any other way keeps
        // an empty parent.
        if (depth >= 2 && reading->open[depth - 1].first == "child" &&
            reading->open[depth - 2].second >= 0) {
            // This reference points into the vector, so it must be done with before the push_back
            // below, which may move the storage.
            WrittenObject &parent = reading->objects[reading->open[depth - 2].second];
            object.parent = parent.id;
            parent.children.push_back(object.id);
        }
        position = static_cast<int>(reading->objects.size());
        reading->objects.push_back(object);
    }
    // Objects or not, all elements go on the stack, so that the single pop in CloseElement
    // matches.
    reading->open.emplace_back(element, position);
}

void CloseElement(GMarkupParseContext *, const gchar *, gpointer data, GError **)
{
    static_cast<Reading *>(data)->open.pop_back();
}

}  // namespace

std::vector<WrittenObject> ReadLayoutObjects(const char *text)
{
    static const GMarkupParser parser = { OpenElement, CloseElement, nullptr, nullptr, nullptr };
    Reading reading;
    GMarkupParseContext *context = g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT,
                                                              &reading, nullptr);
    // The length -1 means that the text ends at its null byte. The second call catches a text that
    // stops with elements still open.
    gboolean parsed = g_markup_parse_context_parse(context, text, -1, nullptr) &&
                      g_markup_parse_context_end_parse(context, nullptr);

    g_markup_parse_context_free(context);
    if (!parsed)
        reading.objects.clear();
    return reading.objects;
}

WrittenObject WrittenObjectOf(const char *text, const std::string &id)
{
    // With a duplicate id, the first object in the text wins.
    for (const WrittenObject &object : ReadLayoutObjects(text))
        if (object.id == id)
            return object;
    return WrittenObject();
}
