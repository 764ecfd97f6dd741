#include "toolbar/controls/options/framesupport.h"

#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/resourcestringsrepository.h"

#include <windows.h>

#include <algorithm>

using namespace forms;

namespace toolbarcontrols {

std::string FrameText(int index)
{
    return toolbarlib::GetResourcestringsRepository()->Text(index);
}

std::string FormatFrameText(int index, const std::string& argument)
{
    const std::string format = FrameText(index);
    try {
        return rt::Format(format, {argument.c_str()});
    } catch (const rt::Exception&) {
        return format;
    }
}

TLabel* NewLabel(TWinControl* parent, int left, int top)
{
    auto* label = new TLabel(parent);
    label->SetParent(parent);
    label->SetTransparent(true);
    label->SetAutoSize(true);
    label->SetLeft(left);
    label->SetTop(top);
    return label;
}

TLabel* NewHeading(TWinControl* parent, int left, int top)
{
    TLabel* label = NewLabel(parent, left, top);
    label->Font().SetSize(10);
    label->Font().SetStyle(forms::FontStyle(fsBold));
    return label;
}

} // namespace toolbarcontrols

namespace toolbarcontrols {

std::vector<size_t> SortedOrder(const std::vector<std::string>& texts)
{
    std::vector<size_t> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return lstrcmpiA(texts[a].c_str(), texts[b].c_str()) < 0;
    });
    return order;
}

} // namespace toolbarcontrols
