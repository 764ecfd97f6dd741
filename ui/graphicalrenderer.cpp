#include "ui/graphicalrenderer.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <typeinfo>
#include <vector>

// ---- paragraphs and lines

std::unique_ptr<ui::TRangeObject> TParagraphInformation::NewInstance() const
{
    return std::make_unique<TParagraphInformation>();
}

void TParagraphInformation::Assign(const ui::TRangeObject& source)
{
    ui::TRangeObject::Assign(source);
    if (auto* p = dynamic_cast<const TParagraphInformation*>(&source)) {
        Alignment = p->Alignment;
        Renderer = p->Renderer;
        LeftIndent = p->LeftIndent;
        RightIndent = p->RightIndent;
        MaxLines = p->MaxLines;
        TabWidth = p->TabWidth;
    }
}

void TParagraphInformation::SetAlignment(uint8_t alignment)
{
    if (alignment == Alignment)
        return;
    Alignment = alignment;
    if (Renderer)
        Renderer->Invalidate(3);
}

void TParagraphInformation::GetParagraphBounds(int& left, int& right) const
{
    const forms::TRect rect = Renderer ? Renderer->LayoutRect() : forms::TRect{};
    left = rect.left + LeftIndent;
    right = std::max(left, int(rect.right) - RightIndent);
}

std::unique_ptr<ui::TRangeObject> TLineInformation::NewInstance() const
{
    return std::make_unique<TLineInformation>();
}

void TLineInformation::Assign(const ui::TRangeObject& source)
{
    ui::TRangeObject::Assign(source);
    if (auto* l = dynamic_cast<const TLineInformation*>(&source)) {
        Top = l->Top;
        Extent = l->Extent;
        Height = l->Height;
        Stretch = l->Stretch;
    }
}

// ---- settings and stages

namespace {

// Measuring bitmaps given back by renderers, for the next ones on the same thread: making a
// bitmap and its DC costs more than laying out a short cell. Each is used by one renderer at a
// time.
struct TMeasureSurfaces {
    static constexpr size_t MaxKept = 8;
    std::vector<std::unique_ptr<forms::TBitmap>> Free;
    ~TMeasureSurfaces();
};
thread_local bool measureSurfacesGone = false;
thread_local TMeasureSurfaces measureSurfaces;

TMeasureSurfaces::~TMeasureSurfaces()
{
    measureSurfacesGone = true;
}

std::unique_ptr<forms::TBitmap> TakeMeasureSurface()
{
    if (!measureSurfacesGone && !measureSurfaces.Free.empty()) {
        std::unique_ptr<forms::TBitmap> surface = std::move(measureSurfaces.Free.back());
        measureSurfaces.Free.pop_back();
        return surface;
    }
    return std::make_unique<forms::TBitmap>(1, 1);
}

void GiveBackMeasureSurface(std::unique_ptr<forms::TBitmap> surface)
{
    if (!measureSurfacesGone && measureSurfaces.Free.size() < TMeasureSurfaces::MaxKept)
        measureSurfaces.Free.push_back(std::move(surface));
}

} // namespace

TGraphicalRenderer::TGraphicalRenderer(const std::string& text)
    : text_(text), measure_(TakeMeasureSurface()), defaultState_(std::make_unique<TCanvasState>())
{
    ellipsis_ = std::make_unique<TTextGraphicalObject>();
    ellipsis_->SetRange(-1, 3);
    ellipsis_->Source = &ellipsisText_;
    ellipsis_->TextOffset = 0;
    SetDefaultState(TCanvasState());
}

TGraphicalRenderer::~TGraphicalRenderer()
{
    GiveBackMeasureSurface(std::move(measure_));
}

// The default state reaches the measuring canvas and "..." when a layout or a caller needs them:
// a renderer is often given its real default state right after it is made.
void TGraphicalRenderer::SetDefaultState(const TCanvasState& state)
{
    defaultState_->Assign(state);
    ellipsis_->SetSize(-1, -1);
}

TTextGraphicalObject& TGraphicalRenderer::Ellipsis()
{
    if (ellipsis_->Width < 0) {
        defaultState_->SelectInto(MeasureCanvas());
        ellipsis_->Measure(MeasureCanvas(), defaultState_.get());
    }
    return *ellipsis_;
}

void TGraphicalRenderer::SetText(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
    Invalidate(1);
}

void TGraphicalRenderer::SetRect(const forms::TRect& rect)
{
    if (EqualRect(&rect, &rect_))
        return;
    if (rect.left == rect_.left && rect.right == rect_.right &&
        rect.bottom - rect.top == rect_.bottom - rect_.top) {
        MoveTop(rect.top);
        return;
    }
    rect_ = rect;
    Invalidate(3);
}

void TGraphicalRenderer::SetMaxLines(int count)
{
    if (count == maxLines_)
        return;
    maxLines_ = count;
    Invalidate(3);
}

void TGraphicalRenderer::MoveTop(int top) { OffsetVertically(top - rect_.top); }

void TGraphicalRenderer::OffsetVertically(int dy)
{
    OffsetRect(&rect_, 0, dy);
    if (lines_)
        for (int i = 0; i < lines_->Count(); ++i)
            static_cast<TLineInformation&>(lines_->Items(i)).Top += dy;
}

void TGraphicalRenderer::EnsureStage(int stage)
{
    while (stage_ < stage) {
        switch (stage_) {
        case 0: BuildStates(); break;
        case 1: BuildObjects(); break;
        default: BuildLines(); break;
        }
    }
}

void TGraphicalRenderer::Invalidate(int stage)
{
    if (stage_ < stage)
        return;
    stage_ = uint8_t(std::max(stage - 1, 0));
    if (stage_ < 3) {
        output_.clear();
        lines_.reset();
    }
    if (stage_ < 2) {
        objects_.reset();
        paragraphs_.reset();
    }
    if (stage_ < 1)
        states_.reset();
}

