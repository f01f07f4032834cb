// Edit primitives of the hex editor control: single bytes and buffers, the
// internal insert, append and delete steps (also used by undo and redo), the
// primitives built on them, seeking and the text and hex properties.
#include "hexeditor/wqhexeditor_store.h"

#include "hexeditor/wqhmemorystream.h"
#include "hexeditor/wqhnumbers.h"
#include "hexeditor/wqhstrings.h"
#include "hexeditor/wqhtranslate.h"

#include <algorithm>
#include <cstring>

namespace {

// One byte per character (code 0-255); larger codes are refused before
// anything changes.
QByteArray CharsToBytes(const QString& text)
{
    // The result has one byte per character; U+00E9, for example, becomes 0xE9.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 255)
            throw EWQHexEditor(QString::asprintf(wqhstr::CharTooLarge, int(c)));
        bytes[i] = static_cast<char>(c);
    }
    return bytes;
}

QByteArray HexToBytes(const QString& text, bool Swap)
{
    // Sized for two hex digits per byte plus one, then cut to the n bytes that ConvertHexToBin
    // reports.
    QByteArray bytes(text.size() / 2 + 1, Qt::Uninitialized);
    int n = 0;
    ConvertHexToBin(text.constData(), reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<int>(text.size()),
                    Swap, n);
    bytes.truncate(n);
    return bytes;
}

} // namespace

// ---- single bytes and buffers -------------------------------------------------------

std::uint8_t TCustomWQHexEditor::GetDataAt(int Index) const { return *FDataStorage->GetAddress(Index, 1); }

void TCustomWQHexEditor::SetDataAt(int Index, std::uint8_t Value)
{
    WQHStore::TakeStep(*this);
    *FDataStorage->GetAddress(Index, 1) = Value;
    Changed();
}

QChar TCustomWQHexEditor::GetMemory(int Index) const { return QChar(char16_t(GetDataAt(Index))); }

void TCustomWQHexEditor::SetMemory(int Index, QChar Value)
{
    // Only the low byte of the code is kept, so U+0141 is stored as 0x41.
    SetDataAt(Index, static_cast<std::uint8_t>(Value.unicode() & 0xFF));
}

void TCustomWQHexEditor::ReadBuffer(void* Buffer, int Index, int Count) const
{
    FDataStorage->ReadBufferAt(Buffer, Index, Count);
}

void TCustomWQHexEditor::WriteBuffer(const void* Buffer, int Index, int Count)
{
    WQHStore::TakeStep(*this);
    FDataStorage->WriteBufferAt(Buffer, Index, Count);
    Changed();
}

std::uint8_t* TCustomWQHexEditor::GetFastPointer(int Index, int Count) { return FDataStorage->GetAddress(Index, Count); }

std::unique_ptr<std::uint8_t[]> TCustomWQHexEditor::BufferFromFile(int aPos, int& aCount)
{
    const int size = GetDataSize();
    // The count is cut to what lies past aPos: with 100 bytes, position 90 and count 50 give 10.
    // The block has one spare byte, so a count of 0 still allocates. A failed read returns null
    // with aCount set to 0, and the caller owns any block returned.
    if (aPos < 0 || aPos >= size || aCount < 0)
        throw EWQHexEditor(QString::fromLatin1(wqhstr::InvalidBufferFromFile));
    if (static_cast<std::int64_t>(aPos) + aCount > size)
        aCount = size - aPos;
    // Too little memory is the caller's error, not an empty copy.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[static_cast<size_t>(aCount) + 1]);
    try {
        ReadBuffer(block.get(), aPos, aCount);
    } catch (...) {
        aCount = 0;
        return nullptr;
    }
    return block;
}

// ---- internal steps (also used by undo and redo) -----------------------------------

