// Property tables of the deskband and toolbar sections and their policy twins.
#include "config/appconfig.h"

RT_PUBLISH(TAppConfigDeskbandConfigSection, TBaseConfigSection,
           APP_DESKBAND_CONFIG_PROPS(RT_PROP_ENTRY))

RT_PUBLISH(TGPOAppConfigDeskbandConfigSection, TGPOConfigSection,
           GPO_APP_DESKBAND_CONFIG_PROPS(RT_PROP_ENTRY))

RT_PUBLISH(TAppConfigOldToolbarConfigSection, TBaseConfigSection,
           APP_OLD_TOOLBAR_CONFIG_PROPS(RT_PROP_ENTRY))

RT_PUBLISH(TGPOAppConfigOldToolbarConfigSection, TGPOConfigSection,
           GPO_APP_OLD_TOOLBAR_CONFIG_PROPS(RT_PROP_ENTRY))

RT_PUBLISH(TGPOAppConfigToolbarConfigSection, TGPOConfigSection,
           GPO_APP_TOOLBAR_CONFIG_PROPS(RT_PROP_ENTRY))
