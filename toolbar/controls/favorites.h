// "FavoritesControl": a drop-down button whose menu holds commands on the user's list of
// favourite pages and the pages themselves. The list is the named value "Favorites": entries
// "title*url" in comma-delimited form, exchanged with "Favorites.ini" by the value file actions.
#pragma once

#include "toolbar/engine/controls/submenuobjects.h"
#include "toolbar/lib/controls/dropdownbutton.h"

#include <string>
#include <utility>
#include <vector>

namespace toolbarcontrols {

// A menu item that opens a favourite page.
class TFavoriteMenuItem : public forms::TMenuItem {
public:
    using forms::TMenuItem::TMenuItem;
    std::wstring Url;
};

// One entry: title and URL joined by "*", each quoted when it holds a blank, a control
// character, a double quote or "*".
std::string FavoriteEntry(const std::string& title, const std::string& url);
// The title and URL of an entry (missing parts empty).
std::pair<std::string, std::string> SplitFavoriteEntry(const std::string& entry);

class TTBFavoritesControl : public toolbarengine::TBaseSubMenuVisualObject {
public:
    TTBFavoritesControl(ILiveContentEngine* liveContentEngine, toolbarengine::IKVOControl* control);
    ~TTBFavoritesControl() override;

    const char* ClassName() const override { return "TTBFavoritesControl"; }
    HRESULT InitializeControl() override;
    // The sub-menu base's; the button is then disabled, and only an enabled button would
    // download the list and rebuild the menu.
    void ApplyParams() override;
    toolbarlib::TQPXDropDownButton* Button() const;

    // The menu commands.
    void AddToFavorites();
    void OrganizeFavorites() {}
    void ImportFavorites();
    void ExportFavorites();
    void ClearFavorites();
    void OpenFavorite(rt::TPersistent* sender);

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override;
    // The base's menu, refilled with the commands and favourites last built, and made the
    // button's drop-down menu (the base frees and remakes the menu on every ApplyParams).
    void BuildMenu() override;

private:
    // The commands, a separator and one item per complete entry of "Favorites".
    void BuildFavoritesMenu();
    void FillMenu();
    HRESULT RunAction(const std::wstring& name,
                      const std::vector<std::pair<std::wstring, std::wstring>>& properties,
                      rt::Variant& result);
    void RunAction(const std::wstring& name,
                   const std::vector<std::pair<std::wstring, std::wstring>>& properties);

    bool built_ = false;
    std::vector<std::pair<std::string, std::string>> favorites_;
};

rt::ComPtr<IUnknown> NewFavoritesControl(ILiveContentEngine* liveContentEngine,
                                         toolbarengine::IKVOControlInternal* control);

} // namespace toolbarcontrols
