// The objects of a layout text as the text itself writes them, for the
// tests that hold what the toolkit builds against the layout, so that no
// test restates the layout.
#pragma once

#include <string>
#include <vector>

struct WrittenObject {
    std::string id, className;
    std::string parent;                 // the id of the object it is a child of, or ""
    std::vector<std::string> children;  // ids of its children, in the text's order
};

// Every <object> of `text` in the text's order, read with GMarkup; none
// when the text does not parse.
std::vector<WrittenObject> ReadLayoutObjects(const char *text);
// The object `id` of `text`, or one with no id when the text has none.
WrittenObject WrittenObjectOf(const char *text, const std::string &id);
