#include "mail/morkreader.h"

#include "mail/mozillaescape.h"
#include "runtime/text/sysutils.h"

#include <algorithm>

namespace {

// The states of the grammar; 5 (the top level) is the only final one.
enum : int32_t {
    msBeforeColumns = 0,
    msColumns = 1,
    msNestedMarker = 2,
    msColumnKey = 3,
    msColumnValue = 4,
    msTopLevel = 5,
    msAtoms = 6,
    msAtomKey = 7,
    msAtomValue = 8,
    msTable = 9,
    msTableAttributes = 10,
    msAfterRow = 11,
    msComment = 12,
    msColumnsComment = 13,
    msGroup = 14,
    msRowOutsideTables = 15,
    msRow = 16,
    msCellColumn = 17,
    msCellValue = 18,
    msStateCount = 19,
};

constexpr char LineEnd = '\r';

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

std::string TrimTrailing(std::string_view text, std::string_view blanks)
{
    const size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text)
{
    return rt::Trim(text);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && rt::SameText(text.substr(0, prefix.size()), prefix);
}

uint32_t HexOrZero(std::string_view text)
{
    uint32_t value = 0;
    return TryReadHex(text, value) ? value : 0;
}

// The table header "id:scope(...)": the id without a leading "-", the scope up to the first "(".
void SplitHeader(std::string_view header, std::string& id, std::string& scope)
{
    id.clear();
    scope.clear();
    const size_t colon = header.find(':');
    if (colon == std::string_view::npos)
        return;
    id = std::string(header.substr(0, colon));
    if (!id.empty() && id[0] == '-')
        id.erase(0, 1);
    std::string_view rest = header.substr(colon + 1);
    rest = rest.substr(0, rest.find('('));
    scope = Trim(rest);
}

} // namespace

