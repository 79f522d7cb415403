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
        AtkObject *window = gtk_widget_get_accessible(Widget("screenSelectorWindow"));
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
                             Name(gtk_widget_get_accessible(Widget("resolutionList"))));
                        Fact("qualityName", Name(gtk_widget_get_accessible(Widget("qualityList"))));
                        Fact("inputName", Name(gtk_widget_get_accessible(Widget("inputList"))));
                        SendKeys("Return Escape");
                        gtk_widget_grab_focus(Widget("resolutionList"));
                        SendKeys("Down Return");
                    }),
                    [] { return CursorRow(View("resolutionList")) == 2; },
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
