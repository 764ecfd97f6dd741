#include "forms/framework/menus.h"
#include "forms/drawing/bitmap.h"
#include "forms/drawing/imagelist.h"
#include "forms/framework/forms.h"
#include "forms/framework/panels.h"
#include "tests/forms/framework.h"

namespace menus_test {

using namespace forms;

namespace {

class MenusTest : public FormsTest {};

std::string MenuText(HMENU menu, UINT position)
{
    char text[128] = {};
    GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
    return text;
}

TMenuItem* NewItem(TMenuItem* parent, const std::string& caption, std::vector<std::string>* clicks)
{
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(caption);
    if (clicks != nullptr)
        item->OnClick = [clicks, caption](rt::TPersistent*) { clicks->push_back(caption); };
    parent->Add(item);
    return item;
}

// Notes where it was asked to come up instead of tracking a menu.
class TNotedPopupMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    std::vector<TPoint> Shown;
    void Popup(int x, int y) override { Shown.push_back({x, y}); }
};

} // namespace

// A control's popup menu comes up where the right-click was, at the control's top left for the
// menu key, not when OnContextPopup takes the message, and is forgotten when freed.
TEST_F(MenusTest, ControlsPopupMenuComesUpOnAContextMenuRequest)
{
    auto* form = new TForm(&Application());
    form->SetBounds(40, 40, 200, 150);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 20, 100, 60);
    form->Show();
    TNotedPopupMenu menu(nullptr);
    panel->SetPopupMenu(&menu);
    const TPoint corner = panel->ClientToScreen({0, 0});
    auto request = [&](int x, int y) {
        return SendMessageA(panel->Handle(), WM_CONTEXTMENU,
                            reinterpret_cast<WPARAM>(panel->Handle()),
                            MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    };
    EXPECT_NE(request(corner.x + 7, corner.y + 9), 0);
    EXPECT_NE(request(-1, -1), 0);
    ASSERT_EQ(menu.Shown.size(), 2u);
    EXPECT_EQ(menu.Shown[0].x, corner.x + 7);
    EXPECT_EQ(menu.Shown[0].y, corner.y + 9);
    EXPECT_EQ(menu.Shown[1].x, corner.x);
    EXPECT_EQ(menu.Shown[1].y, corner.y);
    EXPECT_EQ(menu.PopupComponent(), panel);

    panel->OnContextPopup = [](rt::TPersistent*, TPoint, bool& handled) { handled = true; };
    request(corner.x + 7, corner.y + 9);
    EXPECT_EQ(menu.Shown.size(), 2u);
    panel->OnContextPopup = nullptr;

    auto* gone = new TNotedPopupMenu(nullptr);
    panel->SetPopupMenu(gone);
    delete gone;
    EXPECT_EQ(panel->PopupMenu(), nullptr);
    request(corner.x + 7, corner.y + 9); // the parent's turn: nothing to show
    EXPECT_EQ(menu.Shown.size(), 2u);
}

TEST_F(MenusTest, PopupItemsBuildTheSystemMenuAndClickThroughWmCommand)
{
    TPopupMenu menu(nullptr);
    std::vector<std::string> clicks;
    TMenuItem* enable = NewItem(menu.Items(), "&Enable", &clicks);
    enable->SetChecked(true);
    NewItem(menu.Items(), "-", nullptr);
    TMenuItem* hidden = NewItem(menu.Items(), "Hidden", &clicks);
    hidden->SetVisible(false);
    TMenuItem* disabled = NewItem(menu.Items(), "Reset", &clicks);
    disabled->SetEnabled(false);
    TMenuItem* sub = NewItem(menu.Items(), "More", nullptr);
    TMenuItem* site = NewItem(sub, "Allow this &site", &clicks);
    site->SetRadioItem(true);
    TMenuItem* page = NewItem(sub, "Allow this &page", &clicks);
    page->SetRadioItem(true);

    const HMENU handle = menu.Handle();
    ASSERT_EQ(GetMenuItemCount(handle), 4); // the hidden item is left out
    EXPECT_EQ(MenuText(handle, 0), "&Enable");
    EXPECT_TRUE(GetMenuState(handle, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(handle, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(handle, 2, MF_BYPOSITION) & MF_GRAYED);
    const HMENU subMenu = GetSubMenu(handle, 3);
    ASSERT_NE(subMenu, nullptr);
    ASSERT_EQ(GetMenuItemCount(subMenu), 2);
    EXPECT_EQ(GetMenuItemID(subMenu, 1), page->Command());

    // Radio items of one group exclude each other.
    site->SetChecked(true);
    page->SetChecked(true);
    EXPECT_FALSE(site->Checked());
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    GetMenuItemInfoA(GetSubMenu(menu.Handle(), 3), 1, TRUE, &info);
    EXPECT_TRUE(info.fType & MFT_RADIOCHECK);
    EXPECT_TRUE(info.fState & MFS_CHECKED);

    SendMessageA(PopupListWindow(), WM_COMMAND, enable->Command(), 0);
    SendMessageA(PopupListWindow(), WM_COMMAND, page->Command(), 0);
    SendMessageA(PopupListWindow(), WM_COMMAND, disabled->Command(), 0); // disabled: no click
    EXPECT_EQ(clicks, (std::vector<std::string>{"&Enable", "Allow this &page"}));
    EXPECT_EQ(menu.FindItem(page->Command()), page);
    TPopupMenu other(nullptr);
    EXPECT_FALSE(other.DispatchCommand(page->Command()));
}

TEST_F(MenusTest, ItemsLeaveTheMenuAndTheCommandTableWhenDeleted)
{
    TPopupMenu menu(nullptr);
    TMenuItem* first = NewItem(menu.Items(), "First", nullptr);
    TMenuItem* second = NewItem(menu.Items(), "Second", nullptr);
    const UINT command = first->Command();
    EXPECT_NE(command, second->Command());
    menu.Items()->Delete(0);
    EXPECT_EQ(FindMenuItemByCommand(command), nullptr);
    EXPECT_EQ(menu.Items()->Count(), 1);
    EXPECT_EQ(second->MenuIndex(), 0);
    delete second; // an item freed by its holder leaves its parent
    EXPECT_EQ(menu.Items()->Count(), 0);
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), 0);
}

