#include "toolbar/lib/definitioncontext.h"

#include "foundation/core/exceptions.h"

namespace toolbarlib {

namespace {

const std::wstring& At(const std::vector<std::wstring>& list, LONG index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw EQPXListIndexOutOfBounds("List index out of bounds: " + std::to_string(index));
    return list[static_cast<size_t>(index)];
}

std::wstring FromBSTR(BSTR text)
{
    return std::wstring(text ? text : L"", SysStringLen(text));
}

BSTR ToBSTR(const std::wstring& text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

} // namespace

LONG TContextDefinition::GetMessageCount()
{
    return static_cast<LONG>(messages_.size());
}

BSTR TContextDefinition::GetMessage(LONG index)
{
    return ToBSTR(At(messages_, index));
}

LONG TContextDefinition::GetElementCount()
{
    return static_cast<LONG>(elements_.size());
}

BSTR TContextDefinition::GetElement(LONG index)
{
    return ToBSTR(At(elements_, index));
}

std::wstring TContextDefinition::ElementPath() const
{
    std::wstring path;
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (i > 0)
            path += L'~';
        path += elements_[i];
    }
    return path;
}

BSTR TContextDefinition::GetElementPath()
{
    return ToBSTR(ElementPath());
}

void TContextDefinition::AddMessage(BSTR text)
{
    messages_.push_back(FromBSTR(text));
}

void TContextDefinition::ClearMessages()
{
    messages_.clear();
}

void TContextDefinition::PushElement(BSTR name)
{
    elements_.push_back(FromBSTR(name));
}

void TContextDefinition::ClearElements()
{
    elements_.clear();
}

void TContextDefinition::PopElement()
{
    if (!elements_.empty())
        elements_.pop_back();
}

} // namespace toolbarlib
