// Properties as text: value conversion by declared kind, the literal form of
// strings that could break a line, and the line format.
#include "hexeditor/ex/wqhproptext.h"
#include "platform/convert.h"
#include "platform/exceptions.h"

#include "hexeditor/ex/wqhfont.h"

#include <optional>
#include <vector>

namespace {

// Being noreturn lets the switch cases in ToOrdinal end with this call and no return statement.
[[noreturn]] void BadValue(const TWQHPropDef& Def, const QString& Text)
{
    throw platform::EConvertError(QStringLiteral("Invalid value '%1' for property %2").arg(Text, Def.Name));
}

// For example, $FF000005 as 32 bits is -16777211, which is within an Integer's default range,
// while as 64 bits it would be 4278190085 and exceed INT32_MAX.
std::optional<std::int64_t> ParseInteger(const QString& Text)
{
    // 32 bits first, so that $FF000005 reads as the colour it was written as.
    if (const std::optional<int> v = platform::TryStrToInt(Text))
        return *v;
    // Only values beyond int reach here. A text that parses neither way becomes nullopt rather
    // than an exception.
    try {
        return platform::StrToInt64(Text);
    } catch (const platform::EConvertError&) {
        return std::nullopt;
    }
}

// Matches names case-insensitively, returns the first match, and returns -1 when the name is
// absent.
int IndexOfName(const QStringList& Names, const QString& Name)
{
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// "[fsBold, fsUnderline]" gives 1|4 = 5 and "[]" gives 0. Any unknown name yields nullopt, so the
// caller tries the text as a number, and a repeated name sets the same bit twice.
std::optional<std::int64_t> ParseSetNames(const TWQHPropDef& Def, const QString& Text)
{
    const QString t = Text.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const QString inner = t.mid(1, t.size() - 2).trimmed();
    std::int64_t bits = 0;
    if (inner.isEmpty())
        return bits;
    for (const QString& part : inner.split(QLatin1Char(','))) {
        const int i = IndexOfName(Def.Names, part.trimmed());
        if (i < 0)
            return std::nullopt;
        bits |= std::int64_t(1) << i;
    }
    return bits;
}

std::int64_t ToOrdinal(const TWQHPropDef& Def, const QString& Text)
{
    switch (Def.Kind) {
    case TWQHPropKind::Integer: {
        const std::optional<std::int64_t> v = ParseInteger(Text);
        // For example, Font.Charset=256 fails against Max 255, and so does any text that is not an
        // integer.
        if (!v || *v < Def.Min || *v > Def.Max)
            BadValue(Def, Text);
        return *v;
    }
    case TWQHPropKind::Boolean:
        // Accepts True or False in any case, or exactly 1 or 0. Text such as "2" or "yes" throws.
        if (Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("1"))
            return 1;
        if (Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || Text == QLatin1String("0"))
            return 0;
        BadValue(Def, Text);
    case TWQHPropKind::Enumeration: {
        // A name is tried before a number, so "tkMac" and "3" both give 3. A number must lie in 0
        // to Names.size()-1.
        const int byName = IndexOfName(Def.Names, Text);
        if (byName >= 0)
            return byName;
        const std::optional<std::int64_t> v = ParseInteger(Text);
        if (!v || *v < 0 || *v >= Def.Names.size())
            BadValue(Def, Text);
        return *v;
    }
    case TWQHPropKind::Set: {
        std::optional<std::int64_t> v = ParseSetNames(Def, Text);
        if (!v)
            v = ParseInteger(Text);
        // With four names the bitmask must lie in 0 to 15, so "16" or a negative number throws.
        if (!v || *v < 0 || *v >= (std::int64_t(1) << Def.Names.size()))
            BadValue(Def, Text);
        return *v;
    }
    // WQHSetPropValue never passes a String here. If one does arrive, it throws like an unknown
    // kind.
    case TWQHPropKind::String:
        break;
    }
    BadValue(Def, Text);
}

bool IsControl(char16_t u)
{
    // C0 control characters and DEL are treated as control characters, and these are what would
    // break a line.
    return u < 0x20 || u == 0x7F;
}

} // namespace

// Returns the decoded text or nullopt. "'a'#13#10'b'" decodes to a, CR, LF, b. Plain "'bak'",
// "abc", "#" and "#65536" all give nullopt.
std::optional<QString> WQHReadPropLiteral(const QString& Text)
{
    // Quoted runs ('' for a quote) and #<decimal> codes, nothing else, with
    // at least one code: 'bak' alone is plain text.
    QString out;
    bool hasCode = false;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n) {
        if (Text[i] == QLatin1Char('\'')) {
            for (++i;; ++i) {
                if (i >= n)
                    return std::nullopt;  // unterminated
                if (Text[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && Text[i + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += Text[i];
            }
        } else if (Text[i] == QLatin1Char('#')) {
            const qsizetype start = ++i;
            std::uint32_t code = 0;
            // The check runs after each digit, so code stops at 0xFFFF and the 32-bit value cannot
            // overflow.
            while (i < n && Text[i] >= QLatin1Char('0') && Text[i] <= QLatin1Char('9')) {
                code = code * 10 + (Text[i].unicode() - '0');
                if (code > 0xFFFF)
                    return std::nullopt;
                ++i;
            }
            if (i == start)
                return std::nullopt;
            out += QChar(static_cast<char16_t>(code));
            hasCode = true;
        } else {
            return std::nullopt;
        }
    }
    // Requiring at least one code keeps an ordinary quoted word such as 'bak' as plain text.
    if (!hasCode)
        return std::nullopt;
    return out;
}

QString WQHQuotePropString(const QString& Value)
{
    bool hasControl = false;
    for (QChar c : Value)
        hasControl = hasControl || IsControl(c.unicode());
    // A value goes out unquoted unless it has a control character or would itself read as a
    // literal on the way back.
    if (!hasControl && !WQHReadPropLiteral(Value))
        return Value;
    // Without a control character the first character goes as its code, so
    // that the literal holds one.
    QString out;
    bool inQuotes = false;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const char16_t u = Value[i].unicode();
        // Control characters always go as #codes. For example, the plain value "#65" becomes
        // "#35'65'", which reads back as "#65" and not as "A".
        if (IsControl(u) || (!hasControl && i == 0)) {
            if (inQuotes) {
                out += QLatin1Char('\'');
                inQuotes = false;
            }
            out += QLatin1Char('#') + QString::number(u);
        } else {
            if (!inQuotes) {
                out += QLatin1Char('\'');
                inQuotes = true;
            }
            out += Value[i];
            // A quote inside a quoted run is doubled, which matches how WQHReadPropLiteral reads
            // ''.
            if (u == '\'')
                out += Value[i];
        }
    }
    if (inQuotes)
        out += QLatin1Char('\'');
    return out;
}

QString WQHUnquotePropString(const QString& Text)
{
    // Text that is not a literal is returned unchanged, so plain values pass through as written.
    return WQHReadPropLiteral(Text).value_or(Text);
}

QString WQHFormatPropValue(const TWQHPropDef& Def)
{
    switch (Def.Kind) {
    case TWQHPropKind::String:
        return WQHQuotePropString(Def.GetStr());
    case TWQHPropKind::Boolean:
        return Def.GetOrd() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    default:
        // Enumerations are written as their index and sets as their bitmask number, not by name.
        return QString::number(Def.GetOrd());
    }
}

void WQHSetPropValue(const TWQHPropDef& Def, const QString& Text)
{
    if (Def.Kind == TWQHPropKind::String)
        Def.SetStr(WQHUnquotePropString(Text));
    else
        Def.SetOrd(ToOrdinal(Def, Text));
}

QString WQHPropertiesToText(const TWQHPropTable& Table, const TWQHIsPublicFn& IsPublic)
{
    QString text;
    for (const TWQHPropDef& def : Table)
        if (IsPublic(def.Name))
            text += def.Name + QLatin1Char('=') + WQHFormatPropValue(def) + QLatin1String("\r\n");
    return text;
}

void WQHApplyPropertiesText(const QString& Text, const TWQHPropTable& Table, const TWQHIsPublicFn& IsPublic)
{
    // Holds a switch value that would turn on while its Ready test fails. It is set later, once a
    // line it names in OnAfter makes it ready.
    struct Waiting {
        const TWQHPropDef* def;
        QString value;
    };
    std::vector<Waiting> waiting;
    const auto turnsOn = [](const TWQHPropDef& def, const QString& value) {
        if (def.Kind == TWQHPropKind::String)
            return false;
        try {
            return ToOrdinal(def, value) != 0;
        } catch (const platform::EConvertError&) {
            // An unparsable value counts as not turning on, so it is set at once and its error
            // surfaces on that line.
            return false;  // set where it stands, and fails there
        }
    };
    QString lines = Text;
    // Text with CRLF, CR or LF line endings is split the same way.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        // Lines without '=' are skipped. The value is everything after the first '=', kept
        // untrimmed.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        if (!IsPublic(name))
            continue;
        const TWQHPropDef* def = nullptr;
        // Names are matched case-insensitively, and the first matching entry wins. Unknown or
        // non-public names are skipped.
        for (const TWQHPropDef& d : Table)
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
                def = &d;
                break;
            }
        if (!def)
            continue;
        const QString value = line.mid(eq + 1);
        // A later line for the same property replaces any value still waiting for it.
        std::erase_if(waiting, [def](const Waiting& w) { return w.def == def; });
        if (def->Ready && turnsOn(*def, value) && !def->Ready()) {
            waiting.push_back({def, value});
            continue;
        }
        WQHSetPropValue(*def, value);
        for (auto it = waiting.begin(); it != waiting.end();) {
            // For example, start with BytesPerRow 15 and BytesPerColumn 2. UnicodeChars=True
            // waits, then BytesPerRow=16 is set and makes it ready, so it is applied right after.
            if (IndexOfName(it->def->OnAfter, def->Name) >= 0 && it->def->Ready()) {
                const Waiting w = std::move(*it);
                it = waiting.erase(it);
                WQHSetPropValue(*w.def, w.value);
            } else {
                ++it;
            }
        }
    }
    // Whatever is still waiting at the end is set anyway, ready or not, and the setter decides the
    // outcome.
    for (const Waiting& w : waiting)
        WQHSetPropValue(*w.def, w.value);
}

