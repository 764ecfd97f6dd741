#include "toolbar/controls/favorites.h"

#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actions.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "ui/bitmaps/drawingtools.h"

namespace toolbarcontrols {

using namespace toolbarengine;
using toolbarlib::TQPXDropDownButton;

namespace {

const wchar_t kValueName[] = L"Favorites";
const wchar_t kFileName[] = L"Favorites.ini";

} // namespace

std::string FavoriteEntry(const std::string& title, const std::string& url)
{
    rt::TStringList parts;
    parts.SetDelimiter('*');
    parts.SetQuoteChar('"');
    parts.Add(title);
    parts.Add(url);
    return parts.DelimitedText();
}

std::pair<std::string, std::string> SplitFavoriteEntry(const std::string& entry)
{
    rt::TStringList parts;
    parts.SetDelimiter('*');
    parts.SetQuoteChar('"');
    parts.SetDelimitedText(entry);
    std::pair<std::string, std::string> result;
    if (parts.GetCount() > 0)
        result.first = parts.Strings(0);
    if (parts.GetCount() > 1)
        result.second = parts.Strings(1);
    return result;
}

TTBFavoritesControl::TTBFavoritesControl(ILiveContentEngine* liveContentEngine,
                                         IKVOControl* control)
    : TBaseSubMenuVisualObject(liveContentEngine, control)
{
}

TTBFavoritesControl::~TTBFavoritesControl()
{
    // The base frees the menu before the button goes.
    if (Button() != nullptr)
        Button()->SetDropDownMenu(nullptr);
}

TQPXDropDownButton* TTBFavoritesControl::Button() const
{
    return static_cast<TQPXDropDownButton*>(
        const_cast<TTBFavoritesControl*>(this)->GetVisualControl());
}

std::unique_ptr<forms::TWinControl> TTBFavoritesControl::CreateVisualControl()
{
    auto button = std::make_unique<TQPXDropDownButton>(nullptr);
    button->SetText("");
    button->SetHeight(ScaleToScreenDpi(22));
    button->SetWidth(ScaleToScreenDpi(24));
    button->OnClick = [this](rt::TPersistent* sender) { MenuItemClick(sender); };
    button->SetButtonStyle(toolbarlib::dbsDropDown);
    button->SetText(rt::WideToAnsi(Control()->GetParamStringDef(L"Caption", L"")));
    button->SetHint(rt::WideToAnsi(Control()->GetParamStringDef(L"Hint", L"")));
    button->SetShowHint(true);
    button->SetAutoSize(true);
    ApplyButtonImageParams(*this, *button);
    return button;
}

HRESULT TTBFavoritesControl::InitializeControl()
{
    return TBaseVisualObject::InitializeControl();
}

void TTBFavoritesControl::ApplyParams()
{
    TBaseSubMenuVisualObject::ApplyParams();
    if (Button() == nullptr)
        return;
    Button()->SetEnabled(false);
    if (Button()->Enabled()) {
        RunAction(L"DownloadValue", {{L"ValueName", kValueName}, {L"FileName", kFileName}});
        BuildFavoritesMenu();
    }
}

void TTBFavoritesControl::BuildMenu()
{
    TBaseSubMenuVisualObject::BuildMenu();
    if (built_)
        FillMenu();
    if (Button() != nullptr)
        Button()->SetDropDownMenu(PopupMenu());
}

void TTBFavoritesControl::BuildFavoritesMenu()
{
    favorites_.clear();
    rt::Variant value;
    if (Control()->GetValue(kValueName, value) == S_OK && toolbarlib::VarIsStringValue(value)) {
        rt::TStringList entries;
        toolbarlib::AssignCommaDelimitedText(rt::VarToStr(value), entries);
        for (int i = 0; i < entries.GetCount(); ++i) {
            auto entry = SplitFavoriteEntry(entries.Strings(i));
            if (!entry.first.empty() && !entry.second.empty())
                favorites_.push_back(std::move(entry));
        }
    }
    built_ = true;
    if (PopupMenu() == nullptr) {
        BuildMenu();
        return;
    }
    FillMenu();
    if (Button() != nullptr)
        Button()->SetDropDownMenu(PopupMenu());
}

void TTBFavoritesControl::FillMenu()
{
    forms::TMenuItem* root = PopupMenu()->Items();
    root->Clear();
    const auto add = [&](const char* caption, void (TTBFavoritesControl::*command)()) {
        auto* item = new forms::TMenuItem(nullptr);
        item->SetCaption(caption);
        if (command != nullptr)
            item->OnClick = [this, command](rt::TPersistent*) { (this->*command)(); };
        root->Add(item);
    };
    add("Add to Favorites...", &TTBFavoritesControl::AddToFavorites);
    add("Organize Favorites...", &TTBFavoritesControl::OrganizeFavorites);
    add("Import Favorites...", &TTBFavoritesControl::ImportFavorites);
    add("Export Favorites...", &TTBFavoritesControl::ExportFavorites);
    add("Clear Favorites", &TTBFavoritesControl::ClearFavorites);
    add("-", nullptr);
    for (const auto& [title, url] : favorites_) {
        auto* item = new TFavoriteMenuItem(nullptr);
        item->SetCaption(DoubleAmpersands(title));
        item->Url = rt::AnsiToWide(url);
        item->OnClick = [this](rt::TPersistent* sender) { OpenFavorite(sender); };
        root->Add(item);
    }
}

HRESULT
TTBFavoritesControl::RunAction(const std::wstring& name,
                               const std::vector<std::pair<std::wstring, std::wstring>>& properties,
                               rt::Variant& result)
{
    auto parameters = toolbarlib::NewPropertyList();
    for (const auto& [property, value] : properties)
        AddProperty(parameters.Get(), property, rt::Variant(value));
    return RunEngineAction(name, properties.empty() ? nullptr : parameters.Get(), result);
}

void TTBFavoritesControl::RunAction(
    const std::wstring& name, const std::vector<std::pair<std::wstring, std::wstring>>& properties)
{
    rt::Variant result;
    RunAction(name, properties, result);
}

void TTBFavoritesControl::AddToFavorites()
{
    rt::Variant result;
    if (FAILED(RunAction(L"GetDocumentURL", {}, result)))
        return;
    const std::string url = rt::VarIsEmpty(result) ? std::string() : rt::VarToStr(result);
    if (url.empty())
        return;
    std::string title = url;
    result = rt::Variant();
    if (SUCCEEDED(RunAction(L"GetDocumentTitle", {}, result)) && !rt::VarIsEmpty(result) &&
        !rt::VarToStr(result).empty())
        title = rt::VarToStr(result);
    RunAction(L"AddValue",
              {{L"ValueName", kValueName}, {L"Value", rt::AnsiToWide(FavoriteEntry(title, url))}});
    RunAction(L"UploadValue", {{L"ValueName", kValueName}, {L"FileName", kFileName}});
    BuildFavoritesMenu();
}

void TTBFavoritesControl::ImportFavorites()
{
    RunAction(L"ImportValue", {{L"ValueName", kValueName}});
    BuildFavoritesMenu();
}

void TTBFavoritesControl::ExportFavorites()
{
    RunAction(L"ExportValue", {{L"ValueName", kValueName}});
}

void TTBFavoritesControl::ClearFavorites()
{
    RunAction(L"ClearValue", {{L"ValueName", kValueName}});
    RunAction(L"UploadValue", {{L"ValueName", kValueName}, {L"FileName", kFileName}});
    BuildFavoritesMenu();
}

void TTBFavoritesControl::OpenFavorite(rt::TPersistent* sender)
{
    auto* item = dynamic_cast<TFavoriteMenuItem*>(sender);
    if (item == nullptr)
        return;
    RunAction(L"Navigate", {{L"Uri", item->Url}});
}

rt::ComPtr<IUnknown> NewFavoritesControl(ILiveContentEngine* liveContentEngine,
                                         IKVOControlInternal* control)
{
    return NewControlObject<TTBFavoritesControl>(liveContentEngine, control);
}

} // namespace toolbarcontrols