TEST_F(MenusTest, PopupRunsOnPopupBeforeTheMenuIsBuilt)
{
    TPopupMenu menu(nullptr);
    std::vector<std::string> clicks;
    menu.OnPopup = [&](rt::TPersistent*) { NewItem(menu.Items(), "Added on popup", &clicks); };
    // The menu closes at once: cancel it as soon as it is up.
    SetTimer(PopupListWindow(), 1, 100, [](HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        EndMenu();
    });
    menu.Popup(100, 100);
    ASSERT_EQ(menu.Items()->Count(), 1);
    EXPECT_EQ(menu.Items()->Items(0)->Caption(), "Added on popup");
}

TEST_F(MenusTest, ShortCutsAreNamedAndShownAfterTheCaption)
{
    struct {
        TShortCut ShortCut;
        const char* Text;
    } const cases[] = {{ShortCut('K', scCtrl), "Ctrl+K"},
                       {ShortCut(VK_F5, scShift | scCtrl | scAlt), "Shift+Ctrl+Alt+F5"},
                       {ShortCut(VK_DELETE, 0), "Del"},
                       {ShortCut(VK_NUMPAD3, scAlt), "Alt+Num 3"},
                       {ShortCut('7', 0), "7"},
                       {0, ""},
                       {ShortCut(VK_LWIN, scCtrl), ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortCutToText(c.ShortCut), c.Text) << c.ShortCut;

    TPopupMenu menu(nullptr);
    NewItem(menu.Items(), "&Find", nullptr)->SetShortCut(ShortCut('F', scCtrl));
    NewItem(menu.Items(), "Plain", nullptr);
    const HMENU handle = menu.Handle();
    EXPECT_EQ(MenuText(handle, 0), "&Find\tCtrl+F");
    EXPECT_EQ(MenuText(handle, 1), "Plain");
}

TEST_F(MenusTest, ItemsWithAnImageIndexShowTheirPicture)
{
    TCustomImageList images(16, 16);
    TBitmap picture(16, 16);
    picture.Canvas().Brush().SetColor(TColor(0x1080F0));
    picture.Canvas().FillRect(Rect(0, 0, 16, 16));
    ASSERT_EQ(images.Add(picture, nullptr), 0);
    TPopupMenu menu(nullptr);
    menu.SetImages(&images);
    NewItem(menu.Items(), "Pictured", nullptr)->SetImageIndex(0);
    NewItem(menu.Items(), "Beyond the list", nullptr)->SetImageIndex(5);
    NewItem(menu.Items(), "Plain", nullptr);
    const HMENU handle = menu.Handle();
    auto bitmapOf = [&](UINT position) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_BITMAP;
        GetMenuItemInfoA(handle, position, TRUE, &info);
        return info.hbmpItem;
    };
    const HBITMAP shown = bitmapOf(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(bitmapOf(1), nullptr);
    EXPECT_EQ(bitmapOf(2), nullptr);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, shown);
    EXPECT_EQ(GetPixel(dc, 8, 8), COLORREF(0x1080F0));
    SelectObject(dc, old);
    DeleteDC(dc);
}

TEST_F(MenusTest, BreaksStartNewColumns)
{
    TPopupMenu menu(nullptr);
    NewItem(menu.Items(), "One", nullptr);
    NewItem(menu.Items(), "Two", nullptr)->SetBreak(mbBreak);
    NewItem(menu.Items(), "Three", nullptr)->SetBreak(mbBarBreak);
    EXPECT_EQ(menu.Items()->Items(0)->Break(), mbNone);
    const HMENU handle = menu.Handle();
    const UINT expected[] = {0, MFT_MENUBREAK, MFT_MENUBARBREAK};
    for (UINT i = 0; i < 3; ++i) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        ASSERT_TRUE(GetMenuItemInfoA(handle, i, TRUE, &info));
        EXPECT_EQ(info.fType & (MFT_MENUBREAK | MFT_MENUBARBREAK), expected[i]) << i;
    }
}

// F1 in an open popup: the menu's owner window gets WM_HELP for the item, whose help context
// (or its parent item's) goes to the application's help.
TEST_F(MenusTest, HelpOnAnItemAsksForItsOrItsParentsContext)
{
    TPopupMenu menu(nullptr);
    TMenuItem* own = NewItem(menu.Items(), "Own", nullptr);
    own->SetHelpContext(12);
    TMenuItem* sub = NewItem(menu.Items(), "Sub", nullptr);
    sub->SetHelpContext(30);
    TMenuItem* inner = NewItem(sub, "Inner", nullptr);
    TMenuItem* none = NewItem(menu.Items(), "None", nullptr);

    std::vector<int> asked;
    Application().OnHelp = [&](WORD command, int data, bool&) {
        EXPECT_EQ(command, HELP_CONTEXT);
        asked.push_back(data);
        return true;
    };
    for (TMenuItem* item : {own, inner, none}) {
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_MENUITEM;
        info.iCtrlId = static_cast<int>(item->Command());
        EXPECT_EQ(SendMessageA(PopupListWindow(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info)),
                  TRUE);
    }
    Application().OnHelp = nullptr;
    EXPECT_EQ(asked, (std::vector<int>{12, 30}));
}

}  // namespace menus_test