const QStringList& WQHListedPropertyNames()
{
    static const QStringList names = {
        QStringLiteral("ShowRuler"), QStringLiteral("DrawGutter3D"), QStringLiteral("CreateBackup"),
        QStringLiteral("BackupExtension"), QStringLiteral("OleDragDrop"), QStringLiteral("ClipboardAsHexText"),
        QStringLiteral("FlushClipboardAtShutDown"), QStringLiteral("SupportsOtherClipFormats"),
        QStringLiteral("UseEditorFontForPrinting"), QStringLiteral("ZoomOnWheel"), QStringLiteral("BytesPerRow"),
        QStringLiteral("BytesPerColumn"), QStringLiteral("Translation"), QStringLiteral("OffsetFormat"),
        QStringLiteral("CaretKind"), QStringLiteral("FocusFrame"), QStringLiteral("SwapNibbles"),
        QStringLiteral("MaskChar"), QStringLiteral("NoSizeChange"), QStringLiteral("AllowInsertMode"),
        QStringLiteral("DrawGridLines"), QStringLiteral("ReadOnlyView"), QStringLiteral("HideSelection"),
        QStringLiteral("GraySelectionIfNotFocused"), QStringLiteral("GutterWidth"), QStringLiteral("MaxUndo"),
        QStringLiteral("InsertMode"), QStringLiteral("HexLowerCase"), QStringLiteral("Colors.Background"),
        QStringLiteral("Colors.ChangedBackground"), QStringLiteral("Colors.ChangedText"),
        QStringLiteral("Colors.CursorFrame"), QStringLiteral("Colors.NonFocusCursorFrame"),
        QStringLiteral("Colors.Offset"), QStringLiteral("Colors.OddColumn"), QStringLiteral("Colors.EvenColumn"),
        QStringLiteral("Colors.CurrentOffsetBackground"), QStringLiteral("Colors.OffsetBackGround"),
        QStringLiteral("Colors.CurrentOffset"), QStringLiteral("Colors.ActiveFieldBackground"),
        QStringLiteral("Colors.Grid"), QStringLiteral("PrintFont.Charset"), QStringLiteral("PrintFont.Color"),
        QStringLiteral("PrintFont.Name"), QStringLiteral("PrintFont.Size"), QStringLiteral("PrintFont.Style"),
        QStringLiteral("PrintOptions.MarginLeft"), QStringLiteral("PrintOptions.MarginTop"),
        QStringLiteral("PrintOptions.MarginRight"), QStringLiteral("PrintOptions.MarginBottom"),
        QStringLiteral("PrintOptions.PageHeader"), QStringLiteral("PrintOptions.PageFooter"),
        QStringLiteral("PrintOptions.Flags"), QStringLiteral("Font.Charset"), QStringLiteral("Font.Color"),
        QStringLiteral("Font.Name"), QStringLiteral("Font.Size"), QStringLiteral("Font.Style"),
        QStringLiteral("BytesPerUnit"), QStringLiteral("RulerBytesPerUnit"),
        QStringLiteral("ShowPositionIfNotFocused"), QStringLiteral("UnicodeChars"),
        QStringLiteral("UnicodeBigEndian"), QStringLiteral("BytesPerBlock"),
        QStringLiteral("SeparateBlocksInCharField"), QStringLiteral("FindProgress"),
        QStringLiteral("RulerNumberBase"), QStringLiteral("AutoBytesPerRow"),
    };
    return names;
}

