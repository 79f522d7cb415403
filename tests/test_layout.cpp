// The layout text that the library carries: its form, and the widget tree
// that the toolkit builds from it.
#include "rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Every object of the layout: id, class, and the id of the widget that holds
// it ("-" for the top-level objects).
const std::vector<std::vector<std::string>> kObjects = {
    { "inputListStore", "GtkListStore", "-" },
    { "qualityListStore", "GtkListStore", "-" },
    { "resolutionListStore", "GtkListStore", "-" },
    { "screenSelectorWindow", "GtkWindow", "-" },
    { "outerFrame", "GtkFrame", "screenSelectorWindow" },
    { "alignment1", "GtkAlignment", "outerFrame" },
    { "outerVbox", "GtkVBox", "alignment1" },
    { "bannerImage", "GtkImage", "outerVbox" },
    { "notebook1", "GtkNotebook", "outerVbox" },
    { "hbox2", "GtkHBox", "notebook1" },
    { "vbox2", "GtkVBox", "hbox2" },
    { "screenResolutionFrame", "GtkFrame", "vbox2" },
    { "alignment2", "GtkAlignment", "screenResolutionFrame" },
    { "scrolledwindow1", "GtkScrolledWindow", "alignment2" },
    { "resolutionList", "GtkTreeView", "scrolledwindow1" },
    { "screenResolutionLabel", "GtkLabel", "screenResolutionFrame" },
    { "windowedCheckbutton", "GtkCheckButton", "vbox2" },
    { "qualityFrame", "GtkFrame", "hbox2" },
    { "alignment3", "GtkAlignment", "qualityFrame" },
    { "scrolledwindow3", "GtkScrolledWindow", "alignment3" },
    { "qualityList", "GtkTreeView", "scrolledwindow3" },
    { "qualityLabel", "GtkLabel", "qualityFrame" },
    { "graphicsLabel", "GtkLabel", "notebook1" },
    { "vbox3", "GtkVBox", "notebook1" },
    { "scrolledwindow2", "GtkScrolledWindow", "vbox3" },
    { "inputList", "GtkTreeView", "scrolledwindow2" },
    { "doubleclickLabel", "GtkLabel", "vbox3" },
    { "inputLabel", "GtkLabel", "notebook1" },
    { "hbox1", "GtkHBox", "outerVbox" },
    { "quitButton", "GtkButton", "hbox1" },
    { "label2", "GtkLabel", "hbox1" },
    { "placeholderLabel", "GtkLabel", "hbox1" },
    { "playButton", "GtkButton", "hbox1" },
    { "label1", "GtkLabel", "outerFrame" },
};

std::string Parent(GObject *object)
{
    if (!GTK_IS_WIDGET(object) || !gtk_widget_get_parent(GTK_WIDGET(object)))
        return "-";
    return gtk_buildable_get_name(GTK_BUILDABLE(gtk_widget_get_parent(GTK_WIDGET(object))));
}

std::string ColumnTypes(GObject *store)
{
    GtkTreeModel *model = GTK_TREE_MODEL(store);
    std::string types;
    for (int i = 0; i < gtk_tree_model_get_n_columns(model); i++)
        types += std::string(i ? "," : "") + g_type_name(gtk_tree_model_get_column_type(model, i));
    return types;
}

std::string Label(GtkWidget *widget)
{
    return GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "<not a label>";
}

