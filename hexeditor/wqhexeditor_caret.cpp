// Caret, selection, scrolling and focus of the hex editor control (the mouse
// and the drag-and-drop mark are in wqhexeditor_mouse.cpp).
//
// The caret is the grid's current cell. The control draws its own caret (an
// inverted rectangle over the finished paint) instead of a system caret; it
// exists only while the control has the focus and is parked off screen at
// (-50, -50) when its cell is scrolled out of view.
#include "hexeditor/wqhexeditor_caret.h"

#include "hexeditor/wqhcanvas.h"
#include "hexeditor/wqhcolors.h"
#include "hexeditor/wqhstrings.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <climits>

using wqhcaret::ClampInt;

namespace {

constexpr int ParkedCaret = -50;

// A cell rectangle counts as not visible when its Left + Bottom is 0.
bool RectVisible(const TRect& R)
{
    return R.Left + R.Bottom != 0;
}

// Moves the top row to Value kept within FixedRows() through RowCount() - 1, and skips the setter
// when the row would not change. Value is 64-bit, so callers may pass sums that would overflow an
// int.
void SetTopRowClamped(TCustomWQHexEditor& e, std::int64_t Value)
{
    const int v = ClampInt(Value, e.FixedRows(), e.RowCount() - 1);
    if (v != e.TopRow())
        e.SetTopRow(v);
}

// The column counterpart of SetTopRowClamped, limited to FixedCols() through ColCount() - 1.
void SetLeftColClamped(TCustomWQHexEditor& e, std::int64_t Value)
{
    const int v = ClampInt(Value, e.FixedCols(), e.ColCount() - 1);
    if (v != e.LeftCol())
        e.SetLeftCol(v);
}

// The control's own posted message: the type is the message number.
class TWQHControlEvent final : public QEvent {
public:
    // The event type is the message number itself, so customEvent tells the messages apart by type
    // and reads wParam back from the event.
    TWQHControlEvent(int Msg, int WParam) : QEvent(static_cast<QEvent::Type>(Msg)), wParam(WParam) {}
    int wParam;
};

// Restores a flag when the scope ends, also on an exception.
class TFlagScope {
public:
    TFlagScope(bool& Flag, bool During) : FFlag(Flag), FOld(Flag) { FFlag = During; }
    ~TFlagScope() { FFlag = FOld; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FOld;
};

} // namespace

struct WQHCaret::Own {
    // Only a focused control places its caret, and with it the field that the
    // painter shades as active; an unfocused one keeps the last placed field
    // until the focus comes back.
    static void PlaceCaret(TCustomWQHexEditor& e, int ACol, int ARow)
    {
        // A visible cell puts the caret at its top-left corner and passes the column, so the field
        // flag follows. A hidden cell parks the caret and passes -1, which leaves the field flag
        // as it was.
        const TRect r = e.CellRect(ACol, ARow);
        if (RectVisible(r))
            e.IntSetCaretPos(r.Left, r.Top, ACol);
        else
            e.IntSetCaretPos(ParkedCaret, ParkedCaret, -1);
    }

