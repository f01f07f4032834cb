// The core control's published properties for the property text.
#include "hexeditor/ex/wqhproptable.h"
#include "hexeditor/wqhcolors.h"
#include "hexeditor/wqhexeditor.h"

namespace {

using Editor = TCustomWQHexEditor;

// Each accessor lambda captures a pointer to the editor, so the editor must outlive the table
// entries.
struct Builder {
    TWQHPropTable& Table;
    Editor& E;

    // Returns the entry just appended. The code fills in each returned entry before it appends the
    // next one.
    TWQHPropDef& Add(const char* Name, TWQHPropKind Kind)
    {
        TWQHPropDef d;
        d.Name = QString::fromLatin1(Name);
        d.Kind = Kind;
        Table.push_back(std::move(d));
        return Table.back();
    }

    void Bool(const char* Name, bool (Editor::*Get)() const, void (Editor::*Set)(bool))
    {
        TWQHPropDef& d = Add(Name, TWQHPropKind::Boolean);
        // Stored as 0 or 1, and the setter treats any nonzero ordinal as true.
        d.GetOrd = [e = &E, Get] { return std::int64_t((e->*Get)() ? 1 : 0); };
        d.SetOrd = [e = &E, Set](std::int64_t v) { (e->*Set)(v != 0); };
    }

    // T admits getters whose return type is not int. Min and Max default to the 32-bit range, and
    // ToOrdinal rejects text outside them before SetOrd narrows the value to int.
    template <class T>
    void Int(const char* Name, T (Editor::*Get)() const, void (Editor::*Set)(int),
             std::int64_t Min = INT32_MIN, std::int64_t Max = INT32_MAX)
    {
        TWQHPropDef& d = Add(Name, TWQHPropKind::Integer);
        d.Min = Min;
        d.Max = Max;
        d.GetOrd = [e = &E, Get] { return std::int64_t((e->*Get)()); };
        d.SetOrd = [e = &E, Set](std::int64_t v) { (e->*Set)(static_cast<int>(v)); };
    }

    // Goes through e->Colors() on every get and set, so it always reaches the editor's colour
    // object at the time of the call.
    void Colour(const char* Name, TColor (TWQHColors::*Get)() const, void (TWQHColors::*Set)(TColor))
    {
        TWQHPropDef& d = Add(Name, TWQHPropKind::Integer);
        // A colour is written and read as its integer value.
        d.GetOrd = [e = &E, Get] { return std::int64_t((e->Colors().*Get)()); };
        d.SetOrd = [e = &E, Set](std::int64_t v) { (e->Colors().*Set)(static_cast<TColor>(v)); };
    }
};

} // namespace

