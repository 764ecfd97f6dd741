// Shared pieces of the network tests: COM for the test thread, a message pump for asynchronous
// transfers and the loopback server.
#pragma once

#include "tests/network/httpserver.h"
#include "tests/support.h"

#include <objbase.h>

#include <functional>

class TComScope {
public:
    TComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~TComScope() { CoUninitialize(); }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;
};
