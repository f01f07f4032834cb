// Keyboard input and bookmarks of the hex editor control.
#include "hexeditor/wqhcanvas.h"
#include "hexeditor/wqhexeditor_store.h"
#include "hexeditor/wqhkeys.h"
#include "hexeditor/wqhstrings.h"
#include "hexeditor/wqhundo.h"

#include <algorithm>
#include <array>
#include <cstring>

// Static helpers for KeyDown and WMChar; they read and move the caret through the editor's own
// members, and Advance sends the editor a synthetic Right key after each typed character.
struct WQHKeys {
    // Bookmarks have ten slots, 0 to 9. Any other index throws EWQHexEditor before FBookmarks is
    // touched, so GetBookmark(10) fails instead of reading past the array.
    static void CheckIndex(int Index)
    {
        if (Index < 0 || Index > 9)
            throw EWQHexEditor(QString::fromLatin1(wqhstr::InvalidBookmarkIndex));
    }

    static bool CaretInCharField(const TCustomWQHexEditor& e) { return e.GetIsCharFieldCol(e.Col()); }

    // The data position under the caret's current cell.
    static int CaretPosition(TCustomWQHexEditor& e) { return e.GetPosAtCursor(e.Col(), e.Row()); }

    // FSelPosition of -1 means no selection. Every other value, 0 included, means one exists.
    static bool HasSelection(const TCustomWQHexEditor& e) { return e.FSelPosition != -1; }

    static void MoveTo(TCustomWQHexEditor& e, TGridCoord c) { e.MoveColRow(c.X, c.Y, true, true); }

    // Step width of Left and Right: whole units while selecting, and whole
    // characters in the character field of the 16-bit mode.
    static int Step(const TCustomWQHexEditor& e, bool inChar)
    {
        return (e.FIsSelecting || (e.FUnicodeCharacters && inChar)) ? e.FBytesPerUnit : 1;
    }

    // Left has four cases. In the character field it moves s positions back, clamped at 0. While
    // selecting in the hex field it moves to the start of a unit. On the second digit of a byte
    // (odd offset from column 2) it moves to the first digit. On the first digit it moves to the
    // second digit of the previous byte. At position 0 on the first digit nothing moves.
    static void StepLeft(TCustomWQHexEditor& e)
    {
        const bool inChar = CaretInCharField(e);
        const int p0 = CaretPosition(e);
        const int s = Step(e, inChar);
        if (inChar) {
            MoveTo(e, e.GetCursorAtPos(std::max(p0 - s, 0), true));
        } else if (e.FIsSelecting) {
            int p = std::max(p0 - s, 0);
            // CheckUnit adjusts p to a unit boundary, so a hex selection grows by whole units.
            e.CheckUnit(p);
            MoveTo(e, e.GetCursorAtPos(p, false));
        } else if ((e.Col() - 2) % 2 == 1) {
            e.MoveColRow(e.Col() - 1, e.Row(), true, true);
        } else if (p0 - 1 >= 0) {
            // Example: on the first digit of byte 5, c is the first-digit cell of byte 4, and c.X
            // + 1 is its second digit.
            const TGridCoord c = e.GetCursorAtPos(p0 - 1, false);
            e.MoveColRow(c.X + 1, c.Y, true, true);
        }
    }

    // Right mirrors StepLeft. The target is truncated by TruncMaxPosition, and a plain step to the
    // next byte is allowed only onto data, or onto the append position (DataSize) in insert mode.
    static void StepRight(TCustomWQHexEditor& e)
    {
        const bool inChar = CaretInCharField(e);
        const int p0 = CaretPosition(e);
        const int s = Step(e, inChar);
        if (inChar) {
            int p = p0 + s;
            e.TruncMaxPosition(p);
            MoveTo(e, e.GetCursorAtPos(p, true));
        } else if (e.FIsSelecting) {
            int p = p0 + s;
            e.CheckUnit(p);
            e.TruncMaxPosition(p);
            MoveTo(e, e.GetCursorAtPos(p, false));
        } else if ((e.Col() - 2) % 2 == 0 && p0 != e.DataSize()) {
            e.MoveColRow(e.Col() + 1, e.Row(), true, true);
        } else {
            const int p = p0 + 1;
            if (p < e.DataSize() || (p == e.DataSize() && e.FInsertModeOn))
                MoveTo(e, e.GetCursorAtPos(p, false));
        }
    }

