// Controls: TControl (a rectangle on a parent, windowless), TWinControl (a control with its own
// window over USER32, which may hold other controls), TGraphicControl (drawn on its parent's
// window) and TCustomControl (a window with a canvas and Paint).
//
// Every message a control receives goes through WindowProc, a replaceable callable that starts
// as WndProc. WndProc does the framework's work (mouse capture, hints, enter and leave) and hands
// the message to Dispatch, the message handlers: a class that handles a message overrides
// Dispatch with a switch and passes other messages, and those it wants its base to handle too, to
// its base class's Dispatch. The last stop is DefaultHandler, which for a window calls the window
// class's own procedure.
#pragma once

#include "forms/framework/component.h"
#include "forms/drawing/graphics.h"
#include "forms/drawing/screen.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace forms {

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;

// --- sets and kinds ------------------------------------------------------------------------

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum THelpType { htKeyword, htContext };
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
extern const rt::TEnumInfo AlignInfo;
extern const rt::TEnumInfo HelpTypeInfo;
extern const rt::TEnumInfo DragModeInfo;
extern const rt::TEnumInfo DragKindInfo;
extern const rt::TEnumInfo BiDiModeInfo;

// Published settings a control class may add to its RT_PUBLISH list (Self names the class), with
// the defaults every control starts with: the reading order (stored only where it is not the
// parent's, so that loading it does not clear ParentBiDiMode), and dragging.
#define FORMS_BIDI_PROPS                                                                           \
    ::rt::EnumerationProp("BiDiMode", ::forms::BiDiModeInfo)                                       \
        .Access<&Self::BiDiMode, &Self::SetBiDiMode>()                                             \
        .Stored<&Self::BiDiModeStored>(),                                                          \
        ::rt::BooleanProp("ParentBiDiMode")                                                        \
            .Access<&Self::ParentBiDiMode, &Self::SetParentBiDiMode>()                             \
            .WithDefault(true)
#define FORMS_DRAG_PROPS                                                                           \
    ::rt::IntegerProp("DragCursor")                                                                \
        .Access<&Self::DragCursor, &Self::SetDragCursor>()                                         \
        .WithDefault(::forms::crDrag),                                                             \
        ::rt::EnumerationProp("DragKind", ::forms::DragKindInfo)                                   \
            .Access<&Self::DragKind, &Self::SetDragKind>()                                         \
            .WithDefault(::forms::dkDrag),                                                         \
        ::rt::EnumerationProp("DragMode", ::forms::DragModeInfo)                                   \
            .Access<&Self::DragMode, &Self::SetDragMode>()                                         \
            .WithDefault(::forms::dmManual)
// The 3-D flag of a windowed control (Self a TWinControl), stored only where it is not the
// parent's, as the reading order is.
#define FORMS_CTL3D_PROPS                                                                          \
    ::rt::BooleanProp("Ctl3D")                                                                     \
        .Access<&Self::Ctl3D, &Self::SetCtl3D>()                                                   \
        .Stored<&Self::Ctl3DStored>(),                                                             \
        ::rt::BooleanProp("ParentCtl3D")                                                           \
            .Access<&Self::ParentCtl3D, &Self::SetParentCtl3D>()                                   \
            .WithDefault(true)
// The control's own Font and Constraints as published class properties, each set as a copy.
#define FORMS_FONT_CONSTRAINTS_PROPS                                                               \
    ::rt::ClassProp<::forms::TFont>("Font").Access<&Self::FontPtr, &Self::SetFontPtr>(),           \
        ::rt::ClassProp<::forms::TSizeConstraints>("Constraints")                                  \
            .Access<&Self::ConstraintsPtr, &Self::SetConstraintsPtr>()

// Whether the system's locale is a Middle Eastern one (right-to-left reading enabled); tests
// replace the system's answer (an empty function restores it).
bool SysLocaleMiddleEast();
using TMiddleEastOverride = std::function<bool()>;
TMiddleEastOverride SetMiddleEastOverride(TMiddleEastOverride source);

enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = uint32_t;
constexpr TAnchors Anchor(TAnchorKind kind)
{
    return TAnchors(1) << kind;
}
constexpr TAnchors kDefaultAnchors = (1u << akLeft) | (1u << akTop);
extern const rt::TEnumInfo AnchorKindInfo;

enum TControlStyleFlag : uint32_t {
    csAcceptsControls = 1u << 0,
    csCaptureMouse = 1u << 1,
    csDesignInteractive = 1u << 2,
    csClickEvents = 1u << 3,
    csFramed = 1u << 4,
    csSetCaption = 1u << 5,
    csOpaque = 1u << 6,
    csDoubleClicks = 1u << 7,
    csFixedWidth = 1u << 8,
    csFixedHeight = 1u << 9,
    csNoDesignVisible = 1u << 10,
    csReplicatable = 1u << 11,
    csNoStdEvents = 1u << 12,
    csDisplayDragImage = 1u << 13,
    csReflector = 1u << 14,
    csActionClient = 1u << 15,
    csMenuEvents = 1u << 16,
    csNeedsBorderPaint = 1u << 17,
    csParentBackground = 1u << 18,
};
using TControlStyle = uint32_t;

enum TControlStateFlag : uint32_t {
    csLButtonDown = 1u << 0,
    csClicked = 1u << 1,
    csPalette = 1u << 2,
    csReadingState = 1u << 3,
    csAlignmentNeeded = 1u << 4,
    csFocusing = 1u << 5,
    csCreating = 1u << 6,
    csPaintCopy = 1u << 7,
    csCustomPaint = 1u << 8,
    csDestroyingHandle = 1u << 9,
};
using TControlState = uint32_t;

