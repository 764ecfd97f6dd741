// Property tables of the machine-wide sections: global values, their policy twin, and the system
// values of the current and the legacy key.
#include "config/appconfig.h"

RT_PUBLISH(TAppConfigGlobalConfigSection, TBaseConfigSection,
           APP_GLOBAL_CONFIG_PROPS(RT_PROP_ENTRY))

RT_PUBLISH(TGPOApplicationGlobalConfigSection, TGPOConfigSection,
           GPO_APP_GLOBAL_CONFIG_PROPS(RT_PROP_ENTRY))

RT_PUBLISH(TAppConfigSystemConfigSection, TBaseConfigSection,
           APP_SYSTEM_CONFIG_PROPS(RT_PROP_ENTRY))

RT_PUBLISH(TAppConfigLegacySystemConfigSection, TBaseConfigSection,
           APP_LEGACY_SYSTEM_CONFIG_PROPS(RT_PROP_ENTRY))
