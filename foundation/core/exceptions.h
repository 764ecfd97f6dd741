// The in-house exception family. EQPXException is the root of every error the foundation and the
// layers above it raise; EQPXWindowsError carries the Windows error code of a failed call and
// names its own class in the message, so the class names below are visible to users and logs.
#pragma once

#include "runtime/core/exceptions.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

class EQPXException : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EQPXException"; }
};

// A failed Windows call. The message is "<class name> (Error Code: <code>)".
class EQPXWindowsError : public EQPXException {
public:
    explicit EQPXWindowsError(int32_t code) : EQPXWindowsError("EQPXWindowsError", code) {}
    static EQPXWindowsError CreateError(int32_t code) { return EQPXWindowsError(code); }
    static EQPXWindowsError CreateLastError();
    const char* ClassName() const override { return "EQPXWindowsError"; }

    int32_t ErrorCode() const { return errorCode_; }

protected:
    // Descendants pass their own class name: a base constructor cannot ask for it virtually.
    EQPXWindowsError(const char* className, int32_t code);
    static int32_t LastErrorCode();

private:
    int32_t errorCode_;
};

// Declares a descendant of EQPXWindowsError with the same two ways of creation.
#define QPX_DECLARE_WINDOWS_ERROR(Name, Base)                                                      \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        explicit Name(int32_t code) : Base(#Name, code) {}                                         \
        static Name CreateError(int32_t code) { return Name(code); }                               \
        static Name CreateLastError() { return Name(Base::LastErrorCode()); }                      \
        const char* ClassName() const override { return #Name; }                                   \
                                                                                                   \
    protected:                                                                                     \
        Name(const char* className, int32_t code) : Base(className, code) {}                       \
    }