TGraphicalObjectList& TGraphicalRenderer::Objects()
{
    EnsureStage(2);
    return *objects_;
}

bool TGraphicalRenderer::IsEmpty() { return Objects().Count() == 0; }

TCanvasStates& TGraphicalRenderer::States()
{
    EnsureStage(1);
    return *states_;
}

TParagraphInformation& TGraphicalRenderer::Paragraphs(int index)
{
    EnsureStage(2);
    return static_cast<TParagraphInformation&>(paragraphs_->Items(index));
}

int TGraphicalRenderer::ParagraphCount()
{
    EnsureStage(2);
    return paragraphs_->Count();
}

TLineInformation& TGraphicalRenderer::Lines(int index)
{
    EnsureStage(3);
    return static_cast<TLineInformation&>(lines_->Items(index));
}

int TGraphicalRenderer::LineCount()
{
    EnsureStage(3);
    return lines_->Count();
}

const std::vector<TGraphicalObject*>& TGraphicalRenderer::Output()
{
    EnsureStage(3);
    return output_;
}

// ---- states and objects

void TGraphicalRenderer::BuildStates()
{
    states_ = std::make_unique<TCanvasStates>(int(text_.size()), defaultState_.get());
    stage_ = 1;
}

namespace {

uint8_t CharClass(char c)
{
    switch (c) {
    case '\n':
    case '\r': return okLineBreak;
    case '\t':
    case ' ': return okBlank;
    case '-': return okHyphen;
    default: return okWord;
    }
}

} // namespace

void TGraphicalRenderer::BuildObjects()
{
    objects_ = std::make_unique<TGraphicalObjectList>();
    paragraphs_ = std::make_unique<ui::TRangeList>();
    TTextGraphicalObject prototype;
    auto addParagraph = [this](int first, int last) {
        auto paragraph = std::make_unique<TParagraphInformation>();
        paragraph->SetRange(first, last - first + 1);
        paragraph->Renderer = this;
        paragraphs_->Add(std::move(paragraph));
    };
    const int length = int(text_.size());
    int stateIndex = 0;
    int paragraphStart = 0;
    int p = 1;
    while (p <= length) {
        const uint8_t kind = CharClass(text_[size_t(p - 1)]);
        int run = 1;
        const int stateLast =
            states_->Count() > 0 ? states_->Items(stateIndex).LastPos() : length;
        if (kind == okLineBreak) {
            if (p < length && CharClass(text_[size_t(p)]) == okLineBreak &&
                text_[size_t(p)] != text_[size_t(p - 1)])
                run = 2;
        } else {
            while (p + run <= std::min(stateLast, length) &&
                   CharClass(text_[size_t(p + run - 1)]) == kind)
                ++run;
        }
        auto object = prototype.CreateKind(p, run, kind);
        auto& text = static_cast<TTextGraphicalObject&>(*object);
        text.Source = &text_;
        text.TextOffset = p - 1;
        const int index = objects_->Add(std::move(object));
        if (kind == okLineBreak) {
            addParagraph(paragraphStart, index);
            paragraphStart = index + 1;
        }
        p += run;
        while (stateIndex + 1 < states_->Count() && p > states_->Items(stateIndex).LastPos())
            ++stateIndex;
    }
    const int markerIndex = objects_->Add(prototype.CreateKind(length + 1, 1, okEnd));
    static_cast<TTextGraphicalObject&>(objects_->Items(markerIndex)).Source = &text_;
    static_cast<TTextGraphicalObject&>(objects_->Items(markerIndex)).TextOffset = length;
    addParagraph(paragraphStart, markerIndex);
    if (states_->Count() > 0)
        states_->Resize(states_->Count() - 1, 1);
    stage_ = 2;
}

int TGraphicalRenderer::ParagraphOfObject(int objectIndex) const
{
    int index = 0;
    if (!paragraphs_ || paragraphs_->Count() == 0)
        return -1;
    if (paragraphs_->Find(objectIndex, index))
        return index;
    return std::min(index, paragraphs_->Count() - 1);
}

void TGraphicalRenderer::GrowParagraphOfObject(int objectIndex, int delta)
{
    const int index = ParagraphOfObject(objectIndex);
    if (index >= 0)
        paragraphs_->Resize(index, delta);
}

const TCanvasState& TGraphicalRenderer::StateOf(const TGraphicalObject& object) const
{
    if (object.Start() < 0 || !states_)
        return *defaultState_;
    if (auto* state = states_->FindObject(object.Start()))
        return static_cast<const TCanvasState&>(*state);
    return states_->Count() > 0 ? states_->Items(states_->Count() - 1) : *defaultState_;
}

void TGraphicalRenderer::ApplyStyle(int start, int length, const TCanvasState& state,
                                    TCanvasStateParts parts)
{
    EnsureStage(1);
    Invalidate(3);
    states_->ApplyState(start, length, state, parts);
    if (stage_ < 2 || length <= 0)
        return;
    int index = 0;
    for (const int position : {start, start + length})
        if (objects_->SplitAtPos(position, index))
            GrowParagraphOfObject(index - 1, 1);
    int first = 0;
    int last = 0;
    objects_->Find(start, first);
    if (!objects_->Find(start + length - 1, last))
        last = std::min(last, objects_->Count() - 1);
    for (int i = first; i <= last && i < objects_->Count(); ++i)
        static_cast<TGraphicalObject&>(objects_->Items(i)).ResetSize();
}

