// The folder tree of one store, read from its "Folders.dbx": a tree of nodes whose entries point
// at folder items, each item a body of numbered index values.
#include "mail/outlookexpress.h"

// Before the runtime's file tools, whose FindClose would hide the system's.
#include "runtime/core/handles.h"

#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <set>

namespace {

constexpr uint32_t HeaderSize = 660;
constexpr uint32_t ItemCountOffset = 0xCC;
constexpr uint32_t RootNodeOffset = 0xEC;
constexpr uint32_t NodeSize = 648;
constexpr uint32_t NodeEntries = 52;
constexpr uint32_t ItemHeadSize = 12;

enum : int { ixFolderId = 0, ixParentId = 1, ixName = 2, ixFileName = 3, ixCount = 128 };

uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

[[noreturn]] void Malformed(const std::string& what)
{
    throw EQPXOutlookExpressException("Malformed folder file: " + what);
}

struct TNode {
    uint32_t FirstChild;
    uint32_t FirstChildItems;
    uint32_t Count;
    struct TEntry {
        uint32_t Item;
        uint32_t Child;
        uint32_t ChildItems;
    } Entries[NodeEntries];
};

} // namespace

// The open folder file; reads past its end give zeros where the format allows it.
class TDBXFileReader::TFile {
public:
    explicit TFile(const std::string& fileName)
        : handle_(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        LARGE_INTEGER size{};
        if (!handle_ || !GetFileSizeEx(handle_.Get(), &size))
            throw EQPXOutlookExpressException("The folder file cannot be read");
        size_ = static_cast<uint64_t>(size.QuadPart);
    }

    uint64_t Size() const { return size_; }

    // count bytes at offset; the part beyond the end is zeros.
    std::vector<uint8_t> ReadPadded(uint64_t offset, uint32_t count)
    {
        std::vector<uint8_t> bytes(count, 0);
        if (offset < size_)
            ReadExact(offset, bytes.data(),
                      static_cast<uint32_t>(std::min<uint64_t>(count, size_ - offset)));
        return bytes;
    }

    // count bytes at offset, all inside the file.
    bool ReadWhole(uint64_t offset, uint8_t* buffer, uint32_t count)
    {
        if (offset > size_ || count > size_ - offset)
            return false;
        ReadExact(offset, buffer, count);
        return true;
    }

private:
    void ReadExact(uint64_t offset, uint8_t* buffer, uint32_t count)
    {
        LARGE_INTEGER position;
        position.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        if (!SetFilePointerEx(handle_.Get(), position, nullptr, FILE_BEGIN) ||
            !ReadFile(handle_.Get(), buffer, count, &read, nullptr) || read != count)
            throw EQPXOutlookExpressException("The folder file cannot be read");
    }

    rt::TKernelHandle handle_;
    uint64_t size_ = 0;
};

namespace {

TNode ReadNode(const std::vector<uint8_t>& bytes)
{
    TNode node{};
    node.FirstChild = U32(bytes, 0x08);
    node.Count = bytes[0x11];
    node.FirstChildItems = U32(bytes, 0x14);
    if (node.Count > NodeEntries)
        Malformed("a tree node holds more than 52 entries");
    for (uint32_t i = 0; i < node.Count; ++i) {
        const size_t at = 0x18 + 12 * i;
        node.Entries[i] = {U32(bytes, at), U32(bytes, at + 4), U32(bytes, at + 8)};
    }
    return node;
}

} // namespace

TDBXFileReader::TDBXFileReader() : values_(32), lengths_(32)
{
}

TDBXFileReader::~TDBXFileReader() = default;