    // Clears the selection in insert mode when the drag is back at its start;
    // the drag itself goes on from the new begin position.
    static void RestartInsertDrag(TCustomWQHexEditor& e, int p)
    {
        const bool had = e.FSelPosition != -1;
        // Redraws only if a selection existed. ResetSelection also clears FIsSelecting and the
        // begin position, so both are set again next to keep the drag alive.
        e.ResetSelection(had);
        e.FSelBeginPosition = p;
        e.FIsSelecting = true;
    }
};

// ---------------------------------------------------------------- mapping

int TCustomWQHexEditor::GetPositionAtCursor(int aCol, int aRow) const
{
    // Maps a grid cell to a byte offset; data starts at column 2, row 2. Hex columns take two
    // cells per byte, and char columns start at FBytesPerRowDup + 3, one byte each, or two with
    // FUnicodeCharacters. With FBytesPerRowDup 32 and FBytesPerRow 16, cell (7, 3) gives k = 2 and
    // position 2 + 16 = 18, and cell (38, 2) gives 3. The result is clamped to 0..INT_MAX only, so
    // it can point past the data.
    std::int64_t k;
    if (aCol > FBytesPerRowDup + 2) {
        k = aCol - (FBytesPerRowDup + 3);
        if (FUnicodeCharacters)
            k *= 2;
    } else {
        k = (aCol - 2) / 2;
    }
    const std::int64_t pos = k + static_cast<std::int64_t>(aRow - 2) * FBytesPerRow;
    return ClampInt(pos, 0, INT_MAX);
}

int TCustomWQHexEditor::GetPosAtCursor(int aCol, int aRow)
{
    // Also records in FPosInCharField which field the column is in, a side effect the const
    // GetPositionAtCursor does not have.
    FPosInCharField = GetIsCharFieldCol(aCol);
    return GetPositionAtCursor(aCol, aRow);
}

TGridCoord TCustomWQHexEditor::GetCursorAtPos(int aPos, bool aChars) const
{
    // A negative position maps to the first data cell. Otherwise this inverts GetPositionAtCursor
    // and lands on the first of a byte's two hex cells. Position 18 at 16 bytes per row gives row
    // 3 and hex column 6, or char column FBytesPerRowDup + 5.
    if (aPos < 0)
        return GridCoord(2, 2);
    const int inRow = aPos % FBytesPerRow;
    const int row = aPos / FBytesPerRow + 2;
    if (aChars)
        return GridCoord(FBytesPerRowDup + 3 + (FUnicodeCharacters ? inRow / 2 : inRow), row);
    return GridCoord(2 * inRow + 2, row);
}

int TCustomWQHexEditor::GetRow(int aPos) const
{
    return aPos / FBytesPerRow + 2;
}

int TCustomWQHexEditor::GetOtherFieldColCheck(int aCol) const
{
    // Maps a column to the matching column of the other field. Hex columns 6 and 7 (byte 2 of the
    // row) both give char column FBytesPerRowDup + 5, or FBytesPerRowDup + 4 with
    // FUnicodeCharacters, where one char column covers four hex cells. Going back always lands on
    // the first hex cell.
    if (aCol <= FBytesPerRowDup + 2)
        return FBytesPerRowDup + 3 + (aCol - 2) / (FUnicodeCharacters ? 4 : 2);
    return (FUnicodeCharacters ? 4 : 2) * (aCol - FBytesPerRowDup - 3) + 2;
}

int TCustomWQHexEditor::GetOtherFieldCol(int aCol)
{
    FPosInCharField = GetIsCharFieldCol(aCol);
    return GetOtherFieldColCheck(aCol);
}

bool TCustomWQHexEditor::GetIsCharFieldCol(int aCol) const
{
    return aCol > FBytesPerRowDup + 2;
}

int TCustomWQHexEditor::GetCursorPos() const
{
    // Unlike SelStart, this never passes the last byte: the append position of insert mode reads
    // as the last byte, and empty data gives 0.
    return ClampInt(GetPositionAtCursor(Col(), Row()), 0, std::max(0, GetDataSize() - 1));
}

int TCustomWQHexEditor::CurrentValue() const
{
    // Returns -1 when the caret stands past the data, as on the append position in insert mode.
    const int p = GetPositionAtCursor(Col(), Row());
    if (p >= GetDataSize())
        return -1;
    return GetDataAt(p);
}

void TCustomWQHexEditor::TruncMaxPosition(int& aPos) const
{
    const int size = GetDataSize();
    // Only insert mode keeps the position just after the last byte, where new bytes can be added.
    if (aPos >= size)
        aPos = FInsertModeOn ? size : size - 1;
}

void TCustomWQHexEditor::CheckUnit(int& aValue) const
{
    // Rounds down to a whole unit: with 4 bytes per unit, 7 becomes 4.
    aValue = (aValue / FBytesPerUnit) * FBytesPerUnit;
}

void TCustomWQHexEditor::CheckSelectUnit(int& aStart, int& aEnd) const
{
    // Widens a range to whole units, whichever end is larger. The lower end is rounded down, and
    // the upper end goes to the last byte of its unit, capped at the last data byte. With 4 bytes
    // per unit and 20 bytes, 5 and 9 become 4 and 11; with 10 bytes the end stops at 9. Both
    // arguments change in place and keep their order.
    const int last = GetDataSize() - 1;
    auto upper = [&](int& v) {
        CheckUnit(v);
        v = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(v) + FBytesPerUnit - 1, last));
    };
    if (aEnd < aStart) {
        CheckUnit(aEnd);
        upper(aStart);
    } else {
        CheckUnit(aStart);
        upper(aEnd);
    }
}

