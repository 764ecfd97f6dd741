#include "network/errors/errormanager.h"

#include "forms/framework/application.h"
#include "forms/standardcontrols/dialogs.h"
#include "foundation/files/filetools.h"
#include "network/errors/errordialogs.h"
#include "network/errors/errorreport.h"
#include "network/errors/errorstack.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"

using namespace forms;

namespace {

TBaseAppErrorManager*& ManagerInstance()
{
    static TBaseAppErrorManager* instance = nullptr;
    return instance;
}

rt::TSeam<TErrorExitHook> exitHook;

DWORD MainThreadId()
{
    // The thread that started the process runs the unit initialisations, and so this first.
    static const DWORD id = GetCurrentThreadId();
    return id;
}
const DWORD mainThreadAtStart = MainThreadId();

} // namespace

TErrorExitHook SetErrorExitHook(TErrorExitHook hook)
{
    return exitHook.Set(std::move(hook));
}

void EndProcessAfterError()
{
    // An unhandled error is a failure: callers (silent installs, scripts) must see it.
    if (const TErrorExitHook hook = exitHook.Get())
        hook(1);
    else
        ExitProcess(1);
}

LONG STDMETHODCALLTYPE
TBaseAppExcMagicFilter::ExceptionHandle(const std::exception* exceptionObject, const char* message,
                                        rt::TStrings* registers, rt::TStrings* callStack)
{
    manager_.HandleException(exceptionObject, !manager_.Terminating, registers, callStack,
                             message != nullptr ? message : "");
    return 0;
}

TBaseAppErrorManager::TBaseAppErrorManager()
{
    (void)mainThreadAtStart;
    ManagerInstance() = this;
    TExceptionTracer& tracer = GetExceptionTracer();
    Filter.Attach(new TBaseAppExcMagicFilter(*this));
    tracer.RegisterFilter(Filter.Get());
    tracer.SetMaxCallStackDepth(250);
    tracer.SetLastChanceHook([this](const std::exception* object, const CONTEXT& context) {
        ReportAtShutdown(object, context);
    });
    Application().AddTerminateProc([] {
        if (ErrorManagerExists())
            GetErrorManager().Terminating = true;
        return true;
    });
}

TBaseAppErrorManager::~TBaseAppErrorManager()
{
    TExceptionTracer& tracer = GetExceptionTracer();
    tracer.UnregisterFilter(Filter.Get());
    tracer.SetLastChanceHook(nullptr);
    if (ManagerInstance() == this)
        ManagerInstance() = nullptr;
}

void TBaseAppErrorManager::SetProductFile(const std::string& fileName)
{
    try {
        GetErrorReport().SetProductInformation(
            std::make_unique<TBasicProductInformation>(fileName));
    } catch (const std::exception&) {
        // A module without version information: the report names no product.
        GetErrorReport().SetProductInformation(nullptr);
    }
}

void TBaseAppErrorManager::GenerateFullReport(rt::TStream& stream)
{
    TBaseAppErrorReportGenerator generator;
    generator.IncludeSystemInformation = true;
    generator.IncludeErrorDetails = true;
    // The silent log is all support gets of a failure: it keeps the error's message too.
    if (!errorMessage_.empty())
        generator.ErrorLines.Add(rt::Format("  %0:s.", {errorMessage_}));
    if (OnAddReportLines)
        OnAddReportLines(*this, generator.ExtraLines);
    generator.GenerateToStream(stream);
}

void TBaseAppErrorManager::ShowErrorDialog(const std::exception* exceptionObject, bool modal,
                                           const std::string& errorText)
{
    TBaseAppErrorFrm form(nullptr);
    form.ExceptionObject = exceptionObject;
    if (exceptionObject == nullptr)
        form.ErrorText = errorText;
    form.SaveMode = SaveToDiskMode == 1;
    if (form.SaveMode && !SavePath.empty())
        form.SaveFileName = MakeErrorLogFileName(SavePath);
    form.ProductTitle = "Error Reporting";
    form.Terminating = !modal;
    form.OnAddReportLines = [this](TBaseAppErrorFrm&, rt::TStrings& lines) {
        if (OnAddReportLines)
            OnAddReportLines(*this, lines);
    };
    form.OnClosing = [this](TBaseAppErrorFrm&) {
        if (OnFormClosing)
            OnFormClosing(*this);
        EndProcessAfterError();
    };
    if (modal)
        form.ShowModal();
    else
        ShowWithMessageLoop(form);
}