    // The matching column in the other field, never below column 2.
    static void SwitchField(TCustomWQHexEditor& e) { e.SetCol(std::max(2, e.GetOtherFieldCol(e.Col()))); }

    static void EraseKey(TCustomWQHexEditor& e, bool Backspace)
    {
        // A selection is deleted as a whole. Otherwise one step is erased, and the Backspace flag
        // tells InternalErase which direction.
        if (HasSelection(e))
            e.DeleteSelection(QString());
        else
            e.InternalErase(Backspace, QString());
    }

    // The synthetic Right after a typed character goes through the virtual
    // KeyDown, so subclasses and OnKeyDown see it like a real key.
    static void Advance(TCustomWQHexEditor& e)
    {
        // KeyDown takes the key by reference, so it needs a variable, not a constant.
        std::uint16_t key = VK_RIGHT;
        e.KeyDown(key, 0);
    }

    static void TypeHexDigit(TCustomWQHexEditor& e, char16_t Ch, int P);
    static void TypeCharacter(TCustomWQHexEditor& e, char16_t Ch, int P);
};

// ---- keyboard ------------------------------------------------------------------

// "Insert mode is on" is the requested mode (FInsertModeOn), also while
// ReadOnlyView hides it: the rows keep the append position then, and so do
// the keys and the bookmarks.
void TCustomWQHexEditor::KeyDown(std::uint16_t& Key, TShiftState Shift)
{
    // The handler runs before the editor's own handling of the key.
    if (FOnKeyDown)
        FOnKeyDown(this, Key, Shift);

    // A plain key in overwrite mode drops the selection before it moves. In insert mode the
    // selection stays so that typing can replace it. Shift alone is excluded because it starts a
    // selection.
    if (Shift == 0 && Key != VK_SHIFT && !FInsertModeOn)
        ResetSelection(true);

    const bool ctrl = (Shift & ssCtrl) != 0;
    const bool shift = (Shift & ssShift) != 0;
    const bool inChar = WQHKeys::CaretInCharField(*this);
    // A page is the visible rows less one, but at least one row: a control
    // too small for a full row still pages, and never the wrong way.
    const int visible = VisibleRowCount();
    // Example: 10 visible rows give a step of 9. One visible row, or none, gives 1.
    const int step = std::max(1, visible - 1);

    switch (Key) {
    case VK_LEFT:
        // Ctrl+Left goes to column 2, the first hex column of the row.
        if (ctrl)
            MoveColRow(2, Row(), true, true);
        else
            WQHKeys::StepLeft(*this);
        break;
    case VK_BACK:
        // Backspace erases only in insert mode outside ReadOnlyView. Otherwise, without Ctrl, it
        // acts like Left.
        if (FInsertModeOn && !FReadOnlyView)
            WQHKeys::EraseKey(*this, true);
        else if (!ctrl)
            WQHKeys::StepLeft(*this);
        break;
    case VK_RIGHT:
        if (ctrl)
            MoveColRow(GetLastCharCol(), Row(), true, true);
        else
            WQHKeys::StepRight(*this);
        break;
    case VK_UP:
        // Rows below 2 are fixed, so Up stops at row 2.
        if (!ctrl && Row() - 1 >= 2)
            MoveColRow(Col(), Row() - 1, true, true);
        break;
    case VK_DOWN:
        if (!ctrl && Row() + 1 < RowCount())
            MoveColRow(Col(), Row() + 1, true, true);
        break;
    case VK_PRIOR:
        if (ctrl) {
            MoveColRow(Col(), TopRow(), true, true);
        } else {
            // The caret and the view go back by the same step, both clamped at row 2. Example: Row
            // 5, TopRow 3, step 9 gives row 2 and top row 2.
            const int target = std::max(2, Row() - step);
            SetTopRow(std::max(2, TopRow() - step));
            MoveColRow(Col(), target, true, true);
        }
        break;
    case VK_NEXT:
        if (ctrl) {
            // Ctrl+PgDn goes to the last visible row, clamped to the last grid row.
            MoveColRow(Col(), std::min(RowCount() - 1, TopRow() + std::max(0, visible - 1)), true, true);
        } else {
            const int target = std::min(RowCount() - 1, Row() + step);
            // The top row stops where the last page is still full. Example: 100 rows and 10
            // visible allow a top row of at most 90, and never below 2.
            SetTopRow(std::min(std::max(2, RowCount() - std::max(1, visible)), TopRow() + step));
            // Target is 0 or less only in a grid of at most one row. Then the caret stays.
            if (target > 0)
                MoveColRow(Col(), target, true, true);
        }
        break;
    case VK_HOME: {
        // In the character field, Home goes to the column that pairs with column 2. Ctrl also goes
        // to row 2, the first data row.
        const int col = inChar ? std::max(2, GetOtherFieldColCheck(2)) : 2;
        MoveColRow(col, ctrl ? 2 : Row(), true, true);
        break;
    }
    case VK_END:
        if (ctrl) {
            // Insert mode reaches the append position. Overwrite mode stops at the last byte.
            const int p = FInsertModeOn ? DataSize() : DataSize() - 1;
            WQHKeys::MoveTo(*this, GetCursorAtPos(p, inChar));
        } else {
            // One before the first position of the next row is the last byte of this row,
            // truncated to the data. In the hex field, +1 puts the caret on that byte's second
            // digit.
            int p = GetPositionAtCursor(2, Row() + 1) - 1;
            TruncMaxPosition(p);
            const TGridCoord c = GetCursorAtPos(p, inChar);
            MoveColRow(inChar ? c.X : c.X + 1, c.Y, true, true);
        }
        break;
    case VK_INSERT:
        // Insert toggles the mode only when no modifier is held.
        if (Shift == 0)
            SetInsertMode(!InsertMode());
        break;
    case VK_DELETE:
        // Delete erases in insert mode. In overwrite mode it erases only with exactly Ctrl.
        // Neither works in ReadOnlyView.
        if (!FReadOnlyView && (FInsertModeOn || Shift == ssCtrl))
            WQHKeys::EraseKey(*this, false);
        break;
    case VK_TAB:
        // Tab and Shift+Tab both go to the other field; there are only two.
        if (Shift == 0 || Shift == ssShift)
            WQHKeys::SwitchField(*this);
        break;
    case 'T':
        if (ctrl)
            WQHKeys::SwitchField(*this);
        break;
    case VK_SHIFT:
        // Shift pressed alone, or with Ctrl, starts selecting. From then on Step moves whole
        // units.
        if (Shift == ssShift || Shift == (ssShift | ssCtrl))
            FIsSelecting = true;
        break;
    default:
        // Ctrl+digit jumps to that bookmark. Ctrl+Shift+digit sets it at the caret, with the field
        // the caret is in; repeating it at the same place clears it.
        if (Key >= '0' && Key <= '9' && ctrl) {
            const auto digit = static_cast<std::uint8_t>(Key - '0');
            if (shift)
                SetBookmarkVals(digit, WQHKeys::CaretPosition(*this), inChar);
            else
                GotoBookmark(digit);
        }
        break;
    }
}

