// The word-wrap layout: objects measured under their states and placed on lines, broken at
// word boundaries by a table of break states, with line and height limits, "..." and justification.
#include "ui/richtext/graphicalrenderer.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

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
    forms::TCanvas& Canvas() { return canvas_ ? *canvas_ : r_.MeasureCanvas(); }
    // Measuring goes on in the state's font from here on.
    void Select(const TCanvasState& state) { canvas_ = &r_.StateCanvas(state); }

    void SelectState(int index)
    {
        stateIndex_ = index;
        if (index < r_.states_->Count())
            Select(r_.states_->Items(index));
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
                        Select(state);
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
            Select(r_.StateOf(Obj(Line().LastPos())));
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
    forms::TCanvas* canvas_ = nullptr;
    bool done_ = false;
    bool ended_ = false;    // the text was cut: nothing after the current line is shown
    bool ellipsis_ = false; // and "..." follows it
};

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