void TBaseAppErrorManager::HandleException(const std::exception* exceptionObject, bool modal,
                                           const rt::TStrings* registers,
                                           const rt::TStrings* callStack,
                                           const std::string& errorText)
{
    // Without an object the tracer's text names the error (the fault, or the exception's kind).
    const std::string text =
        errorText.empty() && exceptionObject == nullptr ? "Unknown exception" : errorText;
    if (ShowErrorForm) {
        TExceptionTracer& tracer = GetExceptionTracer();
        tracer.SetFilterEnabled(Filter.Get(), false);
        SetReportLists(GetErrorReport(), callStack, registers);
        const auto filtering =
            rt::ScopeExit([this, &tracer] { tracer.SetFilterEnabled(Filter.Get(), true); });
        ShowErrorDialog(exceptionObject, modal, text);
        return;
    }
    if (!ShowSimpleMessage) {
        EndProcessAfterError();
        return;
    }
    SetReportLists(GetErrorReport(), callStack, registers);
    errorMessage_ = exceptionObject != nullptr ? exceptionObject->what() : text;
    const bool written = WriteSilentErrorLog();
    errorMessage_.clear();
    // No message then, but the error was not handled: the run must not go on to end as a success.
    if (!written) {
        EndProcessAfterError();
        return;
    }
    const TProductInformation* product = GetErrorReport().ProductInformation.get();
    TDialogRequest request;
    request.Kind = dkMessage;
    request.Caption = "An error has occurred";
    request.Text = rt::Format("%0:s has encountered a problem and must close. We apologize for "
                              "any inconvenience this may cause.",
                              {product != nullptr ? product->Name : std::string()});
    request.Type = mtError;
    request.Buttons = MsgDlgBtn(mbOK);
    ExecuteDialog(request);
    EndProcessAfterError();
}

namespace {

// "ErrorLog<YY-MM-DD>.err" in folder, before any number.
std::string ErrorLogFileName(const std::string& folder)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path + rt::Format("ErrorLog%0:s.err", {rt::FormatDateTime("yy-mm-dd", rt::Date())});
}

} // namespace

std::string MakeErrorLogFileName(const std::string& folder)
{
    return GetUniqueFileName(ErrorLogFileName(folder));
}

bool TBaseAppErrorManager::WriteSilentErrorLog()
{
    rt::TMemoryStream stream;
    GenerateFullReport(stream);
    // A name counts as free only when the file is made there.
    rt::TKernelHandle owner;
    const std::string fileName =
        MakeNumberedName(ErrorLogFileName(SavePath), [&](const std::string& name) -> DWORD {
            owner.Reset(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            return owner ? 0 : GetLastError();
        });
    if (fileName.empty())
        return false;
    DWORD written = 0;
    return WriteFile(owner.Get(), stream.Memory(), static_cast<DWORD>(stream.Size()), &written,
                     nullptr) &&
           written == stream.Size();
}

void TBaseAppErrorManager::ReportAtShutdown(const std::exception* exceptionObject,
                                            const CONTEXT& context)
{
    if (!ShutdownMark || GetCurrentThreadId() != MainThreadId())
        return;
    rt::TStringList callStack;
    RenderCallStack(WalkContextStack(context, GetExceptionTracer().MaxCallStackDepth()), callStack);
    HandleException(exceptionObject, false, nullptr, &callStack);
}

TBaseAppErrorManager& GetErrorManager()
{
    if (ManagerInstance() == nullptr)
        new TBaseAppErrorManager(); // registers itself; DoneErrorManager frees it
    return *ManagerInstance();
}

bool ErrorManagerExists()
{
    return ManagerInstance() != nullptr;
}

void DoneErrorManager()
{
    delete ManagerInstance();
    SetPrivacyUrl({});
    SetReportUrl({});
}

void MarkErrorManagerShuttingDown()
{
    if (ErrorManagerExists())
        GetErrorManager().ShutdownMark = true;
}