void TGraphicalRenderer::ApplyStyleToAll(const TCanvasState& state, TCanvasStateParts parts)
{
    EnsureStage(1);
    int total = 0;
    for (int i = 0; i < states_->Count(); ++i)
        total += states_->Items(i).Length();
    ApplyStyle(1, total, state, parts);
}

TGraphicalObject& TGraphicalRenderer::InsertObject(int position, const TGraphicalObject& prototype)
{
    EnsureStage(2);
    Invalidate(3);
    int oldIndex = 0;
    if (!objects_->Find(position, oldIndex))
        oldIndex = std::min(oldIndex, objects_->Count() - 1);
    const int paragraph = ParagraphOfObject(oldIndex);
    bool split = false;
    const int index = objects_->InsertObject(prototype.CreateKind(position, 1, okObject), split);
    int stateIndex = 0;
    if (!states_->Find(position, stateIndex))
        stateIndex = std::min(stateIndex, states_->Count() - 1);
    if (stateIndex >= 0 && states_->Count() > 0)
        states_->Resize(stateIndex, 1);
    if (paragraph >= 0)
        paragraphs_->Resize(paragraph, split ? 2 : 1);
    return static_cast<TGraphicalObject&>(objects_->Items(index));
}

int TGraphicalRenderer::ObjectPositionOfTextIndex(int index)
{
    EnsureStage(2);
    for (int i = 0; i < objects_->Count(); ++i) {
        auto* text = dynamic_cast<TTextGraphicalObject*>(&objects_->Items(i));
        if (text && text->Kind != okEnd && text->Source == &text_ &&
            index - 1 >= text->TextOffset && index - 1 < text->TextOffset + text->Length())
            return text->Start() + index - 1 - text->TextOffset;
    }
    return -1;
}

void TGraphicalRenderer::MergeObjects()
{
    for (int i = objects_->Count() - 2; i >= 0; --i) {
        auto& a = static_cast<TGraphicalObject&>(objects_->Items(i));
        auto& b = static_cast<TGraphicalObject&>(objects_->Items(i + 1));
        if (typeid(a) != typeid(b) || a.Kind != b.Kind || a.Kind >= okHyphen)
            continue;
        int sa = 0;
        int sb = 0;
        if (!states_->Find(a.Start(), sa) || !states_->Find(b.LastPos(), sb) || sa != sb)
            continue;
        const int width = a.Width < 0 || b.Width < 0 ? -1 : a.Width + b.Width;
        const int height = a.Height < 0 || b.Height < 0 ? -1 : std::max(a.Height, b.Height);
        a.SetLength(a.Length() + b.Length());
        a.SetSize(width, height);
        objects_->Delete(i + 1);
        GrowParagraphOfObject(i + 1, -1);
    }
}

// ---- word wrap

class TWordWrapLayout {
public:
    explicit TWordWrapLayout(TGraphicalRenderer& r) : r_(r), objects_(*r.objects_), lines_(*r.lines_)
    {
    }

    void Run()
    {
        SelectState(0);
        NewLine(0);
        while (!done_ && i_ < objects_.Count()) {
            auto& o = Obj(i_);
            while (stateIndex_ + 1 < r_.states_->Count() &&
                   o.Start() > r_.states_->Items(stateIndex_).LastPos())
                SelectState(stateIndex_ + 1);
            if (o.Width < 0)
                MeasureFrom(i_);
            if (o.WidthMode == 1)
                o.SetSize(limit_ - x_, o.Height);
            else if (o.WidthMode == 2) {
                const int tab = std::max(1, Paragraph().TabWidth);
                o.SetSize(tab - ((x_ % tab) + tab) % tab, o.Height);
            }
            if (o.VAlign == 4)
                o.SetSize(o.Width, r_.rect_.bottom - r_.rect_.top);
            x_ += o.Width;
            breakX_ += o.Width;
            Step(o, x_ > limit_);
        }
        if (!done_ && EmptyLineTooTall()) {
            lines_.Delete(lines_.Count() - 1);
            AppendEndEllipsis();
        }
        FinishOutput();
        ComputeStretch();
        AlignVertically();
    }

private:
    enum TAction {
        aNone, aMark, aAddOne, aAddThrough, aAddBefore, aBreak, aAddBeforeMark, aMoveWord,
        aAddBeforeBreak, aAddBeforeRedo, aRedo, aCutOrEnd, aCutWord, aEndWithEllipsis,
        aSkipLeading, aMarkBoth, aMarkBreak
    };
    struct TCell {
        TAction action;
        uint8_t next;
    };
    struct TEntry {
        TCell fits, overflows;
    };

