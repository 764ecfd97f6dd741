#include "foundation/streams/componentvars.h"

#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>

namespace {

bool LessNoCase(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
}

// One scan for both widths: lookup answers the value of a known name.
template <class S, class Lookup> S Expand(const S& text, Lookup lookup)
{
    using C = typename S::value_type;
    if (text.empty())
        return text;
    S result;
    size_t copied = 0; // end of the last replacement
    bool candidate = false;
    size_t open = text.find(C('%'));
    while (open != S::npos) {
        const size_t close = text.find(C('%'), open + 1);
        if (close == S::npos)
            break;
        candidate = true;
        S value;
        if (close > open + 1 && lookup(text.substr(open + 1, close - open - 1), value)) {
            result.append(text, copied, open - copied);
            result += value;
            copied = close + 1;
            open = text.find(C('%'), copied);
        } else {
            open = close; // the closing sign may open the next name
        }
    }
    if (!candidate)
        return text;
    result.append(text, copied, S::npos);
    return result;
}

} // namespace

int TQPXComponentVars::IndexOf(const std::string& name) const
{
    auto found = std::lower_bound(
        names_.begin(), names_.end(), name,
        [](const auto& entry, const std::string& key) { return LessNoCase(entry.first, key); });
    if (found != names_.end() && lstrcmpiA(found->first.c_str(), name.c_str()) == 0)
        return static_cast<int>(found - names_.begin());
    return -1;
}

void TQPXComponentVars::SetValue(const std::string& name, const std::string& value)
{
    const int index = IndexOf(name);
    if (index >= 0) {
        values_[names_[index].second] = value;
        return;
    }
    values_.push_back(value);
    auto position = std::lower_bound(
        names_.begin(), names_.end(), name,
        [](const auto& entry, const std::string& key) { return LessNoCase(entry.first, key); });
    names_.insert(position, {name, values_.size() - 1});
}

bool TQPXComponentVars::RemoveValue(const std::string& name)
{
    const int index = IndexOf(name);
    if (index < 0)
        return false;
    const size_t valueIndex = names_[index].second;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(valueIndex));
    names_.erase(names_.begin() + index);
    for (auto& entry : names_)
        if (entry.second > valueIndex)
            --entry.second;
    return true;
}

bool TQPXComponentVars::GetValue(const std::string& name, std::string& value) const
{
    const int index = IndexOf(name);
    if (index < 0)
        return false;
    value = values_[names_[index].second];
    return true;
}

bool TQPXComponentVars::GetValueW(const std::wstring& name, std::wstring& value) const
{
    std::string narrow;
    if (!GetValue(rt::WideToAnsi(name), narrow))
        return false;
    value = rt::AnsiToWide(narrow);
    return true;
}

std::string TQPXComponentVars::ExpandVars(const std::string& text) const
{
    return Expand(text, [this](const std::string& name, std::string& value) {
        return GetValue(name, value);
    });
}

std::wstring TQPXComponentVars::ExpandVarsW(const std::wstring& text) const
{
    return Expand(text, [this](const std::wstring& name, std::wstring& value) {
        return GetValueW(name, value);
    });
}

TQPXComponentVars& GetComponentVars()
{
    static TQPXComponentVars vars;
    return vars;
}
