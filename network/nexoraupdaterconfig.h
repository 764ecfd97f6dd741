// The software-update controller's stored settings and outcome.
#pragma once

#include "config/configsection.h"

#define NEXORA_UPDATER_CONFIG_PROPS(P)                                                             \
    P(String, AppId, 0)                                                                            \
    P(Integer, BuildNumber, 1, 0)                                                                  \
    P(String, UpdateInformationFile, 2)                                                            \
    P(String, UpdateInformationPath, 3)                                                            \
    P(Boolean, UpdateAvailable, 4, false)                                                          \
    P(Float, LastSoftwareUpdate, 5)                                                                \
    P(Boolean, SoftwareUpdateEnabled, 6, true)                                                     \
    P(Float, LastSofwareUpdateShown, 7)                                                            \
    P(String, SoftwareUpdateFile, 8)                                                               \
    P(Boolean, SoftwareUpdateToInstall, 9, false)                                                  \
    P(Integer, SoftwareUpdateVersion, 10, 0)

class TNexoraUpdaterConfigSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
    NEXORA_UPDATER_CONFIG_PROPS(RT_PROP_ACCESSORS)
};
