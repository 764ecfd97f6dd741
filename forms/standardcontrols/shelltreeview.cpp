#include "forms/standardcontrols/shelltreeview.h"

#include "runtime/com/com.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

namespace forms {

RT_PUBLISH(TShellTreeView, TTreeView)

namespace {

// Posted by the thread pool when the watched folder changed.
constexpr UINT CM_SHELLFOLDERCHANGED = CM_BASE + 120;

// What a node holds: its folder and whether its children were read.
struct TShellNodeData {
    LPITEMIDLIST IDList = nullptr;
    bool ChildrenRead = false;
};

TShellNodeData* DataOf(const TTreeNode* node)
{
    return node != nullptr ? static_cast<TShellNodeData*>(node->Data()) : nullptr;
}

rt::ComPtr<IShellFolder> DesktopFolder()
{
    rt::ComPtr<IShellFolder> desktop;
    SHGetDesktopFolder(desktop.GetAddressOf());
    return desktop;
}

// The shell folder of an absolute item-id list (the desktop for the empty list).
rt::ComPtr<IShellFolder> BindFolder(LPCITEMIDLIST absolute)
{
    rt::ComPtr<IShellFolder> desktop = DesktopFolder();
    if (!desktop || absolute == nullptr || absolute->mkid.cb == 0)
        return desktop;
    rt::ComPtr<IShellFolder> folder;
    if (FAILED(desktop->BindToObject(absolute, nullptr, IID_IShellFolder,
                                     reinterpret_cast<void**>(folder.GetAddressOf()))))
        return {};
    return folder;
}

std::string DisplayName(LPCITEMIDLIST absolute)
{
    SHFILEINFOA info{};
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info,
                   SHGFI_PIDL | SHGFI_DISPLAYNAME);
    return info.szDisplayName;
}

int IconIndex(LPCITEMIDLIST absolute, UINT extra)
{
    SHFILEINFOA info{};
    if (SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof info,
                       SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra) == 0)
        return -1;
    return info.iIcon;
}

HIMAGELIST SystemSmallImages()
{
    SHFILEINFOA info{};
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

} // namespace

TShellTreeView::TShellTreeView(TComponent* owner) : TTreeView(owner)
{
}

TShellTreeView::~TShellTreeView()
{
    StopWatching();
    DestroyHandle();
    Items().Clear();
}

void TShellTreeView::SetRoot(TShellRoot value)
{
    if (root_ == value)
        return;
    root_ = value;
    if (populated_)
        Refresh(nullptr);
}

void TShellTreeView::SetIncludeHidden(bool value)
{
    if (includeHidden_ == value)
        return;
    includeHidden_ = value;
    if (populated_)
        Refresh(nullptr);
}

void TShellTreeView::CreateWnd()
{
    TTreeView::CreateWnd();
    SendMessageA(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL,
                 reinterpret_cast<LPARAM>(SystemSmallImages()));
    if (!populated_)
        Populate();
    WatchSelected();
}

void TShellTreeView::DestroyWnd()
{
    StopWatching();
    TTreeView::DestroyWnd();
}

void TShellTreeView::SetAutoRefresh(bool value)
{
    if (autoRefresh_ == value)
        return;
    autoRefresh_ = value;
    WatchSelected();
}

void TShellTreeView::Change(TTreeNode* node)
{
    WatchSelected();
    TTreeView::Change(node);
}

