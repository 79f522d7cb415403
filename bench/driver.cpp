// The benchmark driver: opens the dialog and its baselines many times, side
// by side in one run, and prints a Markdown table of medians and ratios.
//
//   selector-bench [--runs N] [--no-callgrind]
//
// Needs a display (scripts/bench.sh gives it a private Xvfb).  Each opening
// is a fresh process of the `dialog` program, timed from the moment this
// driver forks it; its peak memory is its maximum resident set.  Absolute
// times drift on a shared machine, so each ratio is the median of the
// ratios of runs made back to back, and the instruction counts of callgrind
// give the exact comparison.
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

struct Host {
    int axes, resolutions, qualities;
};

const Host kTypical = { 20, 12, 5 };

Host Axes(int n)
{
    return { n, kTypical.resolutions, kTypical.qualities };
}

Host Resolutions(int n)
{
    return { kTypical.axes, n, kTypical.qualities };
}

Host Qualities(int n)
{
    return { kTypical.axes, kTypical.resolutions, n };
}

// The input list stops at 10,000 axes; the resolution list has no limit.
const std::vector<int> kAxisSizes = { 1000, 3000, 10000 };
const std::vector<int> kResolutionSizes = { 1000, 10000, 100000 };
const std::vector<int> kQualitySizes = { 1000, 3000, 10000 };

struct Variant {
    std::string how;  // "library", "toolkit" (baseline b) or "bare" (baseline a)
    Host host;

