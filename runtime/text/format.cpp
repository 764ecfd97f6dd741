// Format and WideFormat: one engine for both character widths. Numbers are built as 8-bit
// text (the settings' separators are 8-bit characters) and widened for WideFormat.
#include "runtime/text/sysutils.h"

#include <algorithm>

namespace rt {

namespace {

using Kind = TVarRec::Kind;

template <typename CharT> struct TextOf;

template <> struct TextOf<char> {
    static std::string FromAnsi(std::string_view text) { return std::string(text); }
    static std::string FromWide(std::wstring_view text) { return WideToAnsi(text); }
    static std::string ToAnsi(std::string_view text) { return std::string(text); }
};

template <> struct TextOf<wchar_t> {
    static std::wstring FromAnsi(std::string_view text) { return AnsiToWide(text); }
    static std::wstring FromWide(std::wstring_view text) { return std::wstring(text); }
    static std::string ToAnsi(std::wstring_view text) { return WideToAnsi(text); }
};

bool IsInteger(const TVarRec& arg)
{
    return arg.VType() == Kind::Int32 || arg.VType() == Kind::Int64 || arg.VType() == Kind::UInt64;
}

// The magnitude's digits with at least `precision` digits, after the sign.
std::string WithMinDigits(std::string digits, int precision)
{
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    if (static_cast<int>(digits.size()) < precision)
        digits.insert(0, precision - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

template <typename CharT> class TFormatter {
public:
    using String = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;

    TFormatter(View fmt, std::initializer_list<TVarRec> args, const TFormatSettings& settings)
        : fmt_(fmt), args_(args.begin()), count_(args.size()), settings_(settings)
    {
    }

    String Run()
    {
        String out;
        out.reserve(fmt_.size());
        while (pos_ < fmt_.size()) {
            const size_t percent = fmt_.find(CharT('%'), pos_);
            if (percent == View::npos) {
                out.append(fmt_.substr(pos_));
                break;
            }
            out.append(fmt_.substr(pos_, percent - pos_));
            pos_ = percent + 1;
            if (pos_ < fmt_.size() && fmt_[pos_] == CharT('%')) {
                out += CharT('%');
                ++pos_;
                continue;
            }
            Specifier(out);
        }
        return out;
    }

private:
    [[noreturn]] void Fail() const
    {
        throw EConvertError("Format '" + TextOf<CharT>::ToAnsi(fmt_) +
                            "' invalid or incompatible with argument");
    }

    const TVarRec& NextArg()
    {
        if (next_ >= count_)
            Fail();
        return args_[next_++];
    }

    // Digits, or "*" for the next argument (an integer); -1 when neither is there.
    int Number()
    {
        if (pos_ < fmt_.size() && fmt_[pos_] == CharT('*')) {
            ++pos_;
            const TVarRec& arg = NextArg();
            if (arg.VType() != Kind::Int32)
                Fail();
            if (arg.AsInt64() > kMaxFormatWidth)
                Fail();
            return arg.AsInt64() < 0 ? -1 : static_cast<int>(arg.AsInt64());
        }
        if (pos_ >= fmt_.size() || fmt_[pos_] < CharT('0') || fmt_[pos_] > CharT('9'))
            return -1;
        int value = 0;
        for (; pos_ < fmt_.size() && fmt_[pos_] >= CharT('0') && fmt_[pos_] <= CharT('9'); ++pos_) {
            value = value * 10 + static_cast<int>(fmt_[pos_] - CharT('0'));
            if (value > kMaxFormatWidth)
                Fail();
        }
        return value;
    }

    // %[index:][-][width][.precision]type, starting after the "%".
    void Specifier(String& out)
    {
        int number = Number();
        if (number >= 0 && pos_ < fmt_.size() && fmt_[pos_] == CharT(':')) {
            next_ = static_cast<size_t>(number);
            ++pos_;
            number = -1;
        }
        bool left = false;
        if (number < 0) {
            if (pos_ < fmt_.size() && fmt_[pos_] == CharT('-')) {
                left = true;
                ++pos_;
            }
            number = Number();
        }
        const int width = number;
        int precision = -1;
        if (pos_ < fmt_.size() && fmt_[pos_] == CharT('.')) {
            ++pos_;
            precision = std::max(Number(), 0);
        }
        if (pos_ >= fmt_.size())
            Fail();
        CharT type = fmt_[pos_++];
        if (type >= CharT('a') && type <= CharT('z'))
            type = static_cast<CharT>(type - CharT('a') + CharT('A'));

        const String text = Convert(static_cast<char>(type), NextArg(), precision);
        if (width > static_cast<int>(text.size())) {
            const String padding(width - text.size(), CharT(' '));
            out += left ? text + padding : padding + text;
        } else {
            out += text;
        }
    }

    String Convert(char type, const TVarRec& arg, int precision) const
    {
        switch (type) {
        case 'D':
        case 'U':
        case 'X': {
            if (!IsInteger(arg))
                Fail();
            const std::int64_t value = arg.AsInt64();
            // A 32-bit argument shows its own 32 bits for %u and %x.
            const std::uint64_t bits = arg.VType() == Kind::Int32
                                           ? static_cast<std::uint32_t>(value)
                                           : static_cast<std::uint64_t>(value);
            std::string digits;
            if (type == 'X')
                digits = detail::IntToHex(bits, 0);
            else if (type == 'U' || arg.VType() == Kind::UInt64)
                digits = detail::UIntToStr(bits);
            else
                digits = detail::IntToStr(value);
            return TextOf<CharT>::FromAnsi(WithMinDigits(digits, precision));
        }
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M': {
            if (arg.VType() != Kind::Float)
                Fail();
            const double value = arg.AsFloat();
            std::string text;
            if (type == 'E')
                text = FloatToStrF(value, ffExponent, precision < 0 ? 15 : precision, 3, settings_);
            else if (type == 'G')
                text = FloatToStrF(value, ffGeneral, precision < 0 ? 15 : precision, 3, settings_);
            else if (type == 'F')
                text = FloatToStrF(value, ffFixed, 18, precision < 0 ? 2 : precision, settings_);
            else if (type == 'N')
                text = FloatToStrF(value, ffNumber, 18, precision < 0 ? 2 : precision, settings_);
            else
                text =
                    FloatToStrF(value, ffCurrency, 18,
                                precision < 0 ? settings_.CurrencyDecimals : precision, settings_);
            return TextOf<CharT>::FromAnsi(text);
        }
        case 'P': {
            if (arg.VType() != Kind::Pointer)
                Fail();
            return TextOf<CharT>::FromAnsi(
                detail::IntToHex(reinterpret_cast<std::uintptr_t>(arg.AsPointer()),
                                 static_cast<int>(sizeof(void*) * 2)));
        }
        case 'S': {
            String text;
            switch (arg.VType()) {
            case Kind::String:
                text = TextOf<CharT>::FromAnsi(arg.AsString());
                break;
            case Kind::WideString:
                text = TextOf<CharT>::FromWide(arg.AsWideString());
                break;
            case Kind::Char: {
                const char ch = arg.AsChar();
                text = TextOf<CharT>::FromAnsi(std::string_view(&ch, 1));
                break;
            }
            case Kind::WideChar: {
                const wchar_t ch = arg.AsWideChar();
                text = TextOf<CharT>::FromWide(std::wstring_view(&ch, 1));
                break;
            }
            default:
                Fail();
            }
            if (precision >= 0 && static_cast<size_t>(precision) < text.size())
                text.resize(precision);
            return text;
        }
        default:
            Fail();
        }
    }

    View fmt_;
    const TVarRec* args_;
    size_t count_;
    const TFormatSettings& settings_;
    size_t pos_ = 0;
    size_t next_ = 0;
};

} // namespace

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args)
{
    return TFormatter<char>(fmt, args, FormatSettings()).Run();
}

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args,
                   const TFormatSettings& settings)
{
    return TFormatter<char>(fmt, args, settings).Run();
}

std::wstring WideFormat(std::wstring_view fmt, std::initializer_list<TVarRec> args)
{
    return TFormatter<wchar_t>(fmt, args, FormatSettings()).Run();
}

std::wstring WideFormat(std::wstring_view fmt, std::initializer_list<TVarRec> args,
                        const TFormatSettings& settings)
{
    return TFormatter<wchar_t>(fmt, args, settings).Run();
}

} // namespace rt
