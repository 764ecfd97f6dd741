// The actions that build drop-down menus from an XML menu held in a named value: the lines of a
// whole menu or of one service, the number of items, and the global and per-service attributes.
#pragma once

#include "toolbar/engine/actionbase/baseactions.h"
#include "toolbar/engine/xmlmenus/xmlmenu.h"

#include <string>
#include <vector>

namespace toolbarengine {

// The collected menu: lines in groups of three, and the number of items among them.
//   start of a service: "<service>", its Img, its Caption
//   item:               its Img, its Caption, its Value
//   separator:          "<separator>", "", ""
//   end of a service:   "</service>", "", ""
struct TXmlMenuItems {
    std::vector<std::wstring> Lines;
    int Count = 0;

    void Append(const TXmlMenuItems& other);
    // Each line followed by CR LF.
    std::wstring Text() const;
};

// Loads the menu held in the named value (a text, or an object offering a stream); nil when there
// is none. Parse messages go to the trace sink at level 1.
rt::ComPtr<IGenericXmlMenuConfig> LoadGenericXmlMenu(const rt::Variant& value);

// "GetXMLMenuItems", "GetXMLItemsCount", "HasServiceItems", "GetGlobalAttributeValue",
// "GetServiceAttributeValue". Every call loads the menu again.
class TGenericXmlMenuActions final : public TKVOBaseActions {
public:
    TGenericXmlMenuActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    struct TListing;

    rt::ComPtr<IGenericXmlMenuConfig> LoadMenu(toolbarlib::IPropertyList* parameters);
    HRESULT ListItems(const std::wstring& action, toolbarlib::IPropertyList* parameters,
                      TXmlMenuItems& items);
    HRESULT GetGlobalAttributeValue(toolbarlib::IPropertyList* parameters, rt::Variant& result);
    HRESULT GetServiceAttributeValue(toolbarlib::IPropertyList* parameters, rt::Variant& result);
};

} // namespace toolbarengine
