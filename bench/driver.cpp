// The benchmark driver: opens the dialog and its baselines many times, side
// by side in one run, and prints a Markdown table of medians and ratios.
//
//   selector-bench [--runs N] [--no-callgrind] [--jobs N] [--resetting-display DISPLAY]
//                  [--previous LIBRARY NAME [--pairs N]]
//
// Needs a display whose X server does not reset when its last client
// leaves (scripts/bench.sh gives it a private Xvfb with -noreset): on one
// that does, a run that follows another at once waits in its connection
// for the reset, 10 to 20 ms that hide a part of what is measured.
// --resetting-display names such a server too, on which the typical host
// and the pairs are timed again.  Each opening is a fresh
// process of the `measured-run` program (or, for the host that links no
// toolkit, of `toolkitless-run`), timed from the moment this driver forks
// it; its peak memory is its maximum resident set.  Absolute
// times drift on a shared machine, so each ratio is the median of the
// ratios of runs made back to back, and the instruction counts of callgrind
// give the exact comparison.  With --previous, the library is compared with
// another build of it too (scripts/bench.sh --against builds the previous
// release): the typical first frame in N pairs of runs, and the instruction
// counts of every run of the library.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

std::string workDir;  // pictures, callgrind files, standard error of runs
std::string previousLibrary, previousName;  // --previous: the build compared with, or none
std::string steadyDisplay, resettingDisplay;  // the X servers; no resetting one: ""

// ---- Running the dialog ---------------------------------------------------------

long long NowNs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long) now.tv_sec * 1000000000 + now.tv_nsec;
}