bool TDBXFileReader::ReadFolders(const std::string& foldersFile, const std::string& key)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!IsFoldersDbxFile(foldersFile))
        return false;
    if (keysRead_.IndexOf(key) >= 0)
        return true;
    // Recorded first, so that a failed or empty read is not tried again.
    keysRead_.Add(key);

    TFile file(foldersFile);
    const std::vector<uint8_t> header = file.ReadPadded(0, HeaderSize);
    const uint32_t itemCount = U32(header, ItemCountOffset);
    const uint32_t rootOffset = U32(header, RootNodeOffset);
    if (itemCount == 0 || rootOffset == 0)
        return false;
    // Every item takes its head and at least one byte of body.
    if (uint64_t(itemCount) * (ItemHeadSize + 1) > file.Size())
        Malformed("the header counts more items than the file can hold");

    // Nodes are walked once each: a tree that points back at itself ends there.
    const auto readNode = [&](uint32_t offset) {
        return ReadNode(file.ReadPadded(offset, NodeSize));
    };
    uint64_t room = itemCount;
    {
        std::set<uint32_t> seen{rootOffset};
        std::vector<uint32_t> pending{rootOffset};
        while (!pending.empty()) {
            const TNode node = readNode(pending.back());
            pending.pop_back();
            if (node.FirstChild != 0)
                room += node.FirstChildItems;
            for (uint32_t i = 0; i < node.Count; ++i) {
                const auto& entry = node.Entries[i];
                if (entry.Child == 0)
                    continue;
                room += entry.ChildItems;
                if (seen.insert(entry.Child).second)
                    pending.push_back(entry.Child);
            }
        }
    }

    // Item offsets in tree order: the first child's items, then each entry's item followed by
    // the items of its child. Only the first positions, as many as the header counts, name
    // items; the rest are only counted.
    std::vector<uint32_t> itemOffsets;
    uint64_t positions = 0;
    {
        struct TFrame {
            TNode Node;
            uint32_t Next;
        };
        std::set<uint32_t> seen{rootOffset};
        std::vector<TFrame> stack;
        const auto enter = [&](uint32_t offset) {
            stack.push_back({readNode(offset), 0});
            const uint32_t firstChild = stack.back().Node.FirstChild;
            if (firstChild != 0 && seen.insert(firstChild).second)
                return firstChild;
            return 0u;
        };
        uint32_t descend = enter(rootOffset);
        while (descend != 0)
            descend = enter(descend);
        while (!stack.empty()) {
            TFrame& frame = stack.back();
            if (frame.Next >= frame.Node.Count) {
                stack.pop_back();
                continue;
            }
            const auto entry = frame.Node.Entries[frame.Next++];
            if (positions >= room)
                Malformed("the tree holds more items than it counts");
            if (positions++ < itemCount)
                itemOffsets.push_back(entry.Item);
            if (entry.Child != 0 && seen.insert(entry.Child).second) {
                descend = enter(entry.Child);
                while (descend != 0)
                    descend = enter(descend);
            }
        }
    }

    // Positions the walk did not reach hold no item. An item named by several entries is one
    // folder, read once; the items of a sound file do not overlap, so together they fit in it.
    std::vector<std::unique_ptr<TOutlookExpressFolder>> folders;
    const std::string folder = rt::ExcludeTrailingBackslash(rt::ExtractFilePath(foldersFile));
    std::set<uint32_t> itemsRead;
    uint64_t itemBytes = 0;
    for (const uint32_t offset : itemOffsets) {
        if (offset == 0 || !itemsRead.insert(offset).second)
            continue;
        ReadItem(file, offset);
        itemBytes += ItemHeadSize + itemBody_.size();
        if (itemBytes > file.Size())
            Malformed("items overlap");
        auto entry = std::make_unique<TOutlookExpressFolder>();
        entry->RootPrefix = key;
        const auto present = [this](int index) { return bool(presence_[size_t(index)]); };
        if (present(ixFolderId) && present(ixName)) {
            entry->Name = TextValue(file, ixName);
            entry->Id = static_cast<int32_t>(values_[ixFolderId]);
            if (present(ixParentId))
                entry->ParentId = static_cast<int32_t>(values_[ixParentId]);
            if (present(ixFileName))
                entry->FileName = folder + "\\" + TextValue(file, ixFileName);
        }
        folders.push_back(std::move(entry));
    }

    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return a->Id < b->Id; });
    // Each folder's parent: the first in sorted order with its parent id.
    const size_t count = folders.size();
    constexpr size_t none = SIZE_MAX;
    std::vector<size_t> parents(count, none);
    for (size_t i = 0; i < count; ++i) {
        if (folders[i]->ParentId < 1)
            continue;
        const auto it = std::lower_bound(
            folders.begin(), folders.end(), folders[i]->ParentId,
            [](const auto& folderItem, int32_t id) { return folderItem->Id < id; });
        if (it != folders.end() && (*it)->Id == folders[i]->ParentId)
            parents[i] = static_cast<size_t>(it - folders.begin());
    }
    // Only folders whose chain of parents reaches a top-level folder are kept: a chain that
    // turns back on itself would own itself.
    enum : char { rsUnknown, rsVisiting, rsReaches, rsLost };
    std::vector<char> reaches(count, rsUnknown);
    std::vector<size_t> path;
    for (size_t i = 0; i < count; ++i) {
        size_t at = i;
        char result = rsLost;
        path.clear();
        for (;;) {
            if (reaches[at] == rsReaches || reaches[at] == rsLost) {
                result = reaches[at];
                break;
            }
            if (reaches[at] == rsVisiting)
                break;
            if (folders[at]->ParentId < 1) {
                result = rsReaches;
                path.push_back(at);
                break;
            }
            if (parents[at] == none)
                break;
            reaches[at] = rsVisiting;
            path.push_back(at);
            at = parents[at];
        }
        for (const size_t on : path)
            reaches[on] = result;
    }
    std::vector<std::unique_ptr<TOutlookExpressFolder>> tops;
    std::vector<TOutlookExpressFolder*> raw(count);
    for (size_t i = 0; i < count; ++i)
        raw[i] = folders[i].get();
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<TOutlookExpressFolder> item = std::move(folders[i]);
        if (item->ParentId < 1) {
            item->TopFolderName = item->Name;
            tops.push_back(std::move(item));
        } else if (reaches[i] == rsReaches) {
            TOutlookExpressFolder* parent = raw[parents[i]];
            item->Parent = parent;
            item->TopFolderName = parent->TopFolderName;
            parent->Children.push_back(std::move(item));
        }
    }
    // Top folder names of children linked before their parent was.
    std::vector<TOutlookExpressFolder*> walk;
    for (auto& top : tops)
        walk.push_back(top.get());
    while (!walk.empty()) {
        TOutlookExpressFolder* f = walk.back();
        walk.pop_back();
        for (auto& child : f->Children) {
            child->TopFolderName = f->TopFolderName;
            walk.push_back(child.get());
        }
    }
    for (auto& top : tops)
        roots_.push_back(std::move(top));
    return true;
}

