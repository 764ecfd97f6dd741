// The table builder: turns every cell of a table model into one rich-text renderer (the cell's
// text, its inline objects and its styled stretches) plus the list of position ranges that maps
// each of the cell's tags to the stretch of the renderer it governs. It knows line breaks ("br")
// and styles (face, style, size, color, bgcolor on the table, the cell and each tag); pictures,
// check boxes and separators come from the owner through GetTagObject (see celltagobjects.h).
#pragma once

#include "foundation/lists/sortedlists.h"
#include "ui/richtext/canvasstates.h"
#include "ui/richtext/graphicalrenderer.h"
#include "ui/richtext/ranges.h"
#include "ui/tables/visualtables.h"

#include <functional>
#include <memory>
#include <string>

// The builder's style object is its own class, distinct from the style object of XML pictures
// (qpxstyleobject.h), so it lives in the namespace of its unit.
namespace QPXGraphicalRendererTableBuilder {

class TStyleObject {
public:
    TStyleObject();
    TStyleObject(const TStyleObject&) = delete;
    TStyleObject& operator=(const TStyleObject&) = delete;

    void Assign(TStyleObject& source);
    // Empties the attributes and the flags and starts from a fresh state.
    void Clear();
    // Reads prefix + "face", "style", "size", "color", "bgcolor" into State and Flags; missing or
    // empty values, and colours that are no colour, change nothing.
    void LoadFromAttributes(const std::string& prefix);

    TCanvasState& State() { return *state_; }
    const TCanvasState& State() const { return *state_; }

    TQPXStringValueMap Attributes;
    TCanvasStateParts Flags = 0; // the parts of State this style sets

private:
    std::unique_ptr<TCanvasState> state_;
};

} // namespace QPXGraphicalRendererTableBuilder

// What every hook and event is told: the cell, the tag (none for the cell as a whole), the
// cell's renderer and, while GetTagObject runs, the tag's object position in the renderer.
class TBuilderCallbackObject {
public:
    void Setup(TQPXTableCell* cell, TQPXTableCellContentObject* contentObject, int position,
               TGraphicalRenderer* renderer);
    // Inserts a new object like `prototype` at Position and answers it for the caller to fill.
    TGraphicalObject& CreateGraphicalObject(const TGraphicalObject& prototype);

    TQPXTableCell* Cell = nullptr;
    TQPXTableCellContentObject* ContentObject = nullptr;
    TGraphicalRenderer* Renderer = nullptr;
    int32_t Position = -1;
};

// Per cell of the last build: its renderer and its ranges (range 0 the text before the first
// tag, range k + 1 tag k and the text after it), both owned by the list.
struct TCellObjectRecord {
    TQPXTableCell* Cell;
    TGraphicalRenderer* Renderer;
    ui::TRangeList* Ranges;
};

class TCellObjectRecordList : public TObjectRecordList {
public:
    TCellObjectRecordList();
    ~TCellObjectRecordList() override;

    // Finds or adds the cell's record and gives it the renderer and ranges (freeing any it held).
    TCellObjectRecord& AddCell(TQPXTableCell* cell, std::unique_ptr<TGraphicalRenderer> renderer,
                               std::unique_ptr<ui::TRangeList> ranges);
    TCellObjectRecord* FindCell(TQPXTableCell* cell);
    TCellObjectRecord& Records(int index) const
    {
        return *static_cast<TCellObjectRecord*>(GetItem(index));
    }

protected:
    void FreeItem(void* item) override;
};

class TQPXTableBuilder;
using TQPXTableBuilderContinueEvent =
    std::function<void(TQPXTableBuilder& sender, TBuilderCallbackObject& callback, bool& cont)>;
using TQPXTableBuilderTextEvent =
    std::function<void(TQPXTableBuilder& sender, TBuilderCallbackObject& callback,
                       std::string& text)>;
using TQPXTableBuilderEvent =
    std::function<void(TQPXTableBuilder& sender, TBuilderCallbackObject& callback)>;
using TQPXTableBuilderStyleEvent =
    std::function<void(TQPXTableBuilder& sender, TBuilderCallbackObject& callback,
                       QPXGraphicalRendererTableBuilder::TStyleObject& style)>;

class TQPXTableBuilder {
public:
    using TStyleObject = QPXGraphicalRendererTableBuilder::TStyleObject;

    explicit TQPXTableBuilder(TQPXTable& table);
    virtual ~TQPXTableBuilder() = default;
    TQPXTableBuilder(const TQPXTableBuilder&) = delete;
    TQPXTableBuilder& operator=(const TQPXTableBuilder&) = delete;

    TQPXTable& Table;
    TCellObjectRecordList CellObjects;
    TStyleObject TableStyle;

    // Each runs after the hook of the same name; handlers are called several times per cell and
    // must answer alike each time.
    TQPXTableBuilderContinueEvent OnCellPrepare;
    TQPXTableBuilderContinueEvent OnTagPrepare;
    TQPXTableBuilderTextEvent OnGetTagText;
    TQPXTableBuilderEvent OnGetTagObject;
    TQPXTableBuilderStyleEvent OnGetCellStyle;
    TQPXTableBuilderStyleEvent OnGetTagStyle;
    TQPXTableBuilderEvent OnCellReady;

protected:
    // Line limit, ellipsis and vertical alignment of the cell; True.
    virtual bool CellPrepare(TBuilderCallbackObject& callback);
    virtual bool TagPrepare(TBuilderCallbackObject& callback);
    // "br" gives a line break.
    virtual void GetTagText(TBuilderCallbackObject& callback, std::string& text);
    virtual void GetTagObject(TBuilderCallbackObject& callback);
    virtual void GetCellStyle(TBuilderCallbackObject& callback, TStyleObject& style);
    virtual void GetTagStyle(TBuilderCallbackObject& callback, TStyleObject& style);
    // The cell's horizontal alignment on every paragraph.
    virtual void CellReady(TBuilderCallbackObject& callback);

public:
    // Empties its argument; Build never calls it.
    virtual void ClearText(std::string& text);
    // Rebuilds every cell's renderer and ranges; those of the previous build are freed.
    virtual void Build();

protected:
    // Each runs the hook and then the event; for the Prepare pair the event may change the
    // hook's answer.
    bool DoCellPrepare(TBuilderCallbackObject& callback);
    bool DoTagPrepare(TBuilderCallbackObject& callback);
    void DoGetTagText(TBuilderCallbackObject& callback, std::string& text);
    void DoGetTagObject(TBuilderCallbackObject& callback);
    void DoGetCellStyle(TBuilderCallbackObject& callback, TStyleObject& style);
    void DoGetTagStyle(TBuilderCallbackObject& callback, TStyleObject& style);
    void DoCellReady(TBuilderCallbackObject& callback);

private:
    void BuildCell(TQPXTableCell& cell, TBuilderCallbackObject& callback);
};

// Drops leading CR and LF, and a CR LF that follows a CR LF (the renderer counts each CR LF, LF
// CR, lone CR and lone LF as one break, so the visible breaks stay the same).
std::string NormalizeCellLineBreaks(const std::string& text);
