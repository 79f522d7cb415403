/*
 * Runs a piece of test code in a forked child and turns what it printed into a Transcript that the
 * parent can assert on. RunChild sends the child's output to temporary files, waits for its end
 * and only then reads them; ParseTranscript sorts the lines by their first character. RunOneDialog
 * builds on it for the usual case of one dialog, and ExpectDialogEndedWithOK checks the result.
 * The rest supplies expected lines and small helpers for the cases.
 */
#include "rig.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

std::string Transcript::Fact(const std::string &key) const
{
    // A missing key gives a text that names it, so a failed comparison shows which fact was
    // absent.
    auto it = facts.find(key);
    return it == facts.end() ? "<no fact " + key + ">" : it->second;
}

Lines Transcript::CallsOf(const std::string &name) const
{
    Lines found;
    for (const std::string &call : calls) {
        // The whole first word must match, not just a prefix. For the name "Result", the call
        // "Result 1" gives "1"; a call without arguments gives "".
        std::string first = call.substr(0, call.find(' '));
        if (first == name)
            found.push_back(call.size() > name.size() ? call.substr(name.size() + 1) : "");
    }
    return found;
}

// ---- Running the child ----------------------------------------------------------

static std::string ReadAll(FILE *file)
{
    std::string text;
    char chunk[65536];
    size_t n;

    // The child wrote through a duplicate of this descriptor and shares its file offset, which now
    // stands at the end of the output.
    rewind(file);
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    return text;
}

static void ParseTranscript(const std::string &text, Transcript *run)
{
    std::istringstream in(text);
    std::string line;

    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '@') {
            run->calls.push_back(line.substr(1));
        } else if (!line.empty() && line[0] == '#') {
            // "#timeout" without "=" leaves eq at npos; the count eq - 1 is then still huge, so
            // the key is the rest of the line and its value is "". A repeated key overwrites the
            // earlier value.
            size_t eq = line.find('=');
            run->facts[line.substr(1, eq - 1)] =
                eq == std::string::npos ? "" : line.substr(eq + 1);
        } else {
            run->output.push_back(line);
        }
    }
}

Transcript RunChild(const std::function<void()> &child, int seconds)
{
    Transcript run;
    FILE *out = tmpfile(), *err = tmpfile();

    // Text still buffered at the fork would be copied into the child and turn up in its transcript
    // as well.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        child();
        // Ends the child here, flushing its buffered output, so that it never returns into the
        // parent's test run.
        exit(0);
    }

    // A wedged child must not hang the suite; this bounds it, it does not
    // measure it.
    int status = 0;
    // Polls every 10 ms, so 100 rounds make about a second: the default of 120 seconds allows
    // 12000 rounds.
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
        if (waited == seconds * 100) {
            kill(pid, SIGKILL);
            // Reaps the killed child and fetches its real status, which the checks below then
            // report as a signal.
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    ParseTranscript(ReadAll(out), &run);
    run.errors = ReadAll(err);
    fclose(out);
    fclose(err);
    // Whatever a case checks, a memory error or undefined behaviour that a
    // sanitizer saw in the child fails it.
    if (run.errors.find("Sanitizer:") != std::string::npos ||
        run.errors.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << "sanitizer report from the child:\n" << run.errors;
    return run;
}

Transcript RunOneDialog(const std::function<void()> &prepare, int tab,
                        const std::function<void()> &atDialog, const std::string &title,
                        const std::string &icon, const std::string &banner)
{
    return RunChild([&] {
        prepare();
        Library lib = OpenLibrary();
        RegisterHost(lib);
        ShowDialogThenOK(lib, tab, atDialog, title, icon, banner);
    });
}

// ---- What a dialog prints ----------------------------------------------------------

const Lines &PreloadedTypeLines()
{
    static const Lines lines = {
        "Preloaded type GtkListStore",   "Preloaded type GtkWindow",
        "Preloaded type GtkVBox",        "Preloaded type GtkImage",
        "Preloaded type GtkNotebook",    "Preloaded type GtkHBox",
        "Preloaded type GtkFrame",       "Preloaded type GtkAlignment",
        "Preloaded type GtkTreeView",    "Preloaded type GtkLabel",
        "Preloaded type GtkCheckButton", "Preloaded type GtkScrolledWindow",
    };
    return lines;
}

Lines WithPreloaded(const Lines &more)
{
    Lines lines = PreloadedTypeLines();
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

Lines TypicalSetupCalls(const Lines &more)
{
    Lines calls = { "GetAxisDescription 0", "GetAxisDescription 1", "GetAxisDescription 2",
                    "GetAxisDescription 3", "GetResolutions",       "GetSelectedResolution",
                    "GetQualityLevels",     "GetSelectedQualityLevel" };
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

void ExpectDialogEndedWithOK(const Transcript &run)
{
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, 0) << run.Fact("timeout");
    EXPECT_EQ(run.CallsOf("Result"), Lines{ "1" });
    // The whole output is compared, so one stray line from the library fails the case too.
    EXPECT_EQ(run.output, PreloadedTypeLines());
    EXPECT_EQ(run.errors.find("WARNING"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("CRITICAL"), std::string::npos) << run.errors;
}

void RemoveFolder(const std::string &path)
{
    std::string command = "rm -rf '" + path + "'";
    EXPECT_EQ(system(command.c_str()), 0) << command;
}

std::string CaseName(const std::string &what)
{
    std::string name;
    bool gap = false;

    for (unsigned char c : what) {
        if (c == '\'')
            continue;  // "host's" reads as "hosts"
        if (!isalnum(c)) {
            // A gap only counts once the name has begun, and its "_" is written just before the
            // next kept character. So "(a & b)" becomes "a_b", with no underscore at either end.
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        name += (char) c;
        gap = false;
    }
    return name;
}
