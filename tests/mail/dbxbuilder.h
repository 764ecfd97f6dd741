// Writes small folder files of the older mail client's store, laid out as its readers expect:
// a header, tree nodes of up to 52 entries and folder items of numbered index values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TDbxBuilder {
public:
    struct TField {
        int Index;
        bool Direct;
        uint32_t Value;   // direct values
        std::string Data; // indirect values, written as given
    };
    static TField Direct(int index, uint32_t value) { return {index, true, value, {}}; }
    static TField Text(int index, const std::string& text)
    {
        return {index, false, 0, text + std::string(1, '\0')};
    }
    static TField Raw(int index, const std::string& data) { return {index, false, 0, data}; }
    // The fields of an ordinary folder item.
    static std::vector<TField> Folder(uint32_t id, uint32_t parent, const std::string& name,
                                      const std::string& file = "")
    {
        std::vector<TField> fields{Direct(0, id), Direct(1, parent), Text(2, name)};
        if (!file.empty())
            fields.push_back(Text(3, file));
        return fields;
    }

    struct TEntry {
        uint32_t Item;
        uint32_t Child = 0;
        uint32_t ChildItems = 0;
    };

    TDbxBuilder() : bytes_(660, '\0')
    {
        const unsigned char signature[] = {0xCF, 0xAD, 0x12, 0xFE, 0xC6, 0xFD, 0x74, 0x6F};
        bytes_.replace(0, 8, reinterpret_cast<const char*>(signature), 8);
    }

    // An item; bodyLength and entryCount replace the computed values when not negative.
    uint32_t AddItem(const std::vector<TField>& fields, int64_t bodyLength = -1,
                     int entryCount = -1)
    {
        std::string entries;
        std::string data;
        for (const TField& field : fields) {
            const uint32_t value = field.Direct ? field.Value : static_cast<uint32_t>(data.size());
            PutU32(entries, static_cast<uint32_t>(field.Index & 0x7F) | (field.Direct ? 0x80u : 0) |
                                value << 8);
            data += field.Data;
        }
        const std::string body = entries + data;
        const uint32_t offset = static_cast<uint32_t>(bytes_.size());
        std::string head;
        PutU32(head, offset);
        PutU32(head, bodyLength >= 0 ? static_cast<uint32_t>(bodyLength)
                                     : static_cast<uint32_t>(body.size()));
        head += std::string(2, '\0');
        head += static_cast<char>(entryCount >= 0 ? entryCount : static_cast<int>(fields.size()));
        head += '\0';
        bytes_ += head + body;
        return offset;
    }

    // A node; count replaces the number of entries when not negative.
    uint32_t AddNode(const std::vector<TEntry>& entries, uint32_t firstChild = 0,
                     uint32_t firstChildItems = 0, int count = -1)
    {
        std::string node(648, '\0');
        SetU32(node, 0x08, firstChild);
        node[0x11] = static_cast<char>(count >= 0 ? count : static_cast<int>(entries.size()));
        SetU32(node, 0x14, firstChildItems);
        for (size_t i = 0; i < entries.size() && i < 52; ++i) {
            SetU32(node, 0x18 + 12 * i, entries[i].Item);
            SetU32(node, 0x18 + 12 * i + 4, entries[i].Child);
            SetU32(node, 0x18 + 12 * i + 8, entries[i].ChildItems);
        }
        const uint32_t offset = static_cast<uint32_t>(bytes_.size());
        bytes_ += node;
        return offset;
    }

    // The number of items and the root node, which may be patched in later.
    void SetHeader(uint32_t items, uint32_t root)
    {
        SetU32(bytes_, 0xCC, items);
        SetU32(bytes_, 0xEC, root);
    }
    void Patch(uint32_t offset, uint32_t value) { SetU32(bytes_, offset, value); }

    const std::string& Bytes() const { return bytes_; }

private:
    static void PutU32(std::string& out, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    static void SetU32(std::string& out, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }

    std::string bytes_;
};

// Items C, D below the root's first child; A with B below it; E without a parent; F without a
// name.
inline std::string SampleDbxStore()
{
    TDbxBuilder dbx;
    const uint32_t a = dbx.AddItem(TDbxBuilder::Folder(1, 0, "Local Folders"));
    const uint32_t b = dbx.AddItem(TDbxBuilder::Folder(2, 1, "Inbox", "Inbox.dbx"));
    const uint32_t c = dbx.AddItem(TDbxBuilder::Folder(3, 2, "Sub"));
    const uint32_t d = dbx.AddItem(TDbxBuilder::Folder(4, 0, "Outbox"));
    const uint32_t e = dbx.AddItem(TDbxBuilder::Folder(9, 77, "Orphan"));
    const uint32_t f = dbx.AddItem({TDbxBuilder::Direct(0, 12), TDbxBuilder::Direct(1, 5)});
    const uint32_t below = dbx.AddNode({{b}});
    const uint32_t first = dbx.AddNode({{c}, {d}});
    const uint32_t root = dbx.AddNode({{a, below, 1}, {e}, {f}}, first, 2);
    dbx.SetHeader(6, root);
    return dbx.Bytes();
}
