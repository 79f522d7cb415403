// Seeded mutations of the built-in layout: each seed makes one text (cut
// short, bytes flipped, objects deleted, duplicated or renamed, classes
// swapped, store columns changed, signal bindings moved to other signals,
// objects or handlers or given other attributes; constructors, child types,
// internal children, packing, accelerators, accessibility elements,
// translatable properties, odd ids, <requires>, type functions and
// translation domains; objects of classes that no layout holds, objects in
// the builder's other elements, size groups, widgets that properties put
// elsewhere, action groups, stores of any column type, files that the
// layout names, bindings that destroy the window during the set-up, and
// long texts split or in CDATA) and runs a dialog on it in a child.  Whatever the
// text, the call must end within seconds in one of three ways: true after a
// dialog that was built and handed its choices over once, false with a
// message and no callback, or the process ending as Cancel does; and no
// sanitizer may report.
//
// SELECTOR_FUZZ_SEEDS=first:count picks the seeds (default: a few hundred
// in the sanitizer build, fewer elsewhere); SELECTOR_FUZZ_SEED=n replays
// one and prints its text; scripts/fuzz-layout.sh runs long series.
#include "rig.h"

#include "ScreenSelectorExports.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <sstream>

#ifndef LAYOUT_FUZZ_SEEDS
#error "LAYOUT_FUZZ_SEEDS must give the number of seeds that the suite tries"
#endif

#ifdef SELECTOR_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// ---- Making a text ----------------------------------------------------------------

struct Span {
    // Byte offsets into the text as it was when they were taken. An edit in front of them makes
    // them stale, so a mutation that edits twice picks its second span after the first edit.
    size_t begin, end;  // end: one past the element's last byte
};

// Spans of the elements named `name`, nested ones included, in document
// order.  A start tag that ends with "/>" has no end tag.
std::vector<Span> Elements(const std::string &text, const std::string &name)
{
    const std::string open = "<" + name, close = "</" + name + ">";
    std::vector<Span> spans;
    // A stack of start tags still open; an end tag closes the latest one. An element is recorded
    // when it closes, so in "<child><child/></child>" the inner span 7 to 15 comes before the
    // outer 0 to 23.
    std::vector<size_t> starts;

    for (size_t at = 0; at < text.size();) {
        size_t nextOpen = text.find(open, at), nextClose = text.find(close, at);
        if (nextOpen == std::string::npos && nextClose == std::string::npos)
            break;
        // npos is the largest size_t, so when one kind of tag has run out the comparison picks the
        // other one.
        if (nextOpen < nextClose) {
            char after = nextOpen + open.size() < text.size() ? text[nextOpen + open.size()] : 0;
            at = nextOpen + open.size();
            // The search also hits longer names that begin the same way, such as "<objects" for
            // "<object". Only a space, ">" or "/" after the name makes it this element.
            if (after != ' ' && after != '>' && after != '/')
                continue;
            size_t tagEnd = text.find('>', nextOpen);
            if (tagEnd == std::string::npos)
                break;
            if (text[tagEnd - 1] == '/')
                spans.push_back({ nextOpen, tagEnd + 1 });
            else
                starts.push_back(nextOpen);
            at = tagEnd + 1;
        } else {
            at = nextClose + close.size();
            // In a mutated text an end tag may have no start, and it is then passed over. A start
            // tag without an end stays on the stack and gives no span.
            if (!starts.empty()) {
                spans.push_back({ starts.back(), at });
                starts.pop_back();
            }
        }
    }
    return spans;
}

// Values of attribute `name` ("id=\"", ...) with their positions.
std::vector<Span> AttributeValues(const std::string &text, const std::string &name)
{
    // This is a plain text search, so "name" also finds the end of action_name. Callers that need
    // one certain element check the characters around the value themselves.
    const std::string key = name + "=\"";
    std::vector<Span> spans;

    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        size_t begin = at + key.size(), end = text.find('"', begin);
        if (end == std::string::npos)
            break;
        // The span holds the value without its quotes. For id="uim" at offset 0 it is 4 to 7, and
        // offset 7 is the closing quote.
        spans.push_back({ begin, end });
        at = end;
    }
    return spans;
}