void WQHAddCoreProps(TWQHPropTable& Table, TCustomWQHexEditor& E)
{
    Builder b{Table, E};
    Editor* e = &E;

    // UnicodeChars comes first so a text read back in order turns it off before any odd width is
    // applied.
    b.Bool("UnicodeChars", &Editor::UnicodeChars, &Editor::SetUnicodeCharacters);
    // OnAfter names the lines that may make a waiting UnicodeChars=True ready. Ready needs both
    // widths even: with BytesPerRow 16 and BytesPerColumn 2 it is ready, but with BytesPerRow 15
    // the value waits.
    Table.back().OnAfter = {QStringLiteral("BytesPerRow"), QStringLiteral("BytesPerColumn")};
    Table.back().Ready = [e] { return e->BytesPerRow() % 2 == 0 && e->BytesPerColumn() % 2 == 0; };
    b.Bool("UnicodeBigEndian", &Editor::UnicodeBigEndian, &Editor::SetUnicodeBigEndian);
    b.Bool("AutoBytesPerRow", &Editor::AutoBytesPerRow, &Editor::SetAutoBytesPerRow);
    b.Int("BytesPerRow", &Editor::BytesPerRow, &Editor::SetBytesPerRow);
    b.Int("BytesPerColumn", &Editor::BytesPerColumn, &Editor::SetBytesPerColumn);
    {
        // Names are listed in ordinal order because SetOrd casts the index straight to
        // TWQHTranslationKind. An index that ToOrdinal accepts is therefore 0 to 5.
        TWQHPropDef& d = b.Add("Translation", TWQHPropKind::Enumeration);
        d.Names = {QStringLiteral("tkAsIs"), QStringLiteral("tkDos8"), QStringLiteral("tkASCII"),
                   QStringLiteral("tkMac"),  QStringLiteral("tkBCD"),  QStringLiteral("tkCustom")};
        d.GetOrd = [e] { return std::int64_t(e->Translation()); };
        d.SetOrd = [e](std::int64_t v) { e->SetTranslation(static_cast<TWQHTranslationKind>(v)); };
    }
    {
        // A string property is written through WQHQuotePropString, so a format holding control
        // characters stays on one line.
        TWQHPropDef& d = b.Add("OffsetFormat", TWQHPropKind::String);
        d.GetStr = [e] { return e->OffsetFormat(); };
        d.SetStr = [e](const QString& v) { e->SetOffsetFormat(v); };
    }
    {
        // The index is cast straight to TWQHCaretKind, so the names keep ordinal order: "ckAuto"
        // and "3" both give 3.
        TWQHPropDef& d = b.Add("CaretKind", TWQHPropKind::Enumeration);
        d.Names = {QStringLiteral("ckFull"), QStringLiteral("ckLeft"), QStringLiteral("ckBottom"),
                   QStringLiteral("ckAuto")};
        d.GetOrd = [e] { return std::int64_t(e->CaretKind()); };
        d.SetOrd = [e](std::int64_t v) { e->SetCaretKind(static_cast<TWQHCaretKind>(v)); };
    }
    b.Colour("Colors.Background", &TWQHColors::Background, &TWQHColors::SetBackground);
    b.Colour("Colors.ChangedBackground", &TWQHColors::ChangedBackground, &TWQHColors::SetChangedBackground);
    b.Colour("Colors.ChangedText", &TWQHColors::ChangedText, &TWQHColors::SetChangedText);
    b.Colour("Colors.CursorFrame", &TWQHColors::CursorFrame, &TWQHColors::SetCursorFrame);
    b.Colour("Colors.Offset", &TWQHColors::Offset, &TWQHColors::SetOffset);
    b.Colour("Colors.OddColumn", &TWQHColors::OddColumn, &TWQHColors::SetOddColumn);
    b.Colour("Colors.EvenColumn", &TWQHColors::EvenColumn, &TWQHColors::SetEvenColumn);
    b.Colour("Colors.CurrentOffsetBackground", &TWQHColors::CurrentOffsetBackground,
             &TWQHColors::SetCurrentOffsetBackground);
    b.Colour("Colors.OffsetBackground", &TWQHColors::OffsetBackground, &TWQHColors::SetOffsetBackground);
    b.Colour("Colors.CurrentOffset", &TWQHColors::CurrentOffset, &TWQHColors::SetCurrentOffset);
    b.Colour("Colors.Grid", &TWQHColors::Grid, &TWQHColors::SetGrid);
    b.Colour("Colors.NonFocusCursorFrame", &TWQHColors::NonFocusCursorFrame, &TWQHColors::SetNonFocusCursorFrame);
    b.Colour("Colors.ActiveFieldBackground", &TWQHColors::ActiveFieldBackground,
             &TWQHColors::SetActiveFieldBackground);
    b.Bool("FocusFrame", &Editor::FocusFrame, &Editor::SetFocusFrame);
    b.Bool("SwapNibbles", &Editor::SwapNibbles, &Editor::SetSwapNibbles);
    {
        // The value is one UTF-16 code unit, so the range is 0 to 0xFFFF. Text such as "65" sets
        // 'A'.
        TWQHPropDef& d = b.Add("MaskChar", TWQHPropKind::Integer);
        d.Min = 0;
        d.Max = 0xFFFF;
        d.GetOrd = [e] { return std::int64_t(e->MaskChar().unicode()); };
        d.SetOrd = [e](std::int64_t v) { e->SetMaskChar(QChar(static_cast<char16_t>(v))); };
    }
    b.Bool("NoSizeChange", &Editor::NoSizeChange, &Editor::SetNoSizeChange);
    b.Bool("AllowInsertMode", &Editor::AllowInsertMode, &Editor::SetAllowInsertMode);
    b.Bool("DrawGridLines", &Editor::DrawGridLines, &Editor::SetDrawGridLines);
    b.Bool("WantTabs", &Editor::WantTabs, &Editor::SetWantTabs);
    b.Bool("ReadOnlyView", &Editor::ReadOnlyView, &Editor::SetReadOnlyView);
    b.Bool("HideSelection", &Editor::HideSelection, &Editor::SetHideSelection);
    b.Bool("GraySelectionIfNotFocused", &Editor::GraySelectionIfNotFocused, &Editor::SetGraySelectionIfNotFocused);
    b.Int("GutterWidth", &Editor::GutterWidth, &Editor::SetGutterWidth);
    {
        // Version is written out, but a line read back for it changes nothing.
        TWQHPropDef& d = b.Add("Version", TWQHPropKind::String);
        d.GetStr = [e] { return e->Version(); };
        d.SetStr = [](const QString&) {};  // read-only: the setter ignores its value
    }
    // Integer properties without explicit bounds accept the whole 32-bit range, and the editor's
    // setter decides what to do with the value.
    b.Int("MaxUndo", &Editor::MaxUndo, &Editor::SetMaxUndo);
    b.Bool("InsertMode", &Editor::InsertMode, &Editor::SetInsertMode);
    b.Bool("HexLowerCase", &Editor::HexLowerCase, &Editor::SetHexLowerCase);
    b.Bool("DrawGutter3D", &Editor::DrawGutter3D, &Editor::SetDrawGutter3D);
    b.Bool("ShowRuler", &Editor::ShowRuler, &Editor::SetShowRuler);
    b.Int("BytesPerUnit", &Editor::BytesPerUnit, &Editor::SetBytesPerUnit);
    b.Int("RulerBytesPerUnit", &Editor::RulerBytesPerUnit, &Editor::SetRulerBytesPerUnit);
    b.Bool("ShowPositionIfNotFocused", &Editor::ShowPositionIfNotFocused, &Editor::SetShowPositionIfNotFocused);
    // BytesPerBlock, like the other integer entries, passes its value to the setter unchanged once
    // it is within 32 bits.
    b.Int("BytesPerBlock", &Editor::BytesPerBlock, &Editor::SetBytesPerBlock);
    b.Bool("SeparateBlocksInCharField", &Editor::SeparateBlocksInCharField, &Editor::SetSeparateBlocksInCharField);
    b.Bool("FindProgress", &Editor::FindProgress, &Editor::SetFindProgress);
    // A byte property: 0..255 fits, and the setter itself turns a radix outside 2..16 into 16.
    b.Int("RulerNumberBase", &Editor::RulerNumberBase, &Editor::SetRulerNumberBase, 0, 255);
}
