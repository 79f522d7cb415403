// Layout texts written as a hostile host would: each row changes the
// built-in layout in one way and says what the dialog must make of it:
// refuse it with a clear line, work as usual, or end as Cancel does.
// Nothing may crash, hang, call a setter twice or at the wrong time, or
// leave a window behind.
#include "layout_text.h"
#include "rig.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

namespace {

// ---- Changing the layout text -------------------------------------------------

// The layout text is one line; these find their anchors in it or end the
// child, so that a row never tests a text other than the one it means.
size_t Find(const std::string &text, const std::string &anchor, size_t from = 0)
{
    // A search from `from` lets a caller look for a second anchor behind the first, such as the
    // closing mark of a tag whose id was found before.
    size_t at = text.find(anchor, from);
    if (at == std::string::npos) {
        // The row's change runs in the child, so a missing anchor is reported as an "error" fact,
        // which the test prints before it looks at the exit status.
        Fact("error", "no \"" + anchor + "\" in the layout");
        // Status 4 keeps a wrong anchor apart from status 3, with which the script ends a dialog
        // that outlives its action.
        exit(4);
    }
    return at;
}

// Changes the first occurrence and leaves later ones alone, so `from` has to be specific enough to
// hit the intended place first. Taking `text` by value gives a copy to edit, and an anchor that is
// not there ends the child in Find.
std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    return text.replace(Find(text, from), from.size(), to);
}

// The id of the object that holds the object `id` in `text`.
std::string Holder(const std::string &text, const std::string &id)
{
    return WrittenObjectOf(text.c_str(), id).parent;
}

// Inserts `what` just inside the start tag of the object `id`.
std::string IntoObject(std::string text, const std::string &id, const std::string &what)
{
    // Goes to the quoted id first and then to the next closing bracket, so the new text becomes
    // the first content of the element. The quotes around the id keep "hbox1" from matching a
    // longer id. The object must not be written as an empty element, because the text would then
    // land behind it instead of inside.
    size_t at = Find(text, ">", Find(text, "id=\"" + id + "\"")) + 1;
    return text.insert(at, what);
}

// Writes the attributes in the order and spelling of the built-in layout, because the result also
// serves as an anchor for Replace and After. A change to the order or spacing here would make
// those searches fail.
std::string Signal(const std::string &signal, const std::string &handler)
{
    return "<signal name=\"" + signal + "\" handler=\"" + handler + "\" swapped=\"no\"/>";
}

// The new binding lands in front of the object's existing ones. Of two nested calls on one object,
// the outer call's binding therefore stands first in the text.
std::string AddSignal(const std::string &text, const std::string &id, const std::string &signal,
                      const std::string &handler)
{
    return IntoObject(text, id, Signal(signal, handler));
}

std::string Repeat(const std::string &piece, int times)
{
    std::string text;
    // Reserving the full length up front avoids repeated regrowth and copying when a row asks for
    // many thousand pieces.
    text.reserve(piece.size() * times);
    for (int i = 0; i < times; i++)
        text += piece;
    return text;
}

// `children` into the input page's box, which holds the input list's scroller.
std::string IntoInputPage(const std::string &text, const std::string &children)
{
    // Two steps up from the input list: the inner call gives the scroller around the list, the
    // outer one the box around the scroller. The children go in as the first ones of that box.
    return IntoObject(text, Holder(text, Holder(text, INPUT_LIST_ID)), children);
}

// A box of `count` labels on the input page.
std::string WithLabelsInOneBox(const std::string &text, int count)
{
    // One label with its child element takes 41 bytes. 20,000 of them make 820,000 bytes, which
    // must get past the limit on the whole text and fail on a count, while 200,000 make 8,200,000
    // bytes and fail on the length.
    return IntoInputPage(text, "<child><object class=\"GtkVBox\">" +
                                   Repeat("<child><object class=\"GtkLabel\"/></child>", count) +
                                   "</object></child>");
}

// Gives the child element around the object `id` the child type `type`.
std::string WithChildType(std::string text, const std::string &id, const std::string &type)
{
    // Searches backwards from the id, so it meets the nearest child element that opens before the
    // object. That one must have no type yet, since the search is for the bare tag.
    size_t at = text.rfind("<child>", Find(text, "id=\"" + id + "\""));
    // 7 is the length of the bare opening child tag, which is swapped for one that carries a type.
    return text.replace(at, 7, "<child type=\"" + type + "\">");
}

// Inserts `what` after `anchor`: after an object's last binding, where the
// builder has read its properties already.
std::string After(const std::string &text, const std::string &anchor, const std::string &what)
{
    // Puts the anchor back in front of the new text, so what the anchor stands for stays in the
    // layout.
    return Replace(text, anchor, anchor + what);
}

// The built-in layout's store column `name`, of text.
std::string TextColumn(const std::string &name)
{
    // The text type occurs in many columns, so the comment with the column's name is what singles
    // one out. Comment, gap and element must equal the built-in layout to the byte.
    return "<!-- column-name " + name + " -->      <column type=\"gchararray\"/>";
}

// A GtkUIManager "uim" before the window, with the given <ui> texts.
std::string WithUiManager(const std::string &text, const std::string &ui)
{
    // The manager has to stand before the window, because an object's constructor attribute names
    // something that the builder has already made by then.
    return Replace(text, "<object class=\"GtkWindow\"",
                   "<object class=\"GtkUIManager\" id=\"uim\">" + ui +
                       "</object><object class=\"GtkWindow\"");
}

std::string WithConstructor(const std::string &text, const std::string &id,
                            const std::string &constructor)
{
    // The id is matched with its attribute name, so a menu bar or accelerator in a manager's
    // description that carries the same word as its name stays untouched.
    return Replace(text, "id=\"" + id + "\"", "constructor=\"" + constructor + "\" id=\"" + id + "\"");
}

// Inserts `objects` as top-level objects after the window.
std::string AtTheEnd(const std::string &text, const std::string &objects)
{
    // Inserts just before the closing tag, so a second call puts its objects behind those of the
    // first.
    return Replace(text, "</interface>", objects + "</interface>");
}

// A top-level object of class `name`, with `inside` in its element.
std::string TopLevel(const std::string &text, const std::string &name,
                     const std::string &inside = "")
{
    // The id is fixed, which is why the expected messages speak of "extra", and why a row that
    // needs a second object of this kind adds it through AtTheEnd under another id.
    return AtTheEnd(text, "<object class=\"" + name + "\" id=\"extra\">" + inside + "</object>");
}

std::string Property(const std::string &name, const std::string &value)
{
    // The value goes into the markup as it is, without escaping, so a caller must pass text that
    // is valid there. The id of another object serves as the value of an object property.
    return "<property name=\"" + name + "\">" + value + "</property>";
}

// A size group that holds the widgets `ids`.
std::string WithSizeGroup(const std::string &text, const std::vector<std::string> &ids)
{
    std::string widgets;
    // Keeps the order of `ids`, so that a row can list an inner widget before the outer one and
    // see whether the order matters to the check.
    for (const std::string &id : ids)
        widgets += "<widget name=\"" + id + "\"/>";
    return TopLevel(text, "GtkSizeGroup", "<widgets>" + widgets + "</widgets>");
}