void TDBXFileReader::ReadItem(TFile& file, uint32_t offset)
{
    itemHead_.assign(ItemHeadSize, 0);
    if (!file.ReadWhole(offset, itemHead_.data(), ItemHeadSize))
        Malformed("an item lies beyond the end of the file");
    const uint32_t length = U32(itemHead_, 0x04);
    const uint32_t entries = itemHead_[0x0A];
    if (length == 0)
        Malformed("an item has an empty body");
    if (uint64_t(offset) + ItemHeadSize + length > file.Size())
        Malformed("an item body is shorter than its length");
    itemBody_.assign(length, 0);
    file.ReadWhole(uint64_t(offset) + ItemHeadSize, itemBody_.data(), length);
    if (uint64_t(entries) * 4 > length)
        Malformed("an index entry lies outside the item body");

    const uint32_t dataStart = entries * 4;
    indexMask_ = 0;
    presence_.assign(ixCount, false);
    direct_.assign(ixCount, false);
    int previousIndirect = -1;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t raw = U32(itemBody_, 4 * i);
        const int index = static_cast<int>(raw & 0x7F);
        // The value arrays grow in steps of 32 slots.
        while (values_.size() <= static_cast<size_t>(index)) {
            values_.resize(values_.size() + 32, 0);
            lengths_.resize(lengths_.size() + 32, 0);
        }
        presence_[static_cast<size_t>(index)] = true;
        if (index < 32)
            indexMask_ |= 1u << index;
        if (raw & 0x80) {
            direct_[static_cast<size_t>(index)] = true;
            values_[static_cast<size_t>(index)] = raw >> 8;
            lengths_[static_cast<size_t>(index)] = 0;
            continue;
        }
        direct_[static_cast<size_t>(index)] = false;
        const uint64_t position = uint64_t(dataStart) + (raw >> 8);
        if (position > length)
            Malformed("an index value lies outside the item body");
        values_[static_cast<size_t>(index)] = static_cast<uint32_t>(position);
        lengths_[static_cast<size_t>(index)] = length - static_cast<uint32_t>(position);
        // The value before runs up to this one.
        if (previousIndirect >= 0) {
            const uint32_t start = values_[static_cast<size_t>(previousIndirect)];
            lengths_[static_cast<size_t>(previousIndirect)] =
                position >= start ? static_cast<uint32_t>(position - start) : 0;
        }
        previousIndirect = index;
    }
}

std::string TDBXFileReader::TextValue(TFile&, int index) const
{
    if (direct_[static_cast<size_t>(index)])
        Malformed("a text is given as a direct value");
    const uint32_t start = values_[static_cast<size_t>(index)];
    const uint32_t length = lengths_[static_cast<size_t>(index)];
    if (length <= 1 || start >= itemBody_.size())
        return {};
    const size_t limit = std::min<size_t>(length - 1, itemBody_.size() - start);
    const char* text = reinterpret_cast<const char*>(itemBody_.data() + start);
    return std::string(text, strnlen(text, limit));
}

TOutlookExpressFolder::~TOutlookExpressFolder()
{
    std::vector<std::unique_ptr<TOutlookExpressFolder>> pending = std::move(Children);
    while (!pending.empty()) {
        std::unique_ptr<TOutlookExpressFolder> folder = std::move(pending.back());
        pending.pop_back();
        for (auto& child : folder->Children)
            pending.push_back(std::move(child));
        folder->Children.clear();
    }
}

std::wstring TOutlookExpressFolder::GetFullPath() const
{
    // Walked from the folder up and joined once.
    std::vector<const TOutlookExpressFolder*> chain;
    const TOutlookExpressFolder* top = this;
    for (; top->Parent != nullptr; top = top->Parent)
        chain.push_back(top);
    std::wstring path = rt::AnsiToWide(rt::IncludeTrailingBackslash(top->RootPrefix) + top->Name);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path += L"\\" + rt::AnsiToWide((*it)->Name);
    return path;
}
