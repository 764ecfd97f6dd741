// What a user would find wrong with a window's layout: a visible control covered by a visible
// sibling, lying (partly) outside its parent's client area, or of zero size while it has a
// caption. The walk goes through every visible control below the root.
#pragma once

#include "forms/framework/controls.h"
#include "forms/framework/forms.h"

#include <cxxabi.h>

#include <cstdlib>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

// Controls a layout may put others over on purpose (a picture behind a page area).
using TLayoutBackdrops = std::set<const forms::TControl*>;

inline std::string LayoutName(const forms::TControl& control)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(control).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : typeid(control).name();
    std::free(demangled);
    if (!control.Name().empty())
        name += " " + control.Name();
    const std::string caption = control.Caption();
    if (!caption.empty())
        name += " \"" + caption.substr(0, 40) + "\"";
    const forms::TRect r = control.BoundsRect();
    name += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
            std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + ")";
    return name;
}

inline void CollectLayoutFaults(const forms::TWinControl& parent, const TLayoutBackdrops& backdrops,
                                std::vector<std::string>& faults, const std::string& path)
{
    std::vector<forms::TControl*> shown;
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (parent.Controls(i)->Visible())
            shown.push_back(parent.Controls(i));
    // A scrolling parent shows what lies beyond its client area through its scroll bars.
    const auto* scrolling = dynamic_cast<const forms::TScrollingWinControl*>(&parent);
    const bool scrolls = scrolling != nullptr && scrolling->AutoScroll();
    const forms::TRect client = parent.ClientRect();
    for (size_t i = 0; i < shown.size(); ++i) {
        const forms::TControl& c = *shown[i];
        const forms::TRect r = c.BoundsRect();
        const std::string where = path + " > " + LayoutName(c);
        if ((r.right <= r.left || r.bottom <= r.top) && !c.Caption().empty())
            faults.push_back("zero-sized: " + where);
        if (!scrolls && r.right > r.left && r.bottom > r.top &&
            (r.left < client.left || r.top < client.top || r.right > client.right ||
             r.bottom > client.bottom))
            faults.push_back("outside its parent: " + where);
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const forms::TControl& other = *shown[j];
            if (backdrops.count(&c) != 0 || backdrops.count(&other) != 0)
                continue;
            const forms::TRect o = other.BoundsRect();
            if (std::max(r.left, o.left) < std::min(r.right, o.right) &&
                std::max(r.top, o.top) < std::min(r.bottom, o.bottom))
                faults.push_back("overlapping siblings: " + where + " and " + LayoutName(other));
        }
        if (const auto* box = dynamic_cast<const forms::TWinControl*>(&c))
            CollectLayoutFaults(*box, backdrops, faults, where);
    }
}

// The faults below root, one line each; empty when the layout is sound.
inline std::vector<std::string> LayoutFaults(const forms::TWinControl& root,
                                             const TLayoutBackdrops& backdrops = {})
{
    std::vector<std::string> faults;
    CollectLayoutFaults(root, backdrops, faults, LayoutName(root));
    return faults;
}

inline std::string JoinLayoutFaults(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults)
        text += "\n  " + fault;
    return text;
}