void TCustomWQHexEditor::InternalInsertBuffer(const void* aBuffer, int aSize, int aPos)
{
    CheckNotBusy();
    const int old = GetDataSize();
    // The size check is written as aSize > max - old so it cannot overflow. Inserting into empty
    // data also rewinds the stream and drops all change marks.
    if (aSize < 0 || aPos < 0 || aPos > old || aSize > WQH_MAX_DATA_SIZE - old)
        WQHStore::RaiseBounds();
    if (old == 0) {
        FDataStorage->SetPosition(0);
        ClearChangedMarks();
    }
    FDataStorage->Resize(static_cast<std::int64_t>(old) + aSize, false);
    std::uint8_t* mem = FDataStorage->Memory();
    if (aSize > 0) {
        // The tail moves up to open the gap: with 10 bytes, inserting 3 at position 4 moves bytes
        // 4..9 to 7..12 before the buffer is written over 4..6.
        if (aPos < old)
            std::memmove(mem + aPos + aSize, mem + aPos, static_cast<size_t>(old - aPos));
        // Gap bytes past the old end have no old value to keep.
        if (!aBuffer && aPos + aSize > old)
            std::memset(mem + old, 0, static_cast<size_t>(aPos + aSize - old));
    }
    if (aBuffer && aSize > 0)
        WQHStore::Own(*this, [&] { WriteBuffer(aBuffer, aPos, aSize); });
    // CalcSizes runs only after the storage has its new size.
    CalcSizes();
}

void TCustomWQHexEditor::InternalAppendBuffer(const void* aBuffer, int aSize)
{
    CheckNotBusy();
    const int old = GetDataSize();
    if (aSize < 0 || aSize > WQH_MAX_DATA_SIZE - old)
        WQHStore::RaiseBounds();
    // Uses the same overflow-proof check as the insert. The new bytes are written at the old end.
    FDataStorage->Resize(static_cast<std::int64_t>(old) + aSize, !aBuffer);
    if (aBuffer && aSize > 0)
        WQHStore::Own(*this, [&] { WriteBuffer(aBuffer, old, aSize); });
    CalcSizes();
}

void TCustomWQHexEditor::InternalDelete(int aFrom, int aTo, int aCol, int aRow)
{
    CheckNotBusy();
    const int size = GetDataSize();
    // aTo is exclusive and may equal the size. The tail moves down over the gap: with 10 bytes,
    // deleting 2..5 moves bytes 5..9 to 2..6 and leaves 7 bytes.
    if (aFrom < 0 || aTo < aFrom || aTo > size)
        WQHStore::RaiseBounds();
    std::uint8_t* mem = FDataStorage->Memory();
    if (aTo < size)
        std::memmove(mem + aFrom, mem + aTo, static_cast<size_t>(size - aTo));
    FDataStorage->Resize(size - (aTo - aFrom), false);
    const int left = GetDataSize();
    const bool inChar = WQHStore::CaretInCharField(*this);
    // The caret goes to 0 when nothing is left, to the last valid position when cell aCol, aRow
    // now lies past the data, or otherwise back to that cell. A negative aCol leaves the caret
    // where it is.
    if (left == 0) {
        WQHStore::MoveCaretTo(*this, 0, inChar);
    } else if (aCol >= 0 && GetPositionAtCursor(aCol, aRow) >= left) {
        WQHStore::MoveCaretTo(*this, InsertMode() ? left : left - 1, inChar);
    } else if (aCol >= 0) {
        MoveColRow(aCol, aRow, true, true);
    }
    CalcSizes();
    // The selection is dropped without its own redraw, since the whole control is repainted next.
    ResetSelection(false);
    Invalidate();
}

// ---- edit primitives ------------------------------------------------------------

void TCustomWQHexEditor::InsertBuffer(const void* aBuffer, int aSize, int aPos, const QString& UndoDesc,
                                      bool MoveCursor)
{
    const WQHStore::TChange change(*this);
    const int old = GetDataSize();
    // Every bound is checked before storage is reserved or the edit begins.
    if (aSize < 0 || aPos < 0 || aPos > old || aSize > WQH_MAX_DATA_SIZE - old)
        WQHStore::RaiseBounds();
    const WQHStore::TSource source(*this, aBuffer, aSize);
    FDataStorage->Reserve(static_cast<std::int64_t>(old) + aSize);
    WQHStore::Edit(*this, ufKindInsertBuffer, aPos, aSize, 0, UndoDesc, WQHStore::TRegion(*this, aPos, 0), [&] {
        InternalInsertBuffer(source.Data(), aSize, aPos);
        CutChangedMarks(aPos);
        // A disabled control changes neither selection nor caret. The inserted bytes become the
        // selection, anchored at their first byte. With MoveCursor, the caret goes to the last
        // inserted byte, and the selection is written again so the caret move cannot leave it
        // changed.
        if (isEnabled() && aSize > 0) {
            SetSelection(aPos, aPos, aPos + aSize - 1);
            if (MoveCursor) {
                WQHStore::MoveCaretTo(*this, aPos + aSize - 1, WQHStore::CaretInCharField(*this));
                SetSelection(aPos, aPos, aPos + aSize - 1);
            }
        }
        Invalidate();
        Changed();
    });
}

