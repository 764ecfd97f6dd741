#include "toolbar/engine/actionroad/parameterevaluator.h"

#include "foundation/core/stringtools.h"
#include "runtime/core/seam.h"
#include "toolbar/engine/definitions/definitionobjects.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/tracesink.h"

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

using rt::Exception;
RT_DECLARE_EXCEPTION(EUnsupportedVariantType, Exception);

// Inline calls nest through their parameters; a definition cannot nest them deeper than this
// (deeper ones stay unresolved), so no text can exhaust the stack.
constexpr int kMaxInlineNesting = 32;

rt::TSeam<const rt::TFormatSettings*> formatOverride;

std::wstring NumberText(const rt::Variant& value)
{
    return rt::AnsiToWide(rt::VarToStr(value, EvaluationFormatSettings()));
}

} // namespace

const rt::TFormatSettings& EvaluationFormatSettings()
{
    if (const rt::TFormatSettings* settings = formatOverride.Get())
        return *settings;
    return rt::FormatSettings();
}

const rt::TFormatSettings* SetEvaluationFormatSettingsOverride(const rt::TFormatSettings* settings)
{
    return formatOverride.Set(settings);
}

HRESULT ConvertToDataType(const rt::Variant& value, const std::wstring& dataType,
                          rt::Variant& converted)
{
    converted.Clear();
    try {
        const rt::TVarType type = value.VType();
        const bool text = IsTextVarType(type);
        const auto is = [&](const wchar_t* name) { return SameAsciiText(dataType, name); };
        if (dataType.empty()) {
            converted = value;
        } else if (is(L"String")) {
            if (text)
                converted = value;
            else if (IsIntegerVarType(type) || type == rt::varBoolean || type == rt::varSingle ||
                     type == rt::varDouble || type == rt::varCurrency)
                converted = rt::Variant(NumberText(value));
        } else if (is(L"Integer")) {
            int32_t number = 0;
            if (IsIntegerVarType(type) || type == rt::varBoolean)
                converted = value;
            else if (text && rt::TryStrToInt(value.AsString(), number))
                converted = rt::Variant(number);
        } else if (is(L"Boolean")) {
            bool flag = false;
            if (type == rt::varBoolean)
                converted = value;
            else if (text && TryStrToBool(value.AsString(), flag))
                converted = rt::Variant(flag);
        } else if (is(L"DateTime")) {
            rt::TDateTime date = 0;
            if (type == rt::varDate)
                converted = value;
            else if (text && toolbarlib::TryStrToDateTimeInvariant(value.AsString(), date))
                converted = rt::VarFromDateTime(date);
        } else if (is(L"Float")) {
            double number = 0;
            if (type == rt::varSingle || type == rt::varDouble || type == rt::varCurrency)
                converted = value;
            else if (text && toolbarlib::TryStrToFloatInvariant(value.AsString(), number))
                converted = rt::Variant(number);
        }
    } catch (...) {
        converted.Clear(); // a refused conversion gives Empty, as documented above
    }
    return rt::VarIsEmpty(converted) ? S_FALSE : S_OK;
}

// One expansion: the references of a text resolved against the value manager and the actions.
class TParameterEvaluator::TExpansion {
public:
    TExpansion(IValueManager* values, IKVOActionManager* actions)
        : values_(values), actions_(actions)
    {
    }

    rt::Variant Expand(const std::wstring& text, int depth)
    {
        std::wstring buffer;
        rt::Variant value;
        const size_t length = text.size();
        size_t stop = 0;
        size_t open = text.find(L'%');
        while (open != std::wstring::npos) {
            buffer.append(text, stop, open - stop);
            const size_t close = text.find(L'%', open + 1);
            if (close == std::wstring::npos) {
                stop = open;
                break;
            }
            if (close == open + 1) {
                buffer += L'%';
            } else {
                rt::Variant resolved;
                if (Resolve(text.substr(open + 1, close - open - 1), resolved, depth)) {
                    const bool moreText = !buffer.empty() || close + 1 < length;
                    Append(resolved, moreText, buffer, value);
                }
            }
            stop = close + 1;
            open = text.find(L'%', stop);
        }
        buffer.append(text, stop, std::wstring::npos);
        if (rt::VarIsEmpty(value))
            value = rt::Variant(buffer);
        return value;
    }

private:
    bool Resolve(const std::wstring& name, rt::Variant& value, int depth)
    {
        if (values_ != nullptr && values_->GetValue(name, value) == S_OK)
            return true;
        value.Clear();
        if (actions_ == nullptr)
            return false;
        if (actions_->IsActionRegistered(name)) {
            if (actions_->ExecuteAction(name, nullptr, value) == S_OK)
                return true;
            value.Clear();
        }
        return InlineCall(name, value, depth);
    }