const char *const kClasses[] = {
    "GtkLabel",   "GtkWindow",    "GtkTreeView",     "GtkListStore",      "GtkButton",
    "GtkTreeModel", "GdkWindow",  "GtkPrintJob",     "GtkSizeGroup",      "GtkActionGroup",
    "GtkEntry",   "GtkNotebook",  "GtkDialog",       "GtkImage",          "GtkCheckButton",
    "GtkVBox",    "GtkHBox",      "GtkTreeStore",    "GtkSpinButton",     "GtkFrame",
    "GtkAlignment", "GtkScrolledWindow", "GtkTreeViewColumn", "GtkEventBox", "GtkToggleButton",
    "GtkAdjustment", "GtkComboBox", "NoSuchClass",   "GObject",           "GtkWidget",
    "GtkMenu",    "GtkInvisible", "GtkMenuBar",
};
const char *const kColumnTypes[] = {
    "gchararray", "gint",   "gboolean", "GdkPixbuf", "GObject",  "GtkRequisition", "GVariant",
    "gchar",      "gdouble", "gpointer", "NoSuchType", "GtkWidget", "GStrv",
};
const char *const kSignals[] = {
    "show",           "hide",           "destroy",         "notify",         "map",
    "unmap",          "realize",        "clicked",         "pressed",        "released",
    "toggled",        "row-activated",  "row-changed",     "row-inserted",   "row-deleted",
    "columns-changed", "cursor-changed", "delete-event",    "key-press-event", "focus-in-event",
    "size-allocate",  "style-set",      "button-press-event", "expose-event", "activate",
    "enter",          "leave",          "switch-page",     "set-focus",      "no-such-signal",
    "notify::title",  "parent-set",     "grab-focus",      "map-event",      "move-cursor",
};
// The library's exports, each of which a layout may name, from its own list.
#define EXPORT_NAME(name, signals) #name,
const char *const kHandlers[] = { LIBRARY_EXPORTS(EXPORT_NAME) "NoSuchHandler" };
#undef EXPORT_NAME
// Functions and data of the process that a host's layout may name.
const char *const kHostHandlers[] = {
    "gtk_widget_hide", "gtk_widget_show", "gtk_true", "gtk_false", "environ", "stdout",
    "gtk_widget_destroy",
};
const char *const kChildTypes[] = { "tab", "label", "x", "", "action-start" };
const char *const kInternalChildren[] = {
    "accessible", "selection", "vbox", "action_area", "entry", "nosuch",
};
const char *const kInternalClasses[] = {
    "AtkObject", "GtkTreeSelection", "GtkVBox", "GtkLabel", "GtkListStore", "GtkWindow",
};
const char *const kUiElements[] = { "menubar", "toolbar", "popup", "accelerator", "menu" };
const char *const kRelationTypes[] = { "labelled-by", "label-for", "nosuch" };
const char *const kPackingProperties[] = {
    "<property name=\"position\">-1</property>", "<property name=\"position\">99</property>",
    "<property name=\"expand\">maybe</property>", "<property name=\"tab_fill\">True</property>",
    "<property name=\"padding\">100000</property>", "<property name=\"nosuch\">1</property>",
};
const char *const kOddIds[] = { "", " ", "a/b", "ui", "&amp;", WINDOW_ID " " };
const char *const kRequires[] = {
    "<requires lib=\"gtk+\" version=\"2.12\"/>", "<requires lib=\"gtk+\" version=\"3.0\"/>",
    "<requires lib=\"gtk+\" version=\"x\"/>",    "<requires lib=\"other\" version=\"1.0\"/>",
    "<requires lib=\"gtk+\"/>",
};
const char *const kDomains[] = { "screen-selector", "game", "" };
const char *const kTypeFunctions[] = { "gtk_label_get_type", "gtk_false", "abort" };
// Interfaces, classes that the toolkit makes for itself, and the plain
// objects and widgets that layouts hold.
const char *const kObjectClasses[] = {
    "GtkTreeModel",       "GtkBuildable",      "GtkCellLayout",     "GtkFileChooser",
    "GtkRecentChooser",   "GtkToolShell",      "GtkEditable",       "PangoCairoFontMap",
    "GdkWindow",          "GdkPixmap",         "GdkColormap",       "GdkDisplay",
    "GdkDisplayManager",  "GdkScreen",         "GdkPixbuf",         "GtkPrintJob",
    "GtkPrintSettings",   "GtkPrintOperation", "GtkSettings",       "GtkIconTheme",
    "GtkClipboard",       "PangoContext",      "PangoLayout",       "GtkStyle",
    "GtkTextBuffer",      "GtkTextTagTable",   "GtkTextTag",        "GtkTreeModelFilter",
    "GtkTreeModelSort",   "GtkSizeGroup",      "GtkAccelGroup",     "GtkActionGroup",
    "GtkAction",          "GtkUIManager",      "GtkIconFactory",    "GtkEntryCompletion",
    "GtkStatusIcon",      "GtkRecentManager",  "GtkAboutDialog",    "GtkAssistant",
    "GtkEntry",           "GtkImage",          "GtkTextView",       "GtkFrame",
    "GtkExpander",        "GtkToolButton",     "GtkImageMenuItem",  "GtkCellRendererPixbuf",
    "GtkAdjustment",      "GtkTreeSelection",  "AtkObject",         "GtkEntryBuffer",
};
// Properties of those classes that name files, widgets, models or stores.
const char *const kObjectProperties[] = {
    "file",      "pixbuf",       "icon",       "logo",          "primary_icon_pixbuf",
    "secondary-icon-pixbuf",     "filename",   "label_widget",  "image",
    "child",     "parent",       "icon_widget", "mnemonic_widget", "model",
    "child_model", "buffer",     "adjustment", "default-display", "screen",
    "text",      "label",        "stock",      "tag_table",     "widget",
    "submenu",   "use_markup",   "visible",    "pixbuf-animation", "title",
};
// Column types of every kind that a type name can give.
const char *const kStoreTypes[] = {
    "gchararray", "gint",       "gboolean",  "gdouble",      "GdkPixbuf",    "GVariant",
    "GType",      "GParam",     "GClosure",  "GValueArray",  "GtkTreeModel", "GObject",
    "GtkWidget",  "gpointer",   "GStrv",     "GdkColor",     "GtkTreePath",  "GHashTable",
    "GtkJustification", "GdkModifierType", "GtkBuildable", "gunichar",   "GdkEvent",
};
const char *const kActionChildren[] = {
    "GtkAction", "GtkToggleAction", "GtkRadioAction", "GtkLabel", "GtkListStore",
    "GtkActionGroup", "GtkSizeGroup", "GtkWindow", "GtkTextTag", "NoSuchClass",
};
// Properties that name a file, with a class that has them.
const char *const kFileProperties[][2] = {
    { "GtkImage", "file" },         { "GtkImage", "pixbuf" },
    { "GtkWindow", "icon" },        { "GtkAboutDialog", "logo" },
    { "GtkStatusIcon", "file" },    { "GtkStatusIcon", "pixbuf" },
    { "GtkEntry", "primary_icon_pixbuf" }, { "GtkEntry", "secondary-icon-pixbuf" },
    { "GtkRecentManager", "filename" },    { "GtkCellRendererPixbuf", "pixbuf" },
};
// The builder's elements that an <object> may be put in.
const char *const kObjectHolders[] = { "property", "signal", "packing", "placeholder" };