void WQHKeys::TypeHexDigit(TCustomWQHexEditor& e, char16_t Ch, int P)
{
    // Each hex digit appears in lower and upper case. idx & 15 maps both halves to the same value:
    // 'B' is at 27, and 27 & 15 is 11.
    static const QString digits = QStringLiteral("0123456789abcdef0123456789ABCDEF");
    const int idx = digits.indexOf(QChar(Ch));
    if (idx < 0) {
        // Any other character goes only to OnInvalidKey.
        e.WrongKey();
        return;
    }
    const int v = idx & 15;
    const bool insert = e.InsertMode();
    if (!insert)
        e.ResetSelection(true);

    // At the append position there is no byte; 0 stands in for it.
    const std::uint8_t old = P < e.DataSize() ? e.GetDataAt(P) : 0;
    const bool firstColumn = (e.Col() - 2) % 2 == 0;
    // The first column is the high nibble unless FSwapNibbles is set. Example: old 0x3C and 'a'
    // give 0xAC in the first column and 0x3A in the second.
    const bool highNibble = firstColumn != (e.FSwapNibbles != 0);
    const auto value = static_cast<std::uint8_t>(highNibble ? (v << 4) | (old & 0x0F) : (old & 0xF0) | v);

    const int bpu = e.FBytesPerUnit;
    // Insert mode makes a new unit only on a unit's first column, or over a selection. The new
    // unit holds the typed digit in its first nibble and zero elsewhere: with 2 bytes per unit,
    // '7' gives 70 00, or 07 00 with swapped nibbles. Any other column changes a nibble of the
    // existing byte.
    if (insert && ((e.Col() - 2) % (2 * bpu) == 0 || HasSelection(e))) {
        std::array<std::uint8_t, 8> unit{};
        unit[0] = static_cast<std::uint8_t>(e.FSwapNibbles ? v : v << 4);
        if (e.DataSize() == 0)
            e.AppendBuffer(unit.data(), bpu, QString(), false);
        else if (HasSelection(e))
            e.ReplaceSelection(unit.data(), bpu, QString(), false);
        else
            e.InsertBuffer(unit.data(), bpu, P, QString(), false);
    } else {
        // Overwrite past the data end does nothing, and the caret does not advance.
        if (P >= e.DataSize())
            return;
        e.IntChangeByte(old, value, P, QString());
    }
    e.FIsSelecting = false;
    Advance(e);
}

