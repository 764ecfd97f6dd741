// Parameter evaluation: a PARAM's VALUE text with its %references% replaced by named values and
// action results, converted to its DATATYPE.
//
// Reference syntax: "%%" is one "%"; "%Name%" is the value Name, else the result of the action
// Name run without parameters, else, for "%Action(a=V,b="text")%", the result of Action run with
// the parameters a (V evaluated as the reference %V%) and b (the literal text). A reference that
// stands alone gives its value with its own type; inside other text it is appended as text. An
// unresolved reference gives nothing; an unclosed "%" stays literal.
#pragma once

#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/engine/namedvalues/valuemanager.h"

#include <string>

namespace toolbarengine {

// The engine's evaluator, over its value manager and its action manager (both used on the
// engine's thread only). Never raises: a value that cannot be put into text (Empty, Null, an
// error code, an array, a dispatch interface) makes EvaluateParam answer E_FAIL after tracing
// "Unsupported VariantType: <code>" at level 1.
class TParameterEvaluator final : public rt::TInterfacedObject<IParameterEvaluator> {
public:
    TParameterEvaluator(IValueManager* valueManager, IKVOActionManager* actionManager);

    HRESULT EvaluateParam(IKVOParamDefinition* param, rt::Variant& value) override;

    // The PARAM text expanded, without data-type conversion; raises on an unsupported type.
    rt::Variant ExpandText(const std::wstring& text);
    // Drops both references (the engine's shutdown).
    void Finalize();

private:
    class TExpansion;

    rt::ComPtr<IValueManager> valueManager_;
    rt::ComPtr<IKVOActionManager> actionManager_;
};

// The value converted to the DATATYPE (compared ignoring the case of ASCII letters): S_OK with
// the converted value, or S_FALSE with an Empty one when the type refuses it. Texts convert
// locale-independently; numbers become text ("String") with the evaluation's locale.
HRESULT ConvertToDataType(const rt::Variant& value, const std::wstring& dataType,
                          rt::Variant& converted);

// The user's locale that numbers and dates put into text follow (read once); a test may set
// its own record (nil restores the user's).
const rt::TFormatSettings& EvaluationFormatSettings();
const rt::TFormatSettings* SetEvaluationFormatSettingsOverride(const rt::TFormatSettings* settings);

} // namespace toolbarengine