// Starts `command` with its standard output into `outFd` and its standard
// error into the file `errPath`; the start time goes in its environment.
pid_t Start(const Args &command, int outFd, const std::string &errPath)
{
    char start[32];
    snprintf(start, sizeof start, "%lld", NowNs());
    setenv("SELECTOR_BENCH_START_NS", start, 1);

    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &arg : command)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        dup2(outFd, STDOUT_FILENO);
        if (!freopen(errPath.c_str(), "w", stderr))
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool Succeeded(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ShowFailure(const Args &command, const std::string &out, const std::string &errPath)
{
    std::ifstream err(errPath);
    std::stringstream text;
    text << err.rdbuf();
    fprintf(stderr, "failed:");
    for (const std::string &arg : command)
        fprintf(stderr, " %s", arg.c_str());
    fprintf(stderr, "\n%s%s\n", out.c_str(), text.str().c_str());
}

// Runs `command` to its end; its standard output goes in `out`.
bool Run(const Args &command, std::string *out, struct rusage *usage)
{
    std::string errPath = workDir + "/stderr.txt";
    int ends[2];
    if (pipe(ends) != 0)
        return false;

    pid_t pid = Start(command, ends[1], errPath);
    close(ends[1]);
    char chunk[4096];
    ssize_t n;
    while ((n = read(ends[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out->append(chunk, n);
    close(ends[0]);
    int status = 0;
    wait4(pid, &status, 0, usage);
    if (!Succeeded(status))
        ShowFailure(command, *out, errPath);
    return Succeeded(status);
}

// ---- What is measured ---------------------------------------------------------

// A host's list sizes, and how many dialogs it opens one after the other in
// one process.
struct Host {
    int axes, resolutions, qualities, dialogs;
};

const Host kTypical = { 20, 12, 5, 1 };
const int kDialogs = 3;  // the first, then the later ones that are compared
// The typical first frame that is paired with the previous release's.
const Host kFirstFrame = { 20, 5, 5, 1 };

Host Axes(int n)
{
    return { n, kTypical.resolutions, kTypical.qualities, 1 };
}

Host Resolutions(int n)
{
    return { kTypical.axes, n, kTypical.qualities, 1 };
}

Host Qualities(int n)
{
    return { kTypical.axes, kTypical.resolutions, n, 1 };
}

Host LaterDialogs()
{
    return { kTypical.axes, kTypical.resolutions, kTypical.qualities, kDialogs };
}

// The large lists that are compared with (b); `inputTab`: the "Input" tab
// is timed too.
struct LargeList {
    const char *what;
    Host host;
    bool inputTab;
};

const std::vector<LargeList> &LargeLists()
{
    static const std::vector<LargeList> lists = {
        { "200 axes", Axes(200), false },
        { "1,000 axes", Axes(1000), false },
        { "10,000 axes", Axes(10000), true },
        { "100,000 resolutions", Resolutions(100000), false },
        { "1,000,000 resolutions", Resolutions(1000000), false },
        { "10,000 quality levels", Qualities(10000), false },
    };
    return lists;
}

// The input list stops at 10,000 axes; the resolution list has no limit.
const std::vector<int> kAxisSizes = { 1000, 3000, 10000 };
const std::vector<int> kResolutionSizes = { 1000, 10000, 100000, 1000000 };
const std::vector<int> kQualitySizes = { 1000, 3000, 10000 };

struct Variant {
    // "library", "toolkitless" (the library in a host that links no
    // toolkit), "previous" (the previous release's library), "toolkit"
    // (baseline b) or "bare" (baseline a)
    std::string how;
    Host host;
    bool resetting = false;  // on the X server that resets

    std::string Key() const
    {
        return how + "/" + std::to_string(host.axes) + "/" + std::to_string(host.resolutions) +
               "/" + std::to_string(host.qualities) + "/" + std::to_string(host.dialogs) +
               (resetting ? "/resetting" : "");
    }
};

Variant Bare()
{
    return { "bare", kTypical };
}

Variant Library(Host host)
{
    return { "library", host };
}

Variant Toolkit(Host host)
{
    return { "toolkit", host };
}

Variant Previous(Host host)
{
    return { "previous", host };
}

Variant Toolkitless(Host host)
{
    return { "toolkitless", host };
}

Variant OnResettingServer(Variant variant)
{
    variant.resetting = true;
    return variant;
}

// The previous release runs in the same program, with its library.
Args CommandFor(const Variant &variant)
{
    bool previous = variant.how == "previous";
    Args command = { SELECTOR_BENCH_RUN, previous ? "library" : variant.how };
    if (variant.how == "toolkitless")
        command = { SELECTOR_BENCH_TOOLKITLESS_RUN };
    if (variant.how != "bare")
        command.insert(command.end(),
                       { "--axes", std::to_string(variant.host.axes), "--resolutions",
                         std::to_string(variant.host.resolutions), "--qualities",
                         std::to_string(variant.host.qualities), "--dialogs",
                         std::to_string(variant.host.dialogs), "--banner",
                         workDir + "/banner.png", "--icon", workDir + "/icon.png" });
    if (previous)
        command.insert(command.end(), { "--library", previousLibrary });
    return command;
}

// Each library variant that is compared with (b), and (b) itself.
std::vector<Host> ComparedHosts()
{
    std::vector<Host> hosts = { kTypical, LaterDialogs() };
    for (const LargeList &list : LargeLists())
        hosts.push_back(list.host);
    return hosts;
}

bool IsCompared(Host host)
{
    for (const Host &compared : ComparedHosts())
        if (Library(compared).Key() == Library(host).Key())
            return true;
    return false;
}

// The typical host's variants, which are timed on both servers.
std::vector<Variant> TypicalGroup()
{
    return { Bare(), Toolkit(kTypical), Library(kTypical), Toolkitless(kTypical) };
}

// Variants that are compared run back to back in each round.
std::vector<std::vector<Variant>> Groups()
{
    std::vector<std::vector<Variant>> groups = { TypicalGroup() };
    if (!resettingDisplay.empty()) {
        groups.emplace_back();
        for (const Variant &variant : TypicalGroup())
            groups.back().push_back(OnResettingServer(variant));
    }
    for (const Host &host : ComparedHosts())
        if (Library(host).Key() != Library(kTypical).Key())
            groups.push_back({ Toolkit(host), Library(host) });
    for (int n : kAxisSizes)
        if (!IsCompared(Axes(n)))
            groups.push_back({ Library(Axes(n)) });
    for (int n : kResolutionSizes)
        if (!IsCompared(Resolutions(n)))
            groups.push_back({ Library(Resolutions(n)) });
    for (int n : kQualitySizes)
        if (!IsCompared(Qualities(n)))
            groups.push_back({ Library(Qualities(n)) });
    return groups;
}

// ---- Wall time --------------------------------------------------------------------

// One run's figures, as the measured-run program prints them, in ms: "frame_ms"
// and "ready_ms" (every list measured and nothing left for the main loop)
// from process start, "input_ms" and "input_ready_ms" from the switch to
// the "Input" tab, and "frame_ms.2", "ready_ms.2", ... for later dialogs
// from their own start; and "peak_mib", the run's maximum resident set.
// A figure that a run did not measure is NaN.

// Per variant, per figure, one value per round.
std::map<std::string, std::map<std::string, std::vector<double>>> samples;

std::string Later(const char *figure, int dialog)
{
    return std::string(figure) + "." + std::to_string(dialog);
}

void TakeFigures(const std::string &out, std::map<std::string, std::vector<double>> *figures)
{
    std::istringstream words(out);
    std::string word;

    while (words >> word) {
        size_t equals = word.find('=');
        if (equals == std::string::npos)
            continue;
        double value = atof(word.c_str() + equals + 1);
        (*figures)[word.substr(0, equals)].push_back(value < 0 ? NAN : value);
    }
}

// Where the runs go.  A run on the resetting server meets it still
// resetting after the run before, except the first after runs elsewhere:
// an unmeasured run goes first there, so that every measured run meets
// the server the same way.
bool UseServer(bool resetting)
{
    static bool onResetting;
    std::string out;
    struct rusage usage;

    setenv("DISPLAY", (resetting ? resettingDisplay : steadyDisplay).c_str(), 1);
    bool switched = resetting && !onResetting;
    onResetting = resetting;
    return !switched || Run(CommandFor(Bare()), &out, &usage);
}

bool Sample(const Variant &variant)
{
    std::string out;
    struct rusage usage = {};

    if (!UseServer(variant.resetting) || !Run(CommandFor(variant), &out, &usage))
        return false;
    std::map<std::string, std::vector<double>> &figures = samples[variant.Key()];
    TakeFigures(out, &figures);
    figures["peak_mib"].push_back(usage.ru_maxrss / 1024.0);
    return true;
}

// Each round runs every group, each group's variants back to back, in an
// order that turns round by one from round to round.
bool Measure(int runs)
{
    std::vector<std::vector<Variant>> groups = Groups();

    for (int round = 0; round < runs; round++) {
        fprintf(stderr, "round %d of %d\r", round + 1, runs);
        for (const std::vector<Variant> &group : groups)
            for (size_t i = 0; i < group.size(); i++)
                if (!Sample(group[(i + round) % group.size()]))
                    return false;
    }
    fprintf(stderr, "\n");
    return true;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;

    in >> one >> five >> fifteen;
    return one + ", " + five + ", " + fifteen;
}

std::string loadBefore, loadAfter;  // around the pairs

// The pairs against the previous release: the two runs of a pair back to
// back, the one that goes first in turns; with a resetting server, a pair
// there after each.
bool MeasurePairs(int pairs)
{
    std::vector<std::vector<Variant>> servers = { { Library(kFirstFrame), Previous(kFirstFrame) } };
    if (!resettingDisplay.empty())
        servers.push_back({ OnResettingServer(Library(kFirstFrame)),
                            OnResettingServer(Previous(kFirstFrame)) });

    loadBefore = LoadAverage();
    for (int round = 0; round < pairs; round++) {
        fprintf(stderr, "pair %d of %d\r", round + 1, pairs);
        for (const std::vector<Variant> &pair : servers)
            for (int i = 0; i < 2; i++)
                if (!Sample(pair[(i + round) % 2]))
                    return false;
    }
    fprintf(stderr, "\n");
    loadAfter = LoadAverage();
    return true;
}

// The value a fraction `at` of the way up the sorted values.
double Quantile(std::vector<double> values, double at)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return isnan(v); }),
                 values.end());
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[(size_t) llround(at * (values.size() - 1))];
}

double Median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return isnan(v); }),
                 values.end());
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double MedianOf(const Variant &variant, const std::string &figure)
{
    return Median(samples[variant.Key()][figure]);
}