void WQHKeys::TypeCharacter(TCustomWQHexEditor& e, char16_t Ch, int P)
{
    const bool unicode = e.FUnicodeCharacters;
    // The 16-bit mode stores the character itself; otherwise the byte the
    // translation gives, and a character it cannot encode is refused
    // (never cut to its low 8 bits).
    const int mapped = e.TranslateTypedChar(Ch);
    // Values above 255 are not checked against FMaskedChars.
    if (mapped < 0 || (mapped <= 255 && e.FMaskedChars.test(static_cast<std::size_t>(mapped)))) {
        e.WrongKey();
        return;
    }
    const auto value = static_cast<std::uint16_t>(mapped);

    const bool insert = e.InsertMode();
    if (!insert)
        e.ResetSelection(true);

    std::array<std::uint8_t, 8> buffer{};
    if (unicode) {
        const auto lo = static_cast<std::uint8_t>(value & 0xFF);
        const auto hi = static_cast<std::uint8_t>(value >> 8);
        // The byte order follows FUnicodeBigEndian. Example: 0x20AC gives 20 AC big-endian and AC
        // 20 little-endian.
        buffer[0] = e.FUnicodeBigEndian ? hi : lo;
        buffer[1] = e.FUnicodeBigEndian ? lo : hi;
    } else {
        buffer[0] = static_cast<std::uint8_t>(value & 0xFF);
    }

    const int size = e.DataSize();
    const std::uint8_t oldByte = (size == 0 || P >= size) ? 0 : e.GetDataAt(P);
    const int bpu = e.FBytesPerUnit;

    if (insert) {
        // In insert mode, a selection is replaced by one unit and the append position gets a new
        // unit. A caret inside a unit (P not a multiple of bpu) overwrites one byte with
        // buffer[0]; anywhere else a unit is inserted at P. Example: bpu 2 and P 5 overwrite byte
        // 5.
        if (HasSelection(e))
            e.ReplaceSelection(buffer.data(), bpu, QString(), false);
        else if (P == size)
            e.AppendBuffer(buffer.data(), bpu, QString(), true);
        else if (P % bpu != 0)
            e.IntChangeByte(oldByte, buffer[0], P, QString());
        else
            e.InsertBuffer(buffer.data(), bpu, P, QString(), false);
        e.FIsSelecting = false;
    } else if (unicode && P + 1 < size) {
        char16_t oldChar = 0;
        char16_t newChar = 0;
        e.ReadBuffer(&oldChar, P, 2);
        std::memcpy(&newChar, buffer.data(), 2);
        e.IntChangeWideChar(oldChar, newChar, P, QString());
    } else {
        // Also the last byte of odd-sized data in the 16-bit mode: only the
        // byte that exists changes.
        e.IntChangeByte(oldByte, buffer[0], P, QString());
    }
    Advance(e);
}