struct Mutator {
    std::mt19937 random;
    std::string text;
    const LayoutFiles *files;
    std::string log;  // what was done, for the report
    // The builder's parser itself leaks on the text: an attribute given
    // twice, a property's context, an accelerator.
    bool toolkitLeaks = false;

    // Gives 0 to n-1, or 0 for an empty range without a division by zero. As a condition, Below(2)
    // is true half the time, Below(3) two times in three and !Below(8) one time in eight.
    size_t Below(size_t n) { return n ? random() % n : 0; }
    template <typename T, size_t N> const char *Pick(T (&names)[N]) { return names[Below(N)]; }

    void Note(const std::string &what) { log += (log.empty() ? "" : "; ") + what; }

    void Cut()
    {
        // The position is below the length, so at least the last byte goes unless the text is
        // already empty.
        size_t at = Below(text.size());
        Note("cut at " + std::to_string(at));
        text.resize(at);
    }

    void FlipBytes()
    {
        int count = 1 + Below(8);
        Note("flip " + std::to_string(count) + " bytes");
        for (int i = 0; i < count && !text.empty(); i++) {
            // Mostly markup characters: they do the most harm.
            static const char markup[] = "<>/\"= &;!-?x";
            // The "- 1" leaves out the array's closing NUL, and the other branch gives 1 to 255. A
            // zero byte would end the text early, because the library gets it as a C string.
            text[Below(text.size())] =
                Below(3) ? markup[Below(sizeof markup - 1)] : (char) (1 + Below(255));
        }
    }

    // On false the span is left untouched, so callers have to return without using it.
    bool PickElement(const char *name, Span *span)
    {
        std::vector<Span> spans = Elements(text, name);
        if (spans.empty())
            return false;
        *span = spans[Below(spans.size())];
        return true;
    }

    // A value of the attribute `name` ("id", ...), picked at random.
    bool PickValue(const char *name, Span *span)
    {
        std::vector<Span> values = AttributeValues(text, name);
        if (values.empty())
            return false;
        *span = values[Below(values.size())];
        return true;
    }

    void DeleteObject()
    {
        Span span;
        if (!PickElement(Below(2) ? "child" : "object", &span))
            return;
        // Noted before the edit, because the note quotes the first 40 bytes of what is about to
        // go.
        Note("delete " + text.substr(span.begin, 40));
        text.erase(span.begin, span.end - span.begin);
    }

    void DuplicateObject()
    {
        Span span;
        if (!PickElement(Below(3) ? "child" : "object", &span))
            return;
        Note("duplicate " + text.substr(span.begin, 40));
        // The copy goes right behind the original with all its ids, so the text then declares
        // those ids twice.
        text.insert(span.end, text.substr(span.begin, span.end - span.begin));
    }

    void RenameObject()
    {
        Span id, other;
        if (!PickValue("id", &id) || !PickValue("id", &other))
            return;
        // Takes another object's id, which gives a duplicate, or the own id with an X added.
        // References to the old id elsewhere stay as they are and lose their target.
        std::string name = Below(2) ? text.substr(other.begin, other.end - other.begin)
                                    : text.substr(id.begin, id.end - id.begin) + "X";
        Note("rename " + text.substr(id.begin, id.end - id.begin) + " to " + name);
        text.replace(id.begin, id.end - id.begin, name);
    }

    void ChangeClass()
    {
        Span span;
        if (!PickValue("class", &span))
            return;
        const char *name = Pick(kClasses);
        Note("class " + text.substr(span.begin, span.end - span.begin) + " to " + name);
        // The properties and children stay, so the new class is asked to take ones that it may not
        // have.
        text.replace(span.begin, span.end - span.begin, name);
    }

    void ChangeColumns()
    {
        std::vector<Span> types = AttributeValues(text, "type");
        std::vector<Span> columns;
        // Other elements have a type attribute too, so the 14 characters of <column type=" must
        // stand right before the value.
        for (const Span &span : types)
            if (text.compare(span.begin - 14, 14, "<column type=\"") == 0)
                columns.push_back(span);
        if (columns.empty())
            return;
        Span span = columns[Below(columns.size())];
        switch (Below(3)) {
        case 0: {
            const char *type = Pick(kColumnTypes);
            Note(std::string("column type ") + type);
            text.replace(span.begin, span.end - span.begin, type);
            break;
        }
        case 1:
            Note("delete a column");
            // Removes the whole element: the 14 characters before the value, the value, and the 3
            // of "/> after it. For gint that is 14 + 4 + 3 = 21 characters.
            text.erase(span.begin - 14, span.end + 3 - (span.begin - 14));
            break;
        default:
            Note("add a column");
            // The new column goes in front of the chosen one, so that one and those after it move
            // up by one index while the code that fills the store keeps its old numbers.
            text.insert(span.begin - 14, std::string("<column type=\"") + Pick(kColumnTypes) + "\"/>");
            break;
        }
    }

    void AddRows()
    {
        std::vector<Span> ends;
        for (size_t at = text.find("</columns>"); at != std::string::npos;
             at = text.find("</columns>", at + 1))
            ends.push_back({ at, at + 10 });
        if (ends.empty())
            return;
        Note("rows in a store");
        // Rows go behind the column list, which has to come first for the columns to exist. Only
        // column 0 gets a value.
        text.insert(ends[Below(ends.size())].end,
                    "<data><row><col id=\"0\">row a</col></row><row><col id=\"0\">row b</col>"
                    "</row></data>");
    }

