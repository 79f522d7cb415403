// What a screen reader finds through ATK: the lists' names, labels and
// descriptions, also in a layout of the host's own.
#include "rig.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

std::string Name(AtkObject *object)
{
    const char *name = object ? atk_object_get_name(object) : nullptr;
    return name ? name : "<none>";
}

// The names of the objects that `object` has the relation `type` with.
std::string RelatedNames(AtkObject *object, AtkRelationType type)
{
    AtkRelationSet *relations = atk_object_ref_relation_set(object);
    AtkRelation *relation = atk_relation_set_get_relation_by_type(relations, type);
    std::string names;

    if (relation) {
        GPtrArray *targets = atk_relation_get_target(relation);
        for (guint i = 0; i < targets->len; i++)
            names += (names.empty() ? "" : "|") + Name(ATK_OBJECT(g_ptr_array_index(targets, i)));
    }
    g_object_unref(relations);
    return names;
}

bool Related(AtkObject *from, AtkRelationType type, AtkObject *to)
{
    AtkRelationSet *relations = atk_object_ref_relation_set(from);
    AtkRelation *relation = atk_relation_set_get_relation_by_type(relations, type);
    bool found = false;

    if (relation) {
        GPtrArray *targets = atk_relation_get_target(relation);
        for (guint i = 0; i < targets->len; i++)
            found = found || g_ptr_array_index(targets, i) == to;
    }
    g_object_unref(relations);
    return found;
}

// Walks the accessible tree from the window down, as a screen reader does,
// and reports every table: its name, its description, the names of the
// objects that label and describe it, and whether those point back.
void ReportTables(AtkObject *object, std::string *report)
{
    if (atk_object_get_role(object) == ATK_ROLE_TABLE) {
        AtkRelationSet *relations = atk_object_ref_relation_set(object);
        AtkRelation *labelledBy =
            atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
        AtkRelation *describedBy =
            atk_relation_set_get_relation_by_type(relations, ATK_RELATION_DESCRIBED_BY);
        bool backwards = true;
        if (labelledBy) {
            GPtrArray *targets = atk_relation_get_target(labelledBy);
            for (guint i = 0; i < targets->len; i++)
                backwards = backwards && Related(ATK_OBJECT(g_ptr_array_index(targets, i)),
                                                 ATK_RELATION_LABEL_FOR, object);
        }
        if (describedBy) {
            GPtrArray *targets = atk_relation_get_target(describedBy);
            for (guint i = 0; i < targets->len; i++)
                backwards = backwards && Related(ATK_OBJECT(g_ptr_array_index(targets, i)),
                                                 ATK_RELATION_DESCRIPTION_FOR, object);
        }
        g_object_unref(relations);
        const char *description = atk_object_get_description(object);
        *report += "[" + Name(object) + "; described: " + (description ? description : "<none>") +
                   "; labelled by: " + RelatedNames(object, ATK_RELATION_LABELLED_BY) +
                   "; described by: " + RelatedNames(object, ATK_RELATION_DESCRIBED_BY) +
                   (backwards ? "" : "; one-way") + "]";
        return;  // its cells are of no interest here
    }
    for (gint i = 0; i < atk_object_get_n_accessible_children(object); i++) {
        AtkObject *child = atk_object_ref_accessible_child(object, i);
        if (child) {
            ReportTables(child, report);
            g_object_unref(child);
        }
    }
}

TEST(ScreenReaders, ListsAreNamedLabelledAndDescribedByWhatStandsForThem)
{
    auto prepare = [] {
        // The toolkit's accessibility module, as a desktop with a screen
        // reader loads it.
        setenv("GTK_MODULES", "gail", 1);
        UseTypicalHost();
    };
    Transcript run = RunOneDialog(prepare, 0, [] {
        AtkObject *window = gtk_widget_get_accessible(Widget(WINDOW_ID));
        Fact("module", GTK_IS_ACCESSIBLE(window) ? "loaded" : "missing");
        std::string tables;
        ReportTables(window, &tables);
        Fact("tables", tables);
    });
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.Fact("module"), "loaded") << "libgail-common for this architecture is needed";
    EXPECT_EQ(run.Fact("tables"),
              "[Screen resolution; described: <none>; labelled by: Screen resolution; "
              "described by: ]"
              "[Graphics Quality; described: <none>; labelled by: Graphics Quality; "
              "described by: ]"
              "[Input; described: Double-click an entry to change it.; labelled by: Input; "
              "described by: Double-click an entry to change it.]");
}

