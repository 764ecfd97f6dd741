// Something that can be opened as a stream, synchronously or asynchronously. The HTTP client is
// the one kind the system has; the bases carry the progress and done notifications that a caller
// of an asynchronous open listens to.
#pragma once

#include "runtime/core/exceptions.h"
#include "runtime/persistence/typinfo.h"
#include "runtime/streams/stream.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class EMonikerException : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EMonikerException"; }
};
RT_DECLARE_EXCEPTION(EObjectMonikerException, EMonikerException);
// An asynchronous open was cancelled.
RT_DECLARE_EXCEPTION(EObjectMonikerAsyncCancelled, EObjectMonikerException);
// Base of the HTTP client's errors.
RT_DECLARE_EXCEPTION(EStreamMonikerException, EObjectMonikerException);

class TMoniker {
public:
    using TOpenProgressEvent =
        std::function<void(TMoniker& sender, uint32_t current, uint32_t maximum)>;

    TMoniker() = default;
    virtual ~TMoniker() = default;
    TMoniker(const TMoniker&) = delete;
    TMoniker& operator=(const TMoniker&) = delete;

    // The class's name and ancestry, as the class repository knows it.
    static const rt::TClassInfo& StaticClassInfo();

    virtual bool CanOpenAsync() { return false; }
    virtual bool IsRunning() { return false; }
    virtual void Cancel() {}

    TOpenProgressEvent OnOpenProgress;

protected:
    // Calls OnOpenProgress; its exceptions stop here (assertion failures pass on).
    void DoOpenProgress(uint32_t current, uint32_t maximum);
};

class TObjectMoniker : public TMoniker {
public:
    static const rt::TClassInfo& StaticClassInfo();

    // The handler owns the stream (null on failure) and gets the error (null on success).
    using TOpenDoneEvent = std::function<void(
        TObjectMoniker& sender, std::unique_ptr<rt::TStream> stream, std::exception_ptr error)>;

    // A new stream that the caller owns.
    virtual std::unique_ptr<rt::TStream> OpenStream() = 0;
    // Opens and reports the outcome through OnOpenDone. This base opens synchronously.
    virtual void OpenStreamAsync();

    TOpenDoneEvent OnOpenDone;

protected:
    // Hands stream and error to OnOpenDone; without a handler both are simply dropped. Exceptions
    // of the handler stop here (assertion failures pass on).
    void DoOpenDone(std::unique_ptr<rt::TStream> stream, std::exception_ptr error);
};

class TStreamMoniker : public TObjectMoniker {
public:
    static const rt::TClassInfo& StaticClassInfo();
};

// Makes a moniker class known to the class repository by its name. Monikers are no persistent
// objects, so the repository keeps them itself; a class registered already stays as it is.
void RegisterMonikerClass(const rt::TClassInfo& MonikerClass);
