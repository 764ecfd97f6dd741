#include "toolbar/lib/properties/propertyconvert.h"

#include "runtime/text/sysutils.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace toolbarlib {

namespace {

bool IsPlainDecimal(const std::string& text, bool allowSign)
{
    size_t i = 0;
    if (allowSign && !text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos)
            return pieces;
        start = at + 1;
    }
}

// Date and time joined as the date-time convention wants it: before day 0 the time counts away
// from zero.
rt::TDateTime Compose(rt::TDateTime date, rt::TDateTime time)
{
    return date < 0 ? date - time : date + time;
}

} // namespace

bool TryStrToFloatInvariant(const std::string& text, double& value)
{
    const size_t dot = text.find('.');
    const std::string integerText = text.substr(0, dot);
    int32_t integerPart = 0;
    if (!rt::TryStrToInt(integerText, integerPart))
        return false;
    value = integerPart;
    if (dot == std::string::npos)
        return true;
    const size_t secondDot = text.find('.', dot + 1);
    const std::string fraction =
        text.substr(dot + 1, secondDot == std::string::npos ? secondDot : secondDot - dot - 1);
    if (IsPlainDecimal(integerText, true) && IsPlainDecimal(fraction, false)) {
        // Read as one decimal number: any number of fraction digits, correctly rounded, so the
        // texts this system writes read back to the very same double.
        const std::string number = integerText + "." + fraction;
        const char* first = number.data() + (number[0] == '+' ? 1 : 0);
        double parsed = 0;
        const auto [end, error] = std::from_chars(first, number.data() + number.size(), parsed);
        if (error == std::errc() && end == number.data() + number.size()) {
            value = parsed;
            return true;
        }
    }
    int32_t fractionPart = 0;
    if (fraction.empty() || !rt::TryStrToInt(fraction, fractionPart))
        return true;
    const double magnitude = std::fabs(static_cast<double>(integerPart)) +
                             fractionPart / std::pow(10.0, static_cast<double>(fraction.size()));
    value = (!integerText.empty() && integerText[0] == '-') ? -magnitude : magnitude;
    return true;
}

bool TryStrToDateTimeInvariant(const std::string& text, rt::TDateTime& value)
{
    const std::vector<std::string> fields = Split(text, ' ');
    const std::vector<std::string> dateParts = Split(fields[0], '-');
    int32_t year = 0, month = 0, day = 0;
    rt::TDateTime date = 0;
    if (dateParts.size() >= 3 && rt::TryStrToInt(dateParts[0], year) &&
        rt::TryStrToInt(dateParts[1], month) && rt::TryStrToInt(dateParts[2], day) &&
        rt::TryEncodeDate(year, month, day, date)) {
        const std::string timeText = fields.size() > 1 ? fields[1] : std::string();
        if (timeText.empty()) {
            value = date;
            return true;
        }
        const std::vector<std::string> timeParts = Split(timeText, ':');
        int32_t hour = 0, minute = 0, second = 0;
        rt::TDateTime time = 0;
        if (timeParts.size() >= 3 && rt::TryStrToInt(timeParts[0], hour) &&
            rt::TryStrToInt(timeParts[1], minute) && rt::TryStrToInt(timeParts[2], second) &&
            rt::TryEncodeTime(hour, minute, second, 0, time)) {
            value = Compose(date, time);
            return true;
        }
    }
    int32_t dayNumber = 0;
    if (rt::TryStrToInt(text, dayNumber)) {
        value = dayNumber;
        return true;
    }
    return TryStrToFloatInvariant(text, value);
}

void AssignCommaDelimitedText(const std::string& text, rt::TStrings& list)
{
    list.SetDelimiter(',');
    list.SetDelimitedText(text);
}

bool VarIsStringValue(const rt::Variant& value)
{
    const rt::TVarType type = value.TargetVType();
    return type == rt::varOleStr || type == rt::varSingle || type == 15;
}

bool VarIsBooleanValue(const rt::Variant& value)
{
    const rt::TVarType type = value.TargetVType();
    return type == rt::varBoolean || type == rt::varNull;
}

bool VarIsIntegerValue(const rt::Variant& value)
{
    const rt::TVarType type = value.TargetVType();
    return type == rt::varInteger || type == rt::varSmallint || type == rt::varShortInt ||
           type == rt::varByte || type == rt::varEmpty;
}

} // namespace toolbarlib