enum TShiftStateFlag : uint32_t {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = uint32_t;
// The shift state of a mouse message's key flags (MK_...) or of the keyboard now.
TShiftState MouseKeysToShiftState(WPARAM keys);
TShiftState KeyboardStateToShiftState();

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TMouseEvent = std::function<void(rt::TPersistent* sender, TMouseButton button,
                                       TShiftState shift, int x, int y)>;
using TMouseMoveEvent =
    std::function<void(rt::TPersistent* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent = std::function<void(rt::TPersistent* sender, TShiftState shift,
                                            int wheelDelta, TPoint mousePos, bool& handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(rt::TPersistent* sender, TShiftState shift, TPoint mousePos, bool& handled)>;
using TCanResizeEvent =
    std::function<void(rt::TPersistent* sender, int& newWidth, int& newHeight, bool& resize)>;
using TConstrainedResizeEvent = std::function<void(rt::TPersistent* sender, int& minWidth,
                                                   int& minHeight, int& maxWidth, int& maxHeight)>;
// MousePos in client coordinates; (-1, -1) when the menu key asked.
using TContextPopupEvent =
    std::function<void(rt::TPersistent* sender, TPoint mousePos, bool& handled)>;
enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TStartDragEvent = std::function<void(rt::TPersistent* sender)>;
using TDragOverEvent = std::function<void(rt::TPersistent* sender, rt::TPersistent* source, int x,
                                          int y, TDragState state, bool& accept)>;
using TDragDropEvent =
    std::function<void(rt::TPersistent* sender, rt::TPersistent* source, int x, int y)>;
// target is null when the drag ended without a drop.
using TEndDragEvent =
    std::function<void(rt::TPersistent* sender, rt::TPersistent* target, int x, int y)>;
// Docking: the site asked where the client may dock (influenceRect in screen coordinates,
// preset to the site's bounds grown by 10 pixels), and a site asked to let its client go.
using TGetSiteInfoEvent = std::function<void(rt::TPersistent* sender, TControl* dockClient,
                                             TRect& influenceRect, TPoint mousePos, bool& canDock)>;
using TUnDockEvent = std::function<void(rt::TPersistent* sender, TControl* client,
                                        TWinControl* newTarget, bool& allow)>;
using TKeyEvent = std::function<void(rt::TPersistent* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(rt::TPersistent* sender, char& key)>;

// Messages reach a control through a callable of this type.
using TWndMethod = std::function<void(TMessage& message)>;

// Size limits of a control; 0 means no limit.
class TSizeConstraints : public rt::TPersistent {
    RT_PUBLISHED
public:
    int MaxHeight() const { return maxHeight_; }
    int MaxWidth() const { return maxWidth_; }
    int MinHeight() const { return minHeight_; }
    int MinWidth() const { return minWidth_; }
    // A minimum above the maximum raises the maximum to it, and the other way round.
    void SetMaxHeight(int value);
    void SetMaxWidth(int value);
    void SetMinHeight(int value);
    void SetMinWidth(int value);
    // Another TSizeConstraints gives its four limits as they are, followed by one OnChange.
    void Assign(const rt::TPersistent* source) override;
    TNotifyEvent OnChange;

private:
    void Change();
    int maxHeight_ = 0;
    int maxWidth_ = 0;
    int minHeight_ = 0;
    int minWidth_ = 0;
};

// A canvas on a control: on a windowed control's window, on a graphic control's place in its
// parent's window. During painting the framework lends it the paint DC instead.
class TControlCanvas : public TCanvas {
    RT_PUBLISHED
public:
    explicit TControlCanvas(class TControl* control = nullptr) : control_(control) {}
    ~TControlCanvas() override;
    class TControl* Control() const { return control_; }
    void SetControl(class TControl* control);
    // Lets go of a DC the canvas fetched itself.
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    class TControl* control_;
    rt::TWindowDC windowDC_{nullptr, nullptr};
};

// --- TControl ------------------------------------------------------------------------------

class TControl : public TComponent {
    RT_PUBLISHED
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // The message path: WindowProc (replaceable) -> WndProc -> Dispatch -> DefaultHandler.
    // Perform sends a message straight down that path and returns its result.
    TWndMethod WindowProc;
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    void Dispatch(TMessage& message) override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    // The window the control draws on (the parent's for a graphic control); 0 when none exists.
    virtual HWND ParentWindowHandle() const;

    // Bounds in the parent's client coordinates.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& r)
    {
        SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // Applies constraints, moves the window, realigns the parent and raises OnResize.
    virtual void SetBounds(int left, int top, int width, int height);
    virtual TRect ClientRect() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    virtual TPoint ClientOrigin() const;
    TPoint ClientToScreen(TPoint point) const;
    TPoint ScreenToClient(TPoint point) const;

    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with all its parents, up to a shown top-level window.
    virtual bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);
    bool IsEnabledUpToTop() const;

    // Caption and Text are one value; a windowed control reads its window's text.
    virtual std::string Text() const { return text_; }
    void SetText(const std::string& text);
    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& text) { SetText(text); }

    TFont& Font() { return font_; }
    void SetFont(const TFont& font) { font_.Assign(font); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value) { hint_ = value; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool value);

    // What F1 (WM_HELP) asks the application's help for: the context, or with htKeyword the
    // keyword. Setting a context (not 0) or a keyword (not empty) also sets the type. A control
    // without help of its own leaves it to its parent (ShowControlHelp).
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int value);
    const std::string& HelpKeyword() const { return helpKeyword_; }
    void SetHelpKeyword(const std::string& value);
    THelpType HelpType() const { return helpType_; }
    void SetHelpType(THelpType value) { helpType_ = value; }
    bool HasHelp() const;

    // The menu a right-click (WM_CONTEXTMENU) shows when OnContextPopup leaves it unhandled; not
    // owned, and forgotten when it is freed.
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* value);

    // Dragging the control onto another: with dmAutomatic a left-button press starts it
    // (BeginDrag). While it lasts, the control under the cursor is asked whether it takes the
    // source (OnDragOver: entering, moving, leaving) and the cursor shows DragCursor or
    // crNoDrop; releasing the button over a control that takes it drops there (OnDragDrop).
    // OnEndDrag ends every drag, with the target or none. Escape, WM_CANCELMODE or a lost mouse
    // capture cancel it.
    // With DragKind dkDock the drag docks the control instead (OnStartDock first): the target is
    // the nearest windowed control with DockSite at or above the control under the cursor
    // (never the source or one inside it) whose OnGetSiteInfo leaves CanDock set and whose
    // OnDockOver takes the source (it does unless the handler says otherwise). Released over
    // such a site the control docks there (ManualDock); released elsewhere it floats in a tool
    // window of its own at the cursor (ManualFloat). OnEndDock ends every dock drag, with the
    // site it docked to or none.
    TDragMode DragMode() const { return dragMode_; }
    void SetDragMode(TDragMode value) { dragMode_ = value; }
    TDragKind DragKind() const { return dragKind_; }
    void SetDragKind(TDragKind value) { dragKind_ = value; }
    TCursor DragCursor() const { return dragCursor_; }
    void SetDragCursor(TCursor value) { dragCursor_ = value; }
    void BeginDrag();
    // Ends this control's drag: dropping on the last target that took it, or cancelling.
    void EndDrag(bool drop);
    bool Dragging() const;
    // Whether the control takes the dragged source here (OnDragOver; false without it).
    virtual void DragOver(TControl* source, int x, int y, TDragState state, bool& accept);
    // The source was dropped here (OnDragDrop).
    virtual void DragDrop(TControl* source, int x, int y);
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;
    TStartDragEvent OnStartDock;
    TEndDragEvent OnEndDock;
    // The dock site holding the control: its parent when that is a dock site, else none.
    TWinControl* HostDockSite() const;
    // Docks into site with the control's top left at at (the site's client coordinates): the
    // host site's OnUnDock may refuse (false), then the control moves into the site and the
    // site's OnDockDrop follows. A floating window left empty closes.
    bool ManualDock(TWinControl* site, TPoint at);
    // Floats the control in a tool window of its own whose client area starts at the screen
    // point; the host site's OnUnDock may refuse (false).
    bool ManualFloat(TPoint screenAt);
    // The control sits in the tool window ManualFloat made.
    bool Floating() const;

    // Reading order: with ParentBiDiMode (the default) the parent's; setting a mode clears it.
    TBiDiMode BiDiMode() const;
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const { return parentBiDiMode_; }
    bool BiDiModeStored() const { return !parentBiDiMode_; }
    void SetParentBiDiMode(bool value);
    // Text reads from right to left: under a Middle Eastern system locale, in every mode but
    // bdLeftToRight.
    bool UseRightToLeftReading() const
    {
        return SysLocaleMiddleEast() && BiDiMode() != bdLeftToRight;
    }
    // Aligned from the right: under a Middle Eastern system locale, in bdRightToLeft only.
    bool UseRightToLeftAlignment() const
    {
        return SysLocaleMiddleEast() && BiDiMode() == bdRightToLeft;
    }
    // DT_ flags for text drawn in this control's reading order: a left or right alignment
    // mirrored where the text is aligned from the right (centred text stays centred), and
    // DT_RTLREADING where it reads from the right.
    UINT DrawTextBiDiModeFlags(UINT flags) const;
    UINT DrawTextBiDiModeFlagsReadingOnly() const
    {
        return UseRightToLeftReading() ? DT_RTLREADING : 0;
    }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors value);
    TSizeConstraints& Constraints() { return constraints_; }
    // For published class properties: the control's own font and constraints, set as copies.
    TFont* FontPtr() const { return &const_cast<TControl*>(this)->font_; }
    void SetFontPtr(TFont* value)
    {
        if (value != nullptr)
            font_.Assign(*value);
    }
    TSizeConstraints* ConstraintsPtr() const { return &const_cast<TControl*>(this)->constraints_; }
    void SetConstraintsPtr(TSizeConstraints* value)
    {
        if (value != nullptr)
            constraints_.Assign(value);
    }
    bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool value);

    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle value) { controlStyle_ = value; }
    TControlState ControlState() const { return controlState_; }
    void SetControlState(TControlState value) { controlState_ = value; }

    void BringToFront();
    void SendToBack();
    // Repaints the control's area (later, from WM_PAINT).
    virtual void Invalidate();
    // Paints what is invalid now.
    virtual void Update();
    // Invalidate and paint now.
    virtual void Repaint();
    void Refresh() { Repaint(); }
    // Scales bounds (not the position) and font by multiplier / divider.
    virtual void ChangeScale(int multiplier, int divider);

    // Events.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TCanResizeEvent OnCanResize;
    TConstrainedResizeEvent OnConstrainedResize;
    TContextPopupEvent OnContextPopup;

    // Simulates a click (Click).
    virtual void Click();