// ---------------------------------------------------------------- selection

void TCustomWQHexEditor::SetSelection(int aPos, int aStart, int aEnd)
{
    // Anchor, start and end are each kept in -1..last. With no data last is -1, so all three
    // become -1, the no-selection value. FSelPosition is the anchor, the fixed end of the range.
    const int last = GetDataSize() - 1;
    FSelPosition = ClampInt(aPos, -1, last);
    FSelStart = ClampInt(aStart, -1, last);
    FSelEnd = ClampInt(aEnd, -1, last);
}

void TCustomWQHexEditor::NewSelection(int aFrom, int aTo)
{
    // Units are applied before sorting, so aFrom stays the anchor while start and end come out
    // ordered.
    CheckSelectUnit(aFrom, aTo);
    SetSelection(aFrom, std::min(aFrom, aTo), std::max(aFrom, aTo));
    Invalidate();
    SelectionChanged();
}

void TCustomWQHexEditor::Select(int aCurCol, int aCurRow, int aNewCol, int aNewRow)
{
    // An existing selection keeps its anchor; otherwise the current cell becomes the anchor. The
    // new cell is read last, so FPosInCharField ends up describing it.
    const int anchor = FSelPosition != -1 ? FSelPosition : GetPosAtCursor(aCurCol, aCurRow);
    NewSelection(anchor, GetPosAtCursor(aNewCol, aNewRow));
}

void TCustomWQHexEditor::ResetSelection(bool aDraw)
{
    const bool had = FSelPosition != -1;
    FIsSelecting = false;
    SetSelection(-1, -1, -1);
    FSelBeginPosition = -1;
    if (aDraw && had)
        Invalidate();
}

bool TCustomWQHexEditor::IsSelected(int APosition) const
{
    return FSelPosition != -1 && FSelStart <= APosition && APosition <= FSelEnd;
}

int TCustomWQHexEditor::SelCount() const
{
    return FSelPosition == -1 ? 0 : FSelEnd - FSelStart + 1;
}

void TCustomWQHexEditor::SetSelCount(int Value)
{
    // Computed in 64 bits so a large count cannot wrap. The end is capped at the last byte, and
    // SetSelEnd refuses a result below -1. A count of 0 at SelStart 0 gives -1, which only clears
    // the selection.
    const std::int64_t end = static_cast<std::int64_t>(SelStart()) + Value - 1;
    SetSelEnd(static_cast<int>(std::clamp<std::int64_t>(end, INT_MIN, GetDataSize() - 1)));
}

int TCustomWQHexEditor::SelStart() const
{
    // Gives the anchor when there is a selection, else the caret position. Unlike GetCursorPos,
    // that position may equal the data size on the append position.
    if (FSelPosition != -1)
        return FSelPosition;
    return GetPositionAtCursor(Col(), Row());
}

void TCustomWQHexEditor::SetSelStart(int Value)
{
    // Throws before anything changes. A valid start clears the selection and moves the caret to
    // that byte in the field it is already in.
    if (Value < 0 || Value >= GetDataSize())
        throw EWQHexEditor(QString::fromUtf8(wqhstr::InvalidSelectionStart));
    ResetSelection(true);
    const TGridCoord c = GetCursorAtPos(Value, GetIsCharFieldCol(Col()));
    MoveColRow(c.X, c.Y, true, true);
    SelectionChanged();
}