void TCustomWQHexEditor::WMChar(char16_t Ch)
{
    if (FOnKeyPress)
        FOnKeyPress(this, Ch);
    if (FReadOnlyView)
        return;
    // A masked character is dropped silently here, without WrongKey.
    if (Ch <= 255 && FMaskedChars.test(Ch))
        return;
    const int p = WQHKeys::CaretPosition(*this);
    // Typing needs a byte under the caret, or insert mode for the append position.
    if (!(p < DataSize() || InsertMode()))
        return;
    if (WQHKeys::CaretInCharField(*this))
        WQHKeys::TypeCharacter(*this, Ch, p);
    else
        WQHKeys::TypeHexDigit(*this, Ch, p);
}

// Only notifies; the caret and the data stay as they are.
void TCustomWQHexEditor::WrongKey()
{
    if (FOnInvalidKey)
        FOnInvalidKey(this);
}

void TCustomWQHexEditor::IntChangeByte(std::uint8_t aOldByte, std::uint8_t aNewByte, int aPos,
                                       const QString& UndoDesc)
{
    // An equal byte makes no undo step, no change mark and no notification.
    if (aOldByte == aNewByte)
        return;
    const WQHStore::TChange change(*this);
    WQHCheckBounds(aPos, 1, GetDataSize());
    WQHStore::Edit(*this, ufKindBytesChanged, aPos, 1, 0, UndoDesc, WQHStore::TRegion(*this, aPos, 1), [&] {
        WQHStore::Own(*this, [&] { SetDataAt(aPos, aNewByte); });
        // Change marks are kept only in overwrite mode.
        if (!InsertMode())
            SetChanged(aPos, true);
        Invalidate();
        Changed();
    });
}

void TCustomWQHexEditor::IntChangeWideChar(char16_t aOldChar, char16_t aNewChar, int aPos,
                                           const QString& UndoDesc)
{
    if (aOldChar == aNewChar)
        return;
    std::uint8_t oldBytes[2];
    std::uint8_t newBytes[2];
    // Both characters as bytes in memory order, as they lie in the data.
    std::memcpy(oldBytes, &aOldChar, 2);
    std::memcpy(newBytes, &aNewChar, 2);
    // Odd-sized data: the character's second byte does not exist.
    if (aPos >= 0 && aPos == DataSize() - 1) {
        // Only the first new byte is written, against the byte actually stored.
        IntChangeByte(GetDataAt(aPos), newBytes[0], aPos, UndoDesc);
        return;
    }
    const WQHStore::TChange change(*this);
    WQHCheckBounds(aPos, 2, GetDataSize());
    WQHStore::Edit(*this, ufKindBytesChanged, aPos, 2, 0, UndoDesc, WQHStore::TRegion(*this, aPos, 2), [&] {
        WQHStore::Own(*this, [&] { WriteBuffer(newBytes, aPos, 2); });
        // Only marks for bytes that changed now; a mark from an earlier
        // change of the other byte stays.
        if (!InsertMode()) {
            if (oldBytes[0] != newBytes[0])
                SetChanged(aPos, true);
            if (oldBytes[1] != newBytes[1])
                SetChanged(aPos + 1, true);
        }
        Invalidate();
        Changed();
    });
}

// ---- bookmarks -----------------------------------------------------------------

TWQHBookmark TCustomWQHexEditor::GetBookmark(std::uint8_t Index) const
{
    // Returns a copy of the slot.
    WQHKeys::CheckIndex(Index);
    return FBookmarks[Index];
}

void TCustomWQHexEditor::SetBookmark(std::uint8_t Index, const TWQHBookmark& Value)
{
    // Goes through SetBookmarkVals, so setting the value a slot already holds clears it.
    SetBookmarkVals(Index, Value.mPosition, Value.mInCharField);
}

