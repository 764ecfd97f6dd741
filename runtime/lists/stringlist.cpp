#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace rt {

namespace {

// Comparison in the user's locale, as the system's text comparisons do everywhere.
int CompareLocale(const std::string& s1, const std::string& s2, bool ignoreCase)
{
    return CompareStringA(LOCALE_USER_DEFAULT, ignoreCase ? NORM_IGNORECASE : 0, s1.data(),
                          static_cast<int>(s1.size()), s2.data(), static_cast<int>(s2.size())) -
           2;
}

// The next character of a null-terminated text; a double-byte character is one character, so
// that its trail byte is never taken for a delimiter or quote.
const char* NextChar(const char* p)
{
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1])
        return p + 2;
    return p + 1;
}

bool IsBlank(char c)
{
    auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= ' ';
}

// Offset of the first c in s, character-wise, or npos.
size_t FindChar(const std::string& s, char c)
{
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    for (const char* p = begin; p < end; p = NextChar(p))
        if (*p == c)
            return static_cast<size_t>(p - begin);
    return std::string::npos;
}

std::string QuotedText(const std::string& s, char quote)
{
    std::string result(1, quote);
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    for (const char* p = begin; p < end;) {
        const char* next = std::min(NextChar(p), end);
        if (*p == quote)
            result += quote;
        result.append(p, next);
        p = next;
    }
    result += quote;
    return result;
}

// Reads a quoted item starting at its opening quote; p ends behind the closing quote. An item
// without a closing quote runs to the end of the text.
std::string ExtractQuoted(const char*& p, char quote)
{
    std::string result;
    ++p;
    while (*p) {
        if (*p == quote) {
            ++p;
            if (*p != quote)
                return result;
            result += quote;
            ++p;
            continue;
        }
        const char* next = NextChar(p);
        result.append(p, next);
        p = next;
    }
    return result;
}

bool NeedsQuotes(const std::string& s, char delimiter, char quote)
{
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    for (const char* p = begin; p < end; p = NextChar(p)) {
        auto u = static_cast<unsigned char>(*p);
        if (u <= ' ' || *p == quote || *p == delimiter)
            return true;
    }
    return false;
}

std::string JoinDelimited(const TStrings& strings, char delimiter, char quote)
{
    int count = strings.Count();
    // A lone empty line must not read back as no line at all.
    if (count == 1 && strings.Get(0).empty())
        return std::string(2, quote);
    std::string result;
    for (int i = 0; i < count; ++i) {
        std::string s = strings.Get(i);
        if (i > 0)
            result += delimiter;
        result += NeedsQuotes(s, delimiter, quote) ? QuotedText(s, quote) : s;
    }
    return result;
}

void SplitDelimited(TStrings& strings, const std::string& text, char delimiter, char quote)
{
    UpdateStrings(strings, [&] {
        strings.Clear();
        const char* p = text.c_str();
        while (IsBlank(*p))
            p = NextChar(p);
        while (*p) {
            std::string item;
            if (*p == quote) {
                item = ExtractQuoted(p, quote);
            } else {
                const char* start = p;
                while (static_cast<unsigned char>(*p) > ' ' && *p != delimiter)
                    p = NextChar(p);
                item.assign(start, p);
            }
            strings.Add(item);
            while (IsBlank(*p))
                p = NextChar(p);
            if (*p == delimiter) {
                // Only a delimiter that ends the text adds the empty item after it.
                if (!*NextChar(p))
                    strings.Add(std::string());
                do
                    p = NextChar(p);
                while (IsBlank(*p));
            }
        }
    });
}

[[noreturn]] void StringListError(const char* text, int data)
{
    throw EStringListError(std::string(text) + " (" + std::to_string(data) + ")");
}

[[noreturn]] void SortedListError()
{
    throw EStringListError("Operation not allowed on sorted list");
}

}  // namespace

// --- TStrings ---------------------------------------------------------------------------------

TObject* TStrings::GetObject(int) const
{
    return nullptr;
}

