// Finding the dialog's widgets by their layout ids, for the test rig and
// the benchmarks.
#pragma once

#include <gtk/gtk.h>

// A widget's layout id (the builder gives it as buildable name), or null.
const char *BuildableName(GtkWidget *widget);
// A widget of a shown window by its layout id, or null.
GtkWidget *Widget(const char *id);
