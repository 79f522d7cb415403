// The parent's side of a case: runs the test host (host.h) in a forked
// child, collects what the child printed and how it ended, and asserts.
//
// Each case runs its host in a child because Cancel and closing the window
// end the process.  The child loads the library, registers recording
// callbacks, opens the dialog and drives it from the main loop with a
// script of steps; the parent reads the transcript and the exit status.
#pragma once

#include "host.h"

#include <map>
#include <string>
#include <vector>

struct Transcript {
    bool exited = false;  // ended by exit, not by a signal
    int status = -1;      // exit status, or the signal number
    Lines calls;          // "@" lines without the "@"
    Lines output;         // the library's own lines
    std::map<std::string, std::string> facts;  // last value of each "#" key
    std::string errors;   // standard error, whole

    std::string Fact(const std::string &key) const;
    bool HasFact(const std::string &key) const { return facts.count(key) != 0; }
    // Calls whose name (first word) is `name`, arguments only.
    Lines CallsOf(const std::string &name) const;
};

// Runs `child` in a forked process with its standard output and error
// captured; the child's normal end is exit status 0.  A child still running
// after `seconds` is killed (SIGKILL) and reported as such.  A sanitizer
// report on the child's standard error fails the case.
Transcript RunChild(const std::function<void()> &child, int seconds = 120);

// Runs one dialog in a child: `prepare` sets up `host`, the library is
// opened and the host registered, then ShowDialogThenOK (host.h) with the
// other arguments.
Transcript RunOneDialog(const std::function<void()> &prepare, int tab,
                        const std::function<void()> &atDialog = {},
                        const std::string &title = "Test Game", const std::string &icon = "",
                        const std::string &banner = "");

// The twelve start-up lines of a dialog, in order.
const Lines &PreloadedTypeLines();
// The start-up lines followed by `more`.
Lines WithPreloaded(const Lines &more);

// The host calls with which a dialog for the typical host (UseTypicalHost,
// host.h) starts, followed by `more`.
Lines TypicalSetupCalls(const Lines &more = {});

// Asserts that a child ended with status 0 after one dialog that returned
// true, with only the start-up lines on standard output and no toolkit
// warning on standard error.
void ExpectDialogEndedWithOK(const Transcript &run);

// A catalog's translations: each message to its text.
using Catalog = std::map<std::string, std::string>;

// The languages that a LINGUAS file lists (po/LINGUAS), in its order.
std::vector<std::string> CatalogLanguages(const std::string &linguas);
// The translations that a catalog's source (po/LANG.po) gives, as msgfmt
// compiles them: no header, nothing fuzzy or untranslated, no message with
// a context or plural forms.  A file that cannot be read fails the case.
Catalog ReadCatalog(const std::string &po);
// What gettext shows for `message` with `catalog`: its translation, or
// the message itself.
std::string Translated(const Catalog &catalog, const std::string &message);

// Removes the folder `path` of a case with all that it holds; a failure
// fails the case.
void RemoveFolder(const std::string &path);

// The name of a table row's case as GoogleTest takes it: `what` without
// its apostrophes, and each run of other characters than letters and
// digits made one "_".  A table of rows with a `what` becomes one case a
// row with
//   INSTANTIATE_TEST_SUITE_P(Story, Subject, ::testing::ValuesIn(kRows),
//                            [](const auto &row) { return CaseName(row.param.what); });
std::string CaseName(const std::string &what);
