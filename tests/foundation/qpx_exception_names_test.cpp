#include "foundation/exceptions.h"

#include <gtest/gtest.h>

TEST(QPXExceptions, WindowsErrorsNameTheirClassAndCode)
{
    EXPECT_STREQ(EQPXWindowsError::CreateError(5).what(), "EQPXWindowsError (Error Code: 5)");
    EDelTreeError error = EDelTreeError::CreateError(32);
    EXPECT_EQ(error.Message(), "EDelTreeError (Error Code: 32)");
    EXPECT_EQ(error.ErrorCode(), 32);
    EXPECT_STREQ(error.ClassName(), "EDelTreeError");

    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(EQPXCryptError::CreateLastError().Message(), "EQPXCryptError (Error Code: 5)");
    EXPECT_TRUE((std::is_base_of_v<EQPXWindowsError, EQPXCryptError>));
    EXPECT_TRUE((std::is_base_of_v<EQPXListException, EQPXListIndexOutOfBounds>));
}