    void ChangeSignal()
    {
        Span span;
        if (!PickElement("signal", &span))
            return;
        std::string element = text.substr(span.begin, span.end - span.begin);
        // The search runs in a copy of the one element, so a name attribute elsewhere in the text
        // cannot be hit.
        std::vector<Span> names = AttributeValues(element, Below(2) ? "name" : "handler");
        if (names.empty())
            return;
        // The choice made above is not kept, so the characters in front of the value tell which
        // attribute it was. In <signal name="clicked" the value starts at 14 and the six before it
        // are name=".
        bool isName = element.compare(names[0].begin - 6, 6, "name=\"") == 0 &&
                      element.compare(names[0].begin - 9, 9, "handler=\"") != 0;
        const char *value = isName ? Pick(kSignals) : Pick(kHandlers);
        Note(std::string("signal ") + (isName ? "name " : "handler ") + value);
        element.replace(names[0].begin, names[0].end - names[0].begin, value);
        text.replace(span.begin, span.end - span.begin, element);
    }

    // A binding moved (or copied) onto another object.
    void MoveSignal()
    {
        Span signal, object;
        if (!PickElement("signal", &signal))
            return;
        std::string element = text.substr(signal.begin, signal.end - signal.begin);
        // Half the time the binding is moved and otherwise copied. The object is picked after
        // this, because the erase shifts the offsets behind it.
        if (Below(2))
            text.erase(signal.begin, signal.end - signal.begin);
        if (!PickElement("object", &object))
            return;
        size_t inside = text.find('>', object.begin);
        if (inside == std::string::npos || text[inside - 1] == '/')
            return;
        Note("binding to " + text.substr(object.begin, 40));
        text.insert(inside + 1, element);
    }

    // Mostly an id that the text has, and one time in eight, or when there are none, a name meant
    // to match nothing.
    std::string AnyId()
    {
        std::vector<Span> ids = AttributeValues(text, "id");
        if (ids.empty() || !Below(8))
            return "nosuch";
        Span id = ids[Below(ids.size())];
        return text.substr(id.begin, id.end - id.begin);
    }

    // Inserts `what` just inside an object's start tag, or just before its
    // end tag (where the builder has read its properties).
    void IntoSomeObject(const std::string &what, const std::string &note)
    {
        Span object;
        if (!PickElement("object", &object))
            return;
        size_t inside = text.find('>', object.begin);
        // An object that closes itself with "/>" has no inside to insert into.
        if (inside == std::string::npos || text[inside - 1] == '/')
            return;
        Note(note + " in " + text.substr(object.begin, 40));
        // The 9 is the length of "</object>". The check above has ruled out self-closing objects,
        // so the span surely ends with that tag.
        text.insert(Below(2) ? inside + 1 : object.end - 9, what);
    }

    // Inserts `attribute` into a start tag of the element `name`.
    void IntoSomeStartTag(const char *name, const std::string &attribute)
    {
        Span element;
        if (!PickElement(name, &element))
            return;
        Note(attribute + " in " + text.substr(element.begin, 40));
        // Lands right behind the element's name, past the "<" and the name itself, so "<child>"
        // becomes "<child type="tab">".
        text.insert(element.begin + 1 + strlen(name), " " + attribute);
        // Set without looking whether the tag already had the attribute, so a text may run without
        // the leak check although nothing in it is given twice.
        toolkitLeaks = true;
    }

    // Sometimes with a UI manager that can build the object, or one of
    // another name or kind.
    void AddConstructor()
    {
        Span id;
        if (!PickValue("id", &id))
            return;
        std::string name = text.substr(id.begin, id.end - id.begin);
        std::string constructor = Below(2) ? "uim" : AnyId();
        Note("constructor " + constructor + " for " + name);
        // Stepping back over the four characters of id=" puts the new attribute in front of it in
        // the same tag.
        text.insert(id.begin - 4, "constructor=\"" + constructor + "\" ");
        // Searched after the insert above, so the offset is right. A root that was given
        // attributes no longer matches "<interface>", and then no UI manager is added.
        size_t interface = text.find("<interface>");
        // The UI manager goes first in the document, ahead of the objects that name it as their
        // constructor. Two times in three its element has the object's own name, and otherwise
        // that of any id.
        if (Below(2) && interface != std::string::npos)
            text.insert(interface + 11, std::string("<object class=\"GtkUIManager\" id=\"uim\"><ui><") +
                                            Pick(kUiElements) + " name=\"" +
                                            (Below(3) ? name : AnyId()) + "\"/></ui></object>");
    }

    void ChangeChild()
    {
        if (Below(2))
            IntoSomeStartTag("child", std::string("type=\"") + Pick(kChildTypes) + "\"");
        else
            IntoSomeStartTag("child", std::string("internal-child=\"") + Pick(kInternalChildren) + "\"");
    }

    void AddInternalChild()
    {
        std::string inner = Below(2) ? "" : "<child><object class=\"GtkLabel\" id=\"innerLabel\"/></child>";
        IntoSomeObject(std::string("<child internal-child=\"") + Pick(kInternalChildren) +
                           "\"><object class=\"" + Pick(kInternalClasses) + "\" id=\"inner\">" +
                           inner + "</object></child>",
                       "internal child");
    }

    void AddAccessibility()
    {
        std::string relation = std::string("<relation type=\"") + Pick(kRelationTypes) +
                               "\" target=\"" + AnyId() + "\"/>";
        std::string action = "<action action_name=\"click\" description=\"d\"/>";
        // One time in four a second accessibility element is nested in the first.
        std::string inner = Below(4) ? "" : "<accessibility/>";
        IntoSomeObject("<accessibility>" + relation + action + inner + "</accessibility>",
                       "accessibility");
    }