// A store of one column of type `type` with one row that holds `value`.
std::string WithOneRowStore(const std::string &text, const std::string &type,
                            const std::string &value)
{
    // The columns come before the data, as the toolkit needs them, so the row tests the column
    // type or the value and not the order. The cell names its column by index, here 0.
    return TopLevel(text, "GtkListStore",
                    "<columns><column type=\"" + type + "\"/></columns><data><row><col id=\"0\">" +
                        value + "</col></row></data>");
}

// The files that the rows name, made by the parent before any child.
const LayoutFiles &files = FilesForLayouts();

// A text of `bytes` bytes in nested markup: <big> in <big> ...
std::string NestedBig(size_t bytes)
{
    // An opening and a closing tag take 5 and 6 bytes together, hence 11 for one level. For
    // 1,023,000 bytes that gives 93,000 levels; a remainder is dropped.
    size_t count = bytes / 11;
    return Repeat("<big>", (int) count) + Repeat("</big>", (int) count);
}

// ---- The rows --------------------------------------------------------------------

enum class Expect {
    Refused,    // "Error loading ui description: <detail...>", false, no callback
    Works,      // the usual dialog: OK hands over once and returns true
    // The other three outcomes also end with status 0. This one is told apart by the missing
    // "windowsLeft" fact, which the child reports after the call returns.
    Cancelled,  // the process ends with status 0 from inside the call
    Abandoned,  // as Refused, but after the set-up callbacks, and without a setter
};

// One case of the test: a change to the layout, the outcome it must have and the person's action.
// Rows that leave out `act` get the click on OK from its default, so a row names an action just
// where OK alone is not the point.
struct Row {
    // Names the case in the test's output and, through CaseName, in the test's own name, so two
    // rows should not share a text.
    const char *what;
    // Gets the library's built-in layout and returns the changed text. It runs inside the child,
    // where it may also make files or record an error fact.
    std::function<std::string(const std::string &)> change;
    Expect expect;
    // Leave off the variable tail, such as a limit or a path, since the comparison stops at the
    // end of this text. For Works and Cancelled it stays empty and is not looked at.
    std::string detail;  // Refused: the start of the message after the prefix
    // Once the dialog is on screen (Works, Cancelled): what the person does.
    std::function<void()> act = [] { Click(OK_BUTTON_ID); };
};

void ActivateResolutionRow()
{
    // Activates a row of the resolution list before OK. The case expects exactly the usual calls
    // and the current resolution, so the activation itself must lead to no call to the host.
    ActivateRow(RESOLUTION_LIST_ID, 0, 0);
    Click(OK_BUTTON_ID);
}

// These constants are anchors as well as texts: the rows look for them in the built-in layout, to
// take a binding out or to add elements behind it.
const std::string kQuitHandler = Signal("delete-event", "OnScreenSelectorQuit");
const std::string kOkBinding = Signal("clicked", "OnScreenSelectorOK");
const std::string kRowBinding = Signal("row-activated", "OnInputListRowActivated");
const std::string kHintLabel =
    "<property name=\"label\" translatable=\"yes\">Double-click an entry to change it.</property>";

// A banner picture that a row's layout names itself (the rows' host passes
// none), removed once the dialog is up.
std::string layoutBanner;

// The typical host's current resolution (row 1) and quality (row 1)
// highlighted.
void ExpectHighlightsThenOk()
{
    // Reads the selections while the dialog is on screen, before the click on OK can close it and
    // take the views away.
    std::string resolution = SelectedRows(View(RESOLUTION_LIST_ID));
    std::string quality = SelectedRows(View(QUALITY_LIST_ID));
    // Row 1 has to be the whole selection in both lists, so an empty selection or another row
    // counts as an error. The fact fails the test, which checks for it before it compares calls.
    if (resolution != "1" || quality != "1")
        Fact("error", "highlighted: resolution \"" + resolution + "\", quality \"" + quality + "\"");
    // Clicks even after a mismatch, so that the dialog ends and the test reports the wrong
    // highlight rather than a dialog that never closed.
    Click(OK_BUTTON_ID);
}

