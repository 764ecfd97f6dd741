#pragma once

// One rich text laid out and painted in a rectangle: styled stretches, inline objects,
// paragraphs, word wrap, line and height limits with an ellipsis, single-line ellipsis at the
// beginning or in the middle, justification.
#include "forms/drawing/bitmap.h"
#include "forms/drawing/graphics.h"
#include "ui/richtext/canvasstates.h"
#include "ui/richtext/graphicalobjects.h"
#include "ui/richtext/ranges.h"
#include "ui/tables/visualtables.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TGraphicalRenderer;

// A paragraph: a stretch of object indexes (0-based).
class TParagraphInformation : public ui::TRangeObject {
public:
    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    void Assign(const ui::TRangeObject& source) override;
    void SetAlignment(uint8_t alignment);
    void GetParagraphBounds(int& left, int& right) const;

    uint8_t Alignment = 0; // 0 left, 1 centre, 2 right, 3 justify
    TGraphicalRenderer* Renderer = nullptr;
    int LeftIndent = 0;
    int RightIndent = 0;
    int MaxLines = 0;
    int TabWidth = 30;
};

// A line: a stretch of output indexes (0-based).
class TLineInformation : public ui::TRangeObject {
public:
    std::unique_ptr<ui::TRangeObject> NewInstance() const override;
    void Assign(const ui::TRangeObject& source) override;

    int Top = 0;
    int Extent = 0; // the x at which the line's content ends
    int Height = 0;
    float Stretch = 1.0f;
};

class TGraphicalRenderer {
public:
    explicit TGraphicalRenderer(const std::string& text = std::string());
    ~TGraphicalRenderer();
    TGraphicalRenderer(const TGraphicalRenderer&) = delete;
    TGraphicalRenderer& operator=(const TGraphicalRenderer&) = delete;

    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    const forms::TRect& LayoutRect() const { return rect_; }
    void SetRect(const forms::TRect& rect);
    int MaxLines() const { return maxLines_; }
    void SetMaxLines(int count);
    TEllipsisPos EllipsisPos = epEnd; // read when the lines are built
    uint8_t VAlign = 0;               // 0 top, 1 middle, 2 bottom
    uint8_t Stage() const { return stage_; }

    const TCanvasState& DefaultState() const { return *defaultState_; }
    void SetDefaultState(const TCanvasState& state);
    void MoveTop(int top);
    void OffsetVertically(int dy);

    void ApplyStyle(int start, int length, const TCanvasState& state, TCanvasStateParts parts);
    void ApplyStyleToAll(const TCanvasState& state, TCanvasStateParts parts);
    // Creates an inline object like `prototype` at a position and answers it for the caller to
    // fill.
    TGraphicalObject& InsertObject(int position, const TGraphicalObject& prototype);
    int ObjectPositionOfTextIndex(int index);
    // Cuts object `index` after `offset` characters (the paragraph holding it grows by one) and
    // answers the second part.
    ui::TRangeObject& SplitObject(int index, int offset);

    void EnsureStage(int stage);
    void Invalidate(int stage);

    TGraphicalObjectList& Objects();
    bool IsEmpty();
    TCanvasStates& States();
    TParagraphInformation& Paragraphs(int index);
    int ParagraphCount();
    TLineInformation& Lines(int index);
    int LineCount();
    const std::vector<TGraphicalObject*>& Output();
    bool LineAt(int objectIndex, int& lineIndex);
    bool LineAtPosition(int position, int& lineIndex);
    TGraphicalObject* HitTestChar(int x, int y, int& position);
    bool GetCaretGeometry(int position, bool before, int& x, int& top, int& bottom);
    void GetContentRect(forms::TRect& rect);
    void Paint(forms::TCanvas& canvas);
    forms::TCanvas& MeasureCanvas() { return measure_->Canvas(); }
    // Measured with the default state.
    TTextGraphicalObject& Ellipsis();

private:
    friend class TWordWrapLayout;
    void BuildStates();
    void BuildObjects();
    void BuildLines();
    void MergeObjects();
    void BeginEllipsisLayout();
    void MiddleEllipsisLayout();
    void AddSingleLine(std::unique_ptr<TLineInformation> line);
    int ParagraphOfObject(int objectIndex) const;
    void GrowParagraphOfObject(int objectIndex, int delta);
    const TCanvasState& StateOf(const TGraphicalObject& object) const;
    // A measuring canvas of this thread with the state selected, kept for the state's font:
    // measuring in a font used before selects no font.
    forms::TCanvas& StateCanvas(const TCanvasState& state);
    int LineStartX(const TLineInformation& line, const TParagraphInformation& paragraph) const;
    // An object placed for painting.
    struct TPaintItem {
        TGraphicalObject* Object;
        const TCanvasState* Selected; // the state to draw in ("..." takes another's)
        const TCanvasState* State;    // the object's own
        int X;
        int Y;
        int FillWidth; // >= 0: a stretched blank of a justified line, filled with the brush
    };
    void PaintItems(forms::TCanvas& canvas, std::span<const TPaintItem> items);
    static void PaintItem(forms::TCanvas& canvas, const TPaintItem& item,
                          const TCanvasState*& current);
    int PaintedWidth(const TLineInformation& line, const TParagraphInformation& paragraph,
                     int outputIndex, float& carry) const;

    std::string text_;
    forms::TRect rect_{};
    int maxLines_ = 0;
    uint8_t stage_ = 0;
    std::unique_ptr<forms::TBitmap> measure_;
    std::unique_ptr<TCanvasState> defaultState_;
    std::unique_ptr<TTextGraphicalObject> ellipsis_;
    std::string ellipsisText_ = "...";
    std::unique_ptr<TCanvasStates> states_;
    std::unique_ptr<TGraphicalObjectList> objects_;
    std::unique_ptr<ui::TRangeList> paragraphs_;
    std::unique_ptr<ui::TRangeList> lines_;
    std::vector<TGraphicalObject*> output_;
};