    void AddAccelerator()
    {
        static const char *const keys[] = { "a", "Return", "Escape", "nosuch" };
        static const char *const modifiers[] = { "GDK_CONTROL_MASK", "", "nosuch" };
        IntoSomeObject(std::string("<accelerator key=\"") + Pick(keys) + "\" signal=\"" +
                           Pick(kSignals) + "\" modifiers=\"" + Pick(modifiers) + "\"/>",
                       "accelerator");
        toolkitLeaks = true;
    }

    void ChangePacking()
    {
        Span packing;
        std::string property = Pick(kPackingProperties);
        // Half the time the property joins an existing block, behind the 9 characters of
        // "<packing>", where it may repeat one already there. Otherwise the code below adds a new
        // block, even to a child that has one.
        if (Below(2) && PickElement("packing", &packing)) {
            Note("packing " + property);
            text.insert(packing.begin + 9, property);
            return;
        }
        Span child;
        // A child written as "<child/>" has no end tag to insert before, and this comparison turns
        // it away.
        if (!PickElement("child", &child) || text.compare(child.end - 8, 8, "</child>") != 0)
            return;
        Note("packing of " + text.substr(child.begin, 40) + ": " + property);
        text.insert(child.end - 8, "<packing>" + property + "</packing>");
    }

    void ChangeSignalAttributes()
    {
        static const char *const attributes[] = {
            "after=\"yes\"", "swapped=\"yes\"", "swapped=\"maybe\"", "object=\"" OK_BUTTON_ID "\"",
            "object=\"" INPUT_STORE_ID "\"", "object=\"nosuch\"",
        };
        if (Below(3)) {
            IntoSomeStartTag("signal", Pick(attributes));
            return;
        }
        Span signal;
        if (!PickElement("signal", &signal))
            return;
        std::string element = text.substr(signal.begin, signal.end - signal.begin);
        std::vector<Span> handlers = AttributeValues(element, "handler");
        if (handlers.empty())
            return;
        const char *handler = Pick(kHostHandlers);
        Note(std::string("signal handler ") + handler);
        element.replace(handlers[0].begin, handlers[0].end - handlers[0].begin, handler);
        text.replace(signal.begin, signal.end - signal.begin, element);
    }

    void ChangeTranslatable()
    {
        static const char *const attributes[] = {
            "translatable=\"yes\"", "translatable=\"yes\" context=\"c\"",
            "translatable=\"maybe\"", "comments=\"x\"",
        };
        IntoSomeStartTag("property", Pick(attributes));
    }

    void OddId()
    {
        Span id;
        if (!PickValue("id", &id))
            return;
        const char *name = Pick(kOddIds);
        Note("id " + text.substr(id.begin, id.end - id.begin) + " to \"" + name + "\"");
        text.replace(id.begin, id.end - id.begin, name);
    }

    void AddRequires()
    {
        const char *requires = Pick(kRequires);
        size_t interface = text.find("<interface>");
        // Half the time the element goes inside an object, where it does not belong, and also when
        // the plain root tag is no longer there to put it behind.
        if (Below(2) || interface == std::string::npos) {
            IntoSomeObject(requires, requires);
        } else {
            Note(requires);
            text.insert(interface + 11, requires);
        }
    }

    void ChangeDomain()
    {
        std::string domain = std::string("domain=\"") + Pick(kDomains) + "\"";
        // Two times in three the root gets the domain. Otherwise a second interface element is put
        // inside an object.
        if (Below(3))
            IntoSomeStartTag("interface", domain);
        else
            IntoSomeObject("<interface " + domain + "/>", domain);
    }

    void AddTypeFunction()
    {
        IntoSomeStartTag("object", std::string("type-func=\"") + Pick(kTypeFunctions) + "\"");
    }

    // A path of any kind: a FIFO, a folder, a device, a missing file, a
    // picture too large, a text file, or a picture that can be shown.
    std::string AnyPath()
    {
        const std::string paths[] = {
            files->fifo,         files->folder,  "/dev/zero", files->folder + "/missing.png",
            files->hugePicture,  files->text,    "",          files->picture,
            files->picture,      "fifo.png",
        };
        return paths[Below(sizeof paths / sizeof paths[0])];
    }

    // Where a new top-level object goes: before the window or at the end.
    void AddTopLevel(const std::string &object, const std::string &note)
    {
        size_t at = Below(2) ? text.find("<object class=\"GtkWindow\"") : text.rfind("</interface>");
        if (at == std::string::npos)
            return;
        Note(note);
        text.insert(at, object);
    }

    std::string PropertyValue(const char *name)
    {
        switch (Below(5)) {
        case 0: return AnyPath();
        case 1: return AnyId();
        case 2: return Below(2) ? "True" : "42";
        case 3: return std::string(Below(70000), 'x');
        default: return strstr(name, "markup") ? "True" : AnyId();
        }
    }

    std::string SomeProperties()
    {
        std::string properties;
        for (int i = Below(4); i > 0; i--) {
            const char *name = Pick(kObjectProperties);
            properties += std::string("<property name=\"") + name + "\">" + PropertyValue(name) +
                          "</property>";
        }
        return properties;
    }

    // An object of any class, with properties, at the top or as a child.
    void AddObject()
    {
        std::string object = std::string("<object class=\"") + Pick(kObjectClasses) +
                             "\" id=\"added" + std::to_string(Below(3)) + "\">" +
                             SomeProperties() + "</object>";
        if (Below(2)) {
            AddTopLevel(object, "object " + object.substr(0, 60));
            return;
        }
        IntoSomeObject("<child>" + object + "</child>", "child " + object.substr(0, 60));
    }

