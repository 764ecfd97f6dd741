// Shared pieces of the network tests: COM for the test thread, a message pump for asynchronous
// transfers and the loopback server.
#pragma once

#include "network/transfer/urlmoniker.h"
#include "tests/network/httpserver.h"
#include "tests/support.h"

#include <objbase.h>

#include <atomic>
#include <functional>

class TComScope {
public:
    TComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~TComScope() { CoUninitialize(); }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;
};

// The largest size any transfer gave its response's stream (memory or file) while this lives.
class TDataSizeRecorder {
public:
    TDataSizeRecorder()
        : previous_(SetUrlMonikerDataSizeHook([this](int64_t size) {
              int64_t seen = largest_.load();
              while (size > seen && !largest_.compare_exchange_weak(seen, size)) {
              }
          }))
    {
    }
    ~TDataSizeRecorder() { SetUrlMonikerDataSizeHook(std::move(previous_)); }
    TDataSizeRecorder(const TDataSizeRecorder&) = delete;
    TDataSizeRecorder& operator=(const TDataSizeRecorder&) = delete;

    int64_t Largest() const { return largest_; }

private:
    std::atomic<int64_t> largest_{0};
    std::function<void(int64_t)> previous_;
};
