// The favourites button: entries round-trip, the menu lists complete entries after the
// commands, the commands run their value actions in order, and ApplyParams disables the button
// without touching its menu.
#include "toolbar/controls/favorites.h"

#include "tests/controls/controlobjectcast.h"
#include "tests/screenshot.h"
#include "tests/toolbar/engine/controltestsupport.h"
#include "toolbar/lib/properties/propertyconvert.h"

#include <gtest/gtest.h>

#include <random>

namespace favorites_test {

namespace {

using namespace toolbarcontrols;

const char kControls[] = R"(<CONFIG>
  <CONTROL TYPE="FavoritesControl" ID="Fav"><PARAM NAME="Caption" VALUE="Favourites"/>
    <PARAM NAME="Hint" VALUE="Your pages"/></CONTROL>
</CONFIG>)";

const std::vector<std::string> kCommands = {"Add to Favorites...", "Organize Favorites...",
                                            "Import Favorites...", "Export Favorites...",
                                            "Clear Favorites",     "-"};

class Favorites : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        for (const wchar_t* name : {L"AddValue", L"UploadValue", L"DownloadValue", L"ClearValue",
                                    L"ImportValue", L"ExportValue", L"Navigate"})
            script_->Answer(name, rt::Variant());
        LoadControls(kControls);
        object_ = Create(0, NewFavoritesControl);
        InitializeAll();
        control_ = ControlObjectAs<TTBFavoritesControl>(object_.Get());
        ASSERT_NE(control_, nullptr);
        script_->calls.clear();
    }
    void SetFavorites(const std::vector<std::string>& entries)
    {
        rt::TStringList list;
        for (const auto& entry : entries)
            list.Add(entry);
        SetValue(L"Favorites", rt::Variant(rt::AnsiToWide(list.CommaText())));
    }
    std::vector<std::string> MenuCaptions()
    {
        std::vector<std::string> captions;
        forms::TPopupMenu* menu = control_->Button()->DropDownMenu();
        EXPECT_EQ(menu, control_->PopupMenu());
        if (menu == nullptr)
            return captions;
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            forms::TMenuItem* item = menu->Items()->Items(i);
            std::string text = item->Caption();
            if (auto* favorite = dynamic_cast<TFavoriteMenuItem*>(item))
                text += "=" + rt::WideToAnsi(favorite->Url);
            captions.push_back(text);
        }
        return captions;
    }
    static std::vector<std::string> WithCommands(std::vector<std::string> favorites)
    {
        std::vector<std::string> all = kCommands;
        all.insert(all.end(), favorites.begin(), favorites.end());
        return all;
    }

    rt::ComPtr<IUnknown> object_;
    TTBFavoritesControl* control_ = nullptr;
};

TEST(FavoriteEntries, RoundTrip)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Plain", "http://a.example/"},
        {"With spaces in it", "http://b.example/x y"},
        {"Say \"hello\"", "http://c.example/?q=\"a\""},
        {"Star * title", "http://d.example/*"},
        {"Comma, title", "http://e.example/a,b"},
    };
    for (const auto& [title, url] : cases) {
        const std::string entry = FavoriteEntry(title, url);
        EXPECT_EQ(SplitFavoriteEntry(entry), std::make_pair(title, url)) << entry;
        // The list of entries keeps each entry whole.
        rt::TStringList list;
        list.Add(entry);
        list.Add(FavoriteEntry("Other", "http://o.example"));
        rt::TStringList back;
        toolbarlib::AssignCommaDelimitedText(list.CommaText(), back);
        ASSERT_EQ(back.GetCount(), 2);
        EXPECT_EQ(SplitFavoriteEntry(back.Strings(0)), std::make_pair(title, url));
    }
    EXPECT_EQ(FavoriteEntry("Two words", "u"), "\"Two words\"*u");
    EXPECT_EQ(SplitFavoriteEntry("OnlyTitle"),
              std::make_pair(std::string("OnlyTitle"), std::string()));
}

TEST(FavoriteEntries, RandomTitlesAndUrlsRoundTrip)
{
    std::mt19937 random(7031);
    const std::string alphabet = "abcXYZ019 \"*,&'<>-_/:?=.\t";
    const auto text = [&] {
        std::string value(1 + random() % 12, ' ');
        for (char& c : value)
            c = alphabet[random() % alphabet.size()];
        return value;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<std::string, std::string>> entries(1 + random() % 4);
        rt::TStringList list;
        for (auto& entry : entries) {
            entry = {text(), text()};
            list.Add(FavoriteEntry(entry.first, entry.second));
        }
        rt::TStringList back;
        toolbarlib::AssignCommaDelimitedText(list.CommaText(), back);
        ASSERT_EQ(back.GetCount(), static_cast<int>(entries.size())) << list.CommaText();
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(SplitFavoriteEntry(back.Strings(static_cast<int>(i))), entries[i])
                << list.CommaText();
    }
}

