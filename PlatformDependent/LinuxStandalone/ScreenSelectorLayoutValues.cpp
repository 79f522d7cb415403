/*
 * ScreenSelectorLayoutValues.cpp: a layout value that names a file is
 * checked before the builder or the object reads the file, and one that
 * puts a widget inside another is noted for the size groups; each as the
 * builder takes it, translated where it is marked so.
 */
#include "ScreenSelectorLayoutValues.h"

#include <string.h>

/* The builder and the objects' own parsers take the last value of an
 * attribute given twice. */
const gchar *
ElementAttribute(const gchar **names, const gchar **values, const char *wanted)
{
    const gchar *value = NULL;

    for (; *names; names++, values++)
        if (strcmp(*names, wanted) == 0)
            value = *values;
    return value;
}

/* As the builder reads a boolean attribute. */
static gboolean
IsTrue(GtkBuilder *builder, const gchar *text)
{
    GValue value = G_VALUE_INIT;
    gboolean yes = text && gtk_builder_value_from_string_type(builder, G_TYPE_BOOLEAN, text,
                                                              &value, NULL) &&
                   g_value_get_boolean(&value);

    if (G_IS_VALUE(&value))
        g_value_unset(&value);
    return yes;
}

void
StartLayoutValue(LayoutValue *value, PropertyValue kind, gboolean byText, const char *holder,
                 const gchar **names, const gchar **values, GtkBuilder *builder)
{
    if (kind == VALUE_PLAIN)
        return;
    value->kind = kind;
    value->byText = byText;
    value->name = g_strdup(ElementAttribute(names, values, "name"));
    value->holder = g_strdup(holder ? holder : "");
    value->translatable = IsTrue(builder, ElementAttribute(names, values, "translatable"));
    value->context = g_strdup(ElementAttribute(names, values, "context"));
    value->text = g_string_new(NULL);
}

void
ClearLayoutValue(LayoutValue *value)
{
    g_free(value->name);
    g_free(value->holder);
    g_free(value->context);
    if (value->text)
        g_string_free(value->text, TRUE);
    memset(value, 0, sizeof *value);
}

/* The text as the builder or the store takes it: translated, where it is
 * marked so, in the domain that the builder has then. */
static gchar *
TakenText(const LayoutValue *value, const gchar *text, gsize length, const gchar *domain)
{
    gchar *raw = g_strndup(text, length);
    gchar *translated;

    if (!value->translatable || length == 0)
        return raw;
    translated = g_strdup(value->context ? g_dpgettext2(domain, value->context, raw)
                                         : g_dgettext(domain, raw));
    g_free(raw);
    return translated;
}

/* A file is named by a picture or file value; a widget by a value that
 * puts it inside its object, or the object inside it. */
static gboolean
TakeValue(const LayoutValue *value, const gchar *text, gsize length, const gchar *domain,
          LayoutTree *tree, gchar **file)
{
    gchar *taken = TakenText(value, text, length, domain);
    gboolean readable = TRUE;

    if (value->kind == VALUE_CHILD && *value->holder)
        NoteInside(tree, taken, value->holder);
    else if (value->kind == VALUE_PARENT && *value->holder)
        NoteInside(tree, value->holder, taken);
    else
        readable = IsFileForValue(taken, value->kind);
    if (readable)
        g_free(taken);
    else
        *file = taken;
    return readable;
}

gboolean
AddLayoutValueText(LayoutValue *value, const gchar *text, gsize length, const gchar *domain,
                   LayoutTree *tree, gchar **file)
{
    if (value->kind == VALUE_PLAIN)
        return TRUE;
    if (value->byText)
        return TakeValue(value, text, length, domain, tree, file);
    g_string_append_len(value->text, text, (gssize) length);
    return TRUE;
}

gboolean
FinishLayoutValue(LayoutValue *value, const gchar *domain, LayoutTree *tree, gchar **file)
{
    if (value->kind == VALUE_PLAIN || value->byText)
        return TRUE;
    return TakeValue(value, value->text->str, value->text->len, domain, tree, file);
}