// The table behind the parameterised test. Every row starts again from the built-in layout in a
// child of its own, so no row sees another's change. All Works rows are held to the same list of
// calls, which means that the change must have no effect that the host can notice.
const std::vector<Row> kRows = {
    // A: store columns of another kind than the code writes.
    { "A: a quality column of an object type",
      [](const std::string &ui) {
          // The number of columns stays the same, so a check that merely counts them would let
          // this pass. Text written into a column of objects is the trouble here.
          return Replace(ui, TextColumn("quality"), "<column type=\"GdkPixbuf\"/>");
      },
      Expect::Refused, "column 0 of store \"" QUALITY_STORE_ID "\" is not of type gchararray" },
    { "A: a resolution column of a boxed type",
      [](const std::string &ui) {
          // A boxed type is neither an object nor text, so this row shows that the column has to
          // be text and not just something other than an object.
          return Replace(ui, TextColumn("resolution"), "<column type=\"GtkRequisition\"/>");
      },
      Expect::Refused, "column 0 of store \"" RESOLUTION_STORE_ID "\" is not of type gchararray" },
    { "A: an unknown column type",
      [](const std::string &ui) {
          return Replace(ui, TextColumn("quality"), "<column type=\"NoSuchType\"/>");
      },
      Expect::Refused, "a store column of unknown type NoSuchType" },
    { "A: too few input columns",
      [](const std::string &ui) {
          // Without the Secondary column the store falls short of the three columns that the
          // message asks for.
          return Replace(ui, TextColumn("Secondary"), "");
      },
      Expect::Refused, "store \"" INPUT_STORE_ID "\" needs 3 columns" },

    // B: the ending handlers bound to signals that set-up and tear-down emit.
    { "B: OK on the window's show, Quit on its hide",
      [](const std::string &ui) {
          // The show comes while the dialog is being set up and the hide while it is taken down.
          // OK must not end the dialog before the person acts, and Quit must not end the process
          // after the choice is made.
          return AddSignal(AddSignal(ui, WINDOW_ID, "show", "OnScreenSelectorOK"),
                           WINDOW_ID, "hide", "OnScreenSelectorQuit");
      },
      Expect::Works, "" },
    { "B: OK and Quit on the window's destroy",
      [](const std::string &ui) {
          // Both handlers run as the window goes away, when the result is settled. Neither may
          // hand over again or turn the finished call into a cancel.
          return AddSignal(AddSignal(ui, WINDOW_ID, "destroy", "OnScreenSelectorOK"),
                           WINDOW_ID, "destroy", "OnScreenSelectorQuit");
      },
      Expect::Works, "" },
    { "B: Quit on the input list's columns-changed",
      [](const std::string &ui) {
          // A tree view emits this signal when columns are added to it, which happens during
          // set-up. It passes nothing beyond the view itself, so the binding is accepted and the
          // handler has to cope with the early call.
          return AddSignal(ui, INPUT_LIST_ID, "columns-changed", "OnScreenSelectorQuit");
      },
      Expect::Works, "" },
    { "B: OK on the window's hide as well as on the button",
      [](const std::string &ui) {
          // The button's click ends the dialog, and the hide that follows reaches the same handler
          // again. The expected calls have one SetSelectedResolution behind the set-up, so a
          // second hand-over would show up.
          return AddSignal(ui, WINDOW_ID, "hide", "OnScreenSelectorOK");
      },
      Expect::Works, "" },
    { "B: Quit on a store's row-inserted",
      [](const std::string &ui) {
          // Unlike columns-changed, this signal also passes a path and an iterator. The layout is
          // refused before the dialog is built, so the handler is never reached.
          return AddSignal(ui, QUALITY_STORE_ID, "row-inserted", "OnScreenSelectorQuit");
      },
      Expect::Refused, "handler OnScreenSelectorQuit cannot be bound to signal \"row-inserted\"" },
    { "B: OK on the window's notify",
      [](const std::string &ui) {
          // A notify passes a property description and comes with many property changes, so the
          // binding is refused instead of being left to the handler to sort out.
          return AddSignal(ui, WINDOW_ID, "notify", "OnScreenSelectorOK");
      },
      Expect::Refused, "handler OnScreenSelectorOK cannot be bound to signal \"notify\"" },

    // C: the row handler on signals of other shapes, or of another view.
    { "C: the row handler on a check box's toggled",
      [](const std::string &ui) {
          // The toggled signal passes the button and no path or column, so a handler made for
          // row-activated would take whatever comes next for its path.
          return AddSignal(ui, WINDOWED_BUTTON_ID, "toggled", "OnInputListRowActivated");
      },
      Expect::Refused, "handler OnInputListRowActivated cannot be bound to signal \"toggled\"" },
    { "C: the row handler on a store's row-changed",
      [](const std::string &ui) {
          // This signal has as many arguments as row-activated, but the first is a store and the
          // last an iterator instead of a column. Counting arguments is not enough to refuse it;
          // their types have to be compared.
          return AddSignal(ui, INPUT_STORE_ID, "row-changed", "OnInputListRowActivated");
      },
      Expect::Refused, "handler OnInputListRowActivated cannot be bound to signal \"row-changed\"" },
    { "C: the row handler on another view's row-activated",
      [](const std::string &ui) {
          // The signal has the right shape, so the binding is accepted, and the handler gets a
          // view other than the input list. The row's action activates an entry there to show that
          // nothing comes of it.
          return AddSignal(ui, RESOLUTION_LIST_ID, "row-activated", "OnInputListRowActivated");
      },
      Expect::Works, "", ActivateResolutionRow },

    // D: the library's exports that are no handlers.
    { "D: OK bound to the entry point",
      [](const std::string &ui) {
          // Swaps the binding on the button instead of adding one, so the refused handler is the
          // sole one named for that click.
          return Replace(ui, Signal("clicked", "OnScreenSelectorOK"),
                         Signal("clicked", "LoadScreenSelectorWindow"));
      },
      Expect::Refused, "handler LoadScreenSelectorWindow cannot be bound" },
    { "D: the callback registration on the window's show",
      [](const std::string &ui) {
          return AddSignal(ui, WINDOW_ID, "show", "SetupVelquinCallbacks");
      },
      Expect::Refused, "handler SetupVelquinCallbacks cannot be bound" },
    { "D: the layout pointer on Cancel",
      [](const std::string &ui) {
          // By its use this export is data and not code, so a click that called it would run the
          // bytes of a pointer.
          return Replace(ui, Signal("clicked", "OnScreenSelectorQuit"),
                         Signal("clicked", "ScreenSelectorUI"));
      },
      Expect::Refused, "handler ScreenSelectorUI cannot be bound" },

    // E: rows of the layout's own in a store.
    { "E: a quality store with rows",
      [](const std::string &ui) {
          // After the columns: rows before them make the toolkit abort.
          size_t columnsEnd = Find(ui, "</columns>", Find(ui, "id=\"" QUALITY_STORE_ID "\"")) + 10;
          // The insertion point lies just past the closing columns tag, which is 10 characters
          // long; the search for it starts at the quality store, so no other store's columns are
          // hit. The copy is needed because `ui` is constant.
          return std::string(ui).insert(columnsEnd, "<data><row><col id=\"0\">Stale 1</col></row>"
                                                    "<row><col id=\"0\">Stale 2</col></row></data>");
      },
      Expect::Refused, "store \"" QUALITY_STORE_ID "\" has rows of its own" },

    // F: closing a window that no handler keeps.
    { "F: no delete-event binding, the window closed",
      [](const std::string &ui) { return Replace(ui, kQuitHandler, ""); }, Expect::Cancelled, "",
      [] { SendDeleteWindow(); } },
    { "F: the window destroyed while the dialog runs",
      [](const std::string &ui) { return ui; }, Expect::Cancelled, "",
      [] { gtk_widget_destroy(Widget(WINDOW_ID)); } },

    // G: a window of the layout's own besides the dialog.
    { "G: an extra window",
      [](const std::string &ui) {
          // GTK itself keeps top-level windows alive, so letting go of the builder does not remove
          // this one. The case passes when no window is left after the call, the extra one
          // included.
          return Replace(ui, "</interface>",
                         "<object class=\"GtkWindow\" id=\"extraWindow\">"
                         "<property name=\"visible\">True</property><child>"
                         "<object class=\"GtkLabel\" id=\"extraLabel\">"
                         "<property name=\"visible\">True</property>"
                         "<property name=\"label\">extra</property></object></child>"
                         "</object></interface>");
      },
      Expect::Works, "" },

    // H: absurd sizes and depths.
    // Texts on which the builder itself would abort the process, or leave
    // a widget half added.
    { "H: an object of an abstract class",
      [](const std::string &ui) {
          // GObject ends the process when asked for an object of an abstract class, so the class
          // has to be turned down before the builder sees it. The anchor covers class and id
          // together, to change this label and no other.
          return Replace(ui, "class=\"GtkLabel\" id=\"" BUTTON_SPACER_ID "\"",
                         "class=\"GtkWidget\" id=\"" BUTTON_SPACER_ID "\"");
      },
      Expect::Refused, "class GtkWidget cannot have objects" },
    { "H: a notebook tab before any page",
      [](const std::string &ui) {
          // As the first content of the notebook, the tab comes before every page. A tab labels
          // the page added before it, and the builder stops the process when there is none.
          return IntoObject(ui, NOTEBOOK_ID,
                            "<child type=\"tab\"><object class=\"GtkLabel\" id=\"early\"/></child>");
      },
      Expect::Refused, "a notebook tab without a page" },
    { "H: a window inside a box",
      [](const std::string &ui) {
          // A window is top-level and can have no parent, so a box cannot take it in.
          return IntoInputPage(ui, "<child><object class=\"GtkWindow\" id=\"inner\"/></child>");
      },
      Expect::Refused, "a GtkWindow inside another object" },
    { "H: a store inside a box",
      [](const std::string &ui) {
          // A box holds widgets, and a store is not a widget.
          return IntoInputPage(ui, "<child><object class=\"GtkListStore\" id=\"inner\"/></child>");
      },
      Expect::Refused, "a GtkListStore inside a GtkVBox" },
    { "H: rows before a store's columns",
      [](const std::string &ui) {
          // The rows go right behind the store's start tag and therefore ahead of its columns.
          // Compare the quality store with rows above, where the same kind of data stands behind
          // the columns and gets another message.
          return IntoObject(ui, QUALITY_STORE_ID, "<data><row><col id=\"0\">x</col></row></data>");
      },
      Expect::Refused, "rows before the columns of a store" },
    { "H: a 50 MB label",
      [](const std::string &ui) {
          // 50 << 20 is 52,428,800 bytes, far beyond the limit on the whole layout, so the refusal
          // speaks of the text as a whole.
          return Replace(ui, ">Input</property>", ">" + std::string(50 << 20, 'x') + "</property>");
      },
      Expect::Refused, "the text is longer than" },
    { "H: a 100 KB label",
      [](const std::string &ui) {
          // 100 << 10 is 102,400 bytes. The layout as a whole stays under its limit, and the
          // refusal concerns the length of this one label.
          return Replace(ui, ">Input</property>", ">" + std::string(100 << 10, 'x') + "</property>");
      },
      Expect::Refused, "a text longer than" },
    { "H: 20,000 nested boxes",
      [](const std::string &ui) {
          // Each level takes 48 bytes, so the whole comes to 960,000 bytes and must still pass the
          // length check. With two elements to a level the depth is about 40,000, and that is what
          // gets refused.
          return IntoInputPage(ui, Repeat("<child><object class=\"GtkVBox\">", 20000) +
                                       Repeat("</object></child>", 20000));
      },
      Expect::Refused, "elements nested more than" },
    { "H: 200,000 labels in one box",
      [](const std::string &ui) { return WithLabelsInOneBox(ui, 200000); }, Expect::Refused,
      "the text is longer than" },
    { "H: 20,000 labels in one box",
      [](const std::string &ui) { return WithLabelsInOneBox(ui, 20000); }, Expect::Refused,
      "more than" },

    // I: texts on which the builder aborts the process, or builds a window
    // without the dialog's own controls in it.
    { "I: a constructor that names a store",
      [](const std::string &ui) { return WithConstructor(ui, OK_BUTTON_ID, INPUT_STORE_ID); },
      Expect::Refused,
      "object \"" OK_BUTTON_ID "\" has constructor \"" INPUT_STORE_ID "\", which cannot build it" },
    { "I: a constructor that names an empty UI manager",
      [](const std::string &ui) {
          // The manager exists but describes nothing, so it has no widget under the button's name
          // to hand to the builder.
          return WithConstructor(WithUiManager(ui, ""), OK_BUTTON_ID, "uim");
      },
      Expect::Refused, "object \"" OK_BUTTON_ID "\" has constructor \"uim\", which cannot build it" },
    { "I: a constructor whose UI manager has the name as an accelerator first",
      [](const std::string &ui) {
          // The lookup by name meets the accelerator first, which has no widget. The menu bar of
          // the same name behind it does not help, so a check that is content with finding some
          // fitting entry would be wrong here.
          return WithConstructor(WithUiManager(ui, "<ui><accelerator name=\"" OK_BUTTON_ID "\"/></ui>"
                                                   "<ui><menubar name=\"" OK_BUTTON_ID "\"/></ui>"),
                                 OK_BUTTON_ID, "uim");
      },
      Expect::Refused, "object \"" OK_BUTTON_ID "\" has constructor \"uim\", which cannot build it" },
    { "I: a constructor that the UI manager can build",
      [](const std::string &ui) {
          // The spacer is now the manager's menu bar, though its element still says GtkLabel. The
          // dialog must work all the same, so nothing may rely on the spacer being a label.
          return WithConstructor(WithUiManager(ui, "<ui><menubar name=\"" BUTTON_SPACER_ID "\"/></ui>"),
                                 BUTTON_SPACER_ID,
                                 "uim");
      },
      Expect::Works, "" },
    { "I: a relation to a store",
      [](const std::string &ui) {
          // A relation joins the accessible objects of two widgets. The store has an id that can
          // be found but no accessible object.
          return After(ui, kHintLabel,
                       "<accessibility><relation type=\"label-for\" target=\"" INPUT_STORE_ID "\"/>"
                       "</accessibility>");
      },
      Expect::Refused, "a relation to \"" INPUT_STORE_ID "\", which is not a widget" },
    { "I: a relation to a widget, and Glade's internal children",
      [](const std::string &ui) {
          // The accepted counterpart of the relation to a store: the target here is the input
          // list, which is a widget.
          std::string text = After(ui, kHintLabel,
                                   "<accessibility><relation type=\"label-for\" "
                                   "target=\"" INPUT_LIST_ID "\"/></accessibility>");
          // An internal child is one that its parent already has, so the builder fetches the
          // button's accessible object and adds nothing to the button. The check must not treat it
          // as an object placed in a widget that cannot hold it.
          text = After(text, kOkBinding,
                       "<child internal-child=\"accessible\"><object class=\"AtkObject\" "
                       "id=\"" OK_BUTTON_ID "-atkobject\"><property name=\"AtkObject::accessible-name\">"
                       "Play</property></object></child>");
          // Here too the view's own selection is meant, and no second one is made.
          return After(text, kRowBinding,
                       "<child internal-child=\"selection\"><object class=\"GtkTreeSelection\" "
                       "id=\"" INPUT_LIST_ID "-selection\"/></child>");
      },
      Expect::Works, "" },
    { "I: an accessible with a child of its own",
      [](const std::string &ui) {
          // The element claims to be a GtkVBox, which could hold a label, but the internal child
          // is really the button's accessible object. The message names AtkObject, so the check
          // goes by what the object is and not by the class written down.
          return After(ui, kOkBinding,
                       "<child internal-child=\"accessible\"><object class=\"GtkVBox\" id=\"inner\">"
                       "<child><object class=\"GtkLabel\" id=\"innerLabel\"/></child></object></child>");
      },
      Expect::Refused, "an object inside a AtkObject, which takes none" },
    { "I: accessibility inside accessibility",
      [](const std::string &ui) {
          return After(ui, kHintLabel, "<accessibility><accessibility/></accessibility>");
      },
      Expect::Refused, "a <accessibility> inside a <accessibility>" },
    { "I: a type function that the builder would call",
      [](const std::string &ui) {
          // The builder looks up the named function and calls it to learn the type. With abort as
          // the name, reading the layout would end the process.
          return Replace(ui, "class=\"GtkLabel\" id=\"" BUTTON_SPACER_ID "\"",
                         "class=\"GtkLabel\" type-func=\"abort\" id=\"" BUTTON_SPACER_ID "\"");
      },
      Expect::Refused, "type function abort" },
    { "I: a notebook tab after a child of a type the notebook does not know",
      [](const std::string &ui) {
          // The first child has a type that the notebook does not add as a page, so there is still
          // no page when the tab arrives. The check may not count every earlier child as a page.
          return IntoObject(ui, NOTEBOOK_ID,
                            "<child type=\"x\"><object class=\"GtkLabel\" id=\"early\"/></child>"
                            "<child type=\"tab\"><object class=\"GtkLabel\" id=\"earlyTab\"/></child>");
      },
      Expect::Refused, "a notebook tab without a page" },
    { "I: an invisible, a top-level widget, inside a box",
      [](const std::string &ui) {
          // This class is top-level without being a window, so comparing with GtkWindow alone
          // would let it through.
          return IntoInputPage(ui, "<child><object class=\"GtkInvisible\" id=\"inner\"/></child>");
      },
      Expect::Refused, "a GtkInvisible inside another object" },
    { "I: a UI manager's pop-up menu as a notebook tab",
      [](const std::string &ui) {
          // Unlike the menu bar above, the manager can build a pop-up menu, but a menu lives in a
          // top-level window of its own and cannot be placed as a tab label.
          return WithConstructor(WithUiManager(ui, "<ui><popup name=\"graphicsLabel\"/></ui>"),
                                 "graphicsLabel", "uim");
      },
      Expect::Refused, "object \"graphicsLabel\" has constructor \"uim\", which cannot build it" },
    { "I: the Windowed box as a child of a type its box does not know",
      [](const std::string &ui) { return WithChildType(ui, WINDOWED_BUTTON_ID, "x"); },
      Expect::Refused, "widget \"" WINDOWED_BUTTON_ID "\" is not inside the window" },
    { "I: the window's child of a type the window does not know",
      [](const std::string &ui) { return WithChildType(ui, "outerFrame", "x"); }, Expect::Refused,
      "widget \"" BANNER_ID "\" is not inside the window" },
    { "I: the OK button as a child of a type its box does not know",
      [](const std::string &ui) { return WithChildType(ui, OK_BUTTON_ID, "x"); }, Expect::Refused,
      "widget \"" OK_BUTTON_ID "\" is not inside the window" },

    // J: what a host's own layout may say about domains, handlers and
    // models.
    { "J: a translation domain of the layout's own",
      [](const std::string &ui) { return Replace(ui, "<interface>", "<interface domain=\"game\">"); },
      Expect::Works, "" },
    { "J: two translation domains",
      [](const std::string &ui) {
          // The message has to quote both values, so the check reads the attributes one by one and
          // does not settle for the first or the last.
          return Replace(ui, "<interface>", "<interface domain=\"game\" domain=\"other\">");
      },
      Expect::Refused, "two translation domains, \"game\" and \"other\"" },
    { "J: OK bound to a data symbol, environ",
      [](const std::string &ui) { return AddSignal(ui, OK_BUTTON_ID, "clicked", "environ"); },
      Expect::Refused, "handler environ is not a function" },
    { "J: OK bound to a data symbol, stdout",
      [](const std::string &ui) { return AddSignal(ui, OK_BUTTON_ID, "clicked", "stdout"); },
      Expect::Refused, "handler stdout is not a function" },
    // A host function of one object argument, bound before OK: given the
    // button, it would drop the button's handlers, OK's among them.
    { "J: a host handler swapped, so that it gets the builder",
      [](const std::string &ui) {
          // The swap puts the connect data in the place of the first argument, so the button keeps
          // its handlers and the click still reaches OK.
          return IntoObject(ui, OK_BUTTON_ID,
                            "<signal name=\"clicked\" handler=\"g_signal_handlers_destroy\" "
                            "swapped=\"yes\"/>");
      },
      Expect::Works, "" },
    { "J: a host handler after the others",
      [](const std::string &ui) {
          // Without a swap this handler does get the button and drops its handlers. Since it runs
          // after the ordinary ones, OK has already done its work by then.
          return IntoObject(ui, OK_BUTTON_ID,
                            "<signal name=\"clicked\" handler=\"g_signal_handlers_destroy\" "
                            "after=\"yes\"/>");
      },
      Expect::Works, "" },
    { "J: views without a model",
      [](const std::string &ui) {
          // With both model lines gone the views know no store from the layout. The dialog has to
          // join them itself, or there would be no rows to highlight, which is what the row's
          // action checks.
          return Replace(Replace(ui, "<property name=\"model\">resolutionListStore</property>", ""),
                         "<property name=\"model\">qualityListStore</property>", "");
      },
      Expect::Works, "", ExpectHighlightsThenOk },

    // K: sizes that overflow the window's size request.
    { "K: a banner that asks for the largest height, in a window 5000 wide",
      [](const std::string &ui) {
          // The change and the action are separate functions, so the path passes between them
          // through the file-level string. That works because both run in the same child.
          layoutBanner = WritePicture(576, 150);
          // 2147483647 is the largest value of a 32-bit int, so adding the height of any other
          // control or a margin to it would overflow.
          std::string text = IntoObject(ui, BANNER_ID,
                                        "<property name=\"height_request\">2147483647</property>"
                                        "<property name=\"file\">" + layoutBanner + "</property>");
          // The wide window comes on top of the huge height, so that neither number in the size
          // request is the ordinary one.
          return Replace(text, "<property name=\"default_width\">576</property>",
                         "<property name=\"default_width\">5000</property>");
      },
      Expect::Works, "", [] {
          unlink(layoutBanner.c_str());
          Click(OK_BUTTON_ID);
      } },

    // L: objects that no layout holds, elements where the builder takes
    // one element for another, size groups that never settle, files that
    // never open, a window gone during the set-up, texts that the builder
    // joins.
    { "L: an object of an interface, GtkTreeModel",
      [](const std::string &ui) { return TopLevel(ui, "GtkTreeModel"); }, Expect::Refused,
      "class GtkTreeModel cannot have objects" },
    { "L: an object of an interface, GtkBuildable",
      [](const std::string &ui) { return TopLevel(ui, "GtkBuildable"); }, Expect::Refused,
      "class GtkBuildable cannot have objects" },
    { "L: an object of an interface, GtkCellLayout, in a box",
      [](const std::string &ui) {
          // The same kind of class as in the rows around it, but inside a box, so the refusal must
          // not depend on where the object stands.
          return IntoInputPage(ui, "<child><object class=\"GtkCellLayout\" id=\"inner\"/></child>");
      },
      Expect::Refused, "class GtkCellLayout cannot have objects" },
    { "L: an object of an interface, GtkFileChooser",
      [](const std::string &ui) { return TopLevel(ui, "GtkFileChooser"); }, Expect::Refused,
      "class GtkFileChooser cannot have objects" },
    { "L: an object of an interface, GtkRecentChooser",
      [](const std::string &ui) { return TopLevel(ui, "GtkRecentChooser"); }, Expect::Refused,
      "class GtkRecentChooser cannot have objects" },
    { "L: an object of an interface, GtkToolShell",
      [](const std::string &ui) { return TopLevel(ui, "GtkToolShell"); }, Expect::Refused,
      "class GtkToolShell cannot have objects" },
    { "L: an object of an interface, PangoCairoFontMap",
      [](const std::string &ui) { return TopLevel(ui, "PangoCairoFontMap"); }, Expect::Refused,
      "class PangoCairoFontMap cannot have objects" },
    // Interfaces whose type functions the builder cannot find by their
    // names, and finds once something has registered them after the scan
    // looked: GIO's icon, first in the text, which an image's class
    // registers (in a player; the tests' own pictures have registered it
    // in every child already), and GIO's file, which a file chooser
    // registers once it is made.
    { "L: an object of an interface, GIcon, before any image",
      [](const std::string &ui) {
          return Replace(ui, "<interface>", "<interface><object class=\"GIcon\" id=\"extra\"/>");
      },
      Expect::Refused, "class GIcon cannot have objects" },
    { "L: an object of an interface that a file chooser before it registers, GFile",
      [](const std::string &ui) {
          // The chooser stands earlier in the text than the GFile object. The refusal still calls
          // the class unknown, since the text is judged before the chooser has been made and could
          // register the type.
          return TopLevel(IntoInputPage(ui, "<child><object class=\"GtkFileChooserWidget\" "
                                            "id=\"chooser\"/></child>"),
                          "GFile");
      },
      Expect::Refused, "an object of unknown class GFile" },
    { "L: an object inside a property",
      [](const std::string &ui) {
          return IntoObject(ui, BUTTON_SPACER_ID, "<property name=\"label\"><object class=\"GtkLabel\" "
                                          "id=\"inner\"/></property>");
      },
      Expect::Refused, "an <object> inside a <property>" },
    { "L: an object inside a signal",
      [](const std::string &ui) {
          // The handler is a real GTK function, so the binding gives no cause for refusal and the
          // object within it is what the message names.
          return IntoObject(ui, BUTTON_SPACER_ID, "<signal name=\"show\" handler=\"gtk_true\">"
                                          "<object class=\"GtkLabel\" id=\"inner\"/></signal>");
      },
      Expect::Refused, "an <object> inside a <signal>" },
    { "L: an object inside requires",
      [](const std::string &ui) {
          return Replace(ui, "<interface>", "<interface><requires lib=\"gtk+\" version=\"2.12\">"
                                            "<object class=\"GtkLabel\" id=\"inner\"/></requires>");
      },
      Expect::Refused, "an <object> inside a <requires>" },
    { "L: a size group of a box, a box in it and a button in that",
      [](const std::string &ui) { return WithSizeGroup(ui, { "outerVbox", "hbox1", OK_BUTTON_ID }); },
      Expect::Refused, "size group \"extra\" holds \"outerVbox\" and \"hbox1\" inside it" },
    { "L: two size groups that share a widget join a box and its button",
      [](const std::string &ui) {
          // The spacer is in both groups, so GTK sizes the button, the spacer and hbox1 as one
          // set. A box needs at least the size of what it holds, so making it equal to its own
          // content may never settle, although neither group shows this alone.
          std::string text = WithSizeGroup(ui, { OK_BUTTON_ID, BUTTON_SPACER_ID });
          return AtTheEnd(text, "<object class=\"GtkSizeGroup\" id=\"other\"><widgets>"
                                "<widget name=\"" BUTTON_SPACER_ID "\"/><widget name=\"hbox1\"/>"
                                "</widgets></object>");
      },
      Expect::Refused,
      "size group \"extra\" holds \"" OK_BUTTON_ID "\", which is inside \"hbox1\" of size group \"other\"" },
    { "L: two size groups, each with a widget inside one of the other's",
      [](const std::string &ui) {
          // No widget is shared here. Going by the widgets' nesting, hbox2 must match
          // scrolledwindow2, which lies in vbox3, and vbox3 must match alignment2, which lies in
          // hbox2. The requests go round in a circle across the two groups.
          std::string text = WithSizeGroup(ui, { "hbox2", "scrolledwindow2" });
          return AtTheEnd(text, "<object class=\"GtkSizeGroup\" id=\"other\"><widgets>"
                                "<widget name=\"alignment2\"/><widget name=\"vbox3\"/>"
                                "</widgets></object>");
      },
      Expect::Refused,
      "size group \"extra\" holds \"scrolledwindow2\", which is inside \"vbox3\" of size group "
      "\"other\"" },
    { "L: a size group of a widget that the layout lacks, and of a store",
      [](const std::string &ui) { return WithSizeGroup(ui, { OK_BUTTON_ID, "nosuch", INPUT_STORE_ID }); },
      Expect::Refused, "size group \"extra\" holds \"nosuch\", which is no widget of the layout" },
    { "L: a size group of a button and the image that a property puts in it",
      [](const std::string &ui) {
          // The image starts as a top-level object, so the nesting of elements does not show that
          // it will end up inside a button.
          std::string text = Replace(ui, "<object class=\"GtkWindow\"",
                                     "<object class=\"GtkImage\" id=\"okImage\"/>"
                                     "<object class=\"GtkWindow\"");
          // It is this property that moves the image into the button, so the check has to follow
          // object properties as well as child elements.
          text = IntoObject(text, OK_BUTTON_ID, Property("image", "okImage"));
          // The image is listed before the button, yet the message names the button first as the
          // one that holds the other. The order in the group must not matter.
          return WithSizeGroup(text, { "okImage", OK_BUTTON_ID, CANCEL_BUTTON_ID });
      },
      Expect::Refused, "size group \"extra\" holds \"" OK_BUTTON_ID "\" and \"okImage\" inside it" },
    { "L: a box that a property puts inside a frame in it",
      [](const std::string &ui) {
          // The box holds the frame as a child, and the frame takes the box as its label widget.
          // Going up from either one would never reach a top.
          return AtTheEnd(ui, "<object class=\"GtkVBox\" id=\"outer\"><child><object "
                              "class=\"GtkFrame\" id=\"inner\">" + Property("label_widget", "outer") +
                              "</object></child></object>");
      },
      Expect::Refused, "widget \"inner\" would be inside itself" },
    { "L: a size group of the two buttons",
      [](const std::string &ui) { return WithSizeGroup(ui, { CANCEL_BUTTON_ID, OK_BUTTON_ID }); },
      Expect::Works, "" },
    { "L: an image file that is a FIFO",
      [](const std::string &ui) { return IntoObject(ui, BANNER_ID, Property("file", files.fifo)); },
      Expect::Refused, "property \"file\" of \"" BANNER_ID "\" names " },
    { "L: a window icon that is a FIFO",
      [](const std::string &ui) {
          // The builder loads a picture property from the file it names, and opening a FIFO for
          // reading waits until someone writes to it. The file therefore has to be looked at
          // before the builder runs, or the call would hang.
          return IntoObject(ui, WINDOW_ID, Property("icon", files.fifo));
      },
      Expect::Refused, "property \"icon\" of \"" WINDOW_ID "\" names " },
    { "L: an about dialog's logo that is a FIFO",
      [](const std::string &ui) { return TopLevel(ui, "GtkAboutDialog", Property("logo", files.fifo)); },
      Expect::Refused, "property \"logo\" of \"extra\" names " },
    { "L: a status icon's file that is a FIFO",
      [](const std::string &ui) { return TopLevel(ui, "GtkStatusIcon", Property("file", files.fifo)); },
      Expect::Refused, "property \"file\" of \"extra\" names " },
    { "L: an entry icon that is a FIFO",
      [](const std::string &ui) {
          // Another property name of the same kind on another class, so the check has to cover
          // picture properties in general and not just the banner's file and the window's icon.
          return IntoInputPage(ui, "<child><object class=\"GtkEntry\" id=\"inner\">" +
                                       Property("visible", "True") +
                                       Property("primary_icon_pixbuf", files.fifo) +
                                       "</object></child>");
      },
      Expect::Refused, "property \"primary_icon_pixbuf\" of \"inner\" names " },
    { "L: an icon factory's source that is a FIFO, shown in the banner",
      [](const std::string &ui) {
          // The file is named by a source element of the factory and not by a property, so it
          // needs a check of its own.
          std::string text = TopLevel(ui, "GtkIconFactory",
                                      "<sources><source stock-id=\"selector-fifo\" filename=\"" +
                                          files.fifo + "\"/></sources>");
          // The stock id ties the banner to that source, so that showing the dialog would need the
          // file.
          return IntoObject(text, BANNER_ID, Property("stock", "selector-fifo"));
      },
      Expect::Refused, "an icon source of \"extra\" names " },
    { "L: a store's picture that is a FIFO",
      [](const std::string &ui) { return WithOneRowStore(ui, "GdkPixbuf", files.fifo); },
      Expect::Refused, "a row of \"extra\" names " },
    { "L: an assistant page's header image that is a FIFO",
      [](const std::string &ui) {
          // The header image is a packing property, which belongs to the assistant that holds the
          // page. That is why the message names "extra" and not "page".
          return TopLevel(ui, "GtkAssistant",
                          "<child><object class=\"GtkLabel\" id=\"page\"/><packing>" +
                              Property("header_image", files.fifo) + "</packing></child>");
      },
      Expect::Refused, "property \"header_image\" of \"extra\" names " },
    { "L: a recent manager's file that is a FIFO",
      [](const std::string &ui) {
          // Here the property holds a plain file name and not a picture, so a check that looks at
          // picture types alone would miss it.
          return TopLevel(ui, "GtkRecentManager", Property("filename", files.fifo));
      },
      Expect::Refused, "property \"filename\" of \"extra\" names " },
    { "L: an image file too large to decode",
      [](const std::string &ui) {
          // The file can be opened without waiting, so being a regular file is not enough; the
          // size of the picture counts too.
          return IntoObject(ui, BANNER_ID, Property("file", files.hugePicture));
      },
      Expect::Refused, "property \"file\" of \"" BANNER_ID "\" names " },
    { "L: a window icon that is no picture",
      [](const std::string &ui) {
          // A readable file whose content is no picture gets the same refusal as one that would
          // block.
          return IntoObject(ui, WINDOW_ID, Property("icon", files.text));
      },
      Expect::Refused, "property \"icon\" of \"" WINDOW_ID "\" names " },
    { "L: pictures that are regular files",
      [](const std::string &ui) {
          // The counterpart of the refusals above: the banner, the window icon and an icon source
          // may name files, provided that these are proper pictures.
          std::string text = IntoObject(ui, BANNER_ID, Property("file", files.picture));
          text = IntoObject(text, WINDOW_ID, Property("icon", files.picture));
          text = TopLevel(text, "GtkIconFactory", "<sources><source stock-id=\"selector-picture\" "
                                                  "filename=\"" + files.picture + "\"/></sources>");
          return IntoObject(text, BUTTON_SPACER_ID, Property("visible", "True"));
      },
      Expect::Works, "" },
    { "L: the window destroyed by a store's row-inserted during the set-up",
      [](const std::string &ui) {
          // Filling the quality store during set-up emits this signal. Since the binding names an
          // object, the builder swaps the arguments by default, so the destroy function gets the
          // window and not the store.
          return IntoObject(ui, QUALITY_STORE_ID,
                            "<signal name=\"row-inserted\" handler=\"gtk_widget_destroy\" "
                            "object=\"" WINDOW_ID "\"/>");
      },
      Expect::Abandoned, "window \"" WINDOW_ID "\" was destroyed while the dialog was set up" },
    { "L: the window destroyed as it is shown",
      [](const std::string &ui) {
          // No object is named here, so the handler gets the emitter, which is the window itself.
          // The window is gone by the time the code that showed it goes on.
          return IntoObject(ui, WINDOW_ID,
                            "<signal name=\"show\" handler=\"gtk_widget_destroy\"/>");
      },
      Expect::Abandoned, "window \"" WINDOW_ID "\" was destroyed while the dialog was set up" },
    { "L: a host handler with a connect object, on a signal that its object lacks",
      [](const std::string &ui) {
          // A box has no row-inserted signal, so this binding can never fire. The window must
          // survive it and the dialog must run as usual.
          return IntoObject(ui, Holder(ui, OK_BUTTON_ID),
                            "<signal name=\"row-inserted\" handler=\"gtk_widget_destroy\" "
                            "object=\"" WINDOW_ID "\"/>");
      },
      Expect::Works, "" },
    { "L: a label in an action group",
      [](const std::string &ui) {
          // An action group takes actions as its children, and a label is not one.
          return TopLevel(ui, "GtkActionGroup",
                          "<child><object class=\"GtkLabel\" id=\"inner\"/></child>");
      },
      Expect::Refused, "a GtkLabel inside a GtkActionGroup" },
    { "L: a store column of GVariant with a row",
      [](const std::string &ui) { return WithOneRowStore(ui, "GVariant", "x"); }, Expect::Refused,
      "a store column of type GVariant, which a store cannot hold" },
    { "L: 93,000 nested <big> in one CDATA label",
      [](const std::string &ui) {
          // Inside CDATA the tags are plain characters to the builder, so the limit on nested
          // elements does not see them. The whole layout stays under its own limit, which leaves
          // the length of the single text to stop it.
          std::string text = Replace(ui, ">Input</property>",
                                     "><![CDATA[" + NestedBig(1023000) + "Input]]></property>");
          // With this property the label would read its text as Pango markup, and the 93,000
          // levels would become real nesting there.
          return IntoObject(text, INPUT_LABEL_ID, Property("use_markup", "True"));
      },
      Expect::Refused, "a text longer than" },
    { "L: a label of 40,000 bytes twice, split by a comment",
      [](const std::string &ui) {
          // The parser delivers the text around a comment in two parts, and the builder joins them
          // into one value of 80,000 bytes. The length has to be summed up across the comment.
          return Replace(ui, ">Input</property>",
                         ">" + std::string(40000, 'x') + "<!-- -->" + std::string(40000, 'x') +
                             "</property>");
      },
      Expect::Refused, "a text longer than" },
    { "L: a bare GdkWindow",
      [](const std::string &ui) { return TopLevel(ui, "GdkWindow"); }, Expect::Refused,
      "class GdkWindow is not one that layouts hold" },
    { "L: a bare GdkPixmap",
      [](const std::string &ui) { return TopLevel(ui, "GdkPixmap"); }, Expect::Refused,
      "class GdkPixmap is not one that layouts hold" },
    { "L: a bare GdkColormap",
      [](const std::string &ui) { return TopLevel(ui, "GdkColormap"); }, Expect::Refused,
      "class GdkColormap is not one that layouts hold" },
    { "L: a bare GdkDisplay",
      [](const std::string &ui) { return TopLevel(ui, "GdkDisplay"); }, Expect::Refused,
      "class GdkDisplay is not one that layouts hold" },
    { "L: a bare GtkPrintJob",
      [](const std::string &ui) { return TopLevel(ui, "GtkPrintJob"); }, Expect::Refused,
      "class GtkPrintJob is not one that layouts hold" },
    { "L: a display manager whose default display is a store",
      [](const std::string &ui) {
          // The property would give a store where a display belongs, but the message names the
          // class, so the object is turned down whatever its properties say.
          return TopLevel(ui, "GdkDisplayManager", Property("default-display", INPUT_STORE_ID));
      },
      Expect::Refused, "class GdkDisplayManager is not one that layouts hold" },
    { "L: the plain objects that layouts hold",
      [](const std::string &ui) {
          // The counterpart of the bare classes above: objects that are no widgets but have a
          // place in layouts must pass. Among them are the nested forms, a tag in a tag table, an
          // action in an action group and an action group in a UI manager.
          std::string text = Replace(
              ui, "<object class=\"GtkWindow\"",
              "<object class=\"GtkAdjustment\" id=\"adjustment\">" + Property("upper", "10") +
                  Property("step_increment", "1") + "</object>"
                  "<object class=\"GtkTextTagTable\" id=\"tags\"><child type=\"tag\">"
                  "<object class=\"GtkTextTag\" id=\"bold\">" + Property("weight", "700") +
                  "</object></child></object>"
                  "<object class=\"GtkTextBuffer\" id=\"buffer\">" + Property("tag_table", "tags") +
                  Property("text", "Notes") + "</object>"
                  "<object class=\"GtkListStore\" id=\"names\"><columns><column type=\"gchararray\"/>"
                  "<column type=\"gboolean\"/></columns><data><row><col id=\"0\">a</col>"
                  "<col id=\"1\">True</col></row></data></object>"
                  "<object class=\"GtkTreeModelFilter\" id=\"filter\">" +
                  Property("child_model", "names") + "</object>"
                  "<object class=\"GtkTreeModelSort\" id=\"sorted\">" + Property("model", "names") +
                  "</object>"
                  "<object class=\"GtkEntryCompletion\" id=\"completion\">" +
                  Property("model", "names") + Property("text_column", "0") + "</object>"
                  "<object class=\"GtkAccelGroup\" id=\"accels\"/>"
                  "<object class=\"GtkActionGroup\" id=\"actions\"><child><object class=\"GtkAction\" "
                  "id=\"act\">" + Property("label", "Act") + "</object></child></object>"
                  "<object class=\"GtkUIManager\" id=\"ui\"><child><object class=\"GtkActionGroup\" "
                  "id=\"moreActions\"/></child></object>"
                  "<object class=\"GtkWindow\"");
          // Three widgets on the input page put the adjustment, the text buffer and the filter to
          // use, so these are shown in the dialog and not just built.
          return IntoInputPage(
              text, "<child><object class=\"GtkSpinButton\" id=\"spin\">" +
                        Property("visible", "True") + Property("adjustment", "adjustment") +
                        "</object></child><child><object class=\"GtkTextView\" id=\"notes\">" +
                        Property("visible", "True") + Property("buffer", "buffer") +
                        "</object></child><child><object class=\"GtkTreeView\" id=\"filtered\">" +
                        Property("visible", "True") + Property("model", "filter") +
                        "</object></child>");
      },
      Expect::Works, "" },
};