// What a screen reader says as the focus enters a list: the names of the
// list's ancestors that it does not pass over, then the list's own.  A
// frame labelled like the list would be a second "Screen resolution".
std::string NamesOnTheWayIn(AtkObject *table)
{
    std::string names = Name(table);
    for (AtkObject *up = atk_object_get_parent(table); up; up = atk_object_get_parent(up)) {
        AtkRole role = atk_object_get_role(up);
        const char *name = atk_object_get_name(up);
        if (role == ATK_ROLE_FRAME)
            break;  // the window, which is announced as it opens
        if (role != ATK_ROLE_FILLER && role != ATK_ROLE_SCROLL_PANE && name && name[0])
            names = std::string(name) + " (" + atk_role_get_name(role) + ") > " + names;
    }
    return names;
}

// A row of the input list's cells as "text [description]", joined by "|".
std::string DescribedCells(int row)
{
    AtkObject *table = gtk_widget_get_accessible(Widget(INPUT_LIST_ID));
    std::string cells;
    for (int c = 0; c < atk_table_get_n_columns(ATK_TABLE(table)); c++) {
        AtkObject *cell = atk_table_ref_at(ATK_TABLE(table), row, c);
        const char *description = cell ? atk_object_get_description(cell) : nullptr;
        cells += (c ? "|" : "") + Name(cell) + " [" + (description ? description : "") + "]";
        if (cell)
            g_object_unref(cell);
    }
    return cells;
}

struct LanguageCase {
    const char *language;  // for LANGUAGE, null: the C locale
    const char *resolution, *quality, *input;  // as the focus enters each list
    const char *rowOne, *rowTwoAfterRebinding;
};

// The tab is the page's, said as the page turns: the lists' names follow
// it once.
const std::vector<LanguageCase> kLanguages = {
    { nullptr, "Graphics (page tab) > Screen resolution",
      "Graphics (page tab) > Graphics Quality", "Input (page tab) > Input",
      "Vertical [Control]|w [Primary]|up [Secondary]",
      "Jump [Control]|k [Primary]| [Secondary]" },
    { "de", "Grafik (page tab) > Bildschirmauflösung", "Grafik (page tab) > Grafikqualität",
      "Eingabe (page tab) > Eingabe",
      "Vertical [Aktion]|w [Primär]|up [Sekundär]",
      "Jump [Aktion]|k [Primär]| [Sekundär]" },
};

class ListsOnTheWayIn : public ::testing::TestWithParam<LanguageCase> {};

