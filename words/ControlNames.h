#pragma once
// What a screen reader calls a control in every view of the pages, the window's or the
// browser's: the words shown beside it, spelt right, so that a label that keeps the
// converters' spelling ("Horizonal Margin") is still heard as a word ("Horizontal Margin").

#include <string>
#include <string_view>

#include "Spellings.h"

namespace velkor {

inline std::string controlName(std::string_view label) { return spelling::corrected(label); }

}  // namespace velkor
