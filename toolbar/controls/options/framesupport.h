// What the options frames share: their localised texts and their bold headings.
#pragma once

#include "forms/standardcontrols/stdctrls.h"

#include <string>
#include <vector>

namespace toolbarcontrols {

// The localised dialog text of that index (its default when the repository has none).
std::string FrameText(int index);
// The localised text used as a format with one text argument; the text itself when it is not
// a format that takes one.
std::string FormatFrameText(int index, const std::string& argument);
// A transparent label in bold 10-point type at the position, sized to its caption.
forms::TLabel* NewHeading(forms::TWinControl* parent, int left, int top);
// A transparent label at the position, sized to its caption.
forms::TLabel* NewLabel(forms::TWinControl* parent, int left, int top);

} // namespace toolbarcontrols

namespace toolbarcontrols {

// The order a sorted system list box or combo box gives the texts (ignoring case, by the
// user's locale); texts that compare equal keep their order. Indexes into texts.
std::vector<size_t> SortedOrder(const std::vector<std::string>& texts);

} // namespace toolbarcontrols