protected:
    friend class TWinControl;
    // The framework's part of the message path; ends in Dispatch.
    virtual void WndProc(TMessage& message);
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    virtual void Resize();
    // Whether AutoSize may take this size, which the control may change.
    virtual bool CanAutoSize(int& newWidth, int& newHeight);
    // Applies AutoSize.
    virtual void AdjustSize();
    virtual void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // OnCanResize may refuse a new size (the bounds stay as they are) or change it.
    virtual bool CanResize(int& newWidth, int& newHeight);
    // CanResize, then the constraints; false when the size was refused.
    bool CheckNewSize(int& width, int& height);
    virtual void DoContextPopup(TPoint mousePos, bool& handled);
    void WMContextMenu(TMessage& message);
    void Notification(TComponent* component, TOperation operation) override;
    virtual void SetZOrder(bool topMost);
    void Loaded() override;
    // Asks the parent to align its controls again.
    void RequestAlign();
    // The parent's client size the anchors of this control were taken against.
    void UpdateAnchorRules();
    virtual void VisibleChanging() {}
    void InvalidateControl(bool isVisible, bool isOpaque);
    void SendCancelMode(TControl* sender);

    // Message handlers of every control.
    void CMEnabledChanged(TMessage& message);
    void CMVisibleChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMColorChanged(TMessage& message);
    void CMParentFontChanged(TMessage& message);
    void CMParentColorChanged(TMessage& message);
    void CMParentShowHintChanged(TMessage& message);
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMHitTest(TMessage& message);
    void WMMouseButton(TMessage& message);
    void WMMouseMove(TMessage& message);
    void WMMouseWheel(TMessage& message);
    void WMCancelMode(TMessage& message);
    void DefaultHandler(TMessage& message) override;
    void SetMouseCapture(bool value);

    TControlStyle controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState controlState_ = 0;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;