void TCustomWQHexEditor::AppendBuffer(const void* aBuffer, int aSize, const QString& UndoDesc, bool MoveCursor)
{
    const WQHStore::TChange change(*this);
    // A null buffer or zero size does nothing; a negative size is refused below.
    if (!aBuffer || aSize == 0)
        return;
    const int old = GetDataSize();
    if (aSize < 0 || aSize > WQH_MAX_DATA_SIZE - old)
        WQHStore::RaiseBounds();
    const WQHStore::TSource source(*this, aBuffer, aSize);
    FDataStorage->Reserve(static_cast<std::int64_t>(old) + aSize);
    // Change marks are cut at the old end before the bytes are added. A moved caret lands on the
    // first appended byte, while the selection covers all of them.
    WQHStore::Edit(*this, ufKindAppendBuffer, old, aSize, 0, UndoDesc, WQHStore::TRegion(*this, old, 0), [&] {
        CutChangedMarks(old);
        InternalAppendBuffer(source.Data(), aSize);
        if (MoveCursor)
            WQHStore::MoveCaretTo(*this, old, WQHStore::CaretInCharField(*this));
        SetSelection(old, old, old + aSize - 1);
        Invalidate();
        Changed();
    });
}

void TCustomWQHexEditor::ReplaceSelection(const void* aBuffer, int aSize, const QString& UndoDesc, bool MoveCursor)
{
    WQHStore::CheckCanChange(*this);
    if (aSize < 0)
        WQHStore::RaiseBounds();
    // With no selection this is a plain insert at SelStart, which may be the append position.
    if (SelCount() <= 0) {
        InsertBuffer(aBuffer, aSize, SelStart(), UndoDesc, MoveCursor);
        return;
    }
    const WQHStore::TChange change(*this);
    // Reading the range cuts the marks: a failed edit puts them back too.
    const WQHStore::TEditState state = WQHStore::Begin(*this, 0);
    int start = 0, end = 0, col = 0, row = 0;
    InternalGetCurSel(start, end, col, row);
    const int size = GetDataSize();
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    int selected = end - start;
    // A fixed file size keeps the length unchanged. With 4 bytes selected, a 6-byte buffer is cut
    // to 4, and a 2-byte buffer replaces only the first 2 selected bytes.
    if (IsFileSizeFixed()) {
        if (selected < aSize) {
            aSize = selected;
        } else if (selected > aSize) {
            end = start + aSize;
            selected = aSize;
        }
    }
    if (aSize > WQH_MAX_DATA_SIZE - (size - selected))
        WQHStore::RaiseBounds();
    // The field is read before the edit because InternalDelete can move the caret.
    const bool inChar = WQHStore::CaretInCharField(*this);
    const WQHStore::TSource source(*this, aBuffer, aSize);
    FDataStorage->Reserve(static_cast<std::int64_t>(size) - selected + aSize);
    WQHStore::Edit(*this, state, ufKindReplace, start, aSize, selected, UndoDesc,
                   WQHStore::TRegion(*this, start, selected), [&] {
                       // Delete and insert run as one edit. Afterwards the caret is on the last
                       // new byte, and the selection is anchored there and reaches back to start.
                       InternalDelete(start, end, col, row);
                       InternalInsertBuffer(source.Data(), aSize, start);
                       CutChangedMarks(start);
                       if (MoveCursor && aSize > 0) {
                           const int last = start + aSize - 1;
                           WQHStore::MoveCaretTo(*this, last, inChar);
                           SetSelection(last, start, last);
                       }
                       Invalidate();
                       Changed();
                   });
}