int TCustomWQHexEditor::SelEnd() const
{
    if (FSelPosition == -1)
        return GetPositionAtCursor(Col(), Row());
    // Returns the end opposite the anchor, so SelStart and SelEnd give the anchor and the moving
    // end rather than low and high. A selection of 4..9 anchored at 9 gives SelStart 9 and SelEnd
    // 4.
    return FSelPosition == FSelEnd ? FSelStart : FSelEnd;
}

void TCustomWQHexEditor::SetSelEnd(int Value)
{
    // -1 is accepted and only clears the selection. Otherwise the selection has just been cleared,
    // so Select anchors at the caret cell and extends to byte Value in the same field.
    if (Value < -1 || Value >= GetDataSize())
        throw EWQHexEditor(QString::fromUtf8(wqhstr::InvalidSelectionEnd));
    ResetSelection(true);
    if (Value >= 0) {
        const TGridCoord c = GetCursorAtPos(Value, GetIsCharFieldCol(Col()));
        Select(Col(), Row(), c.X, c.Y);
        SelectionChanged();
    }
}

bool TCustomWQHexEditor::InCharField() const
{
    if (GetDataSize() < 1)
        return false;
    return GetIsCharFieldCol(Col());
}

void TCustomWQHexEditor::SetInCharField(bool Value)
{
    // Switches field by moving the caret to the matching column of the other field, in the same
    // row.
    if (GetDataSize() < 1 || Value == InCharField())
        return;
    MoveColRow(GetOtherFieldCol(Col()), Row(), true, true);
}

void TCustomWQHexEditor::SelectAll()
{
    const int size = GetDataSize();
    if (size < 1)
        return;
    // The caret goes to the end first (the append position in insert mode), and the selection is
    // made after it. SelectCell clears any selection on a caret move outside a drag.
    const TGridCoord c = GetCursorAtPos(FInsertModeOn ? size : size - 1, InCharField());
    MoveColRow(c.X, c.Y, true, true);
    NewSelection(0, size - 1);
}

void TCustomWQHexEditor::InternalGetCurSel(int& StartPos, int& EndPos, int& ACol, int& ARow)
{
    // Gives the range to edit as StartPos up to an exclusive EndPos, plus the cell to restore the
    // caret to. With no selection this is the single byte and cell at the caret. Otherwise it is
    // the selection and the cell of its first byte in the caret's field.
    if (FSelPosition == -1) {
        StartPos = GetPosAtCursor(Col(), Row());
        EndPos = StartPos + 1;
        ACol = Col();
        ARow = Row();
    } else {
        StartPos = FSelStart;
        EndPos = FSelEnd + 1;
        const TGridCoord c = GetCursorAtPos(FSelStart, GetIsCharFieldCol(Col()));
        ACol = c.X;
        ARow = c.Y;
    }
    CutChangedMarks(StartPos);
}

void TCustomWQHexEditor::SelectionChanged()
{
    // Notifications are merged: only the first call since the last delivery posts a message, and
    // calls made while loading post nothing.
    if (FIsLoading)
        return;
    if (++FSelectionChangedCount == 1)
        PostControlMessage(WQH_MSG_SELECTIONCHANGED, 0);
}

void TCustomWQHexEditor::CMSelectionChanged()
{
    if (FSelectionChangedCount <= 0)
        return;
    // The counter returns to 0 when this scope ends, even if the handler throws, so the next
    // change posts a message again.
    struct Reset {
        int& Count;
        ~Reset() { Count = 0; }
    } reset{FSelectionChangedCount};
    if (FOnSelectionChanged)
        RunHandler([&] { FOnSelectionChanged(this); });
}

// ---------------------------------------------------------------- cell selection