    void Step(TGraphicalObject& o, bool overflow)
    {
        // Rows: break state; columns: the object's kind.
        static const TEntry table[6][6] = {
            {{{aMark, 3}, {aCutOrEnd, 1}}, {{aMark, 4}, {aBreak, 1}},
             {{aAddOne, 2}, {aEndWithEllipsis, 1}}, {{aAddOne, 2}, {aSkipLeading, 1}},
             {{aBreak, 0}, {aBreak, 0}}, {{aNone, 0}, {aNone, 0}}},
            {{{aMark, 3}, {aCutOrEnd, 1}}, {{aSkipLeading, 1}, {aSkipLeading, 1}},
             {{aAddOne, 2}, {aEndWithEllipsis, 1}}, {{aAddOne, 2}, {aSkipLeading, 1}},
             {{aBreak, 0}, {aBreak, 0}}, {{aNone, 0}, {aNone, 0}}},
            {{{aMarkBoth, 5}, {aRedo, 1}}, {{aMark, 4}, {aBreak, 1}}, {{aAddOne, 2}, {aRedo, 1}},
             {{aAddOne, 2}, {aRedo, 1}}, {{aBreak, 0}, {aBreak, 0}}, {{aNone, 0}, {aNone, 0}}},
            {{{aNone, 3}, {aCutWord, 1}}, {{aAddBeforeMark, 4}, {aAddBeforeBreak, 1}},
             {{aAddThrough, 2}, {aCutWord, 1}}, {{aAddThrough, 2}, {aAddBeforeRedo, 1}},
             {{aAddBeforeBreak, 0}, {aBreak, 0}}, {{aAddBefore, 0}, {aAddBefore, 0}}},
            {{{aMarkBreak, 5}, {aRedo, 1}}, {{aNone, 4}, {aBreak, 1}},
             {{aAddThrough, 2}, {aRedo, 1}}, {{aAddThrough, 2}, {aRedo, 1}},
             {{aBreak, 0}, {aBreak, 0}}, {{aNone, 0}, {aNone, 0}}},
            {{{aNone, 5}, {aMoveWord, 3}}, {{aAddBeforeMark, 4}, {aAddBeforeBreak, 1}},
             {{aAddThrough, 2}, {aMoveWord, 3}}, {{aAddThrough, 2}, {aAddBeforeRedo, 1}},
             {{aAddBeforeBreak, 0}, {aAddBeforeBreak, 0}}, {{aAddBefore, 0}, {aAddBefore, 0}}},
        };
        const uint8_t kind = std::min<uint8_t>(o.Kind, okEnd);
        const TCell cell = overflow ? table[breakState_][kind].overflows
                                    : table[breakState_][kind].fits;
        const int width = o.Width;
        switch (cell.action) {
        case aNone: break;
        case aMark: wordStart_ = i_; break;
        case aAddOne: AddToLine(1); break;
        case aAddThrough: AddToLine(i_ - wordStart_ + 1); break;
        case aAddBefore: AddToLine(i_ - wordStart_); break;
        case aBreak: NewLine(i_ + 1); break;
        case aAddBeforeMark:
            AddToLine(i_ - wordStart_);
            wordStart_ = i_;
            break;
        case aMoveWord:
            wordStart_ = breakIndex_;
            NewLine(breakIndex_);
            if (!done_) {
                --i_;
                x_ = breakX_ - width;
            }
            break;
        case aAddBeforeBreak:
            AddToLine(i_ - wordStart_);
            if (!done_)
                NewLine(i_ + 1);
            break;
        case aAddBeforeRedo:
            AddToLine(i_ - wordStart_);
            if (!done_) {
                --i_;
                NewLine(i_ + 1);
            }
            break;
        case aRedo:
            --i_;
            NewLine(i_ + 1);
            break;
        case aCutOrEnd:
            if (CutToFit()) {
                AddToLine(1);
                if (!done_)
                    NewLine(i_ + 1);
            } else
                EndWithEllipsis();
            break;
        case aCutWord:
            if (!CutToFit())
                --i_;
            AddToLine(i_ - wordStart_ + 1);
            if (!done_)
                NewLine(i_ + 1);
            break;
        case aEndWithEllipsis: EndWithEllipsis(); break;
        case aSkipLeading:
            Line().SetRange(Line().Start() + 1, 0);
            x_ -= width;
            break;
        case aMarkBoth:
            wordStart_ = i_;
            MarkBreak(width);
            break;
        case aMarkBreak: MarkBreak(width); break;
        }
        if (!done_) {
            breakState_ = cell.next;
            ++i_;
        }
    }

    void EndWithEllipsis()
    {
        AppendEndEllipsis();
        done_ = true;
    }

    void MarkBreak(int width)
    {
        breakIndex_ = i_;
        int left = 0;
        int right = 0;
        Paragraph().GetParagraphBounds(left, right);
        breakX_ = left + width;
    }

    // The plain text objects that follow in the current style are measured with this one in one
    // call (a word and its blanks are separate objects); any other object on its own.
    void MeasureFrom(int index)
    {
        constexpr int MaxMeasuredTogether = 1024; // characters: a long text is not measured ahead
        TGraphicalObject& o = Obj(index);
        const TCanvasState& state = r_.states_->Items(stateIndex_);
        auto plainText = [&state](TGraphicalObject& object) {
            return typeid(object) == typeid(TTextGraphicalObject) && object.Kind < okLineBreak &&
                   object.Width < 0 && object.Start() <= state.LastPos();
        };
        if (plainText(o)) {
            together_.clear();
            int characters = 0;
            for (int k = index; k < objects_.Count() && characters < MaxMeasuredTogether; ++k) {
                TGraphicalObject& next = Obj(k);
                if (!plainText(next))
                    break;
                together_.push_back(static_cast<TTextGraphicalObject*>(&next));
                characters += next.Length();
            }
            if (together_.size() > 1 && TTextGraphicalObject::MeasureTogether(Canvas(), together_) > 0)
                return;
        }
        o.Measure(Canvas(), &state);
    }

    TGraphicalObject& Obj(int index) { return static_cast<TGraphicalObject&>(objects_.Items(index)); }
    TLineInformation& Line() { return static_cast<TLineInformation&>(lines_.Items(lines_.Count() - 1)); }
    TParagraphInformation& Paragraph()
    {
        return static_cast<TParagraphInformation&>(r_.paragraphs_->Items(std::max(paragraph_, 0)));
    }
    forms::TCanvas& Canvas() { return r_.MeasureCanvas(); }

    void SelectState(int index)
    {
        stateIndex_ = index;
        if (index < r_.states_->Count())
            r_.states_->Items(index).SelectInto(Canvas());
    }