private:
    friend class TCustomForm;
    friend class THintWindow;
    void FontChanged(rt::TPersistent* sender);
    void ConstraintsChanged(rt::TPersistent* sender);
    void DoConstraints(int& width, int& height);
    void ApplyAnchors(const TRect& parentClient);

    TWinControl* parent_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    std::string text_;
    TFont font_;
    bool parentFont_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    TCursor cursor_ = crDefault;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    int helpContext_ = 0;
    std::string helpKeyword_;
    THelpType helpType_ = htContext;
    TPopupMenu* popupMenu_ = nullptr;
    TDragMode dragMode_ = dmManual;
    TDragKind dragKind_ = dkDrag;
    TCursor dragCursor_ = crDrag;
    TBiDiMode biDiMode_ = bdLeftToRight;
    bool parentBiDiMode_ = true;
    TAlign align_ = alNone;
    TAnchors anchors_ = kDefaultAnchors;
    TSizeConstraints constraints_;
    bool autoSize_ = false;
    bool fontChanging_ = false;
    // Anchor rules: bounds and the parent's client size they were taken with.
    TRect anchorBounds_{};
    TSize anchorParentSize_{};
    bool anchorRulesValid_ = false;
};

// --- TWinControl ---------------------------------------------------------------------------

// What CreateWnd gives CreateWindowEx, and the window class it registers when needed.
struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASSA WindowClass{};
    // The registered class name: by default the control's class name.
    std::string WinClassName;
};