bool TryReadHex(std::string_view text, uint32_t& value)
{
    if (text.empty())
        return false;
    uint64_t result = 0;
    for (const char c : text) {
        const int digit = rt::HexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            return false;
        result = result * 16 + static_cast<uint64_t>(digit);
        if (result > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

// ---- TColumnRecordList -----------------------------------------------------------------------

void TColumnRecordList::Add(uint32_t id, std::string text)
{
    records_.push_back(TColumnRecord{id, std::move(text)});
    const size_t index = records_.size() - 1;
    const auto [it, added] = lowest_.emplace(id, index);
    if (!added && records_[index].Text < records_[it->second].Text)
        it->second = index;
    if (first_.emplace(id, index).second)
        return;
    const auto [later, first] = lowestLater_.emplace(id, index);
    if (!first && records_[index].Text < records_[later->second].Text)
        later->second = index;
}

const std::string* TColumnRecordList::FindId(uint32_t id) const
{
    const auto it = lowest_.find(id);
    return it == lowest_.end() ? nullptr : &records_[it->second].Text;
}

const std::string* TColumnRecordList::FindIdLinear(uint32_t id) const
{
    const auto it = first_.find(id);
    return it == first_.end() ? nullptr : &records_[it->second].Text;
}

void TColumnRecordList::SetOrAdd(uint32_t id, std::string text)
{
    const auto first = first_.find(id);
    if (first == first_.end()) {
        Add(id, std::move(text));
        return;
    }
    records_[first->second].Text = std::move(text);
    // The first pair wins a tie, as it comes first.
    size_t lowest = first->second;
    const auto later = lowestLater_.find(id);
    if (later != lowestLater_.end() && records_[later->second].Text < records_[lowest].Text)
        lowest = later->second;
    lowest_[id] = lowest;
}

void TColumnRecordList::Clear()
{
    records_.clear();
    lowest_.clear();
    first_.clear();
    lowestLater_.clear();
}

// ---- rows and tables -------------------------------------------------------------------------

TTableRow::TTableRow(std::string idText) : IdText(std::move(idText)), RowId(0xFFFFFFFF)
{
    std::string_view digits = IdText;
    if (!digits.empty() && digits[0] == '-')
        digits.remove_prefix(1);
    if (!TryReadHex(digits, RowId))
        RowId = 0xFFFFFFFF;
}

TMorkTable& TMorkTablesList::Append()
{
    items_.push_back(std::make_unique<TMorkTable>());
    return *items_.back();
}

void TMorkTablesList::Remove(TMorkTable* table)
{
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [table](const auto& item) { return item.get() == table; });
    if (it != items_.end())
        items_.erase(it);
}

// ---- TMorkDatabaseReader ---------------------------------------------------------------------

TMorkDatabaseReader::TMorkDatabaseReader() = default;
TMorkDatabaseReader::~TMorkDatabaseReader() = default;

void TMorkDatabaseReader::SetUp()
{
    SetCapacity(msStateCount);
    for (int32_t state = 0; state < msStateCount; ++state) {
        AddState(state, state == msTopLevel);
        // Anything the grammar does not name is consumed in place.
        SetDefaultTransition(state, state, nullptr, 1);
    }
    const auto add = [this](int32_t state, char c, int32_t next, TAction action) {
        AddTransition(state, c, next, action ? Action(action) : TStateAction(), 1);
    };
    using R = TMorkDatabaseReader;
    add(msBeforeColumns, '<', msColumns, nullptr);
    add(msBeforeColumns, '/', msComment, nullptr);
    add(msColumns, '/', msColumnsComment, nullptr);
    add(msColumns, '(', msColumnKey, &R::Mark);
    add(msColumns, '<', msNestedMarker, nullptr);
    add(msColumns, '>', msTopLevel, nullptr);
    add(msNestedMarker, '>', msColumns, nullptr);
    add(msColumnKey, '=', msColumnValue, &R::TakeKey);
    add(msColumnValue, ')', msColumns, &R::AddColumn);
    add(msTopLevel, '<', msAtoms, &R::Mark);
    add(msTopLevel, '{', msTable, &R::OpenTableBody);
    add(msTopLevel, '@', msGroup, nullptr);
    add(msTopLevel, '[', msRowOutsideTables, &R::Mark);
    add(msAtoms, '(', msAtomKey, &R::TakeKey);
    add(msAtoms, '=', msAtomValue, &R::Mark);
    add(msAtoms, '>', msTopLevel, nullptr);
    add(msAtomKey, '=', msAtomValue, &R::TakeKey);
    add(msAtomValue, ')', msAtoms, &R::AddAtom);
    add(msAtomValue, '\\', msAtomValue, &R::SkipEscape);
    add(msTable, '[', msRow, &R::Mark);
    add(msTable, '{', msTableAttributes, &R::StartTable);
    add(msTable, ' ', msTable, &R::RowReference);
    add(msTable, '}', msTopLevel, &R::EndOfReferences);
    add(msTable, '@', msGroup, nullptr);
    add(msTableAttributes, '}', msTable, &R::TableAttributes);
    add(msAfterRow, '[', msRow, &R::EndOfReferences);
    add(msAfterRow, '}', msTopLevel, &R::EndOfReferences);
    add(msComment, LineEnd, msBeforeColumns, nullptr);
    add(msColumnsComment, LineEnd, msColumns, nullptr);
    add(msGroup, '@', msTopLevel, nullptr);
    add(msRowOutsideTables, ']', msTopLevel, &R::RowOutsideTable);
    add(msRow, '(', msCellColumn, &R::StartRow);
    add(msRow, ']', msAfterRow, nullptr);
    add(msCellColumn, '=', msCellValue, &R::CellColumn);
    add(msCellColumn, '^', msCellValue, &R::CellColumn);
    add(msCellColumn, '\\', msCellColumn, &R::SkipEscape);
    add(msCellValue, ')', msRow, &R::CellValue);
    add(msCellValue, '\\', msCellValue, &R::SkipEscape);
}

void TMorkDatabaseReader::BeforeRun()
{
    tokenBegin_ = nullptr;
    pendingKey_.clear();
    table_ = nullptr;
    row_ = nullptr;
    column_ = 0;
}

HRESULT TMorkDatabaseReader::Run(int32_t initialState, const char* text,
                                 const std::atomic<bool>* cancel, size_t length)
{
    if (text == nullptr)
        length = 0;
    text_ = text;
    end_ = text + length;
    return TStateMachine::Run(initialState, text, cancel, length);
}

HRESULT TMorkDatabaseReader::Run(const char* text, size_t length, const std::atomic<bool>* cancel)
{
    return Run(msBeforeColumns, text, cancel, length);
}

bool TMorkDatabaseReader::IsWideColumn(uint32_t)
{
    return false;
}

std::string TMorkDatabaseReader::GetColumnName(uint32_t columnId) const
{
    const std::string* name = columns_.FindId(columnId);
    return name != nullptr ? *name : std::string();
}

std::string_view TMorkDatabaseReader::Rest(const char* from, const char* current) const
{
    if (from == nullptr || from >= current)
        return {};
    return std::string_view(from, static_cast<size_t>(current - from));
}

std::string TMorkDatabaseReader::Token(const char* current) const
{
    return std::string(Rest(tokenBegin_, current));
}

// ---- actions ---------------------------------------------------------------------------------

void TMorkDatabaseReader::Mark(const char*, const char*, int32_t&, int32_t&, int32_t, bool,
                               const char* current)
{
    // The token is what lies strictly behind the marked character.
    tokenBegin_ = current + 1;
}

void TMorkDatabaseReader::TakeKey(const char* text, const char* last, int32_t& nextState,
                                  int32_t& advance, int32_t state, bool atEnd, const char* current)
{
    if (*current != LineEnd)
        pendingKey_ = Token(current);
    Mark(text, last, nextState, advance, state, atEnd, current);
}

void TMorkDatabaseReader::AddColumn(const char*, const char*, int32_t&, int32_t&, int32_t, bool,
                                    const char* current)
{
    std::string value = rt::StringReplace(Token(current), "\\)", ")", rt::rfReplaceAll);
    const std::string key =
        pendingKey_.find('\r') != std::string::npos ? Trim(pendingKey_) : pendingKey_;
    columns_.Add(HexOrZero(key), std::move(value));
    pendingKey_.clear();
}

void TMorkDatabaseReader::AddAtom(const char*, const char*, int32_t& nextState, int32_t&, int32_t,
                                  bool, const char* current)
{
    const bool escaped = current - text_ >= 1 && current[-1] == '\\' &&
                         !(current - text_ >= 2 && current[-2] == '\\');
    const bool dollarFollows = current + 1 < end_ && current[1] == '$';
    if (escaped || dollarFollows) {
        nextState = msAtomValue;
        return;
    }
    std::string value = rt::StringReplace(Token(current), "\\)", ")", rt::rfReplaceAll);
    const std::string key =
        pendingKey_.find('\r') != std::string::npos ? Trim(pendingKey_) : pendingKey_;
    atoms_.Add(HexOrZero(key), std::move(value));
    pendingKey_.clear();
}

void TMorkDatabaseReader::SkipEscape(const char*, const char*, int32_t&, int32_t& advance, int32_t,
                                     bool, const char* current)
{
    advance = 2;
    if (current + 2 < end_ && IsLineBreak(current[1]) && IsLineBreak(current[2]))
        advance = 3;
}

void TMorkDatabaseReader::OpenTableBody(const char* text, const char* last, int32_t& nextState,
                                        int32_t& advance, int32_t state, bool atEnd,
                                        const char* current)
{
    // A table starts a line after a dictionary or another table; a "{" anywhere else is text.
    const ptrdiff_t before = current - text_;
    const bool opens = before >= 3   ? current[-3] == '>' || current[-3] == '}'
                       : before >= 1 ? current[-1] == '>'
                                     : false;
    if (opens)
        Mark(text, last, nextState, advance, state, atEnd, current);
    else
        nextState = msTopLevel;
}

void TMorkDatabaseReader::StartTable(const char* text, const char* last, int32_t& nextState,
                                     int32_t& advance, int32_t state, bool atEnd,
                                     const char* current)
{
    const std::string header = Trim(Token(current));
    if (header.empty())
        return;
    TMorkTable& table = tables_.Append();
    TableOpened(table);
    std::string scope;
    SplitHeader(header, table.IdText, scope);
    if (!scope.empty() && scope[0] == '^') {
        uint32_t id = 0;
        if (TryReadHex(std::string_view(scope).substr(1), id)) {
            if (const std::string* name = columns_.FindId(id)) {
                table.ScopeId = id;
                table.ScopeName = *name;
            }
        }
    } else {
        table.ScopeName = scope;
    }
    table_ = &table;
    Mark(text, last, nextState, advance, state, atEnd, current);
}

void TMorkDatabaseReader::TableAttributes(const char* text, const char* last, int32_t& nextState,
                                          int32_t& advance, int32_t state, bool atEnd,
                                          const char* current)
{
    if (table_ != nullptr && table_->AttributesRead) {
        nextState = msTopLevel;
        return;
    }
    const std::string token = Token(current);
    if (table_ != nullptr) {
        const size_t open = token.find('[');
        const size_t close = open == std::string::npos ? open : token.find(']', open);
        if (open != std::string::npos && open > 0 && close != std::string::npos) {
            table_->RowTexts.push_back(token.substr(open, close - open + 2));
            RowTextAdded(*table_, table_->RowTexts.back());
        }

        const std::string trimmed = Trim(token);
        table_->Kind = trimmed;
        if (StartsWithNoCase(trimmed, "(k^")) {
            std::string_view digits = std::string_view(trimmed).substr(3);
            digits = digits.substr(0, digits.find_first_of("):"));
            uint32_t id = 0;
            if (TryReadHex(digits, id))
                if (const std::string* name = columns_.FindId(id))
                    table_->Kind = *name;
        }
        table_->AttributesRead = true;
    }
    Mark(text, last, nextState, advance, state, atEnd, current);
}

void TMorkDatabaseReader::RowReference(const char*, const char*, int32_t&, int32_t&, int32_t, bool,
                                       const char* current)
{
    if (table_ == nullptr)
        return;
    const char* p = current;
    for (;;) {
        if (p == text_)
            return;
        --p;
        if (*p == '}' || *p == '^')
            return;
        if (*p == ' ')
            break;
    }
    const std::string id = Trim(Rest(p + 1, current));
    if (id.empty())
        return;
    std::string rowText;
    if (FindRowText(*table_, id, rowText))
        ParseRowText(rowText, nullptr);
    else
        MoveRow(id);
}

void TMorkDatabaseReader::EndOfReferences(const char* text, const char* last, int32_t& nextState,
                                          int32_t& advance, int32_t state, bool atEnd,
                                          const char* current)
{
    const std::string ids = Trim(Token(current));
    size_t start = 0;
    while (start < ids.size() && !IsCancelled()) {
        size_t stop = ids.find(' ', start);
        if (stop == std::string::npos)
            stop = ids.size();
        const std::string id = Trim(std::string_view(ids).substr(start, stop - start));
        if (!id.empty())
            MoveRow(id);
        start = stop + 1;
    }
    Mark(text, last, nextState, advance, state, atEnd, current);
}

void TMorkDatabaseReader::StartRow(const char*, const char*, int32_t&, int32_t&, int32_t, bool,
                                   const char* current)
{
    const std::string id = Trim(Token(current));
    if (!id.empty()) {
        row_ = nullptr;
        if (table_ != nullptr) {
            table_->Rows.push_back(std::make_unique<TTableRow>(id));
            row_ = table_->Rows.back().get();
            RowAdded(*table_, *row_);
        }
    }
    // Later cells of the same row find an empty id here and make no new row.
    tokenBegin_ = current + 1;
}

void TMorkDatabaseReader::CellColumn(const char*, const char*, int32_t& nextState, int32_t&,
                                     int32_t, bool, const char* current)
{
    std::string column;
    if (tokenBegin_ != nullptr && tokenBegin_ < current && *tokenBegin_ == '^') {
        column = TrimTrailing(Rest(tokenBegin_ + 1, current), " \r\n");
        if (column.empty()) {
            // "(^" opens a column id: the "^" is not yet the separator.
            nextState = msCellColumn;
            return;
        }
    } else if (tokenBegin_ != nullptr && tokenBegin_ == current && *current == '^') {
        nextState = msCellColumn;
        return;
    } else {
        column = Token(current);
    }
    column_ = HexOrZero(column);
    tokenBegin_ = *current == '=' ? current + 1 : current;
}

void TMorkDatabaseReader::CellValue(const char*, const char*, int32_t&, int32_t&, int32_t, bool,
                                    const char* current)
{
    std::string value;
    if (tokenBegin_ != nullptr && tokenBegin_ < current && *tokenBegin_ == '^') {
        const std::string id = TrimTrailing(Rest(tokenBegin_ + 1, current), " \t\r\n");
        uint32_t atomId = 0;
        const std::string* atom = TryReadHex(id, atomId) ? atoms_.FindId(atomId) : nullptr;
        value = atom != nullptr ? *atom : Token(current);
    } else {
        value = Token(current);
    }
    if (!value.empty() && row_ != nullptr)
        row_->Cells.Add(column_, DecodeValue(column_, value));
    tokenBegin_ = current + 1;
}

void TMorkDatabaseReader::RowOutsideTable(const char*, const char*, int32_t&, int32_t&, int32_t,
                                          bool, const char* current)
{
    if (!UpdateRowsOutsideTables)
        return;
    const std::string token = Token(current);
    std::string id, scope;
    SplitHeader(token, id, scope);
    uint32_t scopeId = 0;
    if (scope.empty() || scope[0] != '^' || !TryReadHex(std::string_view(scope).substr(1), scopeId))
        return;
    for (int32_t t = 0; t < tables_.Count() && !IsCancelled(); ++t) {
        TMorkTable& table = tables_.Item(t);
        if (table.ScopeId != scopeId)
            continue;
        for (auto& row : table.Rows) {
            if (row->IdText == id) {
                table_ = &table;
                ParseRowText(token, row.get());
                return;
            }
        }
    }
}

// ---- rows met by reference -------------------------------------------------------------------

bool TMorkDatabaseReader::FindRowText(TMorkTable& table, const std::string& id,
                                      std::string& rowText)
{
    const std::string prefix = "[" + id + "(";
    for (const std::string& text : table.RowTexts) {
        if (text.compare(0, prefix.size(), prefix) == 0) {
            rowText = text;
            return true;
        }
    }
    return false;
}

// The other tables of the current table's scope are asked in the order they were opened; the
// first that holds the row gives it up, or the first with a row text of that id has it parsed.
// A hexadecimal id sorts the rows of every table it asks.
void TMorkDatabaseReader::MoveRow(const std::string& id)
{
    if (table_ == nullptr)
        return;
    // A row text of an id with "(" in it could match texts that begin differently.
    if (id.find('(') != std::string::npos) {
        MoveRowByScan(id);
        return;
    }
    uint32_t rowId = 0;
    // A text that is not hexadecimal names no row, however other rows' ids failed to read.
    const bool numeric = TryReadHex(id, rowId);
    const uint32_t scope = table_->ScopeId;
    const uint64_t current = order_[table_];
    constexpr uint64_t none = UINT64_MAX;
    const auto firstOther = [current](const std::map<uint64_t, uint32_t>* holders) {
        if (holders == nullptr)
            return none;
        for (const auto& [order, count] : *holders)
            if (order != current)
                return order;
        return none;
    };
    uint64_t withRow = none;
    if (numeric) {
        const auto it = rowHolders_.find({scope, rowId});
        withRow = firstOther(it == rowHolders_.end() ? nullptr : &it->second);
    }
    const auto texts = textHolders_.find({scope, id});
    const uint64_t withText = firstOther(texts == textHolders_.end() ? nullptr : &texts->second);
    const uint64_t answering = std::min(withRow, withText);

    if (numeric) {
        auto& unsorted = unsorted_[scope];
        for (auto it = unsorted.begin(); it != unsorted.end() && it->first <= answering;) {
            if (IsCancelled())
                return;
            TMorkTable* table = it->second;
            ++it;
            if (table != table_)
                SortRows(*table);
        }
    }
    if (answering == none || IsCancelled())
        return;
    TMorkTable* other = byOrder_[answering];
    if (answering == withRow) {
        const auto it =
            std::lower_bound(other->Rows.begin(), other->Rows.end(), rowId,
                             [](const auto& row, uint32_t key) { return row->RowId < key; });
        if (it != other->Rows.end() && (*it)->RowId == rowId) {
            std::unique_ptr<TTableRow> row = std::move(*it);
            other->Rows.erase(it);
            RowRemoved(*other, *row);
            table_->Rows.push_back(std::move(row));
            RowAdded(*table_, *table_->Rows.back());
            if (other->Rows.empty()) {
                TableRemoved(*other);
                tables_.Remove(other);
            }
            return;
        }
    }
    std::string rowText;
    if (FindRowText(*other, id, rowText))
        ParseRowText(rowText, nullptr);
}

// Such an id is not hexadecimal: only row texts can answer, looked for table by table.
void TMorkDatabaseReader::MoveRowByScan(const std::string& id)
{
    for (int32_t t = 0; t < tables_.Count() && !IsCancelled(); ++t) {
        TMorkTable& other = tables_.Item(t);
        if (&other == table_ || other.ScopeId != table_->ScopeId)
            continue;
        std::string rowText;
        if (FindRowText(other, id, rowText)) {
            ParseRowText(rowText, nullptr);
            return;
        }
    }
}

void TMorkDatabaseReader::SortRows(TMorkTable& table)
{
    if (table.RowsSorted)
        return;
    std::stable_sort(table.Rows.begin(), table.Rows.end(),
                     [](const auto& a, const auto& b) { return a->RowId < b->RowId; });
    table.RowsSorted = true;
    unsorted_[table.ScopeId].erase(order_[&table]);
}

void TMorkDatabaseReader::TableOpened(TMorkTable& table)
{
    byOrder_[nextOrder_] = &table;
    order_[&table] = nextOrder_++;
}

void TMorkDatabaseReader::RowAdded(TMorkTable& table, const TTableRow& row)
{
    const uint64_t order = order_[&table];
    ++rowHolders_[{table.ScopeId, row.RowId}][order];
    table.RowsSorted = false;
    unsorted_[table.ScopeId][order] = &table;
}

void TMorkDatabaseReader::RowRemoved(TMorkTable& table, const TTableRow& row)
{
    const auto holders = rowHolders_.find({table.ScopeId, row.RowId});
    if (holders == rowHolders_.end())
        return;
    const auto it = holders->second.find(order_[&table]);
    if (it != holders->second.end() && --it->second == 0)
        holders->second.erase(it);
    if (holders->second.empty())
        rowHolders_.erase(holders);
}

void TMorkDatabaseReader::RowTextAdded(TMorkTable& table, const std::string& rowText)
{
    // "[" id "(" ...: texts without "(" begin with no id a reference could name.
    const size_t open = rowText.find('(');
    if (open == std::string::npos || rowText.empty() || rowText[0] != '[')
        return;
    ++textHolders_[{table.ScopeId, rowText.substr(1, open - 1)}][order_[&table]];
}

void TMorkDatabaseReader::TableRemoved(TMorkTable& table)
{
    const uint64_t order = order_[&table];
    for (const std::string& rowText : table.RowTexts) {
        const size_t open = rowText.find('(');
        if (open == std::string::npos || rowText[0] != '[')
            continue;
        const auto holders = textHolders_.find({table.ScopeId, rowText.substr(1, open - 1)});
        if (holders == textHolders_.end())
            continue;
        holders->second.erase(order);
        if (holders->second.empty())
            textHolders_.erase(holders);
    }
    unsorted_[table.ScopeId].erase(order);
    byOrder_.erase(order);
    order_.erase(&table);
}

void TMorkDatabaseReader::ParseRowText(std::string_view rowText, TTableRow* target)
{
    if (!rowText.empty() && rowText[0] == '[')
        rowText.remove_prefix(1);
    TTableRow* row = target;
    if (row == nullptr) {
        if (table_ == nullptr)
            return;
        table_->Rows.push_back(
            std::make_unique<TTableRow>(Trim(rowText.substr(0, rowText.find('(')))));
        row = table_->Rows.back().get();
        RowAdded(*table_, *row);
    }
    const size_t n = rowText.size();
    // Up to the first of stops, stepping over backslash escapes.
    const auto scan = [&](size_t from, std::string_view stops) {
        while (from < n && stops.find(rowText[from]) == std::string_view::npos)
            from += rowText[from] == '\\' ? 2 : 1;
        return std::min(from, n);
    };
    size_t open = rowText.find('(');
    while (open != std::string_view::npos && !IsCancelled()) {
        size_t start = open + 1;
        if (start < n && (rowText[start] == '=' || rowText[start] == '^'))
            ++start;
        const size_t separator = scan(start, "=^)");
        if (separator >= n)
            break;
        if (rowText[separator] == ')') {
            open = rowText.find('(', separator + 1);
            continue;
        }
        const uint32_t column = HexOrZero(Trim(rowText.substr(start, separator - start)));
        const size_t close = scan(separator + 1, ")");
        const std::string_view raw = rowText.substr(separator + 1, close - separator - 1);
        std::string value(raw);
        if (rowText[separator] == '^') {
            uint32_t atomId = 0;
            const std::string* atom = TryReadHex(TrimTrailing(raw, " \t\r\n"), atomId)
                                          ? atoms_.FindIdLinear(atomId)
                                          : nullptr;
            value = atom != nullptr ? *atom : "^" + value;
        }
        if (target != nullptr)
            row->Cells.SetOrAdd(column, std::move(value));
        else
            row->Cells.Add(column, std::move(value));
        if (close >= n)
            break;
        open = rowText.find('(', close + 1);
    }
}

std::string TMorkDatabaseReader::DecodeValue(uint32_t columnId, std::string_view value)
{
    std::string decoded = DecodeMozillaEscapes(value);
    if (!IsWideColumn(columnId))
        return decoded;
    std::wstring wide(decoded.size() / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<uint8_t>(decoded[2 * i]) |
                                       static_cast<uint8_t>(decoded[2 * i + 1]) << 8);
    return rt::WideToAnsi(wide);
}
