// The tree of the default profile's mail folders, built from the accounts, the folder cache
// ("panacea.dat", a Mork database) and the folder files on disk: a folder has an index file
// ending in ".msf", and a folder with sub-folders a directory of the same name ending in ".sbd".
#pragma once

#include "mail/thunderbirdprofile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One folder row of the folder cache.
struct TFolderObjectWrapper {
    bool Deferred = false;
    int32_t AccountIndex = 0;
    bool Flag27 = false;
    bool Flag19 = false;
    std::string AccountDirectory;
    std::string DisplayName;
    // The row's "key": the path of the folder file as stored.
    std::string Key;
    // Lower case, without a ".sbd" or ".msf" ending, else with a trailing backslash.
    std::string SortKey;
};

class TTBFolderTree;

class TTBFolder {
public:
    TTBFolder(TTBFolderTree& tree, TTBFolder* parent, std::string name, std::string path);

    int32_t GetCount() const { return static_cast<int32_t>(Children.size()); }
    TTBFolder& GetItem(int32_t index) { return *Children[static_cast<size_t>(index)]; }
    // The name without a ".msf" or ".sbd" ending.
    std::string GetName() const;
    // The names from the root down, separated by backslashes.
    std::string GetFullPath() const;

    std::string Name;
    std::string Path;
    TTBFolder* Parent;
    bool Flag27 = false;
    bool Flag19 = false;
    TTBFolderTree& Tree;
    std::vector<std::unique_ptr<TTBFolder>> Children;
};

class TTBFolderTree {
public:
    // Reads the default profile.
    TTBFolderTree();
    // Reads the given profile folder (with a trailing backslash); empty reads nothing.
    explicit TTBFolderTree(const std::string& profileFolder);

    int32_t GetCount() const { return static_cast<int32_t>(Roots.size()); }
    TTBFolder& GetItem(int32_t index) { return *Roots[static_cast<size_t>(index)]; }

    std::vector<std::unique_ptr<TTBFolder>> Roots;
    // The wrappers chosen as starting points, in order (owned by Wrappers).
    std::vector<TFolderObjectWrapper*> FolderFiles;
    std::vector<std::unique_ptr<TFolderObjectWrapper>> Wrappers;
    TServerAccounts Accounts;

private:
    void Build(const std::string& profileFolder);
    void ReadFolderCache(const std::string& profileFolder);
    void PruneFolderFiles();
    void AddFolderFile(const TFolderObjectWrapper& wrapper);
    void ReadFolderDirectory(const std::string& directory, TTBFolder* parent);
    TFolderObjectWrapper* FindWrapper(const std::string& path);
    TTBFolder* FindFolderByPathWithoutExtension(const std::string& path);
};
