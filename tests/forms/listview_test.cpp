#include "forms/standardcontrols/listview.h"
#include "tests/forms/framework.h"

namespace listview_test {

using namespace forms;

namespace {

class ListViewTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBounds(80, 80, 400, 240);
        view = new TListView(form);
        view->SetParent(form);
        view->SetBounds(0, 0, 400, 240);
        view->SetViewStyle(vsReport);
        view->SetMultiSelect(true);
        view->SetReadOnly(true);
        view->SetRowSelect(true);
        TListColumn* path = view->AddColumn();
        path->SetCaption("Path");
        path->SetWidth(250);
        path->SetMinWidth(60);
        TListColumn* types = view->AddColumn();
        types->SetCaption("File types to index");
        types->SetWidth(110);
    }
    TListItem* AddRow(const std::string& path, const std::string& types)
    {
        TListItem* item = view->Items().Add();
        item->SetCaption(path);
        item->SubItems().Add(types);
        return item;
    }
    std::string WindowText(int row, int column)
    {
        char text[256] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        SendMessageA(view->Handle(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return text;
    }
    TForm* form = nullptr;
    TListView* view = nullptr;
};

} // namespace

TEST_F(ListViewTest, RowsColumnsAndSelectionSurviveANewWindow)
{
    AddRow("C:\\Docs", "Documents"); // before the window
    form->Show();
    TListItem* music = AddRow("D:\\Music", "Music");
    EXPECT_EQ(WindowText(0, 0), "C:\\Docs");
    EXPECT_EQ(WindowText(1, 1), "Music");
    music->SubItems().Put(0, "Any");
    EXPECT_EQ(WindowText(1, 1), "Any");
    std::vector<TListItem*> changed;
    view->OnChange = [&](rt::TPersistent*, TListItem* item, TItemChange change) {
        if (change == ctState)
            changed.push_back(item);
    };
    music->SetSelected(true);
    EXPECT_EQ(view->Selected(), music);
    EXPECT_FALSE(changed.empty());
    view->SelectAll();
    EXPECT_EQ(view->SelCount(), 2);
    view->OnChange = nullptr;

    view->SetHideSelection(false); // a new window
    EXPECT_EQ(SendMessageA(view->Handle(), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(WindowText(1, 1), "Any");
    EXPECT_EQ(view->SelCount(), 2);
    EXPECT_EQ(view->Columns(0)->Width(), 250);
    view->Columns(0)->SetWidth(20); // never below the minimum
    EXPECT_EQ(view->Columns(0)->Width(), 60);
    EXPECT_TRUE(SendMessageA(view->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) &
                LVS_EX_FULLROWSELECT);
}

TEST_F(ListViewTest, SortingByCompareEventAndDeletionEvents)
{
    view->SetSortType(stBoth);
    // Included rows (data 1) before excluded ones (data 0), then by path.
    view->OnCompare = [](rt::TPersistent*, TListItem* a, TListItem* b, intptr_t, int& result) {
        const auto included = [](TListItem* item) { return item->Data() != nullptr; };
        if (included(a) != included(b))
            result = included(a) ? -1 : 1;
        else
            result = _stricmp(a->Caption().c_str(), b->Caption().c_str());
    };
    form->Show();
    static int marker = 1;
    for (const auto& [path, include] : std::vector<std::pair<std::string, bool>>{
             {"c:\\zeta", true}, {"C:\\temp", false}, {"C:\\Alpha", true}}) {
        TListItem* item = view->Items().Add();
        item->SetData(include ? &marker : nullptr);
        item->SetCaption(path);
    }
    ASSERT_EQ(view->Items().Count(), 3);
    EXPECT_EQ(view->Items().Item(0)->Caption(), "C:\\Alpha");
    EXPECT_EQ(view->Items().Item(1)->Caption(), "c:\\zeta");
    EXPECT_EQ(view->Items().Item(2)->Caption(), "C:\\temp");
    EXPECT_EQ(WindowText(0, 0), "C:\\Alpha");
    EXPECT_EQ(WindowText(2, 0), "C:\\temp");

    std::vector<std::string> deleted;
    view->OnDeletion = [&](rt::TPersistent*, TListItem* item) {
        deleted.push_back(item->Caption());
    };
    view->Items().Item(1)->Delete();
    EXPECT_EQ(WindowText(1, 0), "C:\\temp");
    view->Items().Clear();
    EXPECT_EQ(deleted, (std::vector<std::string>{"c:\\zeta", "C:\\temp", "C:\\Alpha"}));
    EXPECT_EQ(SendMessageA(view->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
    AddRow("left over", "");
    deleted.clear();
    delete view; // rows still there are reported when the view goes
    EXPECT_EQ(deleted, (std::vector<std::string>{"left over"}));
}

TEST_F(ListViewTest, SmallImagesReachEveryWindowAndStayTheCallers)
{
    TCustomImageList images(16, 16);
    view->SetSmallImages(&images); // before the window
    form->Show();
    const auto current = [&] {
        return reinterpret_cast<HIMAGELIST>(
            SendMessageA(view->Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    };
    EXPECT_EQ(current(), images.Handle());
    view->SetHideSelection(false); // a new window
    EXPECT_EQ(current(), images.Handle());
    view->SetSmallImages(nullptr);
    EXPECT_EQ(current(), nullptr);
    // The view shares the list: it is still there after the view let go of it.
    EXPECT_TRUE(ImageList_SetImageCount(images.Handle(), 1));
}

}  // namespace listview_test