// The ratios of the runs that a round made back to back.
std::vector<double> PairRatios(const Variant &over, const Variant &under,
                               const std::string &figure)
{
    const std::vector<double> &a = samples[over.Key()][figure], &b = samples[under.Key()][figure];
    std::vector<double> ratios;

    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        ratios.push_back(a[i] / b[i]);
    return ratios;
}

double RatioOf(const Variant &over, const Variant &under, const std::string &figure)
{
    return Median(PairRatios(over, under, figure));
}

// ---- Instruction counts --------------------------------------------------------------

// Instructions from the start of a dialog's set-up to its first frame
// ("frame"), to ready ("ready"), and on through the "Input" tab to its
// ready ("input_ready"); "frame.2", "ready.2", ... for later dialogs, each
// from its own start.  A variant is counted more than once when it is
// small, and each figure is the median of its runs: an expose pass more or
// less, which the X server's timing decides, is a million instructions.
std::map<std::string, std::map<std::string, double>> counts;

int Rows(const Variant &variant)
{
    return variant.host.axes + variant.host.resolutions + variant.host.qualities;
}

int CountRuns(const Variant &variant)
{
    return Rows(variant) < 100000 ? 3 : 1;
}

double CallgrindTotal(const std::string &file)
{
    std::ifstream in(file);
    std::string line;

    while (std::getline(in, line))
        if (line.rfind("totals:", 0) == 0)
            return atof(line.c_str() + line.find(':') + 1);
    return NAN;
}

