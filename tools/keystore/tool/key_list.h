// The key lists of wydkeystore's Export and Remove: items separated by ',',
// blanks, tabs, line feeds and carriage returns around an item dropped. An
// item in single or double quotes (closed by the same mark, no escape)
// keeps separators and blanks inside; a quote whose closing mark is not
// followed by blanks and then ',' or the end does not quote, and the item
// runs to the next ',' as an unquoted one.
#pragma once

#include "zqt/base/string.h"
#include "zqt/base/vector.h"

// Splits `text` into `items` (appended); false for a quote not closed
// before the end.
bool splitKeyList(const char* text, zqtc::vector<zqtc::string>& items);
