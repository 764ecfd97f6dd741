#include "network/nexoraupdaterconfig.h"

RT_PUBLISH(TNexoraUpdaterConfigSection, TGPOConfigSection,
           NEXORA_UPDATER_CONFIG_PROPS(RT_PROP_ENTRY))
