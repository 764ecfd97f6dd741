// The error manager: for each exception that nothing handled it shows the error dialog, or,
// when the branding turns the dialog off, writes the report silently to an error-log file and
// tells the user in a message box (none when the log cannot be written). Either way the process
// then ends with exit code 1, so that a caller (a silent installation, say) sees the failure.
#pragma once

#include "network/errors/errortracer.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"

#include <cstdint>
#include <functional>
#include <string>

class TBaseAppErrorManager;

// The filter the manager registers with the tracer.
class TBaseAppExcMagicFilter : public rt::TInterfacedObject<IExcMagicFilter> {
public:
    explicit TBaseAppExcMagicFilter(TBaseAppErrorManager& manager) : manager_(manager) {}
    LONG STDMETHODCALLTYPE ExceptionHandle(const std::exception* exceptionObject,
                                           const char* message, rt::TStrings* registers,
                                           rt::TStrings* callStack) override;
    LONG STDMETHODCALLTYPE ExceptionLog(const std::exception*, const char*) override { return 0; }
    LONG STDMETHODCALLTYPE ExceptionMessage(const std::exception*, const char*) override
    {
        return 0;
    }

private:
    TBaseAppErrorManager& manager_;
};

class TBaseAppErrorManager {
public:
    using TAddReportLinesEvent =
        std::function<void(TBaseAppErrorManager& manager, rt::TStrings& lines)>;
    using TFormClosingEvent = std::function<void(TBaseAppErrorManager& manager)>;

    TBaseAppErrorManager();
    ~TBaseAppErrorManager();
    TBaseAppErrorManager(const TBaseAppErrorManager&) = delete;
    TBaseAppErrorManager& operator=(const TBaseAppErrorManager&) = delete;

    // The report's product becomes the version record of fileName (empty: the running module).
    void SetProductFile(const std::string& fileName);
    // errorText names the error when there is no exception object.
    void HandleException(const std::exception* exceptionObject, bool modal,
                         const rt::TStrings* registers, const rt::TStrings* callStack,
                         const std::string& errorText = {});
    // With system information and error details, and the message of the error being reported.
    void GenerateFullReport(rt::TStream& stream);
    // The tracer's last-chance hook; acts only late in the shutdown, on the main thread.
    void ReportAtShutdown(const std::exception* exceptionObject, const CONTEXT& context);

    rt::ComPtr<IExcMagicFilter> Filter;
    bool Terminating = false;
    bool ShutdownMark = false;
    bool ShowErrorForm = true;
    TAddReportLinesEvent OnAddReportLines;
    TFormClosingEvent OnFormClosing;
    uint8_t SaveToDiskMode = 0;
    std::string SavePath;
    bool ShowSimpleMessage = false;

private:
    std::string errorMessage_;
    void ShowErrorDialog(const std::exception* exceptionObject, bool modal,
                         const std::string& errorText);
    bool WriteSilentErrorLog();
};

TBaseAppErrorManager& GetErrorManager();
bool ErrorManagerExists();
void DoneErrorManager();
// Sets ShutdownMark when the manager exists.
void MarkErrorManagerShuttingDown();

// "ErrorLog<YY-MM-DD>.err" in folder, made unique with "(1)", "(2)" ...
std::string MakeErrorLogFileName(const std::string& folder);

// How the process ends after an error was reported: ExitProcess with the code. Tests replace it
// to stay alive (an empty hook restores ExitProcess).
using TErrorExitHook = std::function<void(UINT exitCode)>;
TErrorExitHook SetErrorExitHook(TErrorExitHook hook);
void EndProcessAfterError();