void TStrings::Put(int index, const std::string& s)
{
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

void TStrings::PutObject(int, TObject*)
{
}

int TStrings::GetCapacity() const
{
    return GetCount();
}

void TStrings::SetCapacity(int)
{
}

int TStrings::Add(const std::string& s)
{
    int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string& s, TObject* object)
{
    int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object)
{
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2)
{
    UpdateStrings(*this, [&] {
        std::string s = Get(index1);
        TObject* object = GetObject(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, s);
        PutObject(index2, object);
    });
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    UpdateStrings(*this, [&] {
        std::string s = Get(curIndex);
        TObject* object = GetObject(curIndex);
        // Checked before the line is taken out, so that a bad target loses nothing.
        if (newIndex < 0 || newIndex >= GetCount())
            StringListError("List index out of bounds", newIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, object);
    });
}

int TStrings::IndexOf(const std::string& s) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const std::string& name) const
{
    for (int i = 0; i < GetCount(); ++i) {
        std::string s = Get(i);
        size_t p = FindChar(s, nameValueSeparator_);
        if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

void TStrings::AddStrings(const TStrings& strings)
{
    UpdateStrings(*this, [&] {
        int count = strings.Count();
        for (int i = 0; i < count; ++i)
            AddObject(strings.Get(i), strings.GetObject(i));
    });
}

void TStrings::Assign(const TStrings& source)
{
    if (&source == this)
        return;
    UpdateStrings(*this, [&] {
        Clear();
        delimiter_ = source.delimiter_;
        quoteChar_ = source.quoteChar_;
        nameValueSeparator_ = source.nameValueSeparator_;
        AddStrings(source);
    });
}

std::string TStrings::GetTextStr() const
{
    std::string result;
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        result += Get(i);
        result += "\r\n";
    }
    return result;
}

void TStrings::SetTextStr(const std::string& text)
{
    UpdateStrings(*this, [&] {
        Clear();
        const char* p = text.c_str();
        while (*p) {
            const char* start = p;
            while (*p && *p != '\r' && *p != '\n')
                ++p;
            Add(std::string(start, p));
            if (*p == '\r')
                ++p;
            if (*p == '\n')
                ++p;
        }
    });
}

void TStrings::LoadFromStream(TStream& stream)
{
    UpdateStrings(*this, [&] {
        int64_t size = std::max<int64_t>(stream.Size() - stream.Position(), 0);
        std::string text(static_cast<size_t>(size), '\0');
        // Streams may hand out less than asked per call: read until done or nothing comes.
        size_t filled = 0;
        while (filled < text.size()) {
            int32_t chunk = static_cast<int32_t>(std::min<size_t>(text.size() - filled, 1 << 30));
            int32_t read = stream.Read(text.data() + filled, chunk);
            if (read <= 0)
                break;
            filled += static_cast<size_t>(read);
        }
        text.resize(filled);
        SetTextStr(text);
    });
}

void TStrings::SaveToStream(TStream& stream) const
{
    std::string text = GetTextStr();
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const
{
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

void TStrings::BeginUpdate()
{
    if (updateCount_ == 0)
        SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate()
{
    // An EndUpdate without its BeginUpdate would silence the list for good.
    if (updateCount_ == 0)
        return;
    if (--updateCount_ == 0)
        SetUpdateState(false);
}

std::string TStrings::Names(int index) const
{
    std::string s = Get(index);
    size_t p = FindChar(s, nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::Values(const std::string& name) const
{
    int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStrings::SetValues(const std::string& name, const std::string& value)
{
    int index = IndexOfName(name);
    if (!value.empty()) {
        if (index < 0)
            index = Add(std::string());
        Put(index, name + nameValueSeparator_ + value);
    } else if (index >= 0) {
        Delete(index);
    }
}

std::string TStrings::ValueFromIndex(int index) const
{
    if (index < 0)
        return std::string();
    std::string s = Get(index);
    size_t p = FindChar(s, nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, const std::string& value)
{
    if (!value.empty()) {
        if (index < 0)
            index = Add(std::string());
        Put(index, Names(index) + nameValueSeparator_ + value);
    } else if (index >= 0) {
        Delete(index);
    }
}

std::string TStrings::DelimitedText() const
{
    return JoinDelimited(*this, delimiter_, quoteChar_);
}

void TStrings::SetDelimitedText(const std::string& text)
{
    SplitDelimited(*this, text, delimiter_, quoteChar_);
}

std::string TStrings::CommaText() const
{
    return JoinDelimited(*this, ',', '"');
}

void TStrings::SetCommaText(const std::string& text)
{
    SplitDelimited(*this, text, ',', '"');
}

void TStrings::SetUpdateState(bool)
{
}

int TStrings::CompareStrings(const std::string& s1, const std::string& s2) const
{
    return CompareLocale(s1, s2, true);
}

// --- TStringList ------------------------------------------------------------------------------

TStringList::~TStringList()
{
    if (ownsObjects_)
        for (Item& item : items_)
            delete item.object;
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount())
        StringListError("List index out of bounds", index);
}

std::string TStringList::Get(int index) const
{
    CheckIndex(index);
    return items_[index].text;
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return items_[index].object;
}

void TStringList::Put(int index, const std::string& s)
{
    if (sorted_)
        SortedListError();
    CheckIndex(index);
    Changing();
    items_[index].text = s;
    Changed();
}

void TStringList::PutObject(int index, TObject* object)
{
    CheckIndex(index);
    Changing();
    items_[index].object = object;
    Changed();
}

void TStringList::SetCapacity(int capacity)
{
    if (capacity < GetCount())
        StringListError("List capacity out of bounds", capacity);
    if (capacity == 0)
        std::vector<Item>().swap(items_);
    else if (capacity > capacity_)
        items_.reserve(static_cast<size_t>(capacity));
    capacity_ = capacity;
}

int TStringList::Add(const std::string& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const std::string& s, TObject* object)
{
    int index = GetCount();
    if (sorted_ && Find(s, index)) {
        if (duplicates_ == dupIgnore)
            return index;
        if (duplicates_ == dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Insert(int index, const std::string& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object)
{
    if (sorted_)
        SortedListError();
    if (index < 0 || index > GetCount())
        StringListError("List index out of bounds", index);
    InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object)
{
    Changing();
    if (GetCount() == capacity_)
        Grow();
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    TObject* object = items_[index].object;
    items_.erase(items_.begin() + index);
    if (ownsObjects_)
        delete object;
    Changed();
}

void TStringList::Clear()
{
    if (items_.empty())
        return;
    Changing();
    std::vector<Item> old;
    old.swap(items_);
    capacity_ = 0;
    if (ownsObjects_)
        for (Item& item : old)
            delete item.object;
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(items_[index1], items_[index2]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    if (sorted_)
        SortedListError();
    CheckIndex(newIndex);
    // The line moves with its object: nothing is deleted on the way.
    Changing();
    Item item = std::move(items_[curIndex]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
    Changed();
}

int TStringList::IndexOf(const std::string& s) const
{
    if (!sorted_)
        return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(const std::string& s, int& index) const
{
    bool found = false;
    int low = 0;
    int high = GetCount() - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = CompareStrings(items_[mid].text, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                // Without duplicates the first hit is the only one; with them the search goes
                // on to the first of the equal lines.
                if (duplicates_ != dupAccept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::Sort()
{
    if (!sorted_ && GetCount() > 1)
        SortItems(nullptr);
}

void TStringList::CustomSort(const TStringListSortCompare& compare)
{
    if (!sorted_ && GetCount() > 1)
        SortItems(compare);
}

void TStringList::SortItems(const TStringListSortCompare& compare)
{
    Changing();
    if (compare) {
        QuickSort(0, GetCount() - 1, compare);
    } else {
        QuickSort(0, GetCount() - 1, [](TStringList& list, int index1, int index2) {
            return list.CompareStrings(list.items_[index1].text, list.items_[index2].text);
        });
    }
    Changed();
}

// Hoare partitioning around the middle line, whose index is followed through the swaps.
void TStringList::QuickSort(int low, int high, const TStringListSortCompare& compare)
{
    while (low < high) {
        int i = low;
        int j = high;
        int pivot = (low + high) / 2;
        while (i <= j) {
            // The bounds only matter for a compare that is not a consistent order.
            while (i < high && compare(*this, i, pivot) < 0)
                ++i;
            while (j > low && compare(*this, j, pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(items_[i], items_[j]);
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        }
        if (low < j)
            QuickSort(low, j, compare);
        low = i;
    }
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == sorted_)
        return;
    if (sorted && GetCount() > 1)
        SortItems(nullptr);
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == caseSensitive_)
        return;
    caseSensitive_ = caseSensitive;
    // Find relies on the order matching the comparison.
    if (sorted_ && GetCount() > 1)
        SortItems(nullptr);
}

void TStringList::SetUpdateState(bool updating)
{
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const std::string& s1, const std::string& s2) const
{
    return CompareLocale(s1, s2, !caseSensitive_);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Grow()
{
    int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
    SetCapacity(capacity_ + delta);
}

}  // namespace rt