// With a previous release, each run of the library has one of the
// previous release beside it, and the typical first frame is counted too.
std::vector<Variant> CountedVariants()
{
    std::vector<Variant> all, previous;
    for (const Host &host : ComparedHosts()) {
        all.push_back(Library(host));
        all.push_back(Toolkit(host));
    }
    for (const std::vector<Variant> &group : Groups())
        if (group.size() == 1)
            all.push_back(group[0]);
    if (previousLibrary.empty())
        return all;
    all.push_back(Library(kFirstFrame));
    for (const Variant &variant : all)
        if (variant.how == "library")
            previous.push_back(Previous(variant.host));
    all.insert(all.end(), previous.begin(), previous.end());
    return all;
}

// One run's counts: each dialog dumps at its first frame and once settled,
// a single dialog also once its "Input" tab has settled.
std::map<std::string, double> ReadCounts(const std::string &file, int dialogs)
{
    std::map<std::string, double> c;
    int dump = 1;

    for (int d = 1; d <= dialogs; d++) {
        std::string suffix = d == 1 ? "" : "." + std::to_string(d);
        double frame = CallgrindTotal(file + "." + std::to_string(dump++));
        c["frame" + suffix] = frame;
        c["ready" + suffix] = frame + CallgrindTotal(file + "." + std::to_string(dump++));
    }
    if (dialogs == 1)
        c["input_ready"] = c["ready"] + CallgrindTotal(file + ".3");
    return c;
}

struct CountJob {
    Variant variant;
    std::string file;
    pid_t pid;
};

pid_t StartCount(const CountJob &job, int devNull)
{
    Args command = { "valgrind", "--tool=callgrind", "--collect-atstart=no",
                     "--callgrind-out-file=" + job.file };
    Args dialog = CommandFor(job.variant);
    command.insert(command.end(), dialog.begin(), dialog.end());
    return Start(command, devNull, job.file + ".stderr");
}

// Counts do not depend on the machine's load, so the runs go `cores` at
// once, the longest first, on the server that does not reset.
bool CountInstructions(long cores)
{
    std::vector<CountJob> jobs;
    std::map<std::string, std::map<std::string, std::vector<double>>> runs;
    int devNull = open("/dev/null", O_WRONLY);
    size_t next = 0, running = 0, done = 0;
    bool ok = true;

    for (const Variant &variant : CountedVariants())
        for (int r = 0; r < CountRuns(variant); r++)
            jobs.push_back({ variant, workDir + "/callgrind." + std::to_string(jobs.size()), 0 });
    std::stable_sort(jobs.begin(), jobs.end(), [](const CountJob &a, const CountJob &b) {
        return Rows(a.variant) > Rows(b.variant);
    });
    UseServer(false);
    fprintf(stderr, "counting instructions: %zu runs, %ld at once\n", jobs.size(), cores);
    while (done < jobs.size()) {
        if (next < jobs.size() && (long) running < cores) {
            jobs[next].pid = StartCount(jobs[next], devNull);
            next++;
            running++;
            continue;
        }
        int status = 0;
        pid_t pid = wait(&status);
        for (CountJob &job : jobs) {
            if (job.pid != pid)
                continue;
            running--;
            fprintf(stderr, "%zu of %zu runs counted\r", ++done, jobs.size());
            job.pid = 0;
            if (!Succeeded(status)) {
                ShowFailure(CommandFor(job.variant), "", job.file + ".stderr");
                ok = false;
                break;
            }
            for (const auto &[figure, value] : ReadCounts(job.file, job.variant.host.dialogs))
                runs[job.variant.Key()][figure].push_back(value);
        }
    }
    fprintf(stderr, "\n");
    for (const auto &[key, figures] : runs)
        for (const auto &[figure, values] : figures)
            counts[key][figure] = Median(values);
    close(devNull);
    return ok;
}

// ---- The tables --------------------------------------------------------------------

std::string Grouped(double value)
{
    if (isnan(value))
        return "?";
    std::string digits = std::to_string((long long) llround(value)), text;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0)
            text += ",";
        text += digits[i];
    }
    return text;
}