void TShellTreeView::WatchSelected()
{
    const std::string path = autoRefresh_ && HandleAllocated() ? Path() : std::string();
    if (path != watched_ || change_ == INVALID_HANDLE_VALUE) {
        StopWatching();
        if (path.empty())
            return;
        change_ = FindFirstChangeNotificationA(path.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
        if (change_ == INVALID_HANDLE_VALUE)
            return;
        watched_ = path;
    }
    if (wait_ == nullptr &&
        !RegisterWaitForSingleObject(&wait_, change_, &TShellTreeView::ChangeSignalled, Handle(),
                                     INFINITE, WT_EXECUTEONLYONCE)) {
        wait_ = nullptr;
        StopWatching();
    }
}

void TShellTreeView::StopWatching()
{
    if (wait_ != nullptr) {
        // Waits for a callback that is running.
        UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
        wait_ = nullptr;
    }
    if (change_ != INVALID_HANDLE_VALUE) {
        FindCloseChangeNotification(change_);
        change_ = INVALID_HANDLE_VALUE;
    }
    watched_.clear();
}

void CALLBACK TShellTreeView::ChangeSignalled(void* window, BOOLEAN)
{
    PostMessageA(static_cast<HWND>(window), CM_SHELLFOLDERCHANGED, 0, 0);
}

void TShellTreeView::FolderChanged()
{
    if (change_ == INVALID_HANDLE_VALUE)
        return;
    if (wait_ != nullptr) {
        UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
        wait_ = nullptr;
    }
    // Armed again before the folder is read, so that nothing made meanwhile goes unnoticed.
    FindNextChangeNotification(change_);
    // The watched folder's node reads its children again.
    if (TTreeNode* node = Selected(); node != nullptr && NodePath(node) == watched_)
        Refresh(node);
    WatchSelected();
}

void TShellTreeView::Populate()
{
    populated_ = true;
    LPITEMIDLIST root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(
            nullptr, root_ == srDesktop ? CSIDL_DESKTOP : CSIDL_DRIVES, &root)))
        return;
    TTreeNode* node = AddNode(nullptr, root);
    node->Expand(false);
}

TTreeNode* TShellTreeView::AddNode(TTreeNode* parent, LPITEMIDLIST absolute)
{
    auto* data = new TShellNodeData{absolute, false};
    TTreeNode* node = Items().AddChildObject(parent, DisplayName(absolute), data);
    node->SetImageIndex(IconIndex(absolute, 0));
    node->SetSelectedIndex(IconIndex(absolute, SHGFI_OPENICON));
    // Whether it has sub-folders is asked of its parent folder; the desktop root has them.
    bool hasChildren = true;
    if (parent != nullptr) {
        rt::ComPtr<IShellFolder> folder = BindFolder(DataOf(parent)->IDList);
        LPCITEMIDLIST child = ILFindLastID(absolute);
        SFGAOF attributes = SFGAO_HASSUBFOLDER;
        if (folder && SUCCEEDED(folder->GetAttributesOf(1, &child, &attributes)))
            hasChildren = (attributes & SFGAO_HASSUBFOLDER) != 0;
    }
    node->SetHasChildren(hasChildren);
    return node;
}

void TShellTreeView::AddChildren(TTreeNode* node)
{
    TShellNodeData* data = DataOf(node);
    if (data == nullptr || data->ChildrenRead)
        return;
    data->ChildrenRead = true;
    rt::ComPtr<IShellFolder> folder = BindFolder(data->IDList);
    if (!folder)
        return;
    rt::ComPtr<IEnumIDList> children;
    const SHCONTF flags = SHCONTF_FOLDERS | (includeHidden_ ? SHCONTF_INCLUDEHIDDEN : 0);
    if (folder->EnumObjects(HandleAllocated() ? Handle() : nullptr, flags,
                            children.GetAddressOf()) != S_OK ||
        !children)
        return;
    std::vector<LPITEMIDLIST> found;
    LPITEMIDLIST child = nullptr;
    while (children->Next(1, &child, nullptr) == S_OK) {
        found.push_back(child);
        child = nullptr;
    }
    // The shell's own order of the folder's items.
    std::stable_sort(found.begin(), found.end(), [&](LPITEMIDLIST a, LPITEMIDLIST b) {
        return static_cast<short>(HRESULT_CODE(folder->CompareIDs(0, a, b))) < 0;
    });
    Items().BeginUpdate();
    for (LPITEMIDLIST relative : found) {
        LPITEMIDLIST absolute = ILCombine(data->IDList, relative);
        CoTaskMemFree(relative);
        if (absolute == nullptr)
            continue;
        bool canAdd = true;
        if (OnAddFolder)
            OnAddFolder(this, absolute, canAdd);
        if (!canAdd) {
            ILFree(absolute);
            continue;
        }
        AddNode(node, absolute);
    }
    Items().EndUpdate();
    if (node->Count() == 0)
        node->SetHasChildren(false);
}