bool TCustomWQHexEditor::SelectCell(int ACol, int ARow)
{
    // With no data, only the first hex cell and the first char cell of row 2 take the caret, and
    // no selection work is done.
    if (GetDataSize() < 1) {
        const int firstChar = std::max(GetOtherFieldColCheck(2), 2);
        if (ARow != 2 || (ACol != 2 && ACol != firstChar))
            return false;
        WQHCaret::Own::PlaceCaret(*this, ACol, ARow);
        return true;
    }
    if (!CheckSelectCell(ACol, ARow))
        return false;
    if (ACol != Col() || ARow != Row())
        Invalidate();

    // During a drag, the anchor is the position where the drag started, fixed on its first move.
    if (FIsSelecting) {
        const int q = GetPosAtCursor(Col(), Row());
        int p = GetPosAtCursor(ACol, ARow);
        if (FSelBeginPosition == -1)
            FSelBeginPosition = q;
        if (!FInsertModeOn) {
            // In overwrite mode both ends are widened to whole units in place, so the stored begin
            // position is rounded as well.
            CheckSelectUnit(FSelBeginPosition, p);
            NewSelection(FSelBeginPosition, p);
        } else {
            // The caret stands between bytes: the byte at the caret is not taken.
            const bool backwards = p < FSelBeginPosition;
            CheckUnit(p);
            CheckUnit(FSelBeginPosition);
            // With one byte per unit, begin 4 and caret 8 select 4..7, and caret 2 selects 2..3
            // anchored at 3. A caret back on 4 clears the selection but keeps the drag going.
            if (p == FSelBeginPosition)
                WQHCaret::Own::RestartInsertDrag(*this, p);
            else if (backwards)
                NewSelection(FSelBeginPosition - FBytesPerUnit, p);
            else
                NewSelection(FSelBeginPosition, p - FBytesPerUnit);
        }
    } else {
        // A caret move outside a drag always drops the selection.
        ResetSelection(true);
    }

    // The caret is placed and the notification posted only once the selection matches the new
    // cell.
    WQHCaret::Own::PlaceCaret(*this, ACol, ARow);
    SelectionChanged();
    return true;
}

