#include "mail/eudorafolders.h"

// Before the runtime's file tools, whose FindClose would hide the system's.
#include "runtime/core/handles.h"

#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

TEudoraFolder::TEudoraFolder(TEudoraFolderTree& tree, TEudoraFolder* parent, std::string name,
                             std::string path)
    : Name(std::move(name)), Path(std::move(path)), Parent(parent), Tree(tree)
{
}

std::string TEudoraFolder::GetName() const
{
    return rt::ChangeFileExt(Name, "");
}

std::string TEudoraFolder::GetFullPath() const
{
    return Parent != nullptr ? Parent->GetFullPath() + "\\" + GetName() : GetName();
}

TEudoraFolderTree::TEudoraFolderTree(const std::string& mailFolder)
{
    if (mailFolder.empty() || !rt::DirectoryExists(rt::IncludeTrailingBackslash(mailFolder)))
        return;
    const std::string name = rt::ExtractFileName(rt::ExcludeTrailingBackslash(mailFolder));
    Roots.push_back(std::make_unique<TEudoraFolder>(*this, nullptr, name, mailFolder));
    Scan(*Roots.back());
}

void TEudoraFolderTree::Scan(TEudoraFolder& folder)
{
    const std::string directory = rt::ExcludeTrailingBackslash(folder.Path);
    WIN32_FIND_DATAA data;
    rt::TFindHandle find(FindFirstFileA((directory + "\\*.*").c_str(), &data));
    if (!find)
        return;
    do {
        const std::string name = data.cFileName;
        const bool isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (name == "." || name == "..")
            continue;
        const std::string extension = rt::ExtractFileExt(name);
        const bool folderEntry = isDirectory && rt::SameText(extension, ".fol");
        if (!folderEntry && !rt::SameText(extension, ".mbx"))
            continue;
        auto child = std::make_unique<TEudoraFolder>(*this, &folder, name, directory + "\\" + name);
        // A linked directory is not followed: it may lead back up the tree.
        if (isDirectory && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            Scan(*child);
        folder.Children.push_back(std::move(child));
    } while (FindNextFileA(find.Get(), &data));
}
