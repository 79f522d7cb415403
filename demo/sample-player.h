/*
 * The sample player's internal header, between its two files:
 *
 *   sample-player.cpp    the host callbacks, the rebinding window, the
 *                        --tab and --screenshot modes, loading the library,
 *                        the command line and main;
 *   player-settings.cpp  the settings: the key file (parsing, checking, the
 *                        built-in default, messages with line numbers), a
 *                        save's changes to its text, and the settings file
 *                        (whether it can be written, saving it safely).
 *
 * The settings live in player-settings.cpp; the callbacks read and change
 * them in place, and main loads, prints and saves them.
 */
#ifndef SAMPLE_PLAYER_H
#define SAMPLE_PLAYER_H

#include "ScreenSelector.h"

#include <glib.h>

#define PROGRAM "sample-player"
#define GAME_TITLE "Sample Game"

extern const char *settingsPath; /* null: the built-in default, never saved */

extern VelquinResolutionList resolutionList;
extern gint32 currentWidth, currentHeight;
extern gboolean windowed;

extern VelquinStringList qualityList;
extern gint32 currentQuality; /* -1: Quality names no level */

extern char **axisNames;
extern char **primaryBindings;
extern char **secondaryBindings;
extern gint32 axisCount;

gboolean LoadSettings(gboolean keepFile);
gboolean SaveSettings(void);
void PrintSettings(void);

#endif