    std::string Key() const
    {
        return how + "/" + std::to_string(host.axes) + "/" + std::to_string(host.resolutions) +
               "/" + std::to_string(host.qualities);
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

Args CommandFor(const Variant &variant)
{
    Args command = { SELECTOR_BENCH_DIALOG, variant.how };
    if (variant.how != "bare")
        command.insert(command.end(),
                       { "--axes", std::to_string(variant.host.axes), "--resolutions",
                         std::to_string(variant.host.resolutions), "--qualities",
                         std::to_string(variant.host.qualities), "--banner",
                         workDir + "/banner.png", "--icon", workDir + "/icon.png" });
    return command;
}

// Variants that are compared run back to back in each round.
std::vector<std::vector<Variant>> Groups()
{
    std::vector<std::vector<Variant>> groups = {
        { Bare(), Toolkit(kTypical), Library(kTypical) },
        { Toolkit(Axes(10000)), Library(Axes(10000)) },
        { Toolkit(Resolutions(100000)), Library(Resolutions(100000)) },
        { Toolkit(Qualities(10000)), Library(Qualities(10000)) },
    };
    for (int n : kAxisSizes)
        if (n != 10000)
            groups.push_back({ Library(Axes(n)) });
    for (int n : kResolutionSizes)
        if (n != 100000)
            groups.push_back({ Library(Resolutions(n)) });
    for (int n : kQualitySizes)
        if (n != 10000)
            groups.push_back({ Library(Qualities(n)) });
    return groups;
}

// ---- Wall time --------------------------------------------------------------------

// One run's figures, in ms from process start (first frame, ready: every
// list measured and nothing left for the main loop) and from the switch to
// the "Input" tab; peak memory in MiB.
enum Figure { FRAME, READY, INPUT_FRAME, INPUT_READY, PEAK, FIGURES };
const char *const kFigureKeys[] = { "frame_ms", "ready_ms", "input_ms", "input_ready_ms" };

// Per variant, per figure, one value per round.
std::map<std::string, std::vector<std::vector<double>>> samples;

double FigureOf(const std::string &out, const std::string &key)
{
    size_t at = out.find(key + "=");
    if (at == std::string::npos)
        return NAN;
    double value = atof(out.c_str() + at + key.size() + 1);
    return value < 0 ? NAN : value;
}

bool Sample(const Variant &variant)
{
    std::string out;
    struct rusage usage = {};

    if (!Run(CommandFor(variant), &out, &usage))
        return false;
    std::vector<std::vector<double>> &s = samples[variant.Key()];
    s.resize(FIGURES);
    for (int f = FRAME; f < PEAK; f++)
        s[f].push_back(FigureOf(out, kFigureKeys[f]));
    s[PEAK].push_back(usage.ru_maxrss / 1024.0);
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

double MedianOf(const Variant &variant, Figure figure)
{
    return Median(samples[variant.Key()][figure]);
}

// The median of the ratios of the runs that a round made back to back.
double RatioOf(const Variant &over, const Variant &under, Figure figure)
{
    const std::vector<double> &a = samples[over.Key()][figure], &b = samples[under.Key()][figure];
    std::vector<double> ratios;

    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        ratios.push_back(a[i] / b[i]);
    return Median(ratios);
}

// ---- Instruction counts --------------------------------------------------------------

// Instructions from the start of the set-up to the first frame, to ready,
// and on through the "Input" tab to its ready.
struct Counts {
    double frame = NAN, ready = NAN, inputReady = NAN;
};

std::map<std::string, Counts> counts;

double CallgrindTotal(const std::string &file)
{
    std::ifstream in(file);
    std::string line;

    while (std::getline(in, line))
        if (line.rfind("totals:", 0) == 0)
            return atof(line.c_str() + line.find(':') + 1);
    return NAN;
}

std::vector<Variant> CountedVariants()
{
    std::vector<Variant> all = { Library(kTypical), Toolkit(kTypical), Toolkit(Axes(10000)) };
    for (int n : kAxisSizes)
        all.push_back(Library(Axes(n)));
    for (int n : kResolutionSizes)
        all.push_back(Library(Resolutions(n)));
    for (int n : kQualitySizes)
        all.push_back(Library(Qualities(n)));
    return all;
}

// Counts do not depend on the machine's load, so the runs go all at once.
bool CountInstructions()
{
    std::vector<Variant> all = CountedVariants();
    std::vector<pid_t> pids;
    int devNull = open("/dev/null", O_WRONLY);
    bool ok = true;

    fprintf(stderr, "counting instructions\n");
    for (size_t i = 0; i < all.size(); i++) {
        std::string file = workDir + "/callgrind." + std::to_string(i);
        Args command = { "valgrind", "--tool=callgrind", "--collect-atstart=no",
                         "--callgrind-out-file=" + file };
        Args dialog = CommandFor(all[i]);
        command.insert(command.end(), dialog.begin(), dialog.end());
        pids.push_back(Start(command, devNull, file + ".stderr"));
    }
    for (size_t i = 0; i < all.size(); i++) {
        std::string file = workDir + "/callgrind." + std::to_string(i);
        int status = 0;
        waitpid(pids[i], &status, 0);
        if (!Succeeded(status)) {
            ShowFailure(CommandFor(all[i]), "", file + ".stderr");
            ok = false;
            continue;
        }
        Counts &c = counts[all[i].Key()];
        c.frame = CallgrindTotal(file + ".1");
        c.ready = c.frame + CallgrindTotal(file + ".2");
        c.inputReady = c.ready + CallgrindTotal(file + ".3");
    }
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
    printf("Times: medians of %d runs, from process start; ratios: medians of the ratios of "
           "runs made back to back. First frame: the window's first expose. Ready: on until "
           "every list is measured and the main loop has nothing left to do.\n\n",
           runs);
}

void PrintOpenLatency()
{
    const Variant bare = Bare(), toolkit = Toolkit(kTypical), library = Library(kTypical);

    printf("Typical host (12 resolutions, 5 quality levels, 20 axes):\n\n");
    printf("| | first frame (ms) | ready (ms) | peak memory (MiB) |\n|---|---:|---:|---:|\n");
    for (const auto &row : { std::make_pair("(a) bare 576x640 window", bare),
                             std::make_pair("(b) same layout and rows, direct toolkit code",
                                            toolkit),
                             std::make_pair("library", library) })
        printf("| %s | %.1f | %.1f | %.1f |\n", row.first, MedianOf(row.second, FRAME),
               MedianOf(row.second, READY), MedianOf(row.second, PEAK));
    printf("| **library/(b)** | **%.3f** | %.3f | %.3f |\n", RatioOf(library, toolkit, FRAME),
           RatioOf(library, toolkit, READY), RatioOf(library, toolkit, PEAK));
    printf("| library/(a) | %.2f | %.2f | %.2f |\n\n", RatioOf(library, bare, FRAME),
           RatioOf(library, bare, READY), RatioOf(library, bare, PEAK));
}

void PrintScaleRow(const std::string &what, Host host, Figure figure, const char *unit)
{
    const Variant library = Library(host), toolkit = Toolkit(host);

    printf("| %s (%s) | %.1f | %.1f | **%.2f** |\n", what.c_str(), unit,
           MedianOf(library, figure), MedianOf(toolkit, figure), RatioOf(library, toolkit, figure));
}

void PrintScale()
{
    printf("Large lists, against (b) with the same rows:\n\n");
    printf("| case | library | (b) | library/(b) |\n|---|---:|---:|---:|\n");
    PrintScaleRow("10,000 axes: first frame", Axes(10000), FRAME, "ms");
    PrintScaleRow("10,000 axes: ready", Axes(10000), READY, "ms");
    PrintScaleRow("10,000 axes: \"Input\" tab to its first frame", Axes(10000), INPUT_FRAME,
                  "ms");
    PrintScaleRow("10,000 axes: \"Input\" tab to ready", Axes(10000), INPUT_READY, "ms");
    PrintScaleRow("10,000 axes: peak memory", Axes(10000), PEAK, "MiB");
    PrintScaleRow("100,000 resolutions: first frame", Resolutions(100000), FRAME, "ms");
    PrintScaleRow("100,000 resolutions: ready", Resolutions(100000), READY, "ms");
    PrintScaleRow("100,000 resolutions: peak memory", Resolutions(100000), PEAK, "MiB");
    PrintScaleRow("10,000 quality levels: first frame", Qualities(10000), FRAME, "ms");
    PrintScaleRow("10,000 quality levels: ready", Qualities(10000), READY, "ms");
    PrintScaleRow("10,000 quality levels: peak memory", Qualities(10000), PEAK, "MiB");
    printf("\n");
}

// The cost of all of a list's rows: for the axes, the set-up and the
// "Input" tab together, since the toolkit measures some of a hidden list's
// rows at set-up and the rest when the tab is shown.
double ReadyMs(const Variant &variant, bool withInputTab)
{
    return MedianOf(variant, READY) + (withInputTab ? MedianOf(variant, INPUT_READY) : 0);
}

double ReadyInstructions(const Variant &variant, bool withInputTab)
{
    const Counts &c = counts[variant.Key()];
    return withInputTab ? c.inputReady : c.ready;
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
        double bytes = (MedianOf(m, PEAK) - MedianOf(p, PEAK)) * 1024 * 1024 / rows;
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

void PrintInstructionRow(const char *what, double library, double toolkit)
{
    printf("| %s | %s | %s | **%.3f** |\n", what, Grouped(library).c_str(),
           Grouped(toolkit).c_str(), library / toolkit);
}

void PrintInstructions()
{
    const Counts &typical = counts[Library(kTypical).Key()],
                 &typicalKit = counts[Toolkit(kTypical).Key()];
    const Counts &axes = counts[Library(Axes(10000)).Key()],
                 &axesKit = counts[Toolkit(Axes(10000)).Key()];

    printf("Instructions under callgrind, from the start of the set-up (the entry point; for "
           "(b) the toolkit's start-up):\n\n");
    printf("| host: up to | library | (b) | library/(b) |\n|---|---:|---:|---:|\n");
    PrintInstructionRow("typical: first frame", typical.frame, typicalKit.frame);
    PrintInstructionRow("typical: ready", typical.ready, typicalKit.ready);
    PrintInstructionRow("typical: \"Input\" tab ready", typical.inputReady, typicalKit.inputReady);
    PrintInstructionRow("10,000 axes: first frame", axes.frame, axesKit.frame);
    PrintInstructionRow("10,000 axes: ready", axes.ready, axesKit.ready);
    PrintInstructionRow("10,000 axes: \"Input\" tab ready", axes.inputReady, axesKit.inputReady);
    PrintInstructionRow("10,000 axes: the \"Input\" tab itself, from the switch to ready",
                        axes.inputReady - axes.ready, axesKit.inputReady - axesKit.ready);
    printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = 11;
    bool callgrind = true;

    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, atoi(argv[++i]));
        } else if (strcmp(argv[i], "--no-callgrind") == 0) {
            callgrind = false;
        } else {
            fprintf(stderr, "usage: %s [--runs N] [--no-callgrind]\n", argv[0]);
            return 2;
        }
    }
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "no display: run it through scripts/bench.sh\n");
        return 2;
    }

    char dir[] = "/tmp/selector-bench-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    workDir = dir;
    std::string out;
    struct rusage usage;
    bool ok = Run({ SELECTOR_BENCH_DIALOG, "pictures", workDir }, &out, &usage) &&
              Measure(runs) && (!callgrind || CountInstructions());

    if (ok) {
        PrintMachine(runs);
        PrintOpenLatency();
        PrintScale();
        PrintGrowth(callgrind);
        if (callgrind)
            PrintInstructions();
    }
    std::string clean = "rm -rf '" + workDir + "'";
    return system(clean.c_str()) == 0 && ok ? 0 : 1;
}