    // An <object> inside one of the builder's elements that holds none.
    void MisplaceObject()
    {
        Span element;
        const char *holder = Pick(kObjectHolders);
        const std::string object = "<object class=\"GtkLabel\" id=\"misplaced\"/>";
        if (Below(4) == 0) {
            size_t interface = text.find("<interface>");
            if (interface == std::string::npos)
                return;
            Note("object in requires");
            text.insert(interface + 11, "<requires lib=\"gtk+\" version=\"2.12\">" + object +
                                            "</requires>");
            return;
        }
        if (!PickElement(holder, &element))
            return;
        Note(std::string("object in ") + holder + " " + text.substr(element.begin, 40));
        if (text[element.end - 2] == '/')
            text.replace(element.end - 2, 2, ">" + object + "</" + holder + ">");
        else
            text.insert(text.find('>', element.begin) + 1, object);
    }

    std::string WidgetsOfGroup()
    {
        std::string widgets;
        for (int i = 1 + Below(5); i > 0; i--)
            widgets += "<widget name=\"" + AnyId() + "\"/>";
        return widgets;
    }

    // One size group or two, of widgets anywhere (sharing one sometimes).
    void AddSizeGroups()
    {
        std::string shared = "<widget name=\"" + AnyId() + "\"/>";
        std::string groups;
        for (int i = 1 + Below(2); i > 0; i--)
            groups += "<object class=\"GtkSizeGroup\" id=\"group" + std::to_string(i) +
                      "\"><property name=\"mode\">both</property><widgets>" + WidgetsOfGroup() +
                      (Below(2) ? shared : "") + "</widgets></object>";
        AddTopLevel(groups, "size groups " + groups.substr(0, 120));
    }

    // A property that puts one widget inside another (or only points at it).
    void PutWidgetElsewhere()
    {
        static const char *const properties[] = {
            "label_widget", "image", "child", "parent", "icon_widget", "mnemonic_widget",
            "widget",       "submenu",
        };
        const char *name = Pick(properties);
        IntoSomeObject(std::string("<property name=\"") + name + "\">" + AnyId() + "</property>",
                       std::string("property ") + name);
    }

    void AddActionGroup()
    {
        std::string children;
        for (int i = Below(4); i > 0; i--)
            children += std::string("<child><object class=\"") + Pick(kActionChildren) +
                        "\" id=\"action" + std::to_string(i) + "\"/>" +
                        (Below(3) ? "" : "<accelerator key=\"a\"/>") + "</child>";
        std::string group = "<object class=\"GtkActionGroup\" id=\"actions\">" + children + "</object>";
        if (Below(3) == 0)
            group = "<object class=\"GtkUIManager\" id=\"uim\"><child>" + group + "</child></object>";
        AddTopLevel(group, "action group " + group.substr(0, 120));
    }

    // A store of random column types, with rows of random values.
    void AddStore()
    {
        std::string columns, rows;
        int count = 1 + Below(3);
        for (int c = 0; c < count; c++)
            columns += std::string("<column type=\"") + Pick(kStoreTypes) + "\"/>";
        for (int r = Below(3); r > 0; r--) {
            rows += "<row>";
            for (int c = 0; c < count; c++)
                rows += "<col id=\"" + std::to_string(c) + "\">" +
                        (Below(2) ? AnyPath() : std::string("7")) + "</col>";
            rows += "</row>";
        }
        const char *store = Below(4) ? "GtkListStore" : "GtkTreeStore";
        AddTopLevel(std::string("<object class=\"") + store + "\" id=\"store\"><columns>" + columns +
                        "</columns>" + (rows.empty() ? "" : "<data>" + rows + "</data>") + "</object>",
                    std::string(store) + " " + columns + rows.substr(0, 80));
    }

    // A file named by a property, an icon factory's source or a packing.
    void NameAFile()
    {
        const std::string path = AnyPath();
        const auto &property = kFileProperties[Below(sizeof kFileProperties / sizeof kFileProperties[0])];
        switch (Below(4)) {
        case 0:
            AddTopLevel(std::string("<object class=\"") + property[0] + "\" id=\"named\"><property name=\"" +
                            property[1] + "\">" + path + "</property></object>",
                        std::string(property[0]) + "." + property[1] + " " + path);
            break;
        case 1:
            AddTopLevel("<object class=\"GtkIconFactory\" id=\"icons\"><sources><source "
                        "stock-id=\"selector-named\" filename=\"" + path + "\"/></sources></object>",
                        "icon source " + path);
            IntoSomeObject("<property name=\"stock\">selector-named</property>", "stock image");
            break;
        case 2:
            AddTopLevel("<object class=\"GtkAssistant\" id=\"assistant\"><child><object "
                        "class=\"GtkLabel\" id=\"page\"/><packing><property name=\"header_image\">" +
                        path + "</property></packing></child></object>",
                        "assistant header " + path);
            break;
        default:
            IntoSomeObject(std::string("<property name=\"") + property[1] + "\">" + path +
                               "</property>",
                           std::string(property[1]) + " " + path);
            break;
        }
    }

    // gtk_widget_destroy bound to a signal that the library's set-up
    // emits (rows, columns, the title, the model, the showing), for the
    // window or another object.  Not to the toolkit's own realizing,
    // mapping or sizing: a window destroyed from inside those crashes in
    // the toolkit's code that goes on with it, with nothing of the
    // library's in between, and the function is the host's choice.
    void DestroyDuringSetUp()
    {
        static const char *const signals[] = {
            "row-inserted", "row-changed", "columns-changed", "notify::title", "notify::model",
            "notify::fixed-height-mode", "show",
        };
        std::string target = Below(3) ? WINDOW_ID : AnyId();
        std::string binding = std::string("<signal name=\"") + Pick(signals) +
                              "\" handler=\"gtk_widget_destroy\"" +
                              (Below(4) ? " object=\"" + target + "\"" : "") + "/>";
        IntoSomeObject(binding, binding);
    }

