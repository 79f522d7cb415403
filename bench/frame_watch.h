/* Watching a dialog in the process that shows it: its first frame, the
 * moment it is ready, and the same for the "Input" tab, printed as one
 * line of figures for the driver.  C calls, so that a host that links no
 * toolkit can load it as a module (selector-bench-watch) once the library
 * has started the toolkit. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Starts timing a dialog: the first from the process's start (the driver's
 * SELECTOR_BENCH_START_NS; in a run by hand, from now), each later one
 * from now.  With
 * `measureInputTab`, the "Input" tab is shown and timed once the dialog is
 * ready; the dialog then ends with OK. */
void WatchDialogStart(int measureInputTab);
/* Watches the exposes; once the toolkit runs, before the window shows. */
void WatchExposes(void);
/* "frame_ms=... ready_ms=..." for the first dialog, "frame_ms.2=...
 * ready_ms.2=..." and so on for later ones, then "input_ms=...
 * input_ready_ms=... to_open_ms=... open_ms=...": the library's dlopen,
 * from the process's start to its call and the call itself (negative
 * where there is none, as for a figure not measured). */
void PrintWatchedFigures(double toOpenMs, double openMs);

/* Their types, for the module's dlsym. */
typedef void (*WatchDialogStartFunc)(int measureInputTab);
typedef void (*WatchExposesFunc)(void);
typedef void (*PrintWatchedFiguresFunc)(double toOpenMs, double openMs);

#ifdef __cplusplus
}
#endif