void TCustomWQHexEditor::SetBookmarkVals(std::uint8_t Index, int aPos, bool aInCharField)
{
    WQHKeys::CheckIndex(Index);
    // Setting the same position and field again clears the bookmark, so Ctrl+Shift+3 pressed twice
    // at one place sets it and then clears it.
    TWQHBookmark& bm = FBookmarks[Index];
    // Any negative position is an unset bookmark, kept as given.
    if (bm.mPosition == aPos && bm.mInCharField == aInCharField)
        bm.mPosition = -1;
    else
        bm.mPosition = aPos;
    // The field is stored even when the bookmark is cleared.
    bm.mInCharField = aInCharField;
    Invalidate();
    BookmarkChanged();
}

void TCustomWQHexEditor::SetBookmarks(const TWQHBookmarks& Value)
{
    // Negative positions are brought to -1, the single unset value the other methods test for.
    FBookmarks = Value;
    for (auto& bm : FBookmarks)
        if (bm.mPosition < 0)
            bm.mPosition = -1;
    Invalidate();
    BookmarkChanged();
}

bool TCustomWQHexEditor::GotoBookmark(int Index)
{
    WQHKeys::CheckIndex(Index);
    const TWQHBookmark bm = FBookmarks[static_cast<std::size_t>(Index)];
    // An unset bookmark returns false and leaves the selection alone.
    if (bm.mPosition < 0)
        return false;
    ResetSelection(true);
    // Valid means the same places the caret may take: a byte, or the append position in insert
    // mode.
    if (bm.mPosition < DataSize() || (bm.mPosition == DataSize() && FInsertModeOn)) {
        WQHKeys::MoveTo(*this, GetCursorAtPos(bm.mPosition, bm.mInCharField));
        return true;
    }
    // Stale: the data it marked is gone.
    SetBookmarkVals(static_cast<std::uint8_t>(Index), -1, false);
    return false;
}

void TCustomWQHexEditor::AdjustBookmarks(int aFrom, int aShift, int aNewDataSize)
{
    // A negative start adjusts nothing; unset bookmarks (-1) are also below any valid start.
    if (aFrom < 0)
        return;
    bool touched = false;
    for (auto& bm : FBookmarks) {
        if (bm.mPosition < aFrom)
            continue;
        touched = true;
        // 64-bit arithmetic keeps position plus shift from overflowing.
        const std::int64_t moved = std::int64_t(bm.mPosition) + aShift;
        // Example: aFrom 10, shift -4, new size 20: 12 becomes 8, and 30 becomes 26, which is past
        // 20, so it becomes -1. A position equal to the new size stays, as the append position.
        bm.mPosition = (moved < 0 || moved > aNewDataSize) ? -1 : static_cast<std::int32_t>(moved);
    }
    // Listeners hear of it only when some bookmark lay at or after aFrom.
    if (touched)
        BookmarkChanged();
}

void TCustomWQHexEditor::BookmarkChanged()
{
    if (FOnBookmarkChanged)
        RunHandler([&] { FOnBookmarkChanged(this); });
}

void TCustomWQHexEditor::BookmarkBitmapChanged()
{
    if (!FBookmarkImageList)
        return;
    FBookmarkImageList->Clear();
    if (!FBookmarkBitmap.isNull())
        FBookmarkImageList->AddMasked(FBookmarkBitmap, FBookmarkBitmap.pixel(0, 0));
    Invalidate();
}

void TCustomWQHexEditor::SetBookmarkBitmap(const QImage* Value)
{
    if (Value == nullptr) {
        // No image restores the default strip.
        FBookmarkBitmap = WQHDefaultBookmarkStrip();
        FHasCustomBMP = false;
    } else {
        // Any other size throws, and the current bitmap stays.
        if (Value->width() != 200 || Value->height() != 10)
            throw EWQHexEditor(QString::fromLatin1(wqhstr::InvalidBookmarkBitmap));
        FBookmarkBitmap = *Value;
        FHasCustomBMP = true;
    }
    BookmarkBitmapChanged();
}

// ---- focus ---------------------------------------------------------------------

// Tab switches between the fields while the control wants tabs; otherwise it
// moves the focus as in any dialog.
bool TCustomWQHexEditor::focusNextPrevChild(bool next)
{
    // Returning false keeps Tab in the control, where KeyDown switches fields.
    if (FWantTabs)
        return false;
    return TWQHGrid::focusNextPrevChild(next);
}