void TCustomWQHexEditor::DeleteSelection(const QString& UndoDesc)
{
    const WQHStore::TChange change(*this);
    const WQHStore::TEditState state = WQHStore::Begin(*this, 0);
    int start = 0, end = 0, col = 0, row = 0;
    InternalGetCurSel(start, end, col, row);
    const int size = GetDataSize();
    // The append position has no byte to remove.
    if (size > 0 && start >= size)
        return;
    // The range runs from the selection start, or the caret byte, to its exclusive end, clamped to
    // the data.
    start = std::max(start, 0);
    end = std::clamp(end, start, size);
    WQHStore::Remove(*this, state, start, end - start, col, row, UndoDesc, [&] { Changed(); });
}

void TCustomWQHexEditor::InternalErase(bool KeyWasBackspace, const QString& UndoDesc)
{
    const WQHStore::TChange change(*this);
    const int size = GetDataSize();
    if (size == 0)
        return;
    const int unit = std::max(BytesPerUnit(), 1);
    const int col = Col();
    const int row = Row();
    // raw may equal the size (the append position). c comes from GetCursorPos, so it stops at the
    // last byte, and it is then rounded down to a unit start.
    const int raw = std::clamp(GetPositionAtCursor(col, row), 0, size);
    int c = GetCursorPos();
    c -= c % unit;
    if (KeyWasBackspace) {
        int p = c;
        int n = unit;
        // Backspace removes the n bytes before p. In insert mode with no selection, p starts as
        // the raw caret position. At the append position with a partial last unit, only that last
        // byte goes; otherwise the unit before the caret's unit start goes. With 2 bytes per unit
        // and 7 bytes, caret 7 removes byte 6 and caret 5 removes bytes 2..3.
        if (InsertMode() && SelCount() <= 0) {
            p = raw;
            if (p == size && size % unit != 0) {
                n = 1;
            } else {
                p -= p % unit;
                n = unit;
            }
        }
        // Nothing lies before position 0, and n is cut so the range cannot start below 0.
        if (p == 0)
            return;
        n = std::min(n, p);
        // c equals p except at the append position. There the caret steps one column right, if
        // that column exists, instead of seeking.
        WQHStore::Remove(*this, WQHStore::Begin(*this, p - n), p - n, n, col, row, UndoDesc, [&] {
            if (c == p)
                Seek(p - n, 0);
            else if (Col() + 1 <= GetLastCharCol())
                MoveColRow(Col() + 1, Row(), true, true);
            Changed();
        });
        return;
    }
    // Delete: the caret position reads the append position as the last
    // byte, so there the last unit goes.
    if (c >= size)
        return;
    int n = unit;
    // Shrinks the unit so it ends at the data end: with 4 bytes per unit, 10 bytes and c at 8,
    // only 2 bytes go.
    while (c + n > size)
        --n;
    WQHStore::Remove(*this, WQHStore::Begin(*this, c), c, n, col, row, UndoDesc, [&] { Changed(); });
}

void TCustomWQHexEditor::ConvertRange(int aFrom, int aTo, TWQHTranslationKind aTransFrom,
                                      TWQHTranslationKind aTransTo, const QString& UndoDesc)
{
    const WQHStore::TChange change(*this);
    // Both bounds are inclusive. An inverted or out-of-range span, or equal kinds, changes
    // nothing.
    if (aFrom > aTo || aTransFrom == aTransTo || aTo >= GetDataSize() || aFrom < 0)
        return;
    const int n = aTo - aFrom + 1;
    WQHStore::Edit(*this, ufKindConvert, aFrom, n, 0, UndoDesc, WQHStore::TRegion(*this, aFrom, n), [&] {
        WQHStore::WithWaitCursor(*this, [&] {
            // Each byte is converted from the source kind to ANSI, then from ANSI to the target
            // kind.
            FDataStorage->TranslateToAnsi(aTransFrom, aFrom, n);
            FDataStorage->TranslateFromAnsi(aTransTo, aFrom, n);
        });
        Invalidate();
        Changed();
    });
}

// ---- caret helpers ---------------------------------------------------------------