    // "Action(parameters)": the parentheses must close at the very end of the name.
    bool InlineCall(const std::wstring& name, rt::Variant& value, int depth)
    {
        const size_t open = name.find(L'(');
        if (open == std::wstring::npos || depth >= kMaxInlineNesting)
            return false;
        int level = 0;
        size_t close = std::wstring::npos;
        for (size_t i = open; i < name.size(); ++i) {
            if (name[i] == L'(') {
                ++level;
            } else if (name[i] == L')' && --level == 0) {
                close = i;
                break;
            }
        }
        if (close == std::wstring::npos || close + 1 != name.size())
            return false;
        const std::wstring action = name.substr(0, open);
        if (action.empty() || !actions_->IsActionRegistered(action))
            return false;
        const rt::ComPtr<toolbarlib::ITypedPropertyList> parameters =
            Parameters(name.substr(open + 1, close - open - 1), depth + 1);
        return actions_->ExecuteAction(action, parameters.Get(), value) == S_OK;
    }

    // Items split at the "," outside parentheses; each "name=value", nothing trimmed; nil when
    // no item counts.
    rt::ComPtr<toolbarlib::ITypedPropertyList> Parameters(const std::wstring& text, int depth)
    {
        rt::ComPtr<toolbarlib::ITypedPropertyList> list;
        int level = 0;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size()) {
                if (text[i] == L'(')
                    ++level;
                else if (text[i] == L')')
                    --level;
                if (text[i] != L',' || level != 0)
                    continue;
            }
            AddItem(text.substr(start, i - start), depth, list);
            start = i + 1;
        }
        return list;
    }

    void AddItem(const std::wstring& item, int depth,
                 rt::ComPtr<toolbarlib::ITypedPropertyList>& list)
    {
        const size_t equals = item.find(L'=');
        if (equals == std::wstring::npos || equals == 0 || equals + 1 == item.size())
            return;
        const std::wstring valueText = item.substr(equals + 1);
        rt::Variant value;
        if (valueText.size() >= 2 && valueText.front() == L'"' && valueText.back() == L'"')
            value = rt::Variant(valueText.substr(1, valueText.size() - 2));
        else
            value = Expand(L"%" + valueText + L"%", depth);
        if (!list)
            list = toolbarlib::NewPropertyList();
        AddProperty(list.Get(), item.substr(0, equals), value);
    }

    static void Append(const rt::Variant& resolved, bool moreText, std::wstring& buffer,
                       rt::Variant& value)
    {
        const rt::TVarType type = resolved.VType();
        if (IsTextVarType(type)) {
            buffer += resolved.AsWideString();
            return;
        }
        if (IsIntegerVarType(type)) {
            if (moreText)
                buffer += NumberText(resolved);
            else
                value = resolved;
            return;
        }
        switch (type) {
        case rt::varBoolean:
        case rt::varSingle:
        case rt::varDouble:
        case rt::varCurrency:
        case rt::varDate:
            if (moreText)
                buffer += NumberText(resolved);
            else
                value = resolved;
            return;
        case rt::varUnknown:
            if (!moreText) {
                value = resolved;
                return;
            }
            SendTraceMessage(1, L"Only string, numeric, date and boolean values can be "
                                L"concatenated with other content. Here is what it was supposed "
                                L"to be concatenated with: \"" +
                                    buffer + L"\"");
            return;
        default:
            throw EUnsupportedVariantType("Unsupported VariantType: " +
                                          std::to_string(static_cast<unsigned>(type)));
        }
    }

    IValueManager* values_;
    IKVOActionManager* actions_;
};

TParameterEvaluator::TParameterEvaluator(IValueManager* valueManager,
                                         IKVOActionManager* actionManager)
    : valueManager_(valueManager), actionManager_(actionManager)
{
}

rt::Variant TParameterEvaluator::ExpandText(const std::wstring& text)
{
    // The expansion may call back into this evaluator through an action; the references held
    // here keep both managers alive meanwhile.
    const rt::ComPtr<IValueManager> values = valueManager_;
    const rt::ComPtr<IKVOActionManager> actions = actionManager_;
    return TExpansion(values.Get(), actions.Get()).Expand(text, 0);
}

HRESULT TParameterEvaluator::EvaluateParam(IKVOParamDefinition* param, rt::Variant& value)
{
    value.Clear();
    if (param == nullptr)
        return E_POINTER;
    try {
        const rt::Variant expanded = ExpandText(param->GetValue());
        return ConvertToDataType(expanded, param->GetDataType(), value);
    } catch (const EUnsupportedVariantType& error) {
        // The refusal's text is the whole trace line.
        value.Clear();
        SendTraceMessage(1, error.Message());
        return E_FAIL;
    } catch (...) {
        value.Clear();
        SendTraceMessage(1, rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

void TParameterEvaluator::Finalize()
{
    valueManager_.Reset();
    actionManager_.Reset();
}

} // namespace toolbarengine
