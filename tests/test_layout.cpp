// The layout text that the library carries: its form, and the widget tree
// that the toolkit builds from it.
#include "layout_text.h"
#include "rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// The objects that the code names, with the class that it uses each as.
const std::vector<std::pair<std::string, std::string>> kNamed = {
    { WINDOW_ID, "GtkWindow" },
    { BANNER_ID, "GtkImage" },
    { OK_BUTTON_ID, "GtkButton" },
    { CANCEL_BUTTON_ID, "GtkButton" },
    { FRAME_LABEL_ID, "GtkLabel" },
    { BUTTON_SPACER_ID, "GtkLabel" },
    { BUTTON_PLACEHOLDER_ID, "GtkLabel" },
    { INPUT_LIST_ID, "GtkTreeView" },
    { INPUT_STORE_ID, "GtkListStore" },
    { INPUT_LABEL_ID, "GtkLabel" },
    { INPUT_HINT_ID, "GtkLabel" },
    { RESOLUTION_LIST_ID, "GtkTreeView" },
    { RESOLUTION_STORE_ID, "GtkListStore" },
    { RESOLUTION_LABEL_ID, "GtkLabel" },
    { WINDOWED_BUTTON_ID, "GtkCheckButton" },
    { QUALITY_LIST_ID, "GtkTreeView" },
    { QUALITY_STORE_ID, "GtkListStore" },
    { QUALITY_LABEL_ID, "GtkLabel" },
};

std::string Name(gpointer object)
{
    return gtk_buildable_get_name(GTK_BUILDABLE(object));
}

std::string Joined(const std::vector<std::string> &words, const char *between)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : between) + word;
    return text;
}

std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// An object as the text writes it, and as the toolkit built it: its class,
// the object it is a child of ("-" for none) and its children in order.
std::string Described(const std::string &className, const std::string &parent,
                      const std::vector<std::string> &children)
{
    return className + " " + (parent.empty() ? "-" : parent) + " [" + Joined(children, ",") + "]";
}

void AddNamedChild(GtkWidget *child, gpointer data)
{
    // The toolkit's own parts of a widget (scroll bars, column headers)
    // have no layout id.
    if (BuildableName(child))
        static_cast<std::vector<std::string> *>(data)->push_back(BuildableName(child));
}

std::string Built(GObject *object)
{
    std::string parent;
    std::vector<std::string> children;
    if (GTK_IS_WIDGET(object) && gtk_widget_get_parent(GTK_WIDGET(object)))
        parent = Name(gtk_widget_get_parent(GTK_WIDGET(object)));
    if (GTK_IS_CONTAINER(object))
        gtk_container_forall(GTK_CONTAINER(object), AddNamedChild, &children);
    return Described(G_OBJECT_TYPE_NAME(object), parent, children);
}

// Joins the GType names of the columns with commas and no spaces, so a store of three string
// columns gives "gchararray,gchararray,gchararray".
std::string ColumnTypes(GObject *store)
{
    GtkTreeModel *model = GTK_TREE_MODEL(store);
    std::string types;
    for (int i = 0; i < gtk_tree_model_get_n_columns(model); i++)
        types += std::string(i ? "," : "") + g_type_name(gtk_tree_model_get_column_type(model, i));
    return types;
}

// The type check also fails for null, so a tab without a label or a missing object gives the
// marker text instead of a toolkit warning.
std::string Label(GtkWidget *widget)
{
    return GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "<not a label>";
}

// Builds a layout text in the child with a builder of the test's own;
// null, with an "error" fact, when it cannot.
GtkBuilder *BuildLayout(const char *text)
{
    int argc = 0;
    char **argv = nullptr;
    if (!gtk_init_check(&argc, &argv)) {
        Fact("error", "no display");
        return nullptr;
    }
    GtkBuilder *builder = gtk_builder_new();
    GError *error = nullptr;
    if (!gtk_builder_add_from_string(builder, text, strlen(text), &error)) {
        Fact("error", error->message);
        return nullptr;
    }
    return builder;
}

