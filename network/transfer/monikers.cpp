#include "network/transfer/monikers.h"

#include "foundation/core/errorlog.h"
#include "foundation/streams/classrepository.h"

const rt::TClassInfo& TMoniker::StaticClassInfo()
{
    static const rt::TClassInfo info("TMoniker", nullptr, {});
    return info;
}

const rt::TClassInfo& TObjectMoniker::StaticClassInfo()
{
    static const rt::TClassInfo info("TObjectMoniker", &TMoniker::StaticClassInfo(), {});
    return info;
}

const rt::TClassInfo& TStreamMoniker::StaticClassInfo()
{
    static const rt::TClassInfo info("TStreamMoniker", &TObjectMoniker::StaticClassInfo(), {});
    return info;
}

void RegisterMonikerClass(const rt::TClassInfo& MonikerClass)
{
    GetClassRepository().RegisterClass(MonikerClass);
}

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