    // A property's text made long, split by comments or in CDATA, with
    // nested markup sometimes.
    void LongText()
    {
        Span property;
        if (!PickElement("property", &property) || text[property.end - 2] == '/')
            return;
        size_t inside = text.find('>', property.begin) + 1, end = text.rfind("</property>", property.end);
        size_t bytes = 20000 + Below(60000);
        std::string piece = Below(2) ? std::string(bytes / 2, 'x') : "<big>" + std::string(bytes / 2, 'y') + "</big>";
        std::string value;
        switch (Below(3)) {
        case 0: value = "<![CDATA[" + piece + piece + "]]>"; break;
        case 1: value = "<![CDATA[" + piece + "]]><!-- -->" + piece; break;
        default: value = std::string(bytes / 2, 'z') + "<!-- -->" + std::string(bytes / 2, 'z'); break;
        }
        Note("text of " + std::to_string(bytes) + " bytes in " + text.substr(property.begin, 40));
        text.replace(inside, end - inside, value);
    }

    void MutateOnce()
    {
        switch (Below(32)) {
        case 0: Cut(); break;
        case 1: FlipBytes(); break;
        case 2: DeleteObject(); break;
        case 3: DuplicateObject(); break;
        case 4: RenameObject(); break;
        case 5: ChangeClass(); break;
        case 6: ChangeColumns(); break;
        case 7: AddRows(); break;
        case 8: ChangeSignal(); break;
        case 9: ChangeSignal(); break;
        case 10: MoveSignal(); break;
        case 11: AddConstructor(); break;
        case 12: ChangeChild(); break;
        case 13: AddInternalChild(); break;
        case 14: AddAccessibility(); break;
        case 15: AddAccelerator(); break;
        case 16: ChangePacking(); break;
        case 17: ChangeSignalAttributes(); break;
        case 18: ChangeTranslatable(); break;
        case 19: OddId(); break;
        case 20: AddRequires(); break;
        case 21: ChangeDomain(); break;
        case 22: AddTypeFunction(); break;
        case 23: AddObject(); break;
        case 24: MisplaceObject(); break;
        case 25: AddSizeGroups(); break;
        case 26: PutWidgetElsewhere(); break;
        case 27: AddActionGroup(); break;
        case 28: AddStore(); break;
        case 29: NameAFile(); break;
        case 30: DestroyDuringSetUp(); break;
        default: LongText(); break;
        }
    }
};

std::string MutatedLayout(const std::string &layout, uint32_t seed, std::string *log,
                          bool *toolkitLeaks)
{
    Mutator mutator{ std::mt19937(seed), layout, &FilesForLayouts(), "" };
    int count = 1 + mutator.Below(3);
    for (int i = 0; i < count; i++)
        mutator.MutateOnce();
    *log = mutator.log;
    *toolkitLeaks = mutator.toolkitLeaks;
    return mutator.text;
}

// ---- Running a text ------------------------------------------------------------------

// Waits for the dialog for a while; a layout may leave it without a frame.
Step WaitForDialogAtMost(int ticks)
{
    // The count is shared because a Step can be copied, and all copies have to count down
    // together.
    auto left = std::make_shared<int>(ticks);
    Step wait = WaitForDialog();
    // The dialog is asked for first, so one that appears on the last tick still counts. With 100
    // ticks the step gives up at the 100th call without a dialog.
    return [left, wait] { return wait() || --*left <= 0; };
}

// OK, then the window manager's close, then the window destroyed: a
// dialog that is still there after all three has hung.
std::vector<Step> EndingScript()
{
    return {
        WaitForDialogAtMost(100),
        Do([] {
            GtkWidget *ok = Widget(OK_BUTTON_ID);
            if (ok && GTK_IS_BUTTON(ok)) {
                Fact("pressedOK", "yes");
                gtk_button_clicked(GTK_BUTTON(ok));
            }
        }),
        Pause(10),
        Do([] {
            if (DialogXid())
                SendDeleteWindow();
        }),
        Pause(10),
        Do([] {
            GtkWidget *window = Widget(WINDOW_ID);
            if (window && GTK_IS_WINDOW(window))
                gtk_widget_destroy(window);
        }),
        Forever,
    };
}

// A text that the builder's parser leaks on runs without the leak check:
// on i386 the checker's stacks end in g_malloc, so that it cannot tell the
// toolkit's leaks from ours.
void RunMutatedDialog(const std::string &text, bool leakCheck)
{
#ifdef SELECTOR_SANITIZE
    // Not switched back on, since it holds just for this child and the other seeds run in children
    // of their own.
    if (!leakCheck)
        __lsan_disable();
#else
    (void) leakCheck;
#endif
    UseTypicalHost();
    host.configureAxis = [](int32_t, VelquinBool) -> VelquinBool { return 1; };
    Library lib = OpenLibrary();
    RegisterHost(lib);
    *lib.ui = text.c_str();
    RunScript(EndingScript(), 5);
    // Returns for OK and for a refused layout. When the dialog ends as Cancel does, the process is
    // gone and no windowsLeft fact is written.
    bool shown = OpenDialog(lib);
    Fact("windowsLeft", std::to_string(LayoutWindowsLeft()));
    // The builder leaks a string or two on some of its own error paths,
    // and the leak checker cannot tell them from ours here (the toolkit's
    // stacks end in g_malloc).  A refused layout ends without the leak
    // check; the table test checks the library's refusals for leaks.
    if (!shown) {
        // _exit skips the flushing of stdio and the leak check at exit, so buffered facts and the
        // error message would be lost without these two calls.
        fflush(stdout);
        fflush(stderr);
        _exit(0);
    }
}