TEST_F(Favorites, ButtonFromParams)
{
    EXPECT_EQ(control_->Button()->Text(), "Favourites");
    EXPECT_EQ(control_->Button()->Hint(), "Your pages");
    EXPECT_EQ(control_->Button()->ButtonStyle(), toolbarlib::dbsDropDown);
    EXPECT_TRUE(control_->Button()->ShowHint());
}

TEST_F(Favorites, ImportListsCompleteEntries)
{
    SetFavorites({FavoriteEntry("News & views", "http://n.example"), FavoriteEntry("", "http://x"),
                  FavoriteEntry("No address", ""), FavoriteEntry("My bank", "https://b.example")});
    control_->ImportFavorites();
    EXPECT_EQ(script_->calls, std::vector<std::string>{"ImportValue(ValueName=Favorites:OleStr)"});
    EXPECT_EQ(MenuCaptions(),
              WithCommands({"News && views=http://n.example", "My bank=https://b.example"}));
}

TEST_F(Favorites, AValueThatIsNotTextIsAnEmptyList)
{
    SetValue(L"Favorites", rt::Variant(int32_t(5)));
    control_->ImportFavorites();
    EXPECT_EQ(MenuCaptions(), kCommands);
}

TEST_F(Favorites, AddStoresTheEntryUploadsAndRebuilds)
{
    struct TCase {
        const wchar_t* title;
        HRESULT titleAnswer;
        std::string storedTitle;
    };
    const TCase cases[] = {
        {L"The page title", S_OK, "\"The page title\""},
        {L"", S_OK, "http://p.example/"},
        {L"Ignored", E_FAIL, "http://p.example/"},
    };
    for (const TCase& c : cases) {
        script_->calls.clear();
        script_->Answer(L"GetDocumentURL", rt::Variant(std::wstring(L"http://p.example/")));
        script_->Answer(L"GetDocumentTitle", rt::Variant(std::wstring(c.title)), c.titleAnswer);
        SetFavorites({FavoriteEntry("Old", "http://old.example")});
        control_->AddToFavorites();
        EXPECT_EQ(script_->calls,
                  (std::vector<std::string>{
                      "GetDocumentURL", "GetDocumentTitle",
                      "AddValue(Value=" + c.storedTitle +
                          "*http://p.example/:OleStr,ValueName=Favorites:OleStr)",
                      "UploadValue(FileName=Favorites.ini:OleStr,ValueName=Favorites:OleStr)"}));
        EXPECT_EQ(MenuCaptions(), WithCommands({"Old=http://old.example"}));
    }
}

TEST_F(Favorites, AddWithoutAnAddressDoesNothing)
{
    for (const HRESULT answer : {S_OK, E_FAIL}) {
        script_->calls.clear();
        script_->Answer(L"GetDocumentURL", rt::Variant(std::wstring()), answer);
        control_->AddToFavorites();
        EXPECT_EQ(script_->calls, std::vector<std::string>{"GetDocumentURL"});
        EXPECT_EQ(control_->PopupMenu()->Items()->Count(), 0);
    }
}

TEST_F(Favorites, ClearExportAndOpen)
{
    SetFavorites({FavoriteEntry("A page", "http://a.example/?x=1&y=2")});
    control_->ClearFavorites();
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{
                  "ClearValue(ValueName=Favorites:OleStr)",
                  "UploadValue(FileName=Favorites.ini:OleStr,ValueName=Favorites:OleStr)"}));
    const auto captions = MenuCaptions();
    ASSERT_EQ(captions.size(), kCommands.size() + 1);
    script_->calls.clear();
    control_->PopupMenu()->Items()->Items(6)->Click();
    control_->ExportFavorites();
    control_->OrganizeFavorites();
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"Navigate(Uri=http://a.example/?x=1&y=2:OleStr)",
                                        "ExportValue(ValueName=Favorites:OleStr)"}));
}

TEST_F(Favorites, MenuCommandsRunFromTheirItems)
{
    control_->ImportFavorites();
    script_->calls.clear();
    control_->PopupMenu()->Items()->Items(3)->Click();
    EXPECT_EQ(script_->calls, std::vector<std::string>{"ExportValue(ValueName=Favorites:OleStr)"});
}

TEST_F(Favorites, ApplyParamsDisablesTheButtonAndKeepsItsMenu)
{
    SetFavorites({FavoriteEntry("Kept", "http://k.example")});
    control_->ImportFavorites();
    script_->calls.clear();
    const auto before = MenuCaptions();
    control_->ApplyParams();
    EXPECT_FALSE(control_->Button()->Enabled());
    EXPECT_TRUE(script_->calls.empty()) << script_->calls.front();
    EXPECT_EQ(MenuCaptions(), before);
    EXPECT_EQ(before, WithCommands({"Kept=http://k.example"}));
}

TEST_F(Favorites, Screenshot)
{
    PumpForms();
    CaptureWithChildren(form_->Handle(), "toolbar_favorites_button");
}

} // namespace

}  // namespace favorites_test