    void NewLine(int first)
    {
        if (r_.maxLines_ > 0 && lines_.Count() == r_.maxLines_) {
            AppendEndEllipsis();
            done_ = true;
            return;
        }
        const bool isBreak = i_ < objects_.Count() && Obj(i_).Kind == okLineBreak;
        if (paragraph_ >= 0 && Paragraph().MaxLines > 0 && paragraphLines_ == Paragraph().MaxLines &&
            !isBreak && first <= Paragraph().LastPos()) {
            AppendEndEllipsis();
            if (done_)
                return;
            i_ = Paragraph().LastPos();
            paragraph_ = -1;
            if (i_ + 1 < objects_.Count())
                NewLine(i_ + 1);
            else
                done_ = true;
            return;
        }
        int top = r_.rect_.top;
        if (lines_.Count() > 0)
            top = Line().Top + Line().Height;
        auto line = std::make_unique<TLineInformation>();
        line->SetRange(first, 0);
        line->Top = top;
        lines_.Add(std::move(line));
        if (!FitsVertically()) {
            done_ = true;
            return;
        }
        if (measuredState_ != stateIndex_) {
            measuredState_ = stateIndex_;
            lineHeight_ = Canvas().TextHeight("gH");
        }
        Line().Height = lineHeight_;
        const int paragraph = r_.ParagraphOfObject(std::min(first, objects_.Count() - 1));
        if (paragraph == paragraph_)
            ++paragraphLines_;
        else {
            paragraph_ = paragraph;
            paragraphLines_ = 1;
            int left = 0;
            Paragraph().GetParagraphBounds(left, limit_);
        }
        int left = 0;
        int right = 0;
        Paragraph().GetParagraphBounds(left, right);
        x_ = left;
        Line().Extent = x_;
    }

    void AddToLine(int n)
    {
        if (n <= 0 || lines_.Count() == 0)
            return;
        TLineInformation& line = Line();
        if (line.Length() == 0)
            line.Height = 0;
        for (int k = 0; k < n; ++k) {
            const int index = line.LastPos() + 1;
            if (index >= objects_.Count())
                break;
            const auto& o = Obj(index);
            line.Extent += std::max(o.Width, 0);
            line.Height = std::max(line.Height, o.Height);
            line.SetLength(line.Length() + 1);
        }
        if (!FitsVertically())
            done_ = true;
    }

    bool FitsVertically()
    {
        const forms::TRect& rect = r_.rect_;
        if (rect.top >= rect.bottom)
            return true;
        if (Line().Top + Line().Height <= rect.bottom)
            return true;
        lines_.Delete(lines_.Count() - 1);
        if (lines_.Count() > 0)
            AppendEndEllipsis();
        return false;
    }

    // Splits the object at I after the characters that fit before the limit.
    bool CutToFit()
    {
        auto& o = Obj(i_);
        if (o.Length() <= 1)
            return false;
        x_ -= o.Width;
        if (x_ >= limit_)
            return false;
        int extent = 0;
        const int n = o.FitChars(Canvas(), &r_.states_->Items(stateIndex_), extent, limit_ - x_);
        if (n <= 0 || n >= o.Length())
            return false;
        const int height = o.Height;
        objects_.SplitAt(i_, n);
        Obj(i_).SetSize(extent, height);
        Obj(i_ + 1).SetSize(-1, -1);
        r_.GrowParagraphOfObject(i_, 1);
        x_ += extent;
        return true;
    }

    int ParagraphLeft()
    {
        int left = 0;
        int right = 0;
        Paragraph().GetParagraphBounds(left, right);
        return left;
    }

    void RemoveLast(TLineInformation& line)
    {
        line.Extent -= std::max(Obj(line.LastPos()).Width, 0);
        line.SetLength(line.Length() - 1);
    }

    // A line that holds nothing has the height of its font's "gH", which no object has checked
    // against a limited height yet.
    bool EmptyLineTooTall()
    {
        const forms::TRect& rect = r_.rect_;
        return rect.top < rect.bottom && lines_.Count() > 0 && Line().Length() == 0 &&
               Line().Top + Line().Height > rect.bottom;
    }

    void AppendEndEllipsis()
    {
        // "..." goes to the last line that fits; when none does, nothing is shown.
        while (EmptyLineTooTall())
            lines_.Delete(lines_.Count() - 1);
        if (lines_.Count() == 0)
            return;
        const int ellipsisWidth = std::max(r_.ellipsis_->Width, 0);
        limit_ -= ellipsisWidth;
        if (limit_ > ParagraphLeft()) {
            while (lines_.Count() > 0 && Line().Extent > limit_) {
                TLineInformation& line = Line();
                if (line.Length() > 0) {
                    int words = 0;
                    while (words < line.Length() && Obj(line.LastPos() - words).Kind == okWord)
                        ++words;
                    if (words > 0 && words < line.Length()) {
                        for (int k = 0; k < words; ++k)
                            RemoveLast(line);
                    } else {
                        // One word, or a hyphen or an inline object last: keep what fits of it.
                        const int index = line.LastPos();
                        auto& o = Obj(index);
                        RemoveLast(line);
                        const TCanvasState& state = r_.StateOf(o);
                        state.SelectInto(Canvas());
                        int extent = 0;
                        const int room = limit_ - line.Extent;
                        const int n = o.Length() > 1 && room > 0
                                          ? o.FitChars(Canvas(), &state, extent, room)
                                          : 0;
                        if (n > 0 && n < o.Length()) {
                            const int height = o.Height;
                            objects_.SplitAt(index, n);
                            Obj(index).SetSize(extent, height);
                            Obj(index + 1).SetSize(-1, -1);
                            r_.GrowParagraphOfObject(index, 1);
                            line.SetLength(line.Length() + 1);
                            line.Extent += extent;
                            if (i_ > index)
                                ++i_;
                        }
                    }
                    while (line.Length() > 0 && Obj(line.LastPos()).Kind == okBlank)
                        RemoveLast(line);
                }
                if (Line().Length() == 0) {
                    if (lines_.Count() > 1)
                        lines_.Delete(lines_.Count() - 1);
                    else
                        break;
                }
            }
        }
        if (lines_.Count() > 0 && Line().Length() > 0)
            r_.StateOf(Obj(Line().LastPos())).SelectInto(Canvas());
        // A paragraph narrower than "..." ends without it rather than painting past its edge.
        ended_ = lines_.Count() > 0;
        ellipsis_ = ended_ && limit_ > ParagraphLeft();
        limit_ += ellipsisWidth;
    }