// Each list's name is said once, and the input list's cells carry their
// columns' titles in the person's language (what is drawn is the host's
// text alone): on the cursor's row, also after a rebinding reloaded it.
TEST_P(ListsOnTheWayIn, AreNamedOnceAndTheirCellsByColumn)
{
    const LanguageCase &c = GetParam();
    Transcript run = RunChild([&c] {
        setenv("GTK_MODULES", "gail", 1);
        if (c.language) {
            setenv("LOCPATH", TEST_LOCALE_DIR, 1);
            setenv("LANG", "de_DE.UTF-8", 1);
            setenv("LANGUAGE", c.language, 1);
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
        }
        UseTypicalHost();
        host.configureAxis = [](int32_t axis, VelquinBool) -> VelquinBool {
            host.axes[axis].primary = "k";
            return 1;
        };
        Library lib = OpenLibrary();
        RegisterHost(lib);
        ShowDialogThenOK(lib, 1, [] {
            for (const char *list : { RESOLUTION_LIST_ID, QUALITY_LIST_ID, INPUT_LIST_ID })
                Fact(list, NamesOnTheWayIn(gtk_widget_get_accessible(Widget(list))));
            GtkTreeView *view = View(INPUT_LIST_ID);
            SetCursor(view, 1, 1);
            Fact("rowOne", DescribedCells(1));
            SetCursor(view, 2, 1);
            ActivateRow(INPUT_LIST_ID, 2, 1);
            Fact("rowTwo", DescribedCells(2));
            GtkTreeIter row;
            gchar *shown = nullptr;
            if (gtk_tree_model_iter_nth_child(gtk_tree_view_get_model(view), &row, nullptr, 1))
                gtk_tree_model_get(gtk_tree_view_get_model(view), &row, 1, &shown, -1);
            Fact("drawn", shown ? shown : "<none>");
            g_free(shown);
        });
    });
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.Fact(RESOLUTION_LIST_ID), c.resolution);
    EXPECT_EQ(run.Fact(QUALITY_LIST_ID), c.quality);
    EXPECT_EQ(run.Fact(INPUT_LIST_ID), c.input);
    EXPECT_EQ(run.Fact("rowOne"), c.rowOne);
    EXPECT_EQ(run.Fact("rowTwo"), c.rowTwoAfterRebinding);
    EXPECT_EQ(run.Fact("drawn"), "w");
}

INSTANTIATE_TEST_SUITE_P(ScreenReaders, ListsOnTheWayIn, ::testing::ValuesIn(kLanguages),
                         [](const auto &row) {
                             return std::string(row.param.language ? row.param.language : "C");
                         });

// A host may hand over a layout of its own: without the buttons and labels
// that the library looks for, or with their ids on widgets of another
// class, the dialog still opens and works, and nothing is complained of.
TEST(ScreenReaders, WidgetsMissingOrMisplacedInAHostsLayoutAreLeftOut)
{
    Transcript run = RunChild([] {
        setenv("GTK_MODULES", "gail", 1);
        UseTypicalHost();
        Library lib = OpenLibrary();
        static std::string text = *lib.ui;
        const std::vector<std::pair<std::string, std::string>> renames = {
            { "\"quitButton\"", "\"cancelButton\"" },
            { "\"playButton\"", "\"okButton\"" },
            { "\"screenResolutionLabel\"", "\"resolutionCaption\"" },
            { "\"doubleclickLabel\"", "\"hint\"" },
            // The quality list's label id on the button row, and back.
            { "\"qualityLabel\"", "\"swapped\"" },
            { "\"hbox1\"", "\"qualityLabel\"" },
            { "\"swapped\"", "\"hbox1\"" },
        };
        for (const auto &[from, to] : renames) {
            size_t at = text.find("id=" + from);
            if (at == std::string::npos) {
                Fact("error", "no id " + from);
                exit(2);
            }
            text.replace(at + 3, from.size(), to);
        }
        *lib.ui = text.c_str();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] {
                        Fact("resolutionName",
                             Name(gtk_widget_get_accessible(Widget(RESOLUTION_LIST_ID))));
                        Fact("qualityName", Name(gtk_widget_get_accessible(Widget(QUALITY_LIST_ID))));
                        Fact("inputName", Name(gtk_widget_get_accessible(Widget(INPUT_LIST_ID))));
                        SendKeys("Return Escape");
                        gtk_widget_grab_focus(Widget(RESOLUTION_LIST_ID));
                        SendKeys("Down Return");
                    }),
                    [] { return CursorRow(View(RESOLUTION_LIST_ID)) == 2; },
                    Do([] { Click("okButton"); }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("error") << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    EXPECT_EQ(run.CallsOf("SetSelectedResolution"), Lines{ "1024 768 0" });
    EXPECT_EQ(run.Fact("resolutionName"), "<none>");
    EXPECT_EQ(run.Fact("qualityName"), "<none>");
    EXPECT_EQ(run.Fact("inputName"), "Input");
    EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("WARNING"), std::string::npos) << run.errors;
}

}  // namespace