std::string Fixed(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void PrintMachine(int runs)
{
    struct utsname name;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, cpu = "unknown CPU";
    char date[64];
    time_t now = time(nullptr);

    uname(&name);
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", localtime(&now));
    printf("Date: %s  \n", date);
    printf("Machine: %s, %ld cores, %s %s; %d-bit build  \n", cpu.c_str(),
           sysconf(_SC_NPROCESSORS_ONLN), name.sysname, name.release,
           (int) (8 * sizeof(void *)));
    printf("Times: medians of %d runs, from process start (a later dialog: from its own "
           "start), on an X server that does not reset%s; ratios: medians of the ratios of runs "
           "made back to back. First frame: the window's first expose. Ready: on until every "
           "list is measured and the main loop has nothing left to do.\n\n",
           runs,
           resettingDisplay.empty() ? ""
                                    : " (the typical host and the pairs also on one that resets "
                                      "when its last client leaves)");
}

std::string Cell(const char *format, double value)
{
    char text[32];
    if (isnan(value))
        return "";
    snprintf(text, sizeof text, format, value);
    return text;
}

// The typical host: both baselines and the library in both hosts, with
// where the library's dlopen comes and how long it takes, and the first
// frame on the resetting server beside it.
void PrintOpenLatency()
{
    const Variant bare = Bare(), toolkit = Toolkit(kTypical), library = Library(kTypical),
                  toolkitless = Toolkitless(kTypical);
    bool resetting = !resettingDisplay.empty();
    auto resetFrame = [&](const Variant &v) {
        return resetting ? Cell("%.1f", MedianOf(OnResettingServer(v), "frame_ms")) : "";
    };
    auto resetRatio = [&](const Variant &over, const Variant &under, const char *format) {
        return resetting ? Cell(format, RatioOf(OnResettingServer(over), OnResettingServer(under),
                                                "frame_ms"))
                         : "";
    };

    printf("Typical host (12 resolutions, 5 quality levels, 20 axes); the library's dlopen: "
           "from the process's start to the call, and the call itself:\n\n");
    printf("| | first frame (ms) | ready (ms) | peak memory (MiB) | to the dlopen (ms) | "
           "dlopen (ms) |%s\n|---|---:|---:|---:|---:|---:|%s\n",
           resetting ? " first frame, resetting server (ms) |" : "", resetting ? "---:|" : "");
    for (const auto &row : { std::make_pair("(a) bare 576x640 window", bare),
                             std::make_pair("(b) same layout and rows, direct toolkit code",
                                            toolkit),
                             std::make_pair("library, in a host that links the toolkit", library),
                             std::make_pair("library, in a host that links no toolkit (the "
                                            "README's)",
                                            toolkitless) })
        printf("| %s | %.1f | %.1f | %.1f | %s | %s |%s\n", row.first,
               MedianOf(row.second, "frame_ms"), MedianOf(row.second, "ready_ms"),
               MedianOf(row.second, "peak_mib"), Cell("%.2f", MedianOf(row.second, "to_open_ms")).c_str(),
               Cell("%.2f", MedianOf(row.second, "open_ms")).c_str(),
               resetting ? (" " + resetFrame(row.second) + " |").c_str() : "");
    printf("| **library/(b)** | **%.3f** | %.3f | %.3f | | |%s\n",
           RatioOf(library, toolkit, "frame_ms"), RatioOf(library, toolkit, "ready_ms"),
           RatioOf(library, toolkit, "peak_mib"),
           resetting ? (" **" + resetRatio(library, toolkit, "%.3f") + "** |").c_str() : "");
    printf("| library/(a) | %.2f | %.2f | %.2f | | |%s\n", RatioOf(library, bare, "frame_ms"),
           RatioOf(library, bare, "ready_ms"), RatioOf(library, bare, "peak_mib"),
           resetting ? (" " + resetRatio(library, bare, "%.2f") + " |").c_str() : "");
    printf("| library, no toolkit linked/toolkit linked | %.3f | %.3f | %.3f | | |%s\n\n",
           RatioOf(toolkitless, library, "frame_ms"), RatioOf(toolkitless, library, "ready_ms"),
           RatioOf(toolkitless, library, "peak_mib"),
           resetting ? (" " + resetRatio(toolkitless, library, "%.3f") + " |").c_str() : "");
}

void PrintCompareRow(const std::string &what, Host host, const std::string &figure,
                     const char *unit)
{
    const Variant library = Library(host), toolkit = Toolkit(host);

    printf("| %s (%s) | %.1f | %.1f | **%.2f** |\n", what.c_str(), unit,
           MedianOf(library, figure), MedianOf(toolkit, figure), RatioOf(library, toolkit, figure));
}

std::string Ordinal(int dialog)
{
    static const char *const names[] = { "first", "second", "third", "fourth", "fifth" };
    return dialog <= 5 ? names[dialog - 1] : std::to_string(dialog) + "th";
}

void PrintLaterDialogs()
{
    printf("Later dialogs in one process: the typical host opens %d, one after the other; each "
           "later one timed from its own start, against (b) doing the same:\n\n",
           kDialogs);
    printf("| case | library | (b) | library/(b) |\n|---|---:|---:|---:|\n");
    for (int d = 2; d <= kDialogs; d++) {
        PrintCompareRow(Ordinal(d) + " dialog: first frame", LaterDialogs(),
                        Later("frame_ms", d), "ms");
        PrintCompareRow(Ordinal(d) + " dialog: ready", LaterDialogs(), Later("ready_ms", d),
                        "ms");
    }
    PrintCompareRow(std::to_string(kDialogs) + " dialogs: peak memory of the process",
                    LaterDialogs(), "peak_mib", "MiB");
    printf("\n");
}

void PrintScale()
{
    printf("Large lists, against (b) with the same rows:\n\n");
    printf("| case | library | (b) | library/(b) |\n|---|---:|---:|---:|\n");
    for (const LargeList &c : LargeLists()) {
        std::string what = c.what;
        PrintCompareRow(what + ": first frame", c.host, "frame_ms", "ms");
        PrintCompareRow(what + ": ready", c.host, "ready_ms", "ms");
        if (c.inputTab) {
            PrintCompareRow(what + ": \"Input\" tab to its first frame", c.host, "input_ms",
                            "ms");
            PrintCompareRow(what + ": \"Input\" tab to ready", c.host, "input_ready_ms", "ms");
        }
        PrintCompareRow(what + ": peak memory", c.host, "peak_mib", "MiB");
    }
    printf("\n");
}

// The cost of all of a list's rows: for the axes, the set-up and the
// "Input" tab together, since the toolkit measures some of a hidden list's
// rows at set-up and the rest when the tab is shown.
double ReadyMs(const Variant &variant, bool withInputTab)
{
    return MedianOf(variant, "ready_ms") + (withInputTab ? MedianOf(variant, "input_ready_ms") : 0);
}

double ReadyInstructions(const Variant &variant, bool withInputTab)
{
    std::map<std::string, double> &c = counts[variant.Key()];
    return withInputTab ? c["input_ready"] : c["ready"];
}

// The cost of one more row from each size to the next, in time, memory and
// instructions; linear growth gives the same slope at every size.
void PrintGrowthRows(const char *list, const std::vector<int> &sizes, Host (*hostOf)(int),
                     bool withInputTab, bool withCounts)
{
    double lowest[2] = { INFINITY, INFINITY }, highest[2] = { 0, 0 };

    for (size_t i = 0; i < sizes.size(); i++) {
        const Variant m = Library(hostOf(sizes[i]));
        double ms = ReadyMs(m, withInputTab), ir = ReadyInstructions(m, withInputTab);
        if (i == 0) {
            printf("| %s | %s | %.1f | | | %s | |\n", list, Grouped(sizes[i]).c_str(), ms,
                   withCounts ? Grouped(ir).c_str() : "");
            continue;
        }
        const Variant p = Library(hostOf(sizes[i - 1]));
        int rows = sizes[i] - sizes[i - 1];
        double perRow[2] = { 1000 * (ms - ReadyMs(p, withInputTab)) / rows,
                             (ir - ReadyInstructions(p, withInputTab)) / rows };
        double bytes = (MedianOf(m, "peak_mib") - MedianOf(p, "peak_mib")) * 1024 * 1024 / rows;
        for (int k = 0; k < 2; k++) {
            lowest[k] = std::min(lowest[k], perRow[k]);
            highest[k] = std::max(highest[k], perRow[k]);
        }
        printf("| %s | %s | %.1f | %.2f | %.0f | %s | %s |\n", list, Grouped(sizes[i]).c_str(),
               ms, perRow[0], bytes, withCounts ? Grouped(ir).c_str() : "",
               withCounts ? Grouped(perRow[1]).c_str() : "");
    }
    // Time is too coarse for a ratio when the rows cost less than its noise.
    std::string timeRatio = lowest[0] > 0 ? Fixed(highest[0] / lowest[0]) : "noise";
    std::string countRatio = withCounts ? "**" + Fixed(highest[1] / lowest[1]) + "**" : "";
    printf("| %s: highest/lowest per row | | | %s | | | %s |\n", list, timeRatio.c_str(),
           countRatio.c_str());
}

void PrintGrowth(bool withCounts)
{
    printf("Growth of the library's cost with the number of rows, to ready (axes: the set-up "
           "and the \"Input\" tab together); per row: from the size above:\n\n");
    printf("| list | rows | time (ms) | per row (us) | memory per row (bytes) | instructions | "
           "per row |\n|---|---:|---:|---:|---:|---:|---:|\n");
    PrintGrowthRows("axes", kAxisSizes, Axes, true, withCounts);
    PrintGrowthRows("resolutions", kResolutionSizes, Resolutions, false, withCounts);
    PrintGrowthRows("quality levels", kQualitySizes, Qualities, false, withCounts);
    printf("\n");
}

void PrintInstructionRow(const std::string &what, Host host, const std::string &figure)
{
    double library = counts[Library(host).Key()][figure],
           toolkit = counts[Toolkit(host).Key()][figure];

    printf("| %s | %s | %s | **%.3f** |\n", what.c_str(), Grouped(library).c_str(),
           Grouped(toolkit).c_str(), library / toolkit);
}

void PrintInstructions()
{
    const Host axes = Axes(10000);
    std::map<std::string, double> &lib = counts[Library(axes).Key()],
                                  &kit = counts[Toolkit(axes).Key()];

    printf("Instructions under callgrind, from the start of the set-up (the entry point; for "
           "(b) the toolkit's start-up; a later dialog: the entry point, or the builder's "
           "creation), medians of 3 runs (1 for lists of 100,000 rows or more):\n\n");
    printf("| host: up to | library | (b) | library/(b) |\n|---|---:|---:|---:|\n");
    PrintInstructionRow("typical: first frame", kTypical, "frame");
    PrintInstructionRow("typical: ready", kTypical, "ready");
    PrintInstructionRow("typical: \"Input\" tab ready", kTypical, "input_ready");
    for (int d = 2; d <= kDialogs; d++) {
        PrintInstructionRow("typical, " + Ordinal(d) + " dialog: first frame", LaterDialogs(),
                            Later("frame", d));
        PrintInstructionRow("typical, " + Ordinal(d) + " dialog: ready", LaterDialogs(),
                            Later("ready", d));
    }
    for (const LargeList &l : LargeLists()) {
        std::string what = l.what;
        PrintInstructionRow(what + ": first frame", l.host, "frame");
        PrintInstructionRow(what + ": ready", l.host, "ready");
    }
    PrintInstructionRow("10,000 axes: \"Input\" tab ready", axes, "input_ready");
    printf("| 10,000 axes: the \"Input\" tab itself, from the switch to ready | %s | %s | "
           "**%.3f** |\n",
           Grouped(lib["input_ready"] - lib["ready"]).c_str(),
           Grouped(kit["input_ready"] - kit["ready"]).c_str(),
           (lib["input_ready"] - lib["ready"]) / (kit["input_ready"] - kit["ready"]));
    printf("\n");
}

std::string Describe(Host host)
{
    std::string text = Grouped(host.axes) + " axes, " + Grouped(host.resolutions) +
                       " resolutions, " + Grouped(host.qualities) + " quality levels";
    return host.dialogs > 1 ? text + ", " + std::to_string(host.dialogs) + " dialogs" : text;
}

// The counts of a run, in the order of the dialog's life.
std::vector<std::string> CountedFigures(Host host)
{
    std::vector<std::string> figures = { "frame", "ready" };
    if (host.dialogs == 1)
        figures.push_back("input_ready");
    for (int d = 2; d <= host.dialogs; d++) {
        figures.push_back(Later("frame", d));
        figures.push_back(Later("ready", d));
    }
    return figures;
}

std::string FigureName(const std::string &figure)
{
    size_t dot = figure.find('.');
    std::string base = figure.substr(0, dot);
    std::string name = base == "frame" ? "first frame" : base == "ready" ? "ready" : "\"Input\" tab ready";
    return dot == std::string::npos ? name
                                    : Ordinal(atoi(figure.c_str() + dot + 1)) + " dialog: " + name;
}

void PrintPairRow(const char *what, const std::string &figure, bool resetting = false)
{
    Variant library = Library(kFirstFrame), previous = Previous(kFirstFrame);
    if (resetting) {
        library = OnResettingServer(library);
        previous = OnResettingServer(previous);
    }
    std::vector<double> ratios = PairRatios(library, previous, figure);

    printf("| %s | %.1f | %.1f | **%.3f** | %.3f to %.3f |\n", what, MedianOf(library, figure),
           MedianOf(previous, figure), Median(ratios), Quantile(ratios, 0.25),
           Quantile(ratios, 0.75));
}

void PrintAgainstPrevious(int pairs, bool withCounts)
{
    const std::string library = Library(kFirstFrame).Key(), previous = Previous(kFirstFrame).Key();

    printf("Against the previous release (%s), the typical first frame (%s), whole process from "
           "its start: %d pairs of runs, the two of a pair back to back, the first of them in "
           "turns; load average (1, 5, 15 minutes) %s before the pairs, %s after:\n\n",
           previousName.c_str(), Describe(kFirstFrame).c_str(), pairs, loadBefore.c_str(),
           loadAfter.c_str());
    printf("| | library | previous release | library/previous: median of the pair ratios | "
           "middle half of the pair ratios |\n|---|---:|---:|---:|---:|\n");
    PrintPairRow("first frame (ms)", "frame_ms");
    PrintPairRow("ready (ms)", "ready_ms");
    if (!resettingDisplay.empty())
        PrintPairRow("first frame, resetting server (ms)", "frame_ms", true);
    if (withCounts)
        printf("| instructions to first frame | %s | %s | **%.3f** | |\n",
               Grouped(counts[library]["frame"]).c_str(), Grouped(counts[previous]["frame"]).c_str(),
               counts[library]["frame"] / counts[previous]["frame"]);
    printf("\n");
}

void PrintInstructionsAgainstPrevious()
{
    printf("Instructions under callgrind against the previous release (%s), in every run of the "
           "library (counted as in the table before):\n\n",
           previousName.c_str());
    printf("| host | up to | library | previous release | difference | library/previous |\n"
           "|---|---|---:|---:|---:|---:|\n");
    for (const Variant &variant : CountedVariants()) {
        if (variant.how != "library")
            continue;
        for (const std::string &figure : CountedFigures(variant.host)) {
            double library = counts[variant.Key()][figure],
                   previous = counts[Previous(variant.host).Key()][figure];
            printf("| %s | %s | %s | %s | %s | **%.4f** |\n", Describe(variant.host).c_str(),
                   FigureName(figure).c_str(), Grouped(library).c_str(), Grouped(previous).c_str(),
                   Grouped(library - previous).c_str(), library / previous);
        }
    }
    printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = 11, pairs = 31;
    long jobs = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    bool callgrind = true;

    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, atoi(argv[++i]));
        } else if (strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
            pairs = std::max(1, atoi(argv[++i]));
        } else if (strcmp(argv[i], "--no-callgrind") == 0) {
            callgrind = false;
        } else if (strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) {
            jobs = std::max(1, atoi(argv[++i]));
        } else if (strcmp(argv[i], "--resetting-display") == 0 && i + 1 < argc) {
            resettingDisplay = argv[++i];
        } else if (strcmp(argv[i], "--previous") == 0 && i + 2 < argc) {
            previousLibrary = argv[++i];
            previousName = argv[++i];
        } else {
            fprintf(stderr, "usage: %s [--runs N] [--no-callgrind] [--jobs N] "
                            "[--resetting-display DISPLAY] [--previous LIBRARY NAME "
                            "[--pairs N]]\n", argv[0]);
            return 2;
        }
    }
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "no display: run it through scripts/bench.sh\n");
        return 2;
    }
    steadyDisplay = getenv("DISPLAY");

    char dir[] = "/tmp/selector-bench-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    workDir = dir;
    std::string out;
    struct rusage usage;
    bool ok = Run({ SELECTOR_BENCH_RUN, "pictures", workDir }, &out, &usage) &&
              Measure(runs) && (previousLibrary.empty() || MeasurePairs(pairs)) &&
              (!callgrind || CountInstructions(jobs));

    if (ok) {
        PrintMachine(runs);
        PrintOpenLatency();
        if (!previousLibrary.empty())
            PrintAgainstPrevious(pairs, callgrind);
        PrintLaterDialogs();
        PrintScale();
        PrintGrowth(callgrind);
        if (callgrind)
            PrintInstructions();
        if (callgrind && !previousLibrary.empty())
            PrintInstructionsAgainstPrevious();
    }
    std::string clean = "rm -rf '" + workDir + "'";
    return system(clean.c_str()) == 0 && ok ? 0 : 1;
}