    void FinishOutput()
    {
        auto& output = r_.output_;
        output.clear();
        int last = std::min(i_, objects_.Count() - 1);
        if (ended_ && lines_.Count() > 0)
            last = Line().LastPos(); // what follows the shortened line is not shown
        for (int k = 0; k <= last; ++k)
            output.push_back(&Obj(k));
        // "..." taller than a line that fits a limited height is left out as well.
        const forms::TRect& rect = r_.rect_;
        if (ellipsis_ && lines_.Count() > 0 && rect.top < rect.bottom &&
            Line().Top + r_.ellipsis_->Height > rect.bottom)
            ellipsis_ = false;
        if (ellipsis_ && lines_.Count() > 0) {
            TLineInformation& line = Line();
            output.push_back(r_.ellipsis_.get());
            line.SetLength(int(output.size()) - line.Start());
            line.Extent += std::max(r_.ellipsis_->Width, 0);
            line.Height = std::max(line.Height, r_.ellipsis_->Height);
        }
    }

    void ComputeStretch()
    {
        for (int k = 0; k < lines_.Count(); ++k) {
            auto& line = static_cast<TLineInformation&>(lines_.Items(k));
            line.Stretch = 1.0f;
            if (line.Length() == 0 || line.Start() >= objects_.Count())
                continue;
            const int p = r_.ParagraphOfObject(line.Start());
            auto& paragraph = static_cast<TParagraphInformation&>(r_.paragraphs_->Items(p));
            if (k == lines_.Count() - 1 ||
                lines_.Items(k + 1).Start() > paragraph.LastPos())
                continue;
            int blanks = 0;
            for (int o = line.Start(); o <= line.LastPos() && o < objects_.Count(); ++o)
                if (Obj(o).Kind == okBlank)
                    blanks += std::max(Obj(o).Width, 0);
            if (blanks > 0) {
                int left = 0;
                int right = 0;
                paragraph.GetParagraphBounds(left, right);
                line.Stretch = float(right - line.Extent) / float(blanks) + 1.0f;
            }
        }
    }

    void AlignVertically()
    {
        if (lines_.Count() == 0 || r_.VAlign == 0)
            return;
        const auto& last = Line();
        int offset = r_.rect_.bottom - (last.Top + last.Height);
        if (r_.VAlign == 1)
            offset /= 2;
        if (offset > 0)
            for (int k = 0; k < lines_.Count(); ++k)
                static_cast<TLineInformation&>(lines_.Items(k)).Top += offset;
    }

    TGraphicalRenderer& r_;
    TGraphicalObjectList& objects_;
    ui::TRangeList& lines_;
    int i_ = 0;
    int x_ = 0;
    int limit_ = 0;
    int wordStart_ = 0;
    int breakIndex_ = 0;
    int breakX_ = 0;
    int stateIndex_ = 0;
    int measuredState_ = -1;
    int lineHeight_ = 0;
    int paragraph_ = -1;
    int paragraphLines_ = 0;
    uint8_t breakState_ = 0;
    std::vector<TTextGraphicalObject*> together_;
    bool done_ = false;
    bool ended_ = false;    // the text was cut: nothing after the current line is shown
    bool ellipsis_ = false; // and "..." follows it
};

// ---- lines

void TGraphicalRenderer::BuildLines()
{
    Ellipsis();
    MergeObjects();
    output_.clear();
    lines_ = std::make_unique<ui::TRangeList>();
    if (rect_.right - rect_.left > 0 && paragraphs_->Count() > 0) {
        if (maxLines_ == 1 && EllipsisPos == epBegin)
            BeginEllipsisLayout();
        else if (maxLines_ == 1 && EllipsisPos == epMiddle)
            MiddleEllipsisLayout();
        else
            TWordWrapLayout(*this).Run();
    }
    stage_ = 3;
}