// The usual dialog of the rows: the typical host's, OK handing back the
// current resolution.
const Lines kWorkingCalls = TypicalSetupCalls({ "SetSelectedResolution 800 600 0", "Result 1" });

// Gives each row a child process, so that a crash, a hang or a process that ends itself, as Cancel
// does, leaves the test program running, and the library starts afresh.
Transcript RunRow(const Row &row)
{
    return RunChild(
        [&row] {
            // The host's answers and callbacks are in place before the dialog opens, and the
            // layout is swapped after the library is loaded, because the change needs the
            // library's own text to start from.
            UseTypicalHost();
            Library lib = OpenLibrary();
            RegisterHost(lib);
            // The library is given a pointer into this string, so the string has to live until
            // OpenDialog is done.
            std::string text = row.change(*lib.ui);
            *lib.ui = text.c_str();
            // The last step never ends: a dialog that outlives the person's
            // action ends the child with status 3.
            RunScript({ WaitForDialog(), Do(row.act), Forever }, 10);
            // On a cancelled row the process ends inside this call and the next line is not
            // reached; the test relies on that.
            OpenDialog(lib);
            // Counted after the call has returned, so that it shows what the dialog left behind on
            // each way out.
            Fact("windowsLeft", std::to_string(LayoutWindowsLeft()));
        },
        60);
}

