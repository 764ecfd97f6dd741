#include "foundation/core/exceptions.h"
#include "foundation/system/systools.h"

#include <gtest/gtest.h>

#include <functional>

namespace exceptions_test {

TEST(QPXExceptions, WindowsErrorsNameTheirClassAndCode)
{
    struct Case {
        std::function<void()> raise;
        const char* message;
        int32_t code;
    };
    const Case cases[] = {
        {[] { throw EQPXWindowsError::CreateError(5); }, "EQPXWindowsError (Error Code: 5)", 5},
        {[] { throw EDelTreeError::CreateError(32); }, "EDelTreeError (Error Code: 32)", 32},
        {[] { throw EQPXCryptError(-2146893819); }, "EQPXCryptError (Error Code: -2146893819)",
         -2146893819},
        {[] {
             SetLastError(1234);
             throw EOnRebootError::CreateLastError();
         },
         "EOnRebootError (Error Code: 1234)", 1234},
        {[] {
             SetLastError(ERROR_ACCESS_DENIED);
             throw ECheckKeyPermissionsError::CreateLastError();
         },
         "ECheckKeyPermissionsError (Error Code: 5)", 5},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.message << ": nothing raised";
        } catch (const EQPXWindowsError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(std::string(e.Message()).substr(0, std::string(e.ClassName()).size()),
                      e.ClassName());
        }
    }
}

TEST(QPXExceptions, FamilyTreeAndClassNames)
{
    // Each error is caught by its documented base, and reports its own class name.
    try {
        throw EQPXListDuplicateError("List does not allow duplicates");
    } catch (const EQPXListException& e) {
        EXPECT_STREQ(e.ClassName(), "EQPXListDuplicateError");
    }
    try {
        throw EQPXListVirtualAllocError("Error #87", 87);
    } catch (const EQPXException& e) {
        EXPECT_STREQ(e.ClassName(), "EQPXListVirtualAllocError");
    }
    try {
        throw EQPXRegistryWindowsError(2);
    } catch (const EQPXRegistryException& e) {
        EXPECT_STREQ(e.ClassName(), "EQPXRegistryWindowsError");
        EXPECT_EQ(e.Message(), "Registry Windows error (ErrorCode: 2)");
    }
    try {
        throw EQPXCryptVerifierVerificationError("bad signature");
    } catch (const EQPXCryptVerifierError& e) {
        EXPECT_STREQ(e.ClassName(), "EQPXCryptVerifierVerificationError");
    }
    try {
        throw EInvalidMaskException("mask");
    } catch (const rt::Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EInvalidMaskException");
        EXPECT_NE(dynamic_cast<const EVarPathException*>(&e), nullptr);
    }
}

TEST(SystemBasics, CachedSystemInformationAndAtomics)
{
    SYSTEM_INFO fresh;
    GetSystemInfo(&fresh);
    SYSTEM_INFO cached;
    GetSystemInfoCached(cached);
    EXPECT_EQ(cached.dwPageSize, fresh.dwPageSize);
    EXPECT_EQ(GetPageSize(), fresh.dwPageSize);
    EXPECT_EQ(GetAllocationGranularity(), fresh.dwAllocationGranularity);

    volatile int32_t cell = 7;
    EXPECT_EQ(AtomicExchange(cell, 9), 7);
    EXPECT_EQ(cell, 9);
    EXPECT_EQ(AtomicCompareExchange(cell, 1, 8), 9); // comparand differs: unchanged
    EXPECT_EQ(cell, 9);
    EXPECT_EQ(AtomicCompareExchange(cell, 1, 9), 9);
    EXPECT_EQ(cell, 1);

    int target = 0;
    void* volatile pointer = nullptr;
    EXPECT_EQ(AtomicCompareExchange(pointer, &target, nullptr), nullptr);
    EXPECT_EQ(AtomicExchange(pointer, nullptr), &target);
    EXPECT_EQ(pointer, nullptr);
}

}  // namespace exceptions_test
