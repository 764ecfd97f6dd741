// The stand-in application registered for a test suite's length, loaded and scripted afresh for
// each test. Registrations are counted, so suites of several programs may overlap.
#pragma once

#include "runtime/text/sysutils.h"
#include "setup/application/appsources.h"
#include "standins/nexoraapp/contract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::wstring StandInPath()
{
    return rt::AnsiToWide(std::string(NEXORA_STANDINS_BIN) + "\\") + nexoraapp::kServerFileName;
}

// "category|path|include|flags" of every entry of one of the application's source lists.
inline std::vector<std::string> Entries(const TSourcesConfig& sources)
{
    std::vector<std::string> entries;
    for (int32_t i = 0; i < sources.Count(); ++i) {
        const TSourceConfig entry = sources.Item(i);
        entries.push_back(rt::WideToAnsi(entry.Category() + L"|" + entry.Path()) + "|" +
                          (entry.Include() ? "1" : "0") + "|" + std::to_string(entry.Flags()));
    }
    return entries;
}

template <class Base> class TStandInSuite : public Base {
protected:
    static void SetUpTestSuite()
    {
        registration_ = new nexoraapp::TNexoraAppRegistration(StandInPath());
    }
    static void TearDownTestSuite()
    {
        delete registration_;
        registration_ = nullptr;
    }
    // For each test's SetUp: the server is registered and its control loaded.
    static bool StandInReady(const nexoraapp::TNexoraAppControl& control)
    {
        return registration_ && registration_->Registered() && control.Loaded();
    }

    static inline nexoraapp::TNexoraAppRegistration* registration_ = nullptr;
};
