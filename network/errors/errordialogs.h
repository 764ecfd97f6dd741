// The dialogs of error reporting: the error dialog in which the user describes the problem and
// sends, saves or views the report, the small progress dialog that posts it, and the read-only
// view of the report's text.
#pragma once

#include "forms/standardcontrols/comctrls.h"
#include "forms/standardcontrols/dialogs.h"
#include "forms/framework/forms.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "forms/framework/timers.h"
#include "network/errors/errordialogcontrols.h"
#include "network/transfer/urlmoniker.h"
#include "runtime/streams/stream.h"
#include "runtime/streams/streams.h"

#include <functional>
#include <memory>
#include <string>

// The dialog's own controls, used until the toolkit's are handed in (SetErrorDialogControls).
// The header: an icon, a title and a frame line along the bottom edge.
class TErrorHeaderPanel : public forms::TCustomControl {
    RT_PUBLISHED
public:
    explicit TErrorHeaderPanel(forms::TComponent* owner);
    // The panel keeps its own copy of the icon.
    void SetIcon(HICON icon);
    HICON Icon() const { return icon_.Get(); }
    bool DrawBottomFrame = false;

protected:
    void Paint() override;

private:
    rt::TIconHandle icon_;
};

// A label that behaves as a link: underlined, a hand cursor, OnClick.
class TErrorLinkLabel : public forms::TLabel {
    RT_PUBLISHED
public:
    explicit TErrorLinkLabel(forms::TComponent* owner);
};

// The process-wide address overrides (empty: the defaults below).
void SetPrivacyUrl(const std::string& text);
void SetReportUrl(const std::string& text);
const std::string& GetPrivacyUrl();
const std::string& GetReportUrl();
// Build and product go in as the two "%s".
extern const char* const kDefaultReportUrlTemplate;
extern const char* const kDefaultPrivacyUrl;

// Shows a form until it has a modal result or is hidden, with this loop rather than the
// application's modal one (which is gone while the application terminates).
forms::TModalResult ShowWithMessageLoop(forms::TCustomForm& form);

class TBaseAppErrorInfoFrm : public forms::TForm {
    RT_PUBLISHED
public:
    explicit TBaseAppErrorInfoFrm(forms::TComponent* owner);
    forms::TMemo* ReportContainMemo;
    forms::TButton* OKBtn;
};

class TBaseAppErrorSendFrm : public forms::TForm {
    RT_PUBLISHED
public:
    explicit TBaseAppErrorSendFrm(forms::TComponent* owner);
    ~TBaseAppErrorSendFrm() override;

    forms::TLabel* SendingLbl;
    forms::TProgressBar* ProgressBar;
    forms::TButton* CancelBtn;
    forms::TTimer* InitTimer;
    forms::TTimer* CloseTimer;

    std::unique_ptr<TUrlMoniker> Moniker;
    std::unique_ptr<rt::TStringStream> Response;
    rt::TStream* ReportStream = nullptr;
    std::string BuildParam;
    std::string ProductParam;
    std::string UrlTemplate;
    bool Done = false;
    bool Failed = false;
    bool Cancelled = false;

private:
    void FormShow();
    void InitTimerTimer();
    void MonikerDone(HRESULT result);
    void Finish();
    void CloseTimerTimer();
    void CancelBtnClick();
    void FormCloseQuery(bool& canClose);
    void FreeTransfer();
};

class TBaseAppErrorFrm : public forms::TForm {
    RT_PUBLISHED
public:
    using TAddReportLinesEvent = std::function<void(TBaseAppErrorFrm& sender, rt::TStrings& lines)>;
    using TClosingEvent = std::function<void(TBaseAppErrorFrm& sender)>;

    explicit TBaseAppErrorFrm(forms::TComponent* owner);
    ~TBaseAppErrorFrm() override;

    forms::TWinControl* MainPanel;
    forms::TLabel* DescriptionLbl;
    forms::TLabel* AutomaticErrorMsgLbl;
    forms::TLabel* Label6;
    forms::TMemo* DetailsMemo;
    forms::TPanel* CheckBoxPanel;
    forms::TCheckBox* SystemInfoCheckBox;
    forms::TCheckBox* StackRegistersCheckBox;
    forms::TCheckBox* ContactMeCheckBox;
    forms::TEdit* EmailEdit;
    forms::TControl* ViewReportLink;
    forms::TControl* ViewPrivacyLink;
    forms::TButton* SendBtn;
    forms::TButton* DontSendBtn;
    forms::TSaveDialog* SaveToDiskDlg;

    std::unique_ptr<rt::TMemoryStream> ReportStream;
    const std::exception* ExceptionObject = nullptr;
    std::string ErrorText;
    std::string ProductTitle;
    TAddReportLinesEvent OnAddReportLines;
    TClosingEvent OnClosing;
    bool SaveMode = false;
    std::string SaveFileName;
    // Whether the application is terminating: the dialogs then run their own message loops.
    bool Terminating = false;

    // Produces the report into ReportStream (rewound).
    void ProduceReport();
    void SendBtnClick();
    void ViewReportLinkClick();
    void ViewPrivacyLinkClick();

private:
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void SaveReport();
    void SendReport();
    bool WriteReportTo(const std::string& fileName);
    forms::TModalResult ShowChild(forms::TCustomForm& form);

    // The maker of the header, check boxes and links, as it was at construction.
    IErrorDialogControls* controls_ = nullptr;
};

// How the privacy page opens; tests replace it (an empty hook restores the shell).
using TOpenUrlHook = std::function<void(const std::string& url)>;
TOpenUrlHook SetErrorOpenUrlHook(TOpenUrlHook hook);