bool TShellTreeView::CanExpand(TTreeNode* node)
{
    AddChildren(node);
    return TTreeView::CanExpand(node) && node->Count() > 0;
}

void TShellTreeView::Delete(TTreeNode* node)
{
    TTreeView::Delete(node);
    TShellNodeData* data = DataOf(node);
    if (data == nullptr)
        return;
    ILFree(data->IDList);
    delete data;
    node->SetData(nullptr);
}

void TShellTreeView::Refresh(TTreeNode* node)
{
    if (node == nullptr) {
        Items().Clear();
        Populate();
        return;
    }
    TShellNodeData* data = DataOf(node);
    if (data == nullptr)
        return;
    const bool expanded = node->Expanded();
    const std::string selected = Path();
    node->DeleteChildren();
    data->ChildrenRead = false;
    node->SetHasChildren(true);
    AddChildren(node);
    if (expanded)
        node->Expand(false);
    if (!selected.empty() && Selected() == nullptr) {
        try {
            SetPath(selected);
        } catch (const EInvalidPath&) {
        }
    }
}

std::string TShellTreeView::NodePath(const TTreeNode* node)
{
    TShellNodeData* data = DataOf(node);
    char path[MAX_PATH] = {};
    if (data == nullptr || !SHGetPathFromIDListA(data->IDList, path))
        return {};
    return path;
}

LPCITEMIDLIST TShellTreeView::NodeIDList(const TTreeNode* node)
{
    TShellNodeData* data = DataOf(node);
    return data != nullptr ? data->IDList : nullptr;
}

std::string TShellTreeView::Path() const
{
    return NodePath(Selected());
}

void TShellTreeView::SetPath(const std::string& value)
{
    if (!populated_)
        HandleNeeded();
    rt::ComPtr<IShellFolder> desktop = DesktopFolder();
    std::wstring wide;
    wide.assign(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, value.c_str(), -1, nullptr, 0)),
                L'\0');
    MultiByteToWideChar(CP_ACP, 0, value.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    LPITEMIDLIST target = nullptr;
    if (value.empty() || !desktop ||
        FAILED(desktop->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &target, nullptr)))
        throw EInvalidPath("Invalid path '" + value + "'");
    // Down from the root: at each level the child that is the target or holds it.
    TTreeNode* node = Items().GetFirstNode();
    TTreeNode* found = nullptr;
    while (node != nullptr) {
        LPCITEMIDLIST id = NodeIDList(node);
        if (ILIsEqual(id, target)) {
            found = node;
            break;
        }
        if (!ILIsParent(id, target, FALSE)) {
            node = node->GetNextSibling();
            continue;
        }
        AddChildren(node);
        node->Expand(false);
        node = node->GetFirstChild();
    }
    ILFree(target);
    if (found == nullptr)
        throw EInvalidPath("Invalid path '" + value + "'");
    found->SetSelected(true);
    found->MakeVisible();
}

void TShellTreeView::Dispatch(TMessage& message)
{
    if (message.Msg == CM_SHELLFOLDERCHANGED) {
        FolderChanged();
        return;
    }
    if (message.Msg == CN_NOTIFY) {
        const auto* header = reinterpret_cast<NMHDR*>(message.LParam);
        if (header->code == TVN_BEGINLABELEDITA || header->code == TVN_BEGINLABELEDITW) {
            const auto* info = reinterpret_cast<NMTVDISPINFOA*>(message.LParam);
            bool allow = !ReadOnly();
            if (OnEditing)
                OnEditing(this, reinterpret_cast<TTreeNode*>(info->item.lParam), allow);
            message.Result = allow ? 0 : 1;
            return;
        }
        if (header->code == NM_RCLICK && rightClickSelect_) {
            POINT point{};
            GetCursorPos(&point);
            ::ScreenToClient(Handle(), &point);
            if (TTreeNode* node = GetNodeAt(point.x, point.y))
                node->SetSelected(true);
        }
    }
    TTreeView::Dispatch(message);
}

} // namespace forms
