#include "foundation/lists/stringlists.h"

#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

unsigned char AsciiUpper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Reads until count bytes arrived or the stream runs dry; a stream may hand out less at a time.
int32_t ReadUpTo(rt::TStream& stream, void* buffer, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        const int32_t read = stream.Read(static_cast<char*>(buffer) + done, count - done);
        if (read <= 0)
            break;
        done += read;
    }
    return done;
}

// Bytes from the stream's position to its end. A memory stream is read in place.
std::string RemainingBytes(rt::TStream& stream)
{
    const int64_t position = stream.Position();
    const int64_t remaining = std::max<int64_t>(stream.Size() - position, 0);
    if (remaining > std::numeric_limits<int32_t>::max())
        throw rt::EOutOfMemory("Out of memory");
    const auto size = static_cast<size_t>(remaining);
    if (auto* memory = dynamic_cast<rt::TCustomMemoryStream*>(&stream)) {
        std::string text;
        if (size > 0) {
            const char* begin = static_cast<const char*>(memory->Memory()) + position;
            const void* end = std::memchr(begin, 0, size);
            text.assign(begin, end ? static_cast<const char*>(end) : begin + size);
        }
        memory->Seek(int64_t(0), rt::soEnd);
        return text;
    }
    std::string text(size, '\0');
    if (ReadUpTo(stream, text.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size))
        throw rt::EReadError("Stream read error");
    return text;
}

} // namespace

