#include "toolbar/engine/actions.h"

#include "runtime/sysutils.h"

#include <exception>

namespace toolbarengine {

std::wstring AppendToCommaText(std::wstring text, const std::vector<std::wstring>& names)
{
    for (const std::wstring& name : names) {
        if (!text.empty())
            text += L',';
        text += name;
    }
    return text;
}

std::vector<std::wstring> SplitActionNames(const std::wstring& text)
{
    std::vector<std::wstring> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L',', start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool SameActionName(const std::wstring& a, const std::wstring& b)
{
    return rt::WideSameText(a, b);
}

std::wstring CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return rt::AnsiToWide(error.what());
    } catch (...) {
        return {};
    }
}

} // namespace toolbarengine