// googletest finds this by its name and prints the row's title. Without it a failure would show
// the bytes of the structure.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.what;
}

// No set-up or shared state is needed here, since everything that a row changes lives in its
// child.
class Layout : public ::testing::TestWithParam<Row> {};

// Judges one row from the child's transcript. General failures come first, as they would make the
// comparison of calls and output misleading, and the checks for the expected outcome follow.
TEST_P(Layout, IsRefusedOrRunsOnceToItsEnd)
{
    const Row &row = GetParam();
    Transcript run = RunRow(row);

    // When the child was ended by a signal, `status` holds the signal's number, and nothing below
    // could be trusted to mean much. The child's error text is cut to 4,000 characters to keep the
    // report readable.
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.errors.substr(0, 4000);
    // Catches what the row itself noticed, such as a missing anchor or a wrong highlight, and
    // shows its text instead of the mismatches that would follow from it.
    ASSERT_FALSE(run.HasFact("error")) << run.Fact("error");
    EXPECT_FALSE(run.HasFact("timeout")) << "the dialog did not end";
    EXPECT_EQ(run.status, 0);
    switch (row.expect) {
    case Expect::Refused:
        // The list holds the call's result and nothing else, so a refusal that came after the
        // first callback to the host would fail here.
        EXPECT_EQ(run.calls, Lines{ "Result 0" });
        // Has to stop the test, because taking the last element of an empty list is undefined.
        ASSERT_FALSE(run.output.empty());
        // The prefix is 30 characters long. With the detail "a text longer than", which has 18,
        // the first 48 characters are compared and the limit behind them is free to change. The
        // last line is taken because others may come before it.
        EXPECT_EQ(run.output.back().substr(0, 30 + row.detail.size()),
                  "Error loading ui description: " + row.detail);
        EXPECT_EQ(run.Fact("windowsLeft"), "0");
        break;
    case Expect::Works:
        // Compares the whole list in order, so a setter that is called twice, too early or not at
        // all fails the case.
        EXPECT_EQ(run.calls, kWorkingCalls);
        // No further line may appear, so a layout that works but draws a complaint from the
        // library counts as a failure.
        EXPECT_EQ(run.output, PreloadedTypeLines());
        EXPECT_EQ(run.Fact("visibleAtSetResolution"), "yes");
        EXPECT_EQ(run.Fact("windowsLeft"), "0");
        break;
    case Expect::Abandoned:
        // The set-up callbacks are all there although the window is gone, and the result follows
        // them directly, with no setter in between.
        EXPECT_EQ(run.calls, TypicalSetupCalls({ "Result 0" }));
        ASSERT_FALSE(run.output.empty());
        EXPECT_EQ(run.output.back().substr(0, 30 + row.detail.size()),
                  "Error loading ui description: " + row.detail);
        EXPECT_EQ(run.Fact("windowsLeft"), "0");
        break;
    case Expect::Cancelled:
        // There is no result line in this list, since a call that ends the process returns
        // nothing.
        EXPECT_EQ(run.calls, TypicalSetupCalls());
        // This fact is written right after the call returns, so its absence shows that the process
        // ended from inside.
        EXPECT_FALSE(run.HasFact("windowsLeft")) << "the call returned";
        break;
    }
}

// googletest wants names that are unique and made of letters, digits and underscores, so CaseName
// derives them from the rows' titles. Two titles that came out alike would be rejected.
INSTANTIATE_TEST_SUITE_P(HostileLayout, Layout, ::testing::ValuesIn(kRows),
                         [](const auto &row) { return CaseName(row.param.what); });

}  // namespace
