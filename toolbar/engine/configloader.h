// Loading a toolbar definition file (a CONFIG document) into its object model.
#pragma once

#include "toolbar/engine/definitions/definitions.h"
#include "toolbar/lib/definitioncontext.h"

#include <string>

namespace toolbarengine {

// The parsing context of a CONFIG document; it also answers as IKVODefinitionConfigContext.
class TKVODefinitionConfigContext final : public toolbarlib::TContextDefinition {
protected:
    HRESULT QueryOtherInterface(REFIID iid, void** object) override;
};

// S_OK when the CONFIG element loaded, E_FAIL otherwise. definition is set as soon as a CONFIG
// element is met, so after a failure it may hold a partly filled definition, which callers
// discard. Messages go to the context (a private one when it is nil, and then the loader's own
// messages - missing file, invalid top-level node - are not made); none is traced here. An
// exception while loading (a document that cannot be made, a failing parser) reaches the caller,
// which traces it with the thread's last error.
HRESULT LoadConfigDefinition(const std::wstring& fileName, toolbarlib::IDefinitionContext* context,
                             rt::ComPtr<IKVOConfigDefinition>& definition);

} // namespace toolbarengine
