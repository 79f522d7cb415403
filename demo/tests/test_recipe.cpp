// The rebinding recipe of docs/sample-player.md, built as printed
// (recipe_axis.c), as a host's ConfigureAxis: rebinding by a real
// double-click on a row takes the key or button pressed next, not the
// double-click's own follow-up press, and the capture window is transient
// for the dialog even with a window of the host's on screen.
#include "rig.h"

#include <gtest/gtest.h>

#include <string.h>

extern "C" {
void RecipeSetBindings(const char *const texts[3][2]);
VelquinBool RecipeConfigureAxis(int32_t index, VelquinBool secondary);
const char *RecipeBinding(int32_t index, int secondary);
}

namespace {

const char *const kBindings[3][2] = { { "a", "left" }, { "w", "up" }, { "space", "" } };

// In the child: ConfigureAxis has returned.
bool answered;

// The recipe's capture window once it is on screen, or null.
GtkWindow *CaptureWindow()
{
    GList *windows = gtk_window_list_toplevels();
    GtkWindow *found = nullptr;

    for (GList *l = windows; l && !found; l = l->next) {
        const char *title = gtk_window_get_title(GTK_WINDOW(l->data));
        if (title && strncmp(title, "Bind ", 5) == 0 && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            found = GTK_WINDOW(l->data);
    }
    g_list_free(windows);
    return found;
}

struct RecipeCase {
    const char *what;
    int column;          // of the row Vertical that is double-clicked
    const char *answer;  // xdotool's, in the capture window
    const char *binding; // Vertical's primary or secondary afterwards
    const char *changed; // what ConfigureAxis returned
};

const std::vector<RecipeCase> kRecipeCases = {
    { "a key after a double-click on Primary", 1, "key k", "k", "1" },
    { "a button after a double-click on Secondary", 2, "click 3", "mouse 3", "1" },
    { "Escape after a double-click on the name", 0, "key Escape", "w", "0" },
};

class Recipe : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(Recipe, RebindsByDoubleClickToWhatIsPressedNext)
{
    const RecipeCase &c = GetParam();
    Transcript run = RunChild([&c] {
        UseTypicalHost();
        RecipeSetBindings(kBindings);
        host.configureAxis = [&c](int32_t index, VelquinBool secondary) -> VelquinBool {
            VelquinBool changed = RecipeConfigureAxis(index, secondary);
            Fact("binding", RecipeBinding(1, c.column == 2));
            Fact("changed", std::to_string(changed));
            answered = true;
            return changed;
        };
        // A player with a window of its own on screen, older than the
        // dialog: the first of the process's windows, never the one that
        // the capture window is transient for.
        if (!gtk_init_check(nullptr, nullptr))
            exit(4);
        GtkWidget *own = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(own), "Host Window");
        gtk_widget_show(own);
        Library lib = OpenLibrary();
        RegisterHost(lib);
        RunScript({ WaitForDialog(), Do([] { ShowTab(1); }),
                    [] { return ListDrawn(INPUT_LIST_ID); },
                    Do([&c] {
                        int x, y;
                        CellCentre(View(INPUT_LIST_ID), 1, c.column, &x, &y);
                        RealClick(x, y, 2);
                    }),
                    // A recipe that takes the double-click's own follow-up
                    // press answers before anyone sees the window.
                    [] { return CaptureWindow() != nullptr || answered; },
                    Do([&c] {
                        GtkWindow *capture = CaptureWindow();
                        if (!capture)
                            return;
                        Fact("transientFor",
                             gtk_window_get_transient_for(capture) ==
                                     GTK_WINDOW(Widget(WINDOW_ID))
                                 ? "the dialog"
                                 : "another window");
                        int x = 0, y = 0;
                        gdk_window_get_origin(GTK_WIDGET(capture)->window, &x, &y);
                        // Without a window manager the keyboard focus
                        // follows the pointer.
                        Xdotool("mousemove " + std::to_string(x + 10) + " " +
                                std::to_string(y + 10) + " " + c.answer);
                    }),
                    [] { return answered; }, Do([] { Click(OK_BUTTON_ID); }) });
        OpenDialog(lib);
    });
    ASSERT_EQ(run.status, 0) << run.Fact("timeout") << run.errors;
    EXPECT_EQ(run.CallsOf("ConfigureAxis"), Lines{ c.column == 2 ? "1 1" : "1 0" });
    EXPECT_EQ(run.Fact("transientFor"), "the dialog");
    EXPECT_EQ(run.Fact("binding"), c.binding);
    EXPECT_EQ(run.Fact("changed"), c.changed);
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
}

INSTANTIATE_TEST_SUITE_P(Recipe, Recipe, ::testing::ValuesIn(kRecipeCases),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
