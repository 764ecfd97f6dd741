// Property tables of the per-user sections: display, user preferences (each with its policy
// twin), search history and web categories.
#include "config/appconfig.h"

RT_PUBLISH(TAppConfigDisplaySection, TBaseConfigSection, APP_DISPLAY_PROPS(RT_PROP_ENTRY))

RT_PUBLISH(TGPOApplicationDisplayConfigSection, TGPOConfigSection,
           GPO_APP_DISPLAY_PROPS(RT_PROP_ENTRY))

// One table line per setting; the fixed and read-only ones sit at their index.
// clang-format off
RT_PUBLISH(TAppUserConfigSection, TBaseConfigSection,
           APP_USER_CONFIG_PROPS_A(RT_PROP_ENTRY)
           rt::IntegerProp("PreviewPanelPosition", 12, 1).Read<&Self::FixedPreviewPanelPosition>(),
           APP_USER_CONFIG_PROPS_B(RT_PROP_ENTRY))

RT_PUBLISH(TGPOApplicationUserConfigSection, TGPOConfigSection,
           GPO_APP_USER_CONFIG_PROPS_A(RT_PROP_ENTRY)
           rt::BooleanProp("SelectFirstResult", 9, false).Read<&Self::FixedFalse>(),
           GPO_APP_USER_CONFIG_PROPS_B(RT_PROP_ENTRY)
           rt::BooleanProp("SearchAsYouTypeEnabled", 22, false).Read<&Self::FixedFalse>(),
           GPO_APP_USER_CONFIG_PROPS_C(RT_PROP_ENTRY)
           rt::BooleanProp("GPOIndexAllEmailStores", 31, false).ReadOnly(),
           rt::StringProp("HomePageMenuItemCaption", 32).ReadOnly(),
           GPO_APP_USER_CONFIG_PROPS_D(RT_PROP_ENTRY))
// clang-format on

RT_PUBLISH(TSearchHistoryConfigSection, TBaseConfigSection)

RT_PUBLISH(TWebCategoriesConfigSection, TBaseConfigSection,
           WEB_CATEGORIES_CONFIG_PROPS(RT_PROP_ENTRY))
