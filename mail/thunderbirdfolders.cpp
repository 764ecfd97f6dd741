#include "mail/thunderbirdfolders.h"

// Before the runtime's file tools, whose FindClose would hide the system's.
#include "runtime/core/handles.h"

#include "foundation/core/stringtools.h"
#include "mail/mappedfile.h"
#include "mail/morkreader.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr const char* FolderScope = "ns:msg:db:row:scope:folders:all";
constexpr uint32_t Flag27Bit = 0x8000000;
constexpr uint32_t Flag19Bit = 0x80000;

bool HasFolderEnding(std::string_view text)
{
    return StringEndsWith(text, ".sbd", true) || StringEndsWith(text, ".msf", true);
}

std::string WithoutFolderEnding(const std::string& text)
{
    return HasFolderEnding(text) ? text.substr(0, text.size() - 4) : text;
}

// The path without the extension of its last component.
std::string WithoutExtension(const std::string& path)
{
    return rt::ChangeFileExt(path, "");
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// ---- TTBFolder -------------------------------------------------------------------------------

TTBFolder::TTBFolder(TTBFolderTree& tree, TTBFolder* parent, std::string name, std::string path)
    : Name(std::move(name)), Path(std::move(path)), Parent(parent), Tree(tree)
{
}

std::string TTBFolder::GetName() const
{
    return WithoutFolderEnding(Name);
}

std::string TTBFolder::GetFullPath() const
{
    return Parent != nullptr ? Parent->GetFullPath() + "\\" + GetName() : GetName();
}

// ---- TTBFolderTree ---------------------------------------------------------------------------

TTBFolderTree::TTBFolderTree()
{
    Build(GetThunderbirdProfileFolder());
}

TTBFolderTree::TTBFolderTree(const std::string& profileFolder)
{
    Build(profileFolder);
}

void TTBFolderTree::Build(const std::string& profileFolder)
{
    if (profileFolder.empty())
        return;
    ReadAccounts(profileFolder, Accounts);
    ReadFolderCache(profileFolder);
    for (TFolderObjectWrapper* wrapper : FolderFiles)
        AddFolderFile(*wrapper);
}

void TTBFolderTree::ReadFolderCache(const std::string& profileFolder)
{
    const std::string cacheFile = profileFolder + "panacea.dat";
    if (!rt::FileExists(cacheFile))
        return;
    FolderFiles.clear();
    try {
        TMappedFile file(cacheFile);
        TMorkDatabaseReader reader;
        reader.Run(file.Data(), file.Size());

        TMorkTablesList& tables = reader.Tables();
        for (int32_t t = 0; t < tables.Count(); ++t) {
            TMorkTable& table = tables.Item(t);
            if (table.ScopeName != FolderScope)
                continue;
            for (int32_t r = 0; r < table.RowCount(); ++r) {
                TTableRow& row = table.Row(r);
                uint32_t rowId = 0;
                if (!TryReadHex(row.IdText, rowId) || static_cast<int32_t>(rowId) < 0)
                    continue;
                std::string key;
                int32_t account = -1;
                bool flag27 = false;
                bool flag19 = false;
                for (int32_t c = 0; c < row.Cells.Count(); ++c) {
                    const TColumnRecord& cell = row.Cells.Item(c);
                    const std::string column = reader.GetColumnName(cell.Id);
                    if (rt::SameText(column, "key")) {
                        key = cell.Text;
                        const std::string folder =
                            rt::IncludeTrailingBackslash(rt::LowerCase(WithoutFolderEnding(key)));
                        account = -1;
                        for (size_t a = 0; a < Accounts.size(); ++a) {
                            if (StringStartsWith(folder, Accounts[a]->Directory, true)) {
                                account = static_cast<int32_t>(a);
                                break;
                            }
                        }
                    } else if (rt::SameText(column, "flags")) {
                        uint32_t flags = 0;
                        if (TryReadHex(cell.Text, flags)) {
                            flag27 = (flags & Flag27Bit) != 0;
                            flag19 = (flags & Flag19Bit) != 0;
                        }
                    }
                }
                if (account < 0)
                    continue;
                const bool known = std::any_of(Wrappers.begin(), Wrappers.end(),
                                               [&](const auto& w) { return w->Key == key; });
                if (known)
                    continue;
                const TServerAccount& owner = *Accounts[static_cast<size_t>(account)];
                auto wrapper = std::make_unique<TFolderObjectWrapper>();
                wrapper->Deferred = owner.Deferred;
                wrapper->AccountIndex = account;
                wrapper->Flag27 = flag27;
                wrapper->Flag19 = flag19;
                wrapper->AccountDirectory = owner.Directory;
                wrapper->Key = key;
                wrapper->DisplayName =
                    !owner.Name.empty() ? owner.Name : WithoutFolderEnding(LastComponent(key));
                const std::string lower = rt::LowerCase(key);
                wrapper->SortKey = HasFolderEnding(lower) ? WithoutFolderEnding(lower)
                                                          : rt::IncludeTrailingBackslash(lower);
                FolderFiles.push_back(wrapper.get());
                Wrappers.push_back(std::move(wrapper));
            }
        }
        PruneFolderFiles();
    } catch (const rt::Exception&) {
        // A cache that cannot be read gives no starting points; the accounts stay.
        FolderFiles.clear();
    }
}

void TTBFolderTree::PruneFolderFiles()
{
    std::stable_sort(FolderFiles.begin(), FolderFiles.end(),
                     [](const TFolderObjectWrapper* a, const TFolderObjectWrapper* b) {
                         return a->SortKey < b->SortKey;
                     });
    // Of a folder and the folders below it only the top one stays a starting point: the
    // directory scan finds the others. Deferred accounts keep their mail elsewhere.
    size_t i = 0;
    while (i + 1 < FolderFiles.size()) {
        TFolderObjectWrapper& a = *FolderFiles[i];
        TFolderObjectWrapper& b = *FolderFiles[i + 1];
        if (!StringStartsWith(b.SortKey, a.SortKey, true)) {
            if (a.Deferred)
                FolderFiles.erase(FolderFiles.begin() + static_cast<ptrdiff_t>(i));
            else
                ++i;
        } else if (b.Flag19) {
            a.Flag19 = b.Flag19;
            a.Flag27 = b.Flag27;
            FolderFiles.erase(FolderFiles.begin() + static_cast<ptrdiff_t>(i + 1));
        } else if (rt::FileExists(rt::ChangeFileExt(b.Key, ".msf"))) {
            FolderFiles.erase(FolderFiles.begin() + static_cast<ptrdiff_t>(i + 1));
        } else {
            ++i;
        }
    }
    if (!FolderFiles.empty() && FolderFiles.back()->Deferred)
        FolderFiles.pop_back();

    std::stable_sort(Wrappers.begin(), Wrappers.end(), [](const auto& a, const auto& b) {
        return rt::AnsiCompareStr(a->AccountDirectory, b->AccountDirectory) < 0;
    });
    for (size_t w = 1; w < Wrappers.size(); ++w) {
        const TFolderObjectWrapper& before = *Wrappers[w - 1];
        if (before.Flag19 &&
            StringStartsWith(Wrappers[w]->AccountDirectory, before.AccountDirectory, true))
            Wrappers[w]->Flag19 = true;
    }
}

TTBFolder* TTBFolderTree::FindFolderByPathWithoutExtension(const std::string& path)
{
    // Roots first, then each root's folders depth-first.
    for (auto& root : Roots)
        if (rt::SameText(WithoutExtension(root->Path), path))
            return root.get();
    std::vector<TTBFolder*> pending;
    for (auto it = Roots.rbegin(); it != Roots.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        TTBFolder* folder = pending.back();
        pending.pop_back();
        for (auto& child : folder->Children)
            if (rt::SameText(WithoutExtension(child->Path), path))
                return child.get();
        for (auto it = folder->Children.rbegin(); it != folder->Children.rend(); ++it)
            pending.push_back(it->get());
    }
    return nullptr;
}

void TTBFolderTree::AddFolderFile(const TFolderObjectWrapper& wrapper)
{
    const std::string& key = wrapper.Key;
    if (rt::DirectoryExists(key)) {
        auto root = std::make_unique<TTBFolder>(*this, nullptr, wrapper.DisplayName, key);
        root->Flag27 = wrapper.Flag27;
        root->Flag19 = wrapper.Flag19;
        TTBFolder* folder = root.get();
        Roots.push_back(std::move(root));
        ReadFolderDirectory(key, folder);
        return;
    }
    const std::string file = WithoutExtension(key);
    if (!rt::FileExists(file))
        return;
    // The deepest folder already in the tree that holds the file.
    std::string directory = key;
    std::string candidate = file;
    TTBFolder* match = nullptr;
    while (!candidate.empty()) {
        match = FindFolderByPathWithoutExtension(candidate);
        if (match != nullptr)
            break;
        const std::string parent = rt::ExcludeTrailingBackslash(rt::ExtractFilePath(directory));
        // At a drive or share root a path is its own parent.
        if (parent.empty() || parent == directory)
            break;
        directory = parent;
        candidate = WithoutExtension(directory);
    }
    if (match == nullptr)
        return;
    std::string below = directory == key ? std::string() : file.substr(directory.size());
    TTBFolder* current = match;
    size_t start = 0;
    while (start < below.size()) {
        size_t stop = below.find('\\', start);
        if (stop == std::string::npos)
            stop = below.size();
        const std::string component = below.substr(start, stop - start);
        start = stop + 1;
        if (component.empty())
            continue;
        const auto found = std::find_if(
            current->Children.begin(), current->Children.end(), [&](const auto& child) {
                return rt::SameText(WithoutExtension(child->Name), component);
            });
        if (found != current->Children.end()) {
            current = found->get();
            continue;
        }
        auto folder = std::make_unique<TTBFolder>(*this, current, component, file);
        folder->Flag27 = wrapper.Flag27;
        folder->Flag19 = wrapper.Flag19;
        current->Children.push_back(std::move(folder));
    }
}

TFolderObjectWrapper* TTBFolderTree::FindWrapper(const std::string& path)
{
    for (const std::string& key : {path, rt::ChangeFileExt(path, ".msf")})
        for (auto& wrapper : Wrappers)
            if (rt::SameText(wrapper->Key, key))
                return wrapper.get();
    return nullptr;
}

void TTBFolderTree::ReadFolderDirectory(const std::string& directory, TTBFolder* parent)
{
    WIN32_FIND_DATAA data;
    rt::TFindHandle find(FindFirstFileA((directory + "\\*.*").c_str(), &data));
    if (!find)
        return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = directory + "\\" + name;
        const std::string extension = rt::LowerCase(rt::ExtractFileExt(name));
        const bool taken =
            extension == ".sbd" ||
            (extension == ".msf" && !rt::DirectoryExists(rt::ChangeFileExt(path, ".sbd")));
        if (!taken)
            continue;
        auto folder = std::make_unique<TTBFolder>(*this, parent, name, path);
        if (const TFolderObjectWrapper* wrapper = FindWrapper(path)) {
            folder->Flag19 = wrapper->Flag19;
            folder->Flag27 = wrapper->Flag19 && wrapper->Flag27;
        }
        // A linked directory is not followed: it may lead back up the tree.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            ReadFolderDirectory(path, folder.get());
        if (parent != nullptr)
            parent->Children.push_back(std::move(folder));
        else
            Roots.push_back(std::move(folder));
    } while (FindNextFileA(find.Get(), &data));
}