bool WQHIsListedProperty(const QString& Name)
{
    // The lookup is case-insensitive, so "Colors.OffsetBackGround" in the list matches the entry
    // "Colors.OffsetBackground".
    return IndexOfName(WQHListedPropertyNames(), Name) >= 0;
}

void WQHAddFontProps(TWQHPropTable& Table, const QString& Prefix, std::function<TWQHFont()> Get,
                     std::function<void(const TWQHFont&)> Set)
{
    // Each entry reads the whole font and writes it back with one value changed.
    auto add = [&](const char* name, TWQHPropKind kind, auto get, auto set) -> TWQHPropDef& {
        TWQHPropDef d;
        d.Name = Prefix + QLatin1String(name);
        d.Kind = kind;
        // Each get reads the whole font, and each set changes one field of a fresh copy and writes
        // the whole font back.
        d.GetOrd = [Get, get] { return std::int64_t(get(Get())); };
        d.SetOrd = [Get, Set, set](std::int64_t v) {
            TWQHFont f = Get();
            set(f, v);
            Set(f);
        };
        Table.push_back(std::move(d));
        return Table.back();
    };
    TWQHPropDef& charset = add(
        "Charset", TWQHPropKind::Integer, [](const TWQHFont& f) { return f.Charset; },
        [](TWQHFont& f, std::int64_t v) { f.Charset = static_cast<TFontCharset>(v); });
    charset.Min = 0;
    charset.Max = 255;
    add(
        "Color", TWQHPropKind::Integer, [](const TWQHFont& f) { return f.Color; },
        [](TWQHFont& f, std::int64_t v) { f.Color = static_cast<TColor>(v); });

    // Name is built by hand because it is a string entry and goes through GetStr and SetStr, not
    // the ordinal accessors.
    TWQHPropDef name;
    name.Name = Prefix + QLatin1String("Name");
    name.Kind = TWQHPropKind::String;
    name.GetStr = [Get] { return Get().Name; };
    name.SetStr = [Get, Set](const QString& v) {
        TWQHFont f = Get();
        f.Name = v;
        Set(f);
    };
    Table.push_back(std::move(name));

    TWQHPropDef& size = add(
        "Size", TWQHPropKind::Integer, [](const TWQHFont& f) { return f.Size(); },
        [](TWQHFont& f, std::int64_t v) { f.SetSize(static_cast<int>(v)); });
    // The size may be negative down to -WQHMaxFontSize, and the bounds are checked before SetSize
    // runs.
    size.Min = -WQHMaxFontSize;
    size.Max = WQHMaxFontSize;

    TWQHPropDef& style = add(
        "Style", TWQHPropKind::Set, [](const TWQHFont& f) { return f.Style; },
        [](TWQHFont& f, std::int64_t v) { f.Style = static_cast<TFontStyles>(v); });
    // Bit order follows the name order. For example, "[fsBold, fsItalic]" gives 3, and the number
    // 3 is written back.
    style.Names = {QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"),
                   QStringLiteral("fsStrikeOut")};
}
