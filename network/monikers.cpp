#include "network/monikers.h"
#include "foundation/core/errorlog.h"

void TMoniker::DoOpenProgress(uint32_t current, uint32_t maximum)
{
    if (!OnOpenProgress)
        return;
    try {
        OnOpenProgress(*this, current, maximum);
    } catch (const rt::EAssertionFailed&) {
        throw;
    } catch (...) {
        LogUnexpectedException("Reporting a moniker's progress");
    }
}

void TObjectMoniker::OpenStreamAsync()
{
    std::unique_ptr<rt::TStream> stream;
    std::exception_ptr error;
    try {
        stream = OpenStream();
    } catch (const rt::EAssertionFailed&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    DoOpenDone(std::move(stream), error);
}

void TObjectMoniker::DoOpenDone(std::unique_ptr<rt::TStream> stream, std::exception_ptr error)
{
    if (!OnOpenDone)
        return;
    try {
        OnOpenDone(*this, std::move(stream), error);
    } catch (const rt::EAssertionFailed&) {
        throw;
    } catch (...) {
        LogUnexpectedException("Reporting a moniker's result");
    }
}