class TWinControl : public TControl {
    RT_PUBLISHED
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The window, made with its parents' windows on first use.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded() { (void)Handle(); }
    // A window of another framework (or none) to act as parent of this control's window.
    HWND ParentWindow() const { return parentWindow_; }
    void SetParentWindow(HWND window);
    HWND ParentWindowHandle() const override { return handle_; }
    // Destroys the window (keeping the text) and makes it again if it existed.
    void RecreateWnd();
    void DestroyHandle();

    // Windowed and windowless children, in z-order (first is bottom-most).
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;
    // The visible child at a client point (windowless ones only unless allowWinControls).
    TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false) const;
    TControl* FindChildControl(const std::string& name) const;
    // Sends the message to every child.
    void Broadcast(TMessage& message);
    // Sends the message to every child that takes its font, colour... from this control.
    void NotifyControls(UINT msg);

    void DisableAlign();
    void EnableAlign();
    void Realign();
    bool AlignDisabled() const { return alignLevel_ > 0; }

    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);
    // Position among the parent's windowed children in tab order; -1 without a parent.
    int TabOrder() const;
    void SetTabOrder(int value);
    // All focusable windowed descendants in tab order (depth first).
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The next (or previous) descendant after current that can take the focus.
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                 bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();

    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool value);
    bool ParentBackground() const { return (controlStyle_ & csParentBackground) != 0; }
    void SetParentBackground(bool value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    // The brush of Color, for the background.
    TBrush& Brush() { return brush_; }

    TRect ClientRect() const override;
    TPoint ClientOrigin() const override;
    std::string Text() const override;
    bool Showing() const override;
    void SetBounds(int left, int top, int width, int height) override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void ChangeScale(int multiplier, int divider) override;
    // Scales children (bounds and fonts) and this control's size, keeping its position.
    void ScaleBy(int multiplier, int divider);
    // Paints the windowless children into dc (origin: this control's client area), those
    // above first when given.
    void PaintControls(HDC dc, TControl* first);

    // The 3-D look flag of stored forms: with ParentCtl3D (the default) the parent's, True at
    // the top; setting it clears ParentCtl3D. The layer draws nothing differently for it.
    bool Ctl3D() const;
    void SetCtl3D(bool value);
    bool ParentCtl3D() const { return parentCtl3D_; }
    bool Ctl3DStored() const { return !parentCtl3D_; }
    void SetParentCtl3D(bool value);

    // A control that other controls dock into (see TControl's dock drags).
    bool DockSite() const { return dockSite_; }
    void SetDockSite(bool value) { dockSite_ = value; }
    // Where client may dock; CanDock starts set (OnGetSiteInfo).
    virtual void GetSiteInfo(TControl* client, TRect& influenceRect, TPoint mousePos,
                             bool& canDock);
    // Whether the site takes the docking source here: true unless OnDockOver says otherwise.
    virtual void DockOver(TControl* source, int x, int y, TDragState state, bool& accept);
    // The source has docked here (OnDockDrop).
    virtual void DockDrop(TControl* source, int x, int y);
    // Whether client may leave for newTarget (none: floating); OnUnDock may refuse.
    virtual bool DoUnDock(TWinControl* newTarget, TControl* client);
    TDragOverEvent OnDockOver;
    TDragDropEvent OnDockDrop;
    TGetSiteInfoEvent OnGetSiteInfo;
    TUnDockEvent OnUnDock;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // The control that owns the window, or null.
    static TWinControl* FindControl(HWND window);

protected:
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    // Calls the window class's own procedure.
    LRESULT DefWndProc(TMessage& message);

    virtual void CreateParams(TCreateParams& params);
    // Takes a system window class (BUTTON, EDIT, SysTreeView32...) as the base of this
    // control's window class: its messages go to the class's procedure after ours.
    static void CreateSubClass(TCreateParams& params, const char* className);
    virtual void CreateWindowHandle(const TCreateParams& params);
    // Registers params' window class over its base procedure, once per name. EInvalidOperation
    // when the name was registered over another base (give such controls a name of their own).
    static void RegisterWindowClass(const TCreateParams& params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    virtual void CreateHandle();
    virtual void DestroyWindowHandle();

    // The area children are aligned in; descendants take away margins and borders.
    virtual void AdjustClientRect(TRect& rect);
    virtual void AlignControls(TControl* control, TRect& rect);
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    // Paints the window's own content into dc (PaintHandler calls it).
    virtual void PaintWindow(HDC dc);
    void PaintHandler(TMessage& message);
    void SetZOrder(bool topMost) override;
    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char& key);
    bool DoKeyDown(TMessage& message);
    bool DoKeyUp(TMessage& message);
    bool DoKeyPress(TMessage& message);
    void Loaded() override;
    // Shows or hides the window to match Visible and the parents.
    void UpdateShowing();

    // Message handlers of windowed controls.
    void WMPaint(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
    void WMSize(TMessage& message);
    void WMSetCursor(TMessage& message);
    void WMSetFocus(TMessage& message);
    void WMKillFocus(TMessage& message);
    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);
    void WMChar(TMessage& message);
    void WMMouseLeave(TMessage& message);
    void WMPrintClient(TMessage& message);
    void WMWindowPosChanged(TMessage& message);
    void WMCommandReflect(TMessage& message);
    void CNKeyDown(TMessage& message);
    void CNChar(TMessage& message);
    void CMChildKey(TMessage& message);
    void CMDialogKey(TMessage& message);
    void CMDialogChar(TMessage& message);
    void CMFocusChanged(TMessage& message);
    void CMColorChangedWin(TMessage& message);
    void CMFontChangedWin(TMessage& message);
    void CMEnabledChangedWin(TMessage& message);
    void CMVisibleChangedWin(TMessage& message);
    void CMEnterExit(TMessage& message);
    // Moves of children between these two calls are the framework's (aligning, scrolling), not
    // the user's: they keep the children's anchor rules.
    void BeginChildrenMove() { ++aligning_; }
    void EndChildrenMove() { --aligning_; }
    // Sends a child's notification back to it as a CN_ message; false when no child owns it.
    bool ReflectToChild(TMessage& message, HWND child);

private:
    friend class TControl;
    friend class TCustomForm;
    friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK InitWndProc(HWND, UINT, WPARAM, LPARAM);
    void DoAlign(TAlign align, TRect& rect);
    void TrackMouse(TControl* control);
    bool IsControlMouseMsg(TMessage& message);
    void UpdateBounds();

    HWND handle_ = nullptr;
    HWND parentWindow_ = nullptr;
    WNDPROC defWndProc_ = nullptr;
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    int alignLevel_ = 0;
    bool tabStop_ = false;
    bool doubleBuffered_ = false;
    bool dockSite_ = false;
    bool ctl3D_ = true;
    bool parentCtl3D_ = true;
    int borderWidth_ = 0;
    TBrush brush_;
    TControl* captureControl_ = nullptr;
    int aligning_ = 0;
    bool autoSizing_ = false;
};

// --- TGraphicControl, TCustomControl -------------------------------------------------------

// Drawn by its parent: its WM_PAINT comes from the parent's PaintControls.
class TGraphicControl : public TControl {
    RT_PUBLISHED
public:
    explicit TGraphicControl(TComponent* owner);
    TCanvas& Canvas() { return canvas_; }
    void Dispatch(TMessage& message) override;

protected:
    virtual void Paint() {}
    // What every label does with its messages (TLabel and the toolkit's labels): a new text or
    // font sizes it anew, and its accelerator focuses focusControl. The rest goes to Dispatch.
    // Defined with TLabel.
    void DispatchLabelMessage(TMessage& message, TWinControl* focusControl, bool showAccelChar);

private:
    TControlCanvas canvas_;
};

// A window of its own that paints with Paint on Canvas.
class TCustomControl : public TWinControl {
    RT_PUBLISHED
public:
    explicit TCustomControl(TComponent* owner);
    TCanvas& Canvas() { return canvas_; }
    void Dispatch(TMessage& message) override;

protected:
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    TControlCanvas canvas_;
};

// --- helpers -------------------------------------------------------------------------------

// The form a control sits on (the top-most parent that is a form), or null.
TCustomForm* GetParentForm(TControl* control);

} // namespace forms
