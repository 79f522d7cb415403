/*
 * ScreenSelectorLayoutError.cpp: a layout's fault as a builder error, so
 * that the scan's reasons and the builder's checks read as the builder's
 * own parse errors do.
 */
#include "ScreenSelectorLayoutError.h"

#include <stdarg.h>

gboolean
FailLayout(GError **error, const char *format, ...)
{
    va_list args;

    if (*error)
        return FALSE; /* the first reason is the one reported */
    va_start(args, format);
    g_propagate_error(error, g_error_new_valist(GTK_BUILDER_ERROR,
                                                GTK_BUILDER_ERROR_INVALID_VALUE,
                                                format, args));
    va_end(args);
    return FALSE;
}