// One line showing the end of the text after "...". The extent counts from the paragraph's
// left edge, as in the wrapped layout, so aligned lines land inside the rectangle.
void TGraphicalRenderer::BeginEllipsisLayout()
{
    auto line = std::make_unique<TLineInformation>();
    line->Top = rect_.top;
    const int width = rect_.right - rect_.left;
    const int ellipsisWidth = std::max(ellipsis_->Width, 0);
    int used = 0;
    int height = 0;
    std::vector<TGraphicalObject*> shown;
    forms::TCanvas& canvas = MeasureCanvas();
    for (int i = objects_->Count() - 1; i >= 0; --i) {
        auto& o = static_cast<TGraphicalObject&>(objects_->Items(i));
        if (o.Width < 0)
            o.Measure(canvas, &StateOf(o));
        height = std::max(height, o.Height);
        const int room = width - used - (i > 0 ? ellipsisWidth : 0);
        if (o.Width < room) {
            shown.insert(shown.begin(), &o);
            used += o.Width;
            continue;
        }
        const TCanvasState& state = StateOf(o);
        state.SelectInto(canvas);
        const int d = o.Width - (width - used - ellipsisWidth);
        int extent = 0;
        int n = o.FitChars(canvas, &state, extent, d);
        if (extent != d)
            ++n;
        if (n > 0 && n < o.Length()) {
            objects_->SplitAt(i, n);
            GrowParagraphOfObject(i, 1);
            auto& rest = static_cast<TGraphicalObject&>(objects_->Items(i + 1));
            rest.Measure(canvas, &state);
            if (used + rest.Width + ellipsisWidth <= width) {
                shown.insert(shown.begin(), &rest);
                used += rest.Width;
            }
        }
        if (used + ellipsisWidth <= width) {
            shown.insert(shown.begin(), ellipsis_.get());
            used += ellipsisWidth;
        } else
            shown.clear();
        break;
    }
    output_ = shown;
    int left = rect_.left;
    if (paragraphs_->Count() > 0) {
        int right = 0;
        static_cast<TParagraphInformation&>(paragraphs_->Items(0)).GetParagraphBounds(left, right);
        // Every shown object belongs to the one paragraph being painted.
        paragraphs_->Items(0).SetRange(0, std::max(paragraphs_->Items(0).Length(), int(output_.size())));
    }
    line->SetRange(0, int(output_.size()));
    line->Extent = left + used;
    line->Height = output_.empty() ? 0 : std::max(height, ellipsis_->Height);
    AddSingleLine(std::move(line));
}

// As in the wrapped layout, a line taller than a limited height is not shown.
void TGraphicalRenderer::AddSingleLine(std::unique_ptr<TLineInformation> line)
{
    if (output_.empty() ||
        (rect_.top < rect_.bottom && line->Top + line->Height > rect_.bottom)) {
        output_.clear();
        return;
    }
    lines_->Add(std::move(line));
}

int TGraphicalRenderer::LineStartX(const TLineInformation& line,
                                   const TParagraphInformation& paragraph) const
{
    int left = 0;
    int right = 0;
    paragraph.GetParagraphBounds(left, right);
    switch (paragraph.Alignment) {
    case 1: return left + (right - line.Extent) / 2;
    case 2: return right + left - line.Extent;
    default: return left;
    }
}

namespace {

int StretchedWidth(float stretch, int width, float& carry)
{
    const float w = stretch * float(width) + carry;
    int result = int(w);
    carry = w - float(result);
    if (carry > 0.9999f) {
        ++result;
        carry = 0;
    }
    return result;
}

} // namespace

int TGraphicalRenderer::PaintedWidth(const TLineInformation& line,
                                     const TParagraphInformation& paragraph, int outputIndex,
                                     float& carry) const
{
    const TGraphicalObject& o = *output_[size_t(outputIndex)];
    if (o.Kind == okBlank && paragraph.Alignment == 3 && line.Stretch != 1.0f)
        return StretchedWidth(line.Stretch, o.Width, carry);
    return std::max(o.Width, 0);
}

void TGraphicalRenderer::Paint(forms::TCanvas& canvas)
{
    EnsureStage(3);
    if (output_.empty() || lines_->Count() == 0 || paragraphs_->Count() == 0 || !states_)
        return;
    int paragraphIndex = 0;
    int lineIndex = 0;
    int x = 0;
    float carry = 0;
    const TCanvasState* selected = nullptr;
    auto lineAt = [this](int i) -> TLineInformation& {
        return static_cast<TLineInformation&>(lines_->Items(i));
    };
    auto paragraphAt = [this](int i) -> TParagraphInformation& {
        return static_cast<TParagraphInformation&>(paragraphs_->Items(i));
    };
    x = LineStartX(lineAt(0), paragraphAt(0));
    for (int k = 0; k < int(output_.size()); ++k) {
        while (k > paragraphAt(paragraphIndex).LastPos() && paragraphIndex + 1 < paragraphs_->Count()) {
            ++paragraphIndex;
            carry = 0;
        }
        if (k > lineAt(lineIndex).LastPos()) {
            if (lineIndex + 1 >= lines_->Count())
                break;
            ++lineIndex;
            carry = 0;
            x = LineStartX(lineAt(lineIndex), paragraphAt(paragraphIndex));
        }
        TGraphicalObject& o = *output_[size_t(k)];
        const TLineInformation& line = lineAt(lineIndex);
        if (k < line.Start() || o.Kind >= okLineBreak)
            continue;
        const TCanvasState& state = StateOf(o);
        if (&o != ellipsis_.get() && &state != selected) {
            state.SelectInto(canvas);
            selected = &state;
        }
        uint8_t valign = o.VAlign;
        if (valign == 0 || valign == 4)
            valign = uint8_t(VAlign + 1);
        int y = line.Top;
        if (valign == 2)
            y += (line.Height - o.Height) / 2;
        else if (valign == 3)
            y += line.Height - o.Height;
        const TParagraphInformation& paragraph = paragraphAt(paragraphIndex);
        if (o.Kind == okBlank && paragraph.Alignment == 3 && line.Stretch != 1.0f) {
            const int width = StretchedWidth(line.Stretch, o.Width, carry);
            canvas.FillRect(forms::Bounds(x, y, width, o.Height));
            x += width;
        } else {
            o.Draw(canvas, &state, x, y);
            x += std::max(o.Width, 0);
        }
    }
}

bool TGraphicalRenderer::LineAt(int objectIndex, int& lineIndex)
{
    EnsureStage(3);
    return lines_->Find(objectIndex, lineIndex);
}

bool TGraphicalRenderer::LineAtPosition(int position, int& lineIndex)
{
    EnsureStage(3);
    for (int k = 0; k < int(output_.size()); ++k) {
        const TGraphicalObject& o = *output_[size_t(k)];
        if (o.Start() >= 0 && position >= o.Start() && position <= o.LastPos())
            return lines_->Find(k, lineIndex);
    }
    return false;
}

