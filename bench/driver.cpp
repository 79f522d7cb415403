// The benchmark driver: opens the dialog and its baselines many times, side
// by side in one run, and prints a Markdown table of medians and ratios.
// Absolute times drift on a shared machine; the ratios are the figures.
//
//   selector-bench [--runs N] [--no-callgrind]
//
// Needs a display (scripts/bench.sh gives it a private Xvfb).  Each run is a
// fresh process of the `dialog` program; its time counts from the moment
// this driver forks it.  Peak memory is the process's maximum resident set.
#include <errno.h>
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

std::string workDir;  // pictures and callgrind files

long long NowNs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long) now.tv_sec * 1000000000 + now.tv_nsec;
}

// Times in ms: to the first frame and to "ready" (every list measured,
// nothing left for the main loop) from process start, then the same from
// the switch to the "Input" tab.
struct Figures {
    double frameMs = NAN, readyMs = NAN, inputMs = NAN, inputReadyMs = NAN;
    double peakKb = NAN;
};

// Runs `command` with its standard output in `out`; false when it fails.
bool Spawn(const Args &command, std::string *out, struct rusage *usage, const char *errPath)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;

    char start[32];
    snprintf(start, sizeof start, "%lld", NowNs());
    setenv("SELECTOR_BENCH_START_NS", start, 1);
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &arg : command)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        dup2(pipeEnds[1], STDOUT_FILENO);
        FILE *err = freopen(errPath, "w", stderr);
        (void) err;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char chunk[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out->append(chunk, n);
    close(pipeEnds[0]);
    int status = 0;
    wait4(pid, &status, 0, usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double FigureOf(const std::string &out, const std::string &key)
{
    size_t at = out.find(key + "=");
    if (at == std::string::npos)
        return NAN;
    double value = atof(out.c_str() + at + key.size() + 1);
    return value < 0 ? NAN : value;
}

void ShowFailure(const Args &command, const std::string &out, const char *errPath)
{
    std::ifstream err(errPath);
    std::stringstream text;
    text << err.rdbuf();
    fprintf(stderr, "failed:");
    for (const std::string &arg : command)
        fprintf(stderr, " %s", arg.c_str());
    fprintf(stderr, "\n%s%s\n", out.c_str(), text.str().c_str());
}

bool RunOnce(const Args &command, Figures *figures)
{
    std::string out, errPath = workDir + "/stderr.txt";
    struct rusage usage = {};

    if (!Spawn(command, &out, &usage, errPath.c_str())) {
        ShowFailure(command, out, errPath.c_str());
        return false;
    }
    figures->frameMs = FigureOf(out, "frame_ms");
    figures->readyMs = FigureOf(out, "settled_ms");
    figures->inputMs = FigureOf(out, "input_ms");
    figures->inputReadyMs = FigureOf(out, "input_settled_ms");
    figures->peakKb = usage.ru_maxrss;
    return true;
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

struct Instructions {
    double toFrame = NAN, toReady = NAN;
};

// Instructions from the start of the set-up to the first frame, and on to
// ready; the run dumps its counts at those two moments.
Instructions CountInstructions(const Args &command)
{
    std::string file = workDir + "/callgrind.out", out, errPath = workDir + "/stderr.txt";
    Args full = { "valgrind", "--tool=callgrind", "--collect-atstart=no",
                  "--callgrind-out-file=" + file };
    struct rusage usage = {};
    Instructions counted;

    full.insert(full.end(), command.begin(), command.end());
    if (!Spawn(full, &out, &usage, errPath.c_str())) {
        ShowFailure(full, out, errPath.c_str());
        return counted;
    }
    counted.toFrame = CallgrindTotal(file + ".1");
    counted.toReady = counted.toFrame + CallgrindTotal(file + ".2");
    return counted;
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

// ---- What is measured -----------------------------------------------------------

struct Host {
    int axes, resolutions, qualities;
};

const Host kTypical = { 20, 12, 5 };

struct Variant {
    std::string name;  // "library", "toolkit" or "bare"
    Host host;

    std::string Key() const
    {
        return name + "/" + std::to_string(host.axes) + "/" + std::to_string(host.resolutions) +
               "/" + std::to_string(host.qualities);
    }
};

Args CommandFor(const Variant &variant)
{
    Args command = { SELECTOR_BENCH_DIALOG, variant.name };
    if (variant.name != "bare") {
        command.insert(command.end(),
                       { "--axes", std::to_string(variant.host.axes), "--resolutions",
                         std::to_string(variant.host.resolutions), "--qualities",
                         std::to_string(variant.host.qualities), "--banner",
                         workDir + "/banner.png", "--icon", workDir + "/icon.png" });
    }
    return command;
}

struct Samples {
    std::vector<double> frameMs, readyMs, inputMs, inputReadyMs, peakKb;
};

std::map<std::string, Samples> samples;

struct Medians {
    double frameMs, readyMs, inputMs, inputReadyMs, peakMb;
};

Medians MediansOf(const Variant &variant)
{
    const Samples &s = samples[variant.Key()];
    return { Median(s.frameMs), Median(s.readyMs), Median(s.inputMs), Median(s.inputReadyMs),
             Median(s.peakKb) / 1024 };
}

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

// The list stops at 10,000 axes; the resolution list has no limit.
const std::vector<int> kAxisSizes = { 1000, 3000, 10000 };
const std::vector<int> kResolutionSizes = { 1000, 10000, 100000 };
const std::vector<int> kQualitySizes = { 1000, 3000, 10000 };

std::vector<Variant> AllVariants()
{
    std::vector<Variant> all = { Bare(), Toolkit(kTypical), Library(kTypical),
                                 Toolkit(Axes(10000)), Toolkit(Resolutions(100000)),
                                 Toolkit(Qualities(10000)) };
    for (int n : kAxisSizes)
        all.push_back(Library(Axes(n)));
    for (int n : kResolutionSizes)
        all.push_back(Library(Resolutions(n)));
    for (int n : kQualitySizes)
        all.push_back(Library(Qualities(n)));
    return all;
}

// Every variant once per round, the order turned round by one each time so
// that none always runs first after a quiet spell.
bool Measure(int runs)
{
    std::vector<Variant> all = AllVariants();

    for (int round = 0; round < runs; round++) {
        fprintf(stderr, "round %d of %d\r", round + 1, runs);
        for (size_t i = 0; i < all.size(); i++) {
            const Variant &variant = all[(i + round) % all.size()];
            Figures figures;
            if (!RunOnce(CommandFor(variant), &figures))
                return false;
            Samples &s = samples[variant.Key()];
            s.frameMs.push_back(figures.frameMs);
            s.readyMs.push_back(figures.readyMs);
            s.inputMs.push_back(figures.inputMs);
            s.inputReadyMs.push_back(figures.inputReadyMs);
            s.peakKb.push_back(figures.peakKb);
        }
    }
    fprintf(stderr, "\n");
    return true;
}

// ---- The table ---------------------------------------------------------------------

std::string Grouped(long long n)
{
    std::string digits = std::to_string(n), text;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ",";
        text += digits[i];
    }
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
    printf("Medians of %d runs each, all in one run. \"First frame\": from process start "
           "to the window's first expose. \"Ready\": on until every list is measured and "
           "the main loop has nothing left to do.\n\n",
           runs);
}

void PrintOpenLatency()
{
    Medians bare = MediansOf(Bare()), toolkit = MediansOf(Toolkit(kTypical)),
            library = MediansOf(Library(kTypical));

    printf("Typical host (12 resolutions, 5 quality levels, 20 axes):\n\n");
    printf("| | first frame (ms) | ready (ms) | peak memory (MiB) |\n|---|---:|---:|---:|\n");
    printf("| (a) bare 576x640 window | %.1f | %.1f | %.1f |\n", bare.frameMs, bare.readyMs,
           bare.peakMb);
    printf("| (b) same layout and rows, direct toolkit code | %.1f | %.1f | %.1f |\n",
           toolkit.frameMs, toolkit.readyMs, toolkit.peakMb);
    printf("| library | %.1f | %.1f | %.1f |\n", library.frameMs, library.readyMs,
           library.peakMb);
    printf("| **library/(b)** | **%.3f** | %.3f | %.3f |\n", library.frameMs / toolkit.frameMs,
           library.readyMs / toolkit.readyMs, library.peakMb / toolkit.peakMb);
    printf("| library/(a) | %.2f | %.2f | %.2f |\n\n", library.frameMs / bare.frameMs,
           library.readyMs / bare.readyMs, library.peakMb / bare.peakMb);
}

void PrintScaleRow(const std::string &what, double library, double toolkit, const char *unit)
{
    printf("| %s (%s) | %.1f | %.1f | **%.2f** |\n", what.c_str(), unit, library, toolkit,
           library / toolkit);
}

void PrintScaleCase(const std::string &what, Host host, bool inputTab)
{
    Medians library = MediansOf(Library(host)), toolkit = MediansOf(Toolkit(host));

    PrintScaleRow(what + ": first frame", library.frameMs, toolkit.frameMs, "ms");
    PrintScaleRow(what + ": ready", library.readyMs, toolkit.readyMs, "ms");
    if (inputTab) {
        PrintScaleRow(what + ": \"Input\" tab to its first frame", library.inputMs,
                      toolkit.inputMs, "ms");
        PrintScaleRow(what + ": \"Input\" tab to ready", library.inputReadyMs,
                      toolkit.inputReadyMs, "ms");
    }
    PrintScaleRow(what + ": peak memory", library.peakMb, toolkit.peakMb, "MiB");
}

void PrintScale()
{
    printf("Large lists, against (b) with the same rows:\n\n");
    printf("| case | library | (b) | library/(b) |\n|---|---:|---:|---:|\n");
    PrintScaleCase("10,000 axes", Axes(10000), true);
    PrintScaleCase("100,000 resolutions", Resolutions(100000), false);
    PrintScaleCase("10,000 quality levels", Qualities(10000), false);
    printf("\n");
}

// The cost of one more row, from each size to the next: the slope of the
// time to ready (or of the "Input" tab's time to ready) and of the peak
// memory.  Linear growth gives the same slope at every size.
void PrintGrowthRows(const char *list, const std::vector<int> &sizes, Host (*hostOf)(int),
                     bool inputTab)
{
    double lowest = INFINITY, highest = 0;
    Medians previous = {};

    for (size_t i = 0; i < sizes.size(); i++) {
        Medians m = MediansOf(Library(hostOf(sizes[i])));
        double ms = inputTab ? m.inputReadyMs : m.readyMs;
        if (i == 0) {
            printf("| %s | %s | %.1f | | |\n", list, Grouped(sizes[i]).c_str(), ms);
        } else {
            int rows = sizes[i] - sizes[i - 1];
            double perRowUs =
                1000 * (ms - (inputTab ? previous.inputReadyMs : previous.readyMs)) / rows;
            double perRowBytes = (m.peakMb - previous.peakMb) * 1024 * 1024 / rows;
            lowest = std::min(lowest, perRowUs);
            highest = std::max(highest, perRowUs);
            printf("| %s | %s | %.1f | %.2f | %.0f |\n", list, Grouped(sizes[i]).c_str(), ms,
                   perRowUs, perRowBytes);
        }
        previous = m;
    }
    printf("| %s: highest/lowest per row | | | **%.2f** | |\n", list, highest / lowest);
}

void PrintGrowth()
{
    printf("Growth of the library's cost with the number of rows (per row: from the size "
           "above; memory: peak, both tabs shown):\n\n");
    printf("| list | rows | ready (ms) | per row (us) | memory per row (bytes) |\n"
           "|---|---:|---:|---:|---:|\n");
    PrintGrowthRows("axes, set-up", kAxisSizes, Axes, false);
    PrintGrowthRows("axes, \"Input\" tab", kAxisSizes, Axes, true);
    PrintGrowthRows("resolutions", kResolutionSizes, Resolutions, false);
    PrintGrowthRows("quality levels", kQualitySizes, Qualities, false);
    printf("\n");
}

void PrintInstructionRow(const char *what, Host host)
{
    Instructions library = CountInstructions(CommandFor(Library(host)));
    Instructions toolkit = CountInstructions(CommandFor(Toolkit(host)));

    printf("| %s | %s | %s | **%.3f** | %s | %s | %.3f |\n", what,
           Grouped((long long) library.toFrame).c_str(),
           Grouped((long long) toolkit.toFrame).c_str(), library.toFrame / toolkit.toFrame,
           Grouped((long long) library.toReady).c_str(),
           Grouped((long long) toolkit.toReady).c_str(), library.toReady / toolkit.toReady);
}

void PrintInstructions()
{
    printf("Instructions from the start of the set-up (the entry point; for (b) the "
           "toolkit's start-up) under callgrind:\n\n");
    printf("| host | to first frame: library | (b) | library/(b) | to ready: library | (b) "
           "| library/(b) |\n|---|---:|---:|---:|---:|---:|---:|\n");
    PrintInstructionRow("typical", kTypical);
    PrintInstructionRow("10,000 axes", Axes(10000));
    printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = 9;
    bool callgrind = true;

    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (strcmp(argv[i], "--no-callgrind") == 0)
            callgrind = false;
        else {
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
    std::string unused;
    struct rusage usage;
    if (!Spawn({ SELECTOR_BENCH_DIALOG, "pictures", workDir }, &unused, &usage,
               (workDir + "/stderr.txt").c_str()))
        return 1;

    if (!Measure(runs))
        return 1;
    PrintMachine(runs);
    PrintOpenLatency();
    PrintScale();
    PrintGrowth();
    if (callgrind)
        PrintInstructions();

    std::string clean = "rm -rf '" + workDir + "'";
    return system(clean.c_str()) == 0 ? 0 : 1;
}
