// The small providers that definitions lean on: streams, operators, the process-wide lock,
// MSXML tests and text tools.
#pragma once

#include "toolbar/engine/actionbase/baseactions.h"

#include <functional>
#include <string>

namespace toolbarengine {

// "GetRepositoryStream", "GetInlineStream".
class TGetStreamActions final : public TKVOBaseActions {
public:
    TGetStreamActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;
};

// "And", "Or", "Not", "Equal", "GreaterThan", "LessThan", "Max", "Min": parameters by position
// in list order (the list keeps its names sorted), whatever their names. Every operator answers
// S_OK; a failure is traced and gives False.
class TOperatorsActions final : public TKVOBaseActions {
public:
    TOperatorsActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;
};

// "Lock", "Unlock": one process-wide recursive lock, made on first use; an Unlock from a thread
// that does not hold it does nothing and is traced. "IsCOMObjectRegistered": whether the ClassID's
// registered in-process or local server file is there.
class TGenericActions final : public TKVOBaseActions {
public:
    TGenericActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;
};

// "IsMSXMLVersionPlus", "IsMSXMLVersion".
class TMSXMLActions final : public TKVOBaseActions {
public:
    TMSXMLActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;
};

// Test seam: whether the MSXML document class of the kind (0 XMLDocument .. 4 DOMDocument40) can
// be created, in place of creating it. An empty function restores the real probe; answers the
// previous override.
using TMSXMLProbe = std::function<bool(int kind)>;
TMSXMLProbe SetMSXMLProbeOverride(TMSXMLProbe probe);

// "GenerateRandomString", "StringReplace".
class TStringActions final : public TKVOBaseActions {
public:
    TStringActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;
};

} // namespace toolbarengine