TGraphicalObject* TGraphicalRenderer::HitTestChar(int x, int y, int& position)
{
    EnsureStage(3);
    position = 0;
    int lo = 0;
    int hi = lines_->Count() - 1;
    int found = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const auto& line = static_cast<TLineInformation&>(lines_->Items(mid));
        if (y < line.Top)
            hi = mid - 1;
        else if (y >= line.Top + line.Height)
            lo = mid + 1;
        else {
            found = mid;
            break;
        }
    }
    if (found < 0)
        return nullptr;
    const auto& line = static_cast<TLineInformation&>(lines_->Items(found));
    if (line.Length() == 0 || line.Start() >= int(output_.size()))
        return nullptr;
    const int p = ParagraphOfObject(std::min(line.Start(), objects_->Count() - 1));
    const auto& paragraph = static_cast<TParagraphInformation&>(paragraphs_->Items(std::max(p, 0)));
    int left = LineStartX(line, paragraph);
    if (paragraph.Alignment == 3) {
        int right = 0;
        paragraph.GetParagraphBounds(left, right);
    }
    if (x < left)
        return nullptr;
    float carry = 0;
    for (int k = line.Start(); k <= line.LastPos() && k < int(output_.size()); ++k) {
        const int width = PaintedWidth(line, paragraph, k, carry);
        if (x < left + width) {
            TGraphicalObject& o = *output_[size_t(k)];
            const TCanvasState& state = StateOf(o);
            state.SelectInto(MeasureCanvas());
            int offset = x - left;
            if (o.Kind == okBlank && line.Stretch != 1.0f && paragraph.Alignment == 3)
                offset = int(float(offset) / line.Stretch);
            int extent = 0;
            position = o.FitChars(MeasureCanvas(), &state, extent, offset) + o.Start();
            return &o;
        }
        left += width;
    }
    return nullptr;
}

bool TGraphicalRenderer::GetCaretGeometry(int position, bool before, int& x, int& top, int& bottom)
{
    EnsureStage(3);
    int k = -1;
    for (int i = 0; i < int(output_.size()); ++i)
        if (output_[size_t(i)]->Start() >= 0 && position >= output_[size_t(i)]->Start() &&
            position <= output_[size_t(i)]->LastPos()) {
            k = i;
            break;
        }
    int lineIndex = 0;
    if (k < 0 || !lines_->Find(k, lineIndex)) {
        // Not on a line: the end of the last line before it that holds an object.
        if (k < 0)
            return false;
        do
            --lineIndex;
        while (lineIndex >= 0 && lines_->Items(lineIndex).Length() == 0);
        if (lineIndex < 0)
            return false;
        k = std::min(lines_->Items(lineIndex).LastPos(), int(output_.size()) - 1);
        position = output_[size_t(k)]->LastPos();
        before = false;
    }
    const auto& line = static_cast<TLineInformation&>(lines_->Items(lineIndex));
    const int p = ParagraphOfObject(std::min(line.Start(), objects_->Count() - 1));
    const auto& paragraph = static_cast<TParagraphInformation&>(paragraphs_->Items(std::max(p, 0)));
    x = LineStartX(line, paragraph);
    float carry = 0;
    for (int i = line.Start(); i < k; ++i)
        x += PaintedWidth(line, paragraph, i, carry);
    top = line.Top;
    bottom = line.Top + line.Height;
    TGraphicalObject& o = *output_[size_t(k)];
    const int f = position - o.Start() + (before ? 0 : 1);
    if (f == 0)
        return true;
    if (f < o.Length() - 1 || (f < o.Length() && f > 0 && o.Length() > 1)) {
        const TCanvasState& state = StateOf(o);
        state.SelectInto(MeasureCanvas());
        x += o.CharExtent(MeasureCanvas(), &state, f - 1);
    } else
        x += std::max(o.Width, 0);
    return true;
}

void TGraphicalRenderer::GetContentRect(forms::TRect& rect)
{
    EnsureStage(3);
    int left = INT_MAX;
    int right = rect_.left;
    int top = rect_.bottom;
    int bottom = rect_.top;
    for (int p = 0; p < paragraphs_->Count(); ++p) {
        const auto& paragraph = static_cast<TParagraphInformation&>(paragraphs_->Items(p));
        int l = 0;
        int rt = 0;
        paragraph.GetParagraphBounds(l, rt);
        int first = 0;
        if (!lines_->Find(paragraph.Start(), first) && first >= lines_->Count())
            break;
        for (int i = first; i < lines_->Count(); ++i) {
            const auto& line = static_cast<TLineInformation&>(lines_->Items(i));
            if (line.Start() > paragraph.LastPos() && i > first)
                break;
            if (line.Extent <= l)
                continue;
            top = std::min(top, line.Top);
            bottom = line.Top + line.Height;
            switch (paragraph.Alignment) {
            case 2:
                left = std::min(left, rt - (line.Extent - l));
                right = rt;
                break;
            case 1: {
                // A centred line covers its painted width from where it starts.
                const int start = l + (rt - line.Extent) / 2;
                left = std::min(left, start);
                right = std::max(right, start + line.Extent - l);
                break;
            }
            case 3:
                if (line.Stretch != 1.0f) {
                    left = std::min(left, l);
                    right = std::max(right, rt);
                    break;
                }
                [[fallthrough]];
            default:
                left = std::min(left, l);
                right = std::max(right, left + line.Extent - l);
                break;
            }
        }
    }
    if (left == INT_MAX) {
        rect = forms::Rect(rect_.left, rect_.top, rect_.left, rect_.top);
        return;
    }
    right = std::max(right, left);
    rect = forms::Rect(left, top, right, bottom);
}