int TCustomWQHexEditor::Seek(int aOffset, int aOrigin)
{
    const int size = GetDataSize();
    if (size == 0)
        return -1;
    std::int64_t target = 0;
    // Origin 0 counts from the start, 1 from the caret byte and 2 from the last byte; any other
    // origin stays on the caret byte. The target is clamped into the data: with 100 bytes, origin
    // 2 and offset -5 give 94.
    switch (aOrigin) {
    case 0: target = aOffset; break;
    case 1: target = static_cast<std::int64_t>(GetCursorPos()) + aOffset; break;
    case 2: target = static_cast<std::int64_t>(size - 1) + aOffset; break;
    default: target = GetCursorPos(); break;
    }
    const int pos = static_cast<int>(std::clamp<std::int64_t>(target, 0, size - 1));
    // SetSelStart clears the selection and moves the caret within its current field.
    SetSelStart(pos);
    return pos;
}

void TCustomWQHexEditor::SeekToEOF()
{
    const int size = GetDataSize();
    // Insert mode goes past the last byte; overwrite mode goes to the last byte, or to 0 with no
    // data.
    const int pos = InsertMode() ? size : std::max(size - 1, 0);
    WQHStore::MoveCaretTo(*this, pos, WQHStore::CaretInCharField(*this));
}

// ---- text and hex properties ------------------------------------------------------

QString TCustomWQHexEditor::AsText() const
{
    const int size = GetDataSize();
    if (size == 0)
        return QString();
    // Latin-1 maps byte b to the character with code b.
    return QString::fromLatin1(reinterpret_cast<const char*>(FDataStorage->Memory()), size);
}

void TCustomWQHexEditor::SetAsText(const QString& Value)
{
    WQHStore::CheckCanChange(*this);
    CharsToBytes(Value);  // refuses codes above 255 before anything changes
    QByteArray bytes(Value.size(), Qt::Uninitialized);
    // Unlike the selection setters, the whole text goes through FTranslation. All data is selected
    // first so the replacement covers it.
    TranslateBufferFromAnsi(FTranslation, Value.constData(), reinterpret_cast<std::uint8_t*>(bytes.data()),
                            static_cast<int>(Value.size()));
    WQHStore::SelectAllData(*this);
    WQHStore::ReplaceWithBytes(*this, bytes);
}

QString TCustomWQHexEditor::AsHex() const
{
    return FDataStorage->GetAsHex(0, GetDataSize(), SwapNibbles());
}

void TCustomWQHexEditor::SetAsHex(const QString& Value)
{
    WQHStore::CheckCanChange(*this);
    // Digits become bytes before any change, in the nibble order given by SwapNibbles().
    const QByteArray bytes = HexToBytes(Value, SwapNibbles());
    WQHStore::SelectAllData(*this);
    WQHStore::ReplaceWithBytes(*this, bytes);
}

QString TCustomWQHexEditor::SelectionAsText() const
{
    if (GetDataSize() == 0 || SelCount() <= 0)
        return QString();
    const int from = std::min(FSelStart, FSelEnd);
    // Reads SelCount bytes straight from storage, from the low end of the selection, with no
    // translation.
    return QString::fromLatin1(reinterpret_cast<const char*>(FDataStorage->GetAddress(from, SelCount())), SelCount());
}

void TCustomWQHexEditor::SetSelectionAsText(const QString& Value)
{
    // An empty string leaves the selection in place rather than deleting it.
    if (Value.isEmpty())
        return;
    WQHStore::CheckCanChange(*this);
    // The characters are stored as raw byte codes, with no FTranslation step.
    WQHStore::ReplaceWithBytes(*this, CharsToBytes(Value));
}

QString TCustomWQHexEditor::SelectionAsHex() const
{
    if (GetDataSize() == 0 || SelCount() <= 0)
        return QString();
    return FDataStorage->GetAsHex(std::min(FSelStart, FSelEnd), SelCount(), SwapNibbles());
}

void TCustomWQHexEditor::SetSelectionAsHex(const QString& Value)
{
    if (Value.isEmpty())
        return;
    WQHStore::CheckCanChange(*this);
    WQHStore::ReplaceWithBytes(*this, HexToBytes(Value, SwapNibbles()));
}