bool TCustomWQHexEditor::CheckSelectCell(int ACol, int ARow)
{
    // The base grid decides first. While FSelectionPossible is false, a nested call, such as one
    // reached through the MoveColRow calls below, only returns the grid's answer.
    bool result = TWQHGrid::SelectCell(ACol, ARow);
    if (!FSelectionPossible)
        return result;
    TFlagScope busy(FSelectionPossible, false);

    if (!WQHCaret::IsDataCell(*this, ACol, ARow))
        return false;
    // The release of a drag moves the caret once more after the button is
    // already up; the drag still counts as a held button then.
    const bool leftDown = IsKeyDown(VK_LBUTTON) || GridState() == gsSelecting;
    // A plain move, with neither Shift nor the left button held, clears the selection even before
    // the data checks below.
    if (result && !IsKeyDown(VK_SHIFT) && !leftDown)
        ResetSelection(true);
    if (!result)
        return false;

    const int size = GetDataSize();
    const int p = GetPosAtCursor(ACol, ARow);
    const bool inChars = FPosInCharField;
    const bool isData = WQHCaret::HoldsData(*this, ACol, p);

    // The column from WQHCaret::GapCol takes no caret. The cell is refused, and a drag is pushed
    // one column left, but not below column 2.
    if (isData && ACol == WQHCaret::GapCol(*this)) {
        if (leftDown)
            MoveColRow(std::max(2, ACol - 1), ARow, true, true);
        return false;
    }
    if (!isData) {
        // A cell past the data is refused, and the caret goes to the last valid position instead
        // (the append position in insert mode), in the refused cell's field.
        const TGridCoord c = GetCursorAtPos(FInsertModeOn ? size : size - 1, inChars);
        MoveColRow(c.X, c.Y, true, true);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- caret

void TCustomWQHexEditor::CreateCaretGlyph()
{
    // A new shape (font, mode or kind change) stays where the old one was.
    const int x = FCaretX;
    const int y = FCaretY;
    DestroyCaret();
    FCaretX = x;
    FCaretY = y;
    const int w = FCharWidth;
    const int h = FCharHeight - 2;
    TWQHCaretKind kind = FCaretKind;
    // ckAuto picks the shape by mode: a bottom bar in a read-only view, a 2-pixel left bar in
    // insert mode, otherwise the whole cell.
    if (kind == ckAuto)
        kind = FReadOnlyView ? ckBottom : (FInsertModeOn ? ckLeft : ckFull);
    switch (kind) {
    case ckLeft:
        FCaretShape = TRect{0, 0, 2, h};
        break;
    case ckBottom:
        // Shapes are relative to the caret position. The bottom bar covers the two pixel rows from
        // FCharHeight - 4 to FCharHeight - 2.
        FCaretShape = TRect{0, FCharHeight - 4, w, h};
        break;
    default:
        FCaretShape = TRect{0, 0, w, h};
        break;
    }
    FCaretExists = true;
    Invalidate();
}

void TCustomWQHexEditor::DestroyCaret()
{
    // A repaint is needed only if the caret was on screen. Afterwards DrawCaret skips it until
    // CreateCaretGlyph runs again.
    const bool visible = FCaretExists && FCaretX != ParkedCaret;
    FCaretExists = false;
    FCaretX = ParkedCaret;
    FCaretY = ParkedCaret;
    if (visible)
        Invalidate();
}

void TCustomWQHexEditor::CheckSetCaret()
{
    WQHCaret::Own::PlaceCaret(*this, Col(), Row());
}

void TCustomWQHexEditor::IntSetCaretPos(int aX, int aY, int aCol)
{
    // An unfocused control keeps its last position and field flag.
    if (!Focused())
        return;
    if (aCol != -1) {
        FPosInCharField = GetIsCharFieldCol(aCol);
        // A field switch repaints the whole control, so the painter can shade the new active
        // field.
        if (FPosInCharField != FLastPosInCharField) {
            FLastPosInCharField = FPosInCharField;
            Invalidate();
        }
    }
    // The caret is painted as part of the control, so moving it needs a repaint.
    if (aX != FCaretX || aY != FCaretY) {
        FCaretX = aX;
        FCaretY = aY;
        Invalidate();
    }
}

void TCustomWQHexEditor::CMINTUPDATECARET(int wParam)
{
    // Only wParam 7 places the caret again; any other value does nothing.
    if (wParam == 7)
        CheckSetCaret();
}

void TCustomWQHexEditor::DrawCaret(TWQHCanvas& Canvas)
{
    // Nothing is drawn without a caret, when it is parked, or when its shape is empty. Otherwise
    // the shape is offset by the caret position and inverted over what is already painted.
    if (!FCaretExists || (FCaretX == ParkedCaret && FCaretY == ParkedCaret))
        return;
    if (FCaretShape.Width() <= 0 || FCaretShape.Height() <= 0)
        return;
    Canvas.InvertRect(TRect{FCaretX + FCaretShape.Left, FCaretY + FCaretShape.Top, FCaretX + FCaretShape.Right,
                            FCaretY + FCaretShape.Bottom});
}

TColor TCustomWQHexEditor::InvertColor(TColor aColor)
{
    // Flips each of the three colour bytes, so 0x102030 becomes 0xEFDFCF.
    return ColorToRGB(aColor) ^ 0xFFFFFF;
}

// ---------------------------------------------------------------- scrolling

void TCustomWQHexEditor::WMVScroll()
{
    TWQHGrid::WMVScroll();
    // After a scroll the caret cell may have moved on screen or out of view, so the caret is
    // placed again or parked.
    CheckSetCaret();
}

void TCustomWQHexEditor::WMHScroll()
{
    TWQHGrid::WMHScroll();
    CheckSetCaret();
}

void TCustomWQHexEditor::TopLeftChanged()
{
    TWQHGrid::TopLeftChanged();
    // The caret is placed before the handler runs, so the handler sees it in its new place.
    CheckSetCaret();
    if (FOnTopLeftChanged)
        RunHandler([&] { FOnTopLeftChanged(this); });
}

bool TCustomWQHexEditor::DoMouseWheelDown(TShiftState Shift, int X, int Y)
{
    // With any modifier, the grid's own wheel handling applies. A plain wheel step scrolls a page
    // less one row. With 10 visible rows, top row 2 and 15 rows, 2 + 9 = 11 is cut to the limit 15
    // - 10 = 5.
    if (Shift != 0)
        return TWQHGrid::DoMouseWheelDown(Shift, X, Y);
    // A window showing one row or none still scrolls by a row.
    const int visible = std::max(1, VisibleRowCount());
    const std::int64_t limit = std::max(2, RowCount() - visible);
    SetTopRowClamped(
        *this, std::min<std::int64_t>(limit, static_cast<std::int64_t>(TopRow()) + std::max(1, visible - 1)));
    CheckSetCaret();
    return true;
}

bool TCustomWQHexEditor::DoMouseWheelUp(TShiftState Shift, int X, int Y)
{
    if (Shift != 0)
        return TWQHGrid::DoMouseWheelUp(Shift, X, Y);
    const int visible = std::max(1, VisibleRowCount());
    // Scrolls up by the same step and never above row 2, the first data row.
    SetTopRowClamped(*this, std::max(2, TopRow() - std::max(1, visible - 1)));
    CheckSetCaret();
    return true;
}

void TCustomWQHexEditor::CenterCursorPosition()
{
    const int visible = VisibleRowCount();
    // Puts the caret row in the middle: position 160 at 16 bytes per row is row 12, so with 10
    // visible rows the top becomes 7. The top is capped at RowCount - visible and then raised to
    // at least 2, so short data shows from its first row.
    const std::int64_t wanted = static_cast<std::int64_t>(GetCursorPos() / FBytesPerRow) + 2 - visible / 2;
    SetTopRowClamped(*this, std::max<std::int64_t>(2, std::min<std::int64_t>(wanted, RowCount() - visible)));
}

int TCustomWQHexEditor::DisplayStart() const
{
    if (GetDataSize() < 1)
        return -1;
    // The first byte of the top row, (TopRow - 2) * FBytesPerRow.
    return GetPositionAtCursor(2, TopRow());
}

int TCustomWQHexEditor::DisplayEnd() const
{
    const int size = GetDataSize();
    if (size < 1)
        return -1;
    // The last byte of the visible rows, capped at the last data byte. Top row 5 with 16 bytes per
    // row and 10 visible rows gives 48 + 160 - 1 = 207.
    const std::int64_t end =
        static_cast<std::int64_t>(DisplayStart()) + static_cast<std::int64_t>(VisibleRowCount()) * FBytesPerRow - 1;
    return static_cast<int>(std::min<std::int64_t>(size - 1, end));
}

void TCustomWQHexEditor::SyncView(TCustomWQHexEditor* Source, int SyncOffset)
{
    // Mirrors the view of Source in this control. Both flags are checked so that two controls
    // syncing each other do not bounce back and forth. This control's flag stays set until the
    // function returns.
    if (!Source || FIsViewSyncing || Source->FIsViewSyncing)
        return;
    TFlagScope syncing(FIsViewSyncing, true);
    const int size = GetDataSize();
    const int srcPos = Source->GetCursorPos();
    // With the same layout, no offset and Source's caret byte inside this data, the top row, left
    // column and caret cell are copied as they are.
    if (Source->BytesPerRow() == BytesPerRow() && Source->BytesPerColumn() == BytesPerColumn() &&
        Source->BytesPerUnit() == BytesPerUnit() && srcPos < size && SyncOffset == 0) {
        SetTopRowClamped(*this, Source->TopRow());
        SetLeftColClamped(*this, Source->LeftCol());
        MoveColRow(ClampInt(Source->Col(), 2, ColCount() - 1), ClampInt(Source->Row(), 2, RowCount() - 1), true,
                   false);
    } else {
        // Without data here the limit gives position 0.
        const bool srcChars = Source->GetIsCharFieldCol(Source->Col());
        // Otherwise positions are shifted by SyncOffset and clamped to this data. A visible source
        // caret is followed byte for byte. If it is hidden, this view starts at the byte of
        // Source's top-left cell plus the offset, and only this caret's column changes.
        if (RectVisible(Source->CellRect(Source->Col(), Source->Row()))) {
            const int p = ClampInt(static_cast<std::int64_t>(srcPos) + SyncOffset, 0, size - 1);
            const TGridCoord c = GetCursorAtPos(p, srcChars);
            SetLeftColClamped(*this, Source->LeftCol());
            MoveColRow(c.X, c.Y, true, true);
        } else {
            const std::int64_t top = Source->GetPositionAtCursor(std::max(Source->LeftCol(), 2), Source->TopRow());
            const int p = ClampInt(top + SyncOffset, 0, size - 1);
            const TGridCoord c = GetCursorAtPos(p, srcChars);
            SetLeftColClamped(*this, Source->LeftCol());
            SetTopRowClamped(*this, c.Y);
            if (c.X != Col())
                SetCol(c.X);
        }
    }
    // The selection follows with the same offset, each end clamped to this data, or is cleared
    // when Source has none.
    if (Source->FSelPosition != -1 && size >= 1) {
        NewSelection(ClampInt(static_cast<std::int64_t>(Source->FSelStart) + SyncOffset, 0, size - 1),
                     ClampInt(static_cast<std::int64_t>(Source->FSelEnd) + SyncOffset, 0, size - 1));
    } else if (FSelPosition != -1) {
        ResetSelection(true);
    }
}

// ---------------------------------------------------------------- focus

void TCustomWQHexEditor::WMSetFocus()
{
    // The caret exists only while the control has the focus, so the glyph is built first and then
    // placed on the current cell.
    TWQHGrid::WMSetFocus();
    CreateCaretGlyph();
    CheckSetCaret();
    Invalidate();
}

void TCustomWQHexEditor::WMKillFocus()
{
    TWQHGrid::WMKillFocus();
    // Losing the focus removes the caret and ends any drag, but keeps the selection itself.
    DestroyCaret();
    FIsSelecting = false;
    Invalidate();
}

bool TCustomWQHexEditor::CanFocus()
{
    // Besides the grid's own test, a control inside a window needs that window to be enabled and
    // visible.
    if (!TWQHGrid::CanFocus())
        return false;
    const QWidget* form = window();
    if (form && form != this)
        return form->isEnabled() && form->isVisible();
    return true;
}

// ---------------------------------------------------------------- posted messages

void TCustomWQHexEditor::PostControlMessage(int Msg, int wParam)
{
    // Qt takes ownership of the posted event and delivers it later through customEvent, after the
    // current call chain has finished.
    QCoreApplication::postEvent(this, new TWQHControlEvent(Msg, wParam));
}

void TCustomWQHexEditor::customEvent(QEvent* event)
{
    const int type = static_cast<int>(event->type());
    // Both of the control's own messages run through platform::Guarded, and every other event goes
    // to the grid. An event of the right type but another class reads wParam as 0.
    if (type == WQH_MSG_INTUPDATECARET) {
        const auto* msg = dynamic_cast<TWQHControlEvent*>(event);
        const int wParam = msg ? msg->wParam : 0;
        platform::Guarded([&] { CMINTUPDATECARET(wParam); });
    } else if (type == WQH_MSG_SELECTIONCHANGED) {
        platform::Guarded([&] { CMSelectionChanged(); });
    } else {
        TWQHGrid::customEvent(event);
    }
}