int32_t CompareStringKeys(const std::string& a, const std::string& b, bool caseSensitive)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (!caseSensitive) {
            x = AsciiUpper(x);
            y = AsciiUpper(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// --- TQPXStringItemList -----------------------------------------------------------------------

TQPXStringItemList::TQPXStringItemList(bool ownsObjects, bool threadSafe)
    : TQPXStringRecordList(threadSafe), ownsObjects_(ownsObjects)
{
}

TQPXStringItemList::~TQPXStringItemList()
{
    // The base destructors can no longer reach FinalizeItems of this class.
    Clear();
}

void TQPXStringItemList::FinalizeItems(void* first, int32_t count)
{
    if (ownsObjects_) {
        auto* items = static_cast<TStringItem*>(first);
        for (int32_t i = 0; i < count; ++i)
            delete items[i].Object;
    }
    TQPXStringRecordList::FinalizeItems(first, count);
}

// --- TQPXStringListTemplateBase ---------------------------------------------------------------

std::string TQPXStringListTemplateBase::GetTextStr() const
{
    TQPXListWriteLock lock(items_);
    return rt::TStrings::GetTextStr();
}

void TQPXStringListTemplateBase::SetText(const char* text)
{
    TQPXListWriteLock lock(items_);
    Clear();
    if (!text)
        return;
    for (const char* p = text;;) {
        const char* separator = std::strstr(p, LineSeparator());
        if (!separator) {
            Add(std::string(p));
            return;
        }
        Add(std::string(p, separator));
        p = separator + std::strlen(LineSeparator());
    }
}

void TQPXStringListTemplateBase::SetTextStr(const std::string& text)
{
    SetText(text.c_str());
}

void TQPXStringListTemplateBase::LoadFromStream(rt::TStream& stream)
{
    TQPXListWriteLock lock(items_);
    Clear();
    const std::string text = RemainingBytes(stream);
    SetText(text.c_str());
}

int TQPXStringListTemplateBase::IndexOfName(const std::string& name) const
{
    TQPXListReadLock lock(items_);
    return rt::TStrings::IndexOfName(name);
}

int TQPXStringListTemplateBase::IndexOfObject(const rt::TObject* object) const
{
    TQPXListReadLock lock(items_);
    return rt::TStrings::IndexOfObject(object);
}

void TQPXStringListTemplateBase::AddStrings(const rt::TStrings& strings)
{
    TQPXListWriteLock lock(items_);
    rt::TStrings::AddStrings(strings);
}

void TQPXStringListTemplateBase::Assign(const rt::TStrings& source)
{
    TQPXListWriteLock lock(items_);
    rt::TStrings::Assign(source);
}

// --- TQPXCustomStringList ---------------------------------------------------------------------

TQPXCustomStringList::TQPXCustomStringList(TQPXStringItemList* itemList, bool ownsItemList)
    : TQPXStringListTemplateBase(*itemList), itemList_(itemList), ownsItemList_(ownsItemList)
{
}

TQPXCustomStringList::~TQPXCustomStringList()
{
    if (ownsItemList_)
        delete itemList_;
}

std::string TQPXCustomStringList::Get(int index) const
{
    TQPXListReadLock lock(*itemList_);
    return itemList_->GetItem(index)->Text;
}

void TQPXCustomStringList::Put(int index, const std::string& s)
{
    TQPXListWriteLock lock(*itemList_);
    itemList_->GetItem(index)->Text = s;
}

int TQPXCustomStringList::Add(const std::string& s)
{
    return itemList_->Add(TStringItem{s, nullptr});
}

void TQPXCustomStringList::Insert(int index, const std::string& s)
{
    itemList_->Insert(index, TStringItem{s, nullptr});
}

void TQPXCustomStringList::Delete(int index)
{
    itemList_->Delete(index, 1);
}

void TQPXCustomStringList::Clear()
{
    itemList_->Clear();
}

void TQPXCustomStringList::Exchange(int index1, int index2)
{
    itemList_->Exchange(index1, index2);
}

void TQPXCustomStringList::Move(int curIndex, int newIndex)
{
    TQPXListWriteLock lock(*itemList_);
    if (curIndex == newIndex)
        return;
    const TStringItem item = *itemList_->GetItem(curIndex);
    itemList_->GetItem(newIndex);
    if (Sorted())
        throw EQPXListInsertSortedListError("Cannot call Insert on sorted list");
    // The copy goes in first, so that a failure leaves the list as it was; the old record then
    // leaves without its object, which now belongs to the copy.
    const bool down = newIndex > curIndex;
    itemList_->Insert(down ? newIndex + 1 : newIndex, item);
    const int32_t old = down ? curIndex : curIndex + 1;
    itemList_->GetItem(old)->Object = nullptr;
    itemList_->Delete(old, 1);
}

bool TQPXCustomStringList::Find(const std::string& s, int32_t& index)
{
    return itemList_->Find(TStringItem{s, nullptr}, index);
}

int TQPXCustomStringList::IndexOf(const std::string& s) const
{
    return itemList_->IndexOf(TStringItem{s, nullptr});
}

int TQPXCustomStringList::CompareStrings(const std::string& s1, const std::string& s2) const
{
    return itemList_->CompareKeys(s1, s2);
}

// --- TQPXCustomStringObjectList, TQPXStringList -----------------------------------------------

rt::TObject* TQPXCustomStringObjectList::GetObject(int index) const
{
    TQPXListReadLock lock(ItemList());
    return ItemList().GetItem(index)->Object;
}

void TQPXCustomStringObjectList::PutObject(int index, rt::TObject* object)
{
    TQPXListWriteLock lock(ItemList());
    TStringItem& item = *ItemList().GetItem(index);
    rt::TObject* old = item.Object;
    if (old == object)
        return;
    item.Object = object;
    if (OwnsObjects())
        delete old;
}

int TQPXCustomStringObjectList::AddObject(const std::string& s, rt::TObject* object)
{
    return ItemList().Add(TStringItem{s, object});
}

void TQPXCustomStringObjectList::InsertObject(int index, const std::string& s, rt::TObject* object)
{
    ItemList().Insert(index, TStringItem{s, object});
}

TQPXStringList::TQPXStringList(bool ownsObjects, bool threadSafe)
    : TQPXCustomStringObjectList(new TQPXStringItemList(ownsObjects, threadSafe), true)
{
}

// --- TWideStringList --------------------------------------------------------------------------

std::wstring TWideStringList::GetString(int32_t index)
{
    TQPXListReadLock lock(*this);
    return *GetItem(index);
}

void TWideStringList::SetCaseSensitive(bool caseSensitive)
{
    TQPXListWriteLock lock(*this);
    if (caseSensitive == caseSensitive_)
        return;
    caseSensitive_ = caseSensitive;
    if (Sorted())
        Sort();
    ResetFindCache();
}

int32_t TWideStringList::Compare(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, caseSensitive_ ? 0 : NORM_IGNORECASE, a.data(),
                          static_cast<int>(a.size()), b.data(), static_cast<int>(b.size())) -
           CSTR_EQUAL;
}

void TWideStringList::LoadFromStream(rt::TStream& stream, bool forceUnicode)
{
    TQPXListWriteLock lock(*this);
    Clear();
    const int64_t start = stream.Position();
    unsigned char mark[2] = {};
    const bool marked = ReadUpTo(stream, mark, 2) == 2;
    const bool littleEndian = marked && mark[0] == 0xFF && mark[1] == 0xFE;
    const bool bigEndian = marked && mark[0] == 0xFE && mark[1] == 0xFF;
    if (!littleEndian && !bigEndian)
        stream.SetPosition(start);
    if (littleEndian || bigEndian || forceUnicode)
        LoadUtf16(stream, bigEndian);
    else
        LoadAnsi(stream);
}

void TWideStringList::LoadUtf16(rt::TStream& stream, bool bigEndian)
{
    constexpr int32_t kBlockSize = 4096;
    // One more byte for a character split between two reads.
    std::vector<unsigned char> block(kBlockSize + 1);
    size_t carried = 0;
    std::wstring line;
    // The partner of the line end just seen: CR LF and LF CR are one line end.
    wchar_t partner = 0;
    for (;;) {
        const int32_t read = stream.Read(block.data() + carried, kBlockSize);
        if (read <= 0)
            break;
        const size_t total = carried + static_cast<size_t>(read);
        size_t i = 0;
        for (; i + 1 < total; i += 2) {
            const auto c = static_cast<wchar_t>(bigEndian ? block[i] << 8 | block[i + 1]
                                                          : block[i] | block[i + 1] << 8);
            if (partner && c == partner) {
                partner = 0;
                continue;
            }
            partner = 0;
            if (c == L'\r' || c == L'\n') {
                Add(line);
                line.clear();
                partner = c == L'\r' ? L'\n' : L'\r';
            } else {
                line += c;
            }
        }
        carried = total - i;
        if (carried)
            block[0] = block[i];
    }
    // A last odd byte is not a character.
    if (!line.empty())
        Add(line);
}

void TWideStringList::LoadAnsi(rt::TStream& stream)
{
    std::string text;
    char buffer[4096];
    for (int32_t read; (read = ReadUpTo(stream, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(read));
    rt::TStringList lines;
    lines.SetTextStr(text);
    for (int i = 0; i < lines.Count(); ++i)
        Add(rt::AnsiToWide(lines.Get(i)));
}

// --- TQPXIntegerList --------------------------------------------------------------------------

int32_t TQPXIntegerList::GetItem(int32_t index)
{
    TQPXListReadLock lock(*this);
    return *TQPXTypedList::GetItem(index);
}

int32_t TQPXIntegerList::Compare(const int32_t& a, const int32_t& b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}