// Failures of file, shell, registry-permission and crypto operations.
QPX_DECLARE_WINDOWS_ERROR(EFileVersionInfoError, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(ECreateShellLinkError, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(EDeleteShellLinkError, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(EGetShellFolderPathError, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(EGetGlobalFolderPathError, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(EOnRebootError, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(EGetTempFileError, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(EGetShortFileName, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(ECheckKeyPermissionsError, EQPXWindowsError);
QPX_DECLARE_WINDOWS_ERROR(EQPXCryptError, EQPXWindowsError);

// A folder tree that could not be deleted. Path is the file or folder that failed; it is empty
// when the search itself failed.
class EDelTreeError : public EQPXWindowsError {
public:
    explicit EDelTreeError(int32_t code, std::string path = {})
        : EQPXWindowsError("EDelTreeError", code), path_(std::move(path))
    {
    }
    static EDelTreeError Create(int32_t code, std::string path)
    {
        return EDelTreeError(code, std::move(path));
    }
    static EDelTreeError CreateError(int32_t code) { return EDelTreeError(code); }
    static EDelTreeError CreateLastError(std::string path = {})
    {
        return EDelTreeError(LastErrorCode(), std::move(path));
    }
    const char* ClassName() const override { return "EDelTreeError"; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Error kinds of the units that own them.
RT_DECLARE_EXCEPTION(EQPXRegistryException, EQPXException);
RT_DECLARE_EXCEPTION(EQPXListException, EQPXException);
RT_DECLARE_EXCEPTION(EQPXSubclassError, EQPXException);
RT_DECLARE_EXCEPTION(EFileVersionInfoNotFound, EQPXException);
RT_DECLARE_EXCEPTION(EStreamConfigStorageException, EQPXException);
RT_DECLARE_EXCEPTION(EUMkTimeoutThreadError, EQPXException);
RT_DECLARE_EXCEPTION(EQPXMiniHtmlParserError, EQPXException);
RT_DECLARE_EXCEPTION(EEudoraNotFound, EQPXException);
RT_DECLARE_EXCEPTION(EIERegKeyError, EQPXException);
RT_DECLARE_EXCEPTION(EQPXOutlookExpressException, EQPXException);
RT_DECLARE_EXCEPTION(EVarPathException, EQPXException);
RT_DECLARE_EXCEPTION(EQPXCryptVerifierError, EQPXException);
RT_DECLARE_EXCEPTION(ESoftwareUpdaterException, EQPXException);

// A folder-storage failure, carrying the structured-storage result it stands for. The message is
// "EFilesystemStorageError ($<code in 8 hex digits>)".
class EFilesystemStorageError : public EQPXException {
public:
    explicit EFilesystemStorageError(HRESULT code);
    const char* ClassName() const override { return "EFilesystemStorageError"; }
    HRESULT ErrorCode() const { return errorCode_; }

private:
    HRESULT errorCode_;
};

// Where a registry failure happened: the root, the key path below it and the value name (each
// empty or nil when the failure did not concern one). Fields only: the messages stay as they are.
struct TRegistryErrorContext {
    HKEY RootKey = nullptr;
    std::string KeyPath;
    std::string ValueName;
};

// Registry wrapper. A failed registry call keeps its Windows code.
class EQPXRegistryWindowsError : public EQPXRegistryException {
public:
    explicit EQPXRegistryWindowsError(int32_t code);
    EQPXRegistryWindowsError(int32_t code, TRegistryErrorContext context);
    const char* ClassName() const override { return "EQPXRegistryWindowsError"; }
    int32_t ErrorCode() const { return errorCode_; }
    HKEY RootKey() const { return context_.RootKey; }
    const std::string& KeyPath() const { return context_.KeyPath; }
    const std::string& ValueName() const { return context_.ValueName; }

private:
    int32_t errorCode_;
    TRegistryErrorContext context_;
};
// A value of a type or size the read does not accept. The constructor lives with the registry
// wrapper, which knows the type names: "Registry value type mismatch (Actual type: rtString)".
enum TRegistryValueType : int;
class EQPXRegistryTypeMismatch : public EQPXRegistryException {
public:
    explicit EQPXRegistryTypeMismatch(TRegistryValueType actualType);
    EQPXRegistryTypeMismatch(TRegistryValueType actualType, TRegistryErrorContext context);
    const char* ClassName() const override { return "EQPXRegistryTypeMismatch"; }
    TRegistryValueType ActualType() const { return actualType_; }
    HKEY RootKey() const { return context_.RootKey; }
    const std::string& KeyPath() const { return context_.KeyPath; }
    const std::string& ValueName() const { return context_.ValueName; }

private:
    TRegistryValueType actualType_;
    TRegistryErrorContext context_;
};

// Record lists.
class EQPXListVirtualAllocError : public EQPXListException {
public:
    EQPXListVirtualAllocError(std::string message, int32_t code)
        : EQPXListException(std::move(message)), errorCode_(code)
    {
    }
    const char* ClassName() const override { return "EQPXListVirtualAllocError"; }
    int32_t ErrorCode() const { return errorCode_; }

private:
    int32_t errorCode_;
};
RT_DECLARE_EXCEPTION(EQPXListDuplicateError, EQPXListException);
RT_DECLARE_EXCEPTION(EQPXListIndexOutOfBounds, EQPXListException);
RT_DECLARE_EXCEPTION(EQPXListDeleteRangeError, EQPXListException);
RT_DECLARE_EXCEPTION(EQPXListExchangeSortedListError, EQPXListException);
RT_DECLARE_EXCEPTION(EQPXListInsertSortedListError, EQPXListException);
RT_DECLARE_EXCEPTION(EQPXListFindNotSortedListError, EQPXListException);
RT_DECLARE_EXCEPTION(EQPXListInvalidCapacity, EQPXListException);

RT_DECLARE_EXCEPTION(EUMkTimeoutThreadCantCreateEvent, EUMkTimeoutThreadError);
RT_DECLARE_EXCEPTION(EIERegKeyDeleteFailed, EIERegKeyError);
RT_DECLARE_EXCEPTION(EInvalidPathException, EVarPathException);
RT_DECLARE_EXCEPTION(EInvalidMaskException, EVarPathException);
RT_DECLARE_EXCEPTION(EQPXCryptVerifierCreationError, EQPXCryptVerifierError);
RT_DECLARE_EXCEPTION(EQPXCryptVerifierVerificationError, EQPXCryptVerifierError);