TEST(Layout, StoredTextIsOneLineOfPrintableAscii)
{
    Transcript run = RunChild([] {
        std::string text = *OpenLibrary().ui;
        Fact("length", std::to_string(text.size()));
        size_t bad = 0;
        for (unsigned char c : text)
            bad += c < 32 || c > 126;
        Fact("unprintable", std::to_string(bad));
        Fact("head", text.substr(0, 49));
        Fact("tail", text.substr(text.size() - 12));

        // It is the readable document with its line ends removed, nothing else.
        std::ifstream file(LAYOUT_DOCUMENT);
        std::stringstream document;
        document << file.rdbuf();
        std::string joined;
        for (char c : document.str())
            if (c != '\n')
                joined += c;
        Fact("sameAsDocument", joined == text ? "yes" : "no");
    });
    EXPECT_EQ(run.Fact("length"), "19484");
    EXPECT_EQ(run.Fact("unprintable"), "0");
    EXPECT_EQ(run.Fact("head"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><interface>");
    EXPECT_EQ(run.Fact("tail"), "</interface>");
    EXPECT_EQ(run.Fact("sameAsDocument"), "yes");
}

TEST(Layout, BuildsEveryObjectInItsPlace)
{
    Transcript run = RunChild([] {
        const char *text = *OpenLibrary().ui;
        int argc = 0;
        char **argv = nullptr;
        if (!gtk_init_check(&argc, &argv))
            return Fact("error", "no display");

        GtkBuilder *builder = gtk_builder_new();
        GError *error = nullptr;
        if (!gtk_builder_add_from_string(builder, text, strlen(text), &error))
            return Fact("error", error->message);

        GSList *objects = gtk_builder_get_objects(builder);
        Fact("objects", std::to_string(g_slist_length(objects)));
        g_slist_free(objects);
        for (const auto &object : kObjects) {
            GObject *found = gtk_builder_get_object(builder, object[0].c_str());
            Fact(object[0], found ? std::string(G_OBJECT_TYPE_NAME(found)) + " " + Parent(found)
                                  : "missing");
        }

        Fact("columns.inputListStore", ColumnTypes(gtk_builder_get_object(builder, "inputListStore")));
        Fact("columns.qualityListStore", ColumnTypes(gtk_builder_get_object(builder, "qualityListStore")));
        Fact("columns.resolutionListStore",
             ColumnTypes(gtk_builder_get_object(builder, "resolutionListStore")));

        GtkNotebook *notebook = GTK_NOTEBOOK(gtk_builder_get_object(builder, "notebook1"));
        std::string pages;
        for (int i = 0; i < gtk_notebook_get_n_pages(notebook); i++) {
            GtkWidget *page = gtk_notebook_get_nth_page(notebook, i);
            pages += std::string(i ? "|" : "") + gtk_buildable_get_name(GTK_BUILDABLE(page)) + ":" +
                     Label(gtk_notebook_get_tab_label(notebook, page));
        }
        Fact("pages", pages);
        Fact("currentPage", std::to_string(gtk_notebook_get_current_page(notebook)));

        // Views bound to their stores, no columns of their own.
        for (const char *view : { "inputList", "qualityList", "resolutionList" }) {
            GtkTreeView *tree = GTK_TREE_VIEW(gtk_builder_get_object(builder, view));
            GtkTreeModel *model = gtk_tree_view_get_model(tree);
            GList *columns = gtk_tree_view_get_columns(tree);
            Fact(std::string("view.") + view,
                 std::string(model ? gtk_buildable_get_name(GTK_BUILDABLE(model)) : "none") + " " +
                     std::to_string(g_list_length(columns)) + " " +
                     (gtk_tree_view_get_headers_visible(tree) ? "headers" : "noheaders"));
            g_list_free(columns);
        }

        // The button row: homogeneous, Cancel first and OK last.
        GtkBox *buttons = GTK_BOX(gtk_builder_get_object(builder, "hbox1"));
        GList *cells = gtk_container_get_children(GTK_CONTAINER(buttons));
        std::string row = gtk_box_get_homogeneous(buttons) ? "homogeneous" : "packed";
        for (GList *l = cells; l; l = l->next)
            row += std::string(" ") + gtk_buildable_get_name(GTK_BUILDABLE(l->data));
        g_list_free(cells);
        Fact("buttons", row);

        GtkWindow *window = GTK_WINDOW(gtk_builder_get_object(builder, "screenSelectorWindow"));
        int width, height;
        gtk_window_get_default_size(window, &width, &height);
        Fact("window", std::string(gtk_window_get_title(window)) + " " + std::to_string(width) +
                           "x" + std::to_string(height) + " " +
                           (gtk_widget_get_visible(GTK_WIDGET(window)) ? "visible" : "hidden"));
        Fact("hint", Label(GTK_WIDGET(gtk_builder_get_object(builder, "doubleclickLabel"))));
        Fact("windowedLabel", gtk_button_get_label(GTK_BUTTON(
                                  gtk_builder_get_object(builder, "windowedCheckbutton"))));
    });
    ASSERT_FALSE(run.HasFact("error")) << run.Fact("error");
    EXPECT_EQ(run.Fact("objects"), "34");
    for (const auto &object : kObjects)
        EXPECT_EQ(run.Fact(object[0]), object[1] + " " + object[2]) << object[0];
    EXPECT_EQ(run.Fact("columns.inputListStore"), "gchararray,gchararray,gchararray");
    EXPECT_EQ(run.Fact("columns.qualityListStore"), "gchararray");
    EXPECT_EQ(run.Fact("columns.resolutionListStore"), "gchararray");
    EXPECT_EQ(run.Fact("pages"), "hbox2:Graphics|vbox3:Input");
    EXPECT_EQ(run.Fact("currentPage"), "0");
    EXPECT_EQ(run.Fact("view.inputList"), "inputListStore 0 headers");
    EXPECT_EQ(run.Fact("view.qualityList"), "qualityListStore 0 noheaders");
    EXPECT_EQ(run.Fact("view.resolutionList"), "resolutionListStore 0 noheaders");
    EXPECT_EQ(run.Fact("buttons"), "homogeneous quitButton label2 placeholderLabel playButton");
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
        ShowDialogThenOK(lib, 1, [] { Fact("rows", std::to_string(RowCount(View("inputList")))); });
    });
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, PreloadedTypeLines());
    EXPECT_EQ(run.calls, TypicalSetupCalls({ "SetSelectedResolution 800 600 0", "Result 1" }));
    EXPECT_EQ(run.Fact("rows"), "3");
}

INSTANTIATE_TEST_SUITE_P(Layout, BuiltInText, ::testing::ValuesIn(kTexts),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