// What was wrong with a run, or "" when it ended in one of the allowed ways.
std::string Fault(const Transcript &run)
{
    if (!run.exited)
        return "killed by signal " + std::to_string(run.status);
    if (run.HasFact("timeout") || run.status == 3)
        return "did not end";
    if (run.status != 0)
        return "exit status " + std::to_string(run.status);
    Lines results = run.CallsOf("Result");
    size_t setters = run.CallsOf("SetSelectedResolution").size();
    if (results.empty())
        return setters == 0 ? "" : "a setter called, then the process ended";
    if (results.size() != 1 || run.calls.back().rfind("Result", 0) != 0)
        return "results or calls after the result";
    if (results[0] == "0") {
        bool message = false, windowGone = false;
        for (const std::string &line : run.output) {
            message = message || line.rfind("Error loading ui description: ", 0) == 0;
            windowGone = windowGone || line.find("was destroyed while the dialog was set up") !=
                                           std::string::npos;
        }
        if (!message)
            return "false without a message";
        if (run.calls.size() != 1 && (!windowGone || setters != 0))
            return "false after callbacks";
        if (run.Fact("windowsLeft") != "0")
            return "false with windows left";
        return "";
    }
    if (run.CallsOf("GetQualityLevels").size() != 1)
        return "true from a dialog that was not set up";
    if (setters != 1)
        return "true with " + std::to_string(setters) + " resolution setter calls";
    if (run.CallsOf("SetSelectedQualityLevel").size() > 1)
        return "true with the quality setter called twice";
    if (run.Fact("windowsLeft") != "0")
        return "true with windows left on screen";
    return "";
}

// The toolkit's complaints in a child's standard error, without the
// process id and time: "Gtk-CRITICAL **: gtk_widget_show: assertion ...".
void NoteComplaints(const std::string &errors, std::map<std::string, int> *complaints)
{
    std::istringstream in(errors);
    std::string line;

    while (std::getline(in, line)) {
        // The space before the level's domain marks where the process id ends. From "(app:42):
        // Gtk-CRITICAL **: 10:15:30.123: text" this keeps "Gtk-CRITICAL **: text".
        size_t level = line.find("-CRITICAL **: "), start = line.rfind(' ', level);
        if (level == std::string::npos)
            continue;
        // Searches behind the 14 characters of "-CRITICAL **: ". The colons inside the time have
        // no space after them, so the first match is the end of the time.
        size_t text = line.find(": ", level + 14);
        std::string what = line.substr(start + 1, level + 14 - start - 1) +
                           (text == std::string::npos ? "" : line.substr(text + 2));
        (*complaints)[what]++;
    }
}

void SeedRange(uint32_t *first, uint32_t *count)
{
    // The build's own series (tests/CMakeLists.txt), which CTest runs in
    // parts side by side.
    *first = 1, *count = LAYOUT_FUZZ_SEEDS;
    if (const char *range = getenv("SELECTOR_FUZZ_SEEDS"))
        sscanf(range, "%u:%u", first, count);
    // Read last, so a single seed wins over a range. If the range gives just its first number, the
    // count keeps its default.
    if (const char *one = getenv("SELECTOR_FUZZ_SEED"))
        *first = strtoul(one, nullptr, 10), *count = 1;
}

// The parent makes each text and a child runs it, so a crash costs one seed and the log of
// mutations is still there for the report. Expectations do not stop the loop, so one run can
// report several bad seeds.
TEST(LayoutFuzz, MutatedLayoutsEndCleanly)
{
    std::string layout;
    {
        // The built-in text, as the library exports it.
        Transcript read = RunChild([] { printf("#layout=%s\n", *OpenLibrary().ui); });
        // The layout is a single line, so it fits the "#name=value" form in which a child reports
        // its facts.
        layout = read.Fact("layout");
        // Stops the test if the text did not arrive whole, since mutations of an empty text would
        // prove nothing.
        ASSERT_EQ(layout.size(), 19484u);
    }
    uint32_t first, count;
    SeedRange(&first, &count);
    const bool replay = getenv("SELECTOR_FUZZ_SEED") != nullptr;
    std::map<std::string, int> outcomes, complaints;

    for (uint32_t seed = first; seed < first + count; seed++) {
        std::string log;
        bool toolkitLeaks;
        std::string text = MutatedLayout(layout, seed, &log, &toolkitLeaks);
        // Printed before the run, so the text can be seen whatever happens to the child.
        if (replay)
            printf("seed %u: %s\n%s\n", seed, log.c_str(), text.c_str());
        Transcript run = RunChild([&] { RunMutatedDialog(text, !toolkitLeaks); }, 15);
        std::string fault = Fault(run);
        std::string output;
        // Lines are cut to 200 bytes, and the message below takes the last 2000 of the output but
        // the first 3000 of the errors, to keep a report readable.
        for (const std::string &line : run.output)
            output += line.substr(0, 200) + "\n";
        EXPECT_EQ(fault, "") << "seed " << seed << " (" << log << ")\n"
                             << "replay: SELECTOR_FUZZ_SEED=" << seed << "\n"
                             << output.substr(output.size() > 2000 ? output.size() - 2000 : 0)
                             << run.errors.substr(0, 3000);
        Lines results = run.CallsOf("Result");
        outcomes[results.empty() ? "ended as Cancel" : results[0] == "1" ? "true" : "false"]++;
        // Collected from passing seeds too, because a complaint of the toolkit alone does not fail
        // a seed.
        NoteComplaints(run.errors, &complaints);
        if (replay)
            printf("%s", run.errors.c_str());
        if ((seed - first + 1) % 1000 == 0)
            printf("%u seeds done\n", seed - first + 1), fflush(stdout);
    }
    // Figures for the log, not checks.
    for (const auto &outcome : outcomes)
        printf("%s: %d\n", outcome.first.c_str(), outcome.second);
    for (const auto &complaint : complaints)
        printf("%6d x %s\n", complaint.second, complaint.first.c_str());
}

}  // namespace