// The child reads the text from the loaded library and reports measurements. The parent compares
// them with fixed values, so an intended change of the layout has to change them here too.
TEST(Layout, StoredTextIsOneLineOfPrintableAscii)
{
    Transcript run = RunChild([] {
        std::string text = *OpenLibrary().ui;
        Fact("length", std::to_string(text.size()));
        // Counts the bytes outside 32 to 126, so tabs, line ends, DEL and the bytes of any UTF-8
        // sequence are all bad.
        size_t bad = 0;
        for (unsigned char c : text)
            bad += c < 32 || c > 126;
        Fact("unprintable", std::to_string(bad));
        // 49 is the 38 characters of the XML declaration plus the 11 of "<interface>", and the 12
        // below is the length of "</interface>". Together they show that nothing stands before or
        // after the document.
        Fact("head", text.substr(0, 49));
        Fact("tail", text.substr(text.size() - 12));

        // It is the readable document with its line ends removed, nothing else.
        std::ifstream file(LAYOUT_DOCUMENT);
        std::stringstream document;
        document << file.rdbuf();
        // Only the line ends are dropped, so any indentation in the document has to be in the
        // library's text as well. A document that cannot be opened gives an empty string and so
        // "no".
        std::string joined;
        for (char c : document.str())
            if (c != '\n')
                joined += c;
        Fact("sameAsDocument", joined == text ? "yes" : "no");
    });
    // The fuzz test asserts the same length before it mutates the text, so the two numbers change
    // together.
    EXPECT_EQ(run.Fact("length"), "19484");
    EXPECT_EQ(run.Fact("unprintable"), "0");
    EXPECT_EQ(run.Fact("head"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><interface>");
    EXPECT_EQ(run.Fact("tail"), "</interface>");
    EXPECT_EQ(run.Fact("sameAsDocument"), "yes");
}

// Every object that the text writes is built, of its class, in its place
// among its parent's children, and nothing else is: the text itself is
// what the tree is held against.
TEST(Layout, BuildsEveryObjectInItsPlace)
{
    Transcript run = RunChild([] {
        const char *text = *OpenLibrary().ui;
        GtkBuilder *builder = BuildLayout(text);
        if (!builder)
            return;

        std::vector<std::string> written;
        for (const WrittenObject &object : ReadLayoutObjects(text)) {
            written.push_back(object.id);
            Fact("text." + object.id,
                 Described(object.className, object.parent, object.children));
        }
        std::sort(written.begin(), written.end());
        Fact("text.ids", Joined(written, " "));

        std::vector<std::string> built;
        GSList *objects = gtk_builder_get_objects(builder);
        for (GSList *l = objects; l; l = l->next) {
            built.push_back(Name(l->data));
            Fact("built." + Name(l->data), Built(G_OBJECT(l->data)));
        }
        g_slist_free(objects);
        std::sort(built.begin(), built.end());
        Fact("built.ids", Joined(built, " "));
    });
    ASSERT_FALSE(run.HasFact("error")) << run.Fact("error");
    std::vector<std::string> ids = Words(run.Fact("text.ids"));
    ASSERT_FALSE(ids.empty()) << "the layout text does not parse";
    EXPECT_EQ(run.Fact("built.ids"), run.Fact("text.ids"));
    for (const std::string &id : ids)
        EXPECT_EQ(run.Fact("built." + id), run.Fact("text." + id)) << id;
}

// The objects that the code names are there as the classes it uses them
// as, and dressed as the dialog shows them.
TEST(Layout, HoldsWhatTheCodeNames)
{
    Transcript run = RunChild([] {
        GtkBuilder *builder = BuildLayout(*OpenLibrary().ui);
        if (!builder)
            return;
        for (const auto &named : kNamed) {
            GObject *found = gtk_builder_get_object(builder, named.first.c_str());
            Fact("class." + named.first, found ? G_OBJECT_TYPE_NAME(found) : "missing");
        }
        auto widget = [builder](const char *id) {
            return GTK_WIDGET(gtk_builder_get_object(builder, id));
        };

        for (const char *store : { INPUT_STORE_ID, QUALITY_STORE_ID, RESOLUTION_STORE_ID })
            Fact(std::string("columns.") + store,
                 ColumnTypes(gtk_builder_get_object(builder, store)));

        // The notebook that holds the lists, each tab by the lists on it.
        GtkNotebook *notebook =
            GTK_NOTEBOOK(gtk_widget_get_ancestor(widget(INPUT_LIST_ID), GTK_TYPE_NOTEBOOK));
        std::string pages;
        for (int i = 0; notebook && i < gtk_notebook_get_n_pages(notebook); i++) {
            GtkWidget *page = gtk_notebook_get_nth_page(notebook, i);
            std::vector<std::string> lists;
            for (const char *list : { RESOLUTION_LIST_ID, QUALITY_LIST_ID, INPUT_LIST_ID })
                if (gtk_widget_is_ancestor(widget(list), page))
                    lists.push_back(list);
            pages += std::string(i ? "|" : "") + Joined(lists, " ") + ":" +
                     Label(gtk_notebook_get_tab_label(notebook, page));
        }
        Fact("pages", pages);
        Fact("currentPage",
             notebook ? std::to_string(gtk_notebook_get_current_page(notebook)) : "none");

        // Views bound to their stores, no columns of their own.
        for (const char *view : { INPUT_LIST_ID, QUALITY_LIST_ID, RESOLUTION_LIST_ID }) {
            GtkTreeView *tree = GTK_TREE_VIEW(widget(view));
            GtkTreeModel *model = gtk_tree_view_get_model(tree);
            GList *columns = gtk_tree_view_get_columns(tree);
            Fact(std::string("view.") + view,
                 std::string(model ? Name(model) : "none") + " " +
                     std::to_string(g_list_length(columns)) + " " +
                     (gtk_tree_view_get_headers_visible(tree) ? "headers" : "noheaders"));
            g_list_free(columns);
        }

        // The button row: homogeneous, Cancel first and OK last.
        GtkBox *buttons = GTK_BOX(gtk_widget_get_parent(widget(OK_BUTTON_ID)));
        GList *cells = gtk_container_get_children(GTK_CONTAINER(buttons));
        std::string row = gtk_box_get_homogeneous(buttons) ? "homogeneous" : "packed";
        for (GList *l = cells; l; l = l->next)
            row += " " + Name(l->data);
        g_list_free(cells);
        Fact("buttons", row);

        GtkWindow *window = GTK_WINDOW(widget(WINDOW_ID));
        int width, height;
        gtk_window_get_default_size(window, &width, &height);
        Fact("window", std::string(gtk_window_get_title(window)) + " " + std::to_string(width) +
                           "x" + std::to_string(height) + " " +
                           (gtk_widget_get_visible(GTK_WIDGET(window)) ? "visible" : "hidden"));
        Fact("hint", Label(widget(INPUT_HINT_ID)));
        Fact("windowedLabel", gtk_button_get_label(GTK_BUTTON(widget(WINDOWED_BUTTON_ID))));
    });
    ASSERT_FALSE(run.HasFact("error")) << run.Fact("error");
    for (const auto &named : kNamed)
        EXPECT_EQ(run.Fact("class." + named.first), named.second) << named.first;
    EXPECT_EQ(run.Fact("columns." INPUT_STORE_ID), "gchararray,gchararray,gchararray");
    EXPECT_EQ(run.Fact("columns." QUALITY_STORE_ID), "gchararray");
    EXPECT_EQ(run.Fact("columns." RESOLUTION_STORE_ID), "gchararray");
    EXPECT_EQ(run.Fact("pages"),
              RESOLUTION_LIST_ID " " QUALITY_LIST_ID ":Graphics|" INPUT_LIST_ID ":Input");
    EXPECT_EQ(run.Fact("currentPage"), "0");
    EXPECT_EQ(run.Fact("view." INPUT_LIST_ID), INPUT_STORE_ID " 0 headers");
    EXPECT_EQ(run.Fact("view." QUALITY_LIST_ID), QUALITY_STORE_ID " 0 noheaders");
    EXPECT_EQ(run.Fact("view." RESOLUTION_LIST_ID), RESOLUTION_STORE_ID " 0 noheaders");
    EXPECT_EQ(run.Fact("buttons"),
              "homogeneous " CANCEL_BUTTON_ID " " BUTTON_SPACER_ID " " BUTTON_PLACEHOLDER_ID
              " " OK_BUTTON_ID);
    EXPECT_EQ(run.Fact("window"), "Game Configuration 576x640 hidden");
    EXPECT_EQ(run.Fact("hint"), "Double-click an entry to change it.");
    EXPECT_EQ(run.Fact("windowedLabel"), "Windowed");
}

struct TextCase {
    const char *what;
    const char *end;  // after the copy of the text
};

const std::vector<TextCase> kTexts = {
    { "a copy of the text", "" },
    { "checked as a host's own text", " " },
};

// The layout text goes through the checks of a host's own text (here a
// copy with a space after it) and makes the same dialog; the library does
// not check its own text again.
class BuiltInText : public ::testing::TestWithParam<TextCase> {};

TEST_P(BuiltInText, PassesTheChecksOfAHostsOwnText)
{
    const char *end = GetParam().end;
    Transcript run = RunChild([end] {
        UseTypicalHost();
        Library lib = OpenLibrary();
        static std::string text;
        text = std::string(*lib.ui) + end;
        *lib.ui = text.c_str();
        RegisterHost(lib);
        ShowDialogThenOK(lib, 1, [] { Fact("rows", std::to_string(RowCount(View(INPUT_LIST_ID)))); });
    });
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, PreloadedTypeLines());
    EXPECT_EQ(run.calls, TypicalSetupCalls({ "SetSelectedResolution 800 600 0", "Result 1" }));
    EXPECT_EQ(run.Fact("rows"), "3");
}

INSTANTIATE_TEST_SUITE_P(Layout, BuiltInText, ::testing::ValuesIn(kTexts),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
