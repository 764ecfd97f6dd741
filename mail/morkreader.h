// Reader of Mork, the text database of the mail client's folder cache: the column dictionary,
// the atom (value) dictionaries and every table with its rows and cells, read in one pass by a
// character-driven state machine. Atom references are resolved and escapes decoded. The reader
// never validates: whatever the text holds ends in some result, never in a read outside it.
#pragma once

#include "foundation/expressions/statemachine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TColumnRecord {
    uint32_t Id = 0;
    std::string Text;
};

// Pairs of an id and a text, in the order added. Lookups by id see the pairs as sorted by id
// and, for equal ids, by text: the first of those is found.
class TColumnRecordList {
public:
    void Add(uint32_t id, std::string text);
    int32_t Count() const { return static_cast<int32_t>(records_.size()); }
    const TColumnRecord& Item(int32_t index) const { return records_[static_cast<size_t>(index)]; }
    // Nullptr when no pair has the id.
    const std::string* FindId(uint32_t id) const;
    // The first pair in the order added with that id (the slow search of row texts).
    const std::string* FindIdLinear(uint32_t id) const;
    // A cell of a row: replaces the text of the first pair with that id, else adds one.
    void SetOrAdd(uint32_t id, std::string text);
    void Clear();

private:
    std::vector<TColumnRecord> records_;
    // Lowest text per id, kept as pairs arrive, so that a lookup never waits for a sort.
    std::map<uint32_t, size_t> lowest_;
    // Per id: the first pair in the order added (the one SetOrAdd replaces), and the lowest
    // text among the later ones, whose texts never change.
    std::map<uint32_t, size_t> first_;
    std::map<uint32_t, size_t> lowestLater_;
};

class TTableRow {
public:
    explicit TTableRow(std::string idText);

    TColumnRecordList Cells;
    std::string IdText;
    // The id text without a leading "-" read as hexadecimal; 0xFFFFFFFF when it is not.
    uint32_t RowId;
};

class TMorkTable {
public:
    int32_t RowCount() const { return static_cast<int32_t>(Rows.size()); }
    TTableRow& Row(int32_t index) { return *Rows[static_cast<size_t>(index)]; }

    std::string IdText;
    std::string ScopeName;
    std::string Kind;
    std::vector<std::unique_ptr<TTableRow>> Rows;
    bool AttributesRead = false;
    // Bracketed row texts met in the attribute part, looked up by their "[id(" beginning.
    std::vector<std::string> RowTexts;
    bool RowsSorted = false;
    uint32_t ScopeId = 0;
};

class TMorkTablesList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TMorkTable& Item(int32_t index) { return *items_[static_cast<size_t>(index)]; }
    TMorkTable& Append();
    void Remove(TMorkTable* table);

private:
    std::vector<std::unique_ptr<TMorkTable>> items_;
};

class TMorkDatabaseReader : public TStateMachine {
public:
    TMorkDatabaseReader();
    ~TMorkDatabaseReader() override;

    HRESULT Run(int32_t initialState, const char* text, const std::atomic<bool>* cancel,
                size_t length) override;
    // Parses the whole text from state 0. The result is the state machine's code; a text that
    // ends outside the top level gives SM_E_UNEXPECTED_END, which callers may ignore.
    HRESULT Run(const char* text, size_t length, const std::atomic<bool>* cancel = nullptr);

    // Empty when the column is unknown.
    std::string GetColumnName(uint32_t columnId) const;

    TColumnRecordList& Columns() { return columns_; }
    TColumnRecordList& Atoms() { return atoms_; }
    TMorkTablesList& Tables() { return tables_; }

    // Rows written outside any table update the table rows they name (off unless set).
    bool UpdateRowsOutsideTables = false;

protected:
    void SetUp() override;
    void BeforeRun() override;
    // Whether a column's values are 16-bit text.
    virtual bool IsWideColumn(uint32_t columnId);

private:
    using TAction = void (TMorkDatabaseReader::*)(const char*, const char*, int32_t&, int32_t&,
                                                  int32_t, bool, const char*);

    void Mark(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void TakeKey(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void AddColumn(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void AddAtom(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void SkipEscape(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void OpenTableBody(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void StartTable(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void TableAttributes(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void RowReference(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void EndOfReferences(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void StartRow(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void CellColumn(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void CellValue(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);
    void RowOutsideTable(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*);

    // The text from the token start up to the current character.
    std::string Token(const char* current) const;
    std::string_view Rest(const char* from, const char* current) const;
    void MoveRow(const std::string& id);
    void MoveRowByScan(const std::string& id);
    // The index of where rows and row texts lie, kept as tables, rows and row texts come and go.
    void TableOpened(TMorkTable& table);
    void RowAdded(TMorkTable& table, const TTableRow& row);
    void RowRemoved(TMorkTable& table, const TTableRow& row);
    void RowTextAdded(TMorkTable& table, const std::string& rowText);
    void TableRemoved(TMorkTable& table);
    void SortRows(TMorkTable& table);
    void ParseRowText(std::string_view rowText, TTableRow* target);
    bool FindRowText(TMorkTable& table, const std::string& id, std::string& rowText);
    std::string DecodeValue(uint32_t columnId, std::string_view value);

    const char* text_ = nullptr;
    const char* end_ = nullptr;
    // The first character of the token; nullptr before the first mark.
    const char* tokenBegin_ = nullptr;
    std::string pendingKey_;
    TColumnRecordList columns_;
    TColumnRecordList atoms_;
    TMorkTablesList tables_;
    TMorkTable* table_ = nullptr;
    TTableRow* row_ = nullptr;
    uint32_t column_ = 0;

    // Tables by the order they were opened; per scope and row id (or row-text id) the tables
    // that hold such a row (with how many) or row text, and per scope the tables whose rows are
    // not sorted. A row reference thus finds the first table that can answer it, and sorts the
    // tables before it, without visiting every table of the scope.
    std::map<const TMorkTable*, uint64_t> order_;
    std::map<uint64_t, TMorkTable*> byOrder_;
    uint64_t nextOrder_ = 0;
    std::map<std::pair<uint32_t, uint32_t>, std::map<uint64_t, uint32_t>> rowHolders_;
    std::map<std::pair<uint32_t, std::string>, std::map<uint64_t, uint32_t>> textHolders_;
    std::map<uint32_t, std::map<uint64_t, TMorkTable*>> unsorted_;
};

// Reads a hexadecimal text of at most 32 bits; false for anything else (an empty text too).
bool TryReadHex(std::string_view text, uint32_t& value);
