// The tree of the mail folders (directories ending in ".fol") and mailboxes (".mbx") below the
// third mail client's mail folder. Nothing is read from the mailboxes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TEudoraFolderTree;

class TEudoraFolder {
public:
    TEudoraFolder(TEudoraFolderTree& tree, TEudoraFolder* parent, std::string name,
                  std::string path);

    int32_t GetCount() const { return static_cast<int32_t>(Children.size()); }
    TEudoraFolder& GetItem(int32_t index) { return *Children[static_cast<size_t>(index)]; }
    // The name without its extension.
    std::string GetName() const;
    // The names from the root down, separated by backslashes.
    std::string GetFullPath() const;

    std::string Name;
    std::string Path;
    TEudoraFolder* Parent;
    TEudoraFolderTree& Tree;
    std::vector<std::unique_ptr<TEudoraFolder>> Children;
};

class TEudoraFolderTree {
public:
    // A mail folder that does not exist gives an empty tree.
    explicit TEudoraFolderTree(const std::string& mailFolder);

    int32_t GetCount() const { return static_cast<int32_t>(Roots.size()); }
    TEudoraFolder& GetItem(int32_t index) { return *Roots[static_cast<size_t>(index)]; }

    std::vector<std::unique_ptr<TEudoraFolder>> Roots;

private:
    void Scan(TEudoraFolder& folder);
};
