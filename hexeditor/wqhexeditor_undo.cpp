// Undo and redo on the control's side: the adapter through which the undo
// store reads and restores the control, and the control's undo operations.
#include "hexeditor/wqhexeditor_store.h"
#include "hexeditor/wqhmemorystream.h"
#include "hexeditor/wqhstrings.h"
#include "hexeditor/wqhundo.h"

#include <algorithm>

// Adapter handed to the undo store. Reads go straight to the editor's fields and methods. Writes
// go either through the editor's own routines or, for the Raw variants, straight to the storage.
class TWQHEditorUndoLink final : public TWQHUndoEditor {
public:
    explicit TWQHEditorUndoLink(TCustomWQHexEditor& Editor) : e(Editor) {}

    // A negative position from the grid is clamped to 0.
    int CaretPosition() const override { return std::max(0, e.GetPositionAtCursor(e.Col(), e.Row())); }
    // A byte spans several hex columns. The caret is on a later digit when its column is not the
    // first column of its byte, and this is false in the character field.
    bool CaretOnLaterDigit() const override
    {
        if (CaretInCharField())
            return false;
        return e.Col() != e.GetCursorAtPos(CaretPosition(), false).X;
    }
    bool CaretInCharField() const override { return e.GetIsCharFieldCol(e.Col()); }
    bool InsertMode() const override { return e.InsertMode(); }
    TWQHTranslationKind Translation() const override { return e.FTranslation; }
    bool UnicodeChars() const override { return e.FUnicodeCharacters; }
    bool UnicodeBigEndian() const override { return e.FUnicodeBigEndian; }
    bool CanSwitchUnicodeOn() const override
    {
        // Evenness test on the row width, half the column width and the data size.
        // SetUnicodeCharacters still runs its own checks when it is called.
        return e.FBytesPerRow % 2 == 0 && (e.FBytesPerCol / 2) % 2 == 0 && e.GetDataSize() % 2 == 0;
    }
    int BytesPerUnit() const override { return e.FBytesPerUnit; }
    bool ModifiedFlag() const override { return e.FModified; }
    int SelStartField() const override { return e.FSelStart; }
    int SelEndField() const override { return e.FSelEnd; }
    int SelPositionField() const override { return e.FSelPosition; }
    int MaxUndo() const override { return e.FMaxUndo; }
    int DataSize() const override { return e.GetDataSize(); }
    void ReadBytes(void* Buffer, int Pos, int Count) const override { e.ReadBuffer(Buffer, Pos, Count); }
    bool HasChanged(int Pos) const override { return e.HasChanged(Pos); }
    TWQHBookmarks Bookmarks() const override { return e.FBookmarks; }

    void SetBookmarksRaw(const TWQHBookmarks& Value) override { e.FBookmarks = Value; }
    void AdjustBookmarks(int From, int Shift, int NewDataSize) override
    {
        e.AdjustBookmarks(From, Shift, NewDataSize);
    }
    // Writes through the editor inside WQHStore::Own. WriteRaw below skips the editor and writes
    // the storage directly.
    void WriteBuffer(const void* Buffer, int Pos, int Count) override
    {
        WQHStore::Own(e, [&] { e.WriteBuffer(Buffer, Pos, Count); });
    }
    void WriteRaw(const void* Buffer, int Pos, int Count) override
    {
        e.FDataStorage->WriteBufferAt(Buffer, Pos, Count);
    }
    void SetChanged(int Pos, bool Value) override { e.SetChanged(Pos, Value); }
    void CutChangedMarks(int Pos) override { e.CutChangedMarks(Pos); }
    void InternalInsertBuffer(const void* Buffer, int Size, int Pos) override
    {
        e.InternalInsertBuffer(Buffer, Size, Pos);
    }
    void InternalAppendBuffer(const void* Buffer, int Size) override { e.InternalAppendBuffer(Buffer, Size); }
    void InternalDelete(int From, int To) override { e.InternalDelete(From, To, -1, 0); }
    void InternalInsertNibble(int Pos, bool HighNibble) override { e.InternalInsertNibble(Pos, HighNibble); }
    void InternalDeleteNibble(int Pos, bool HighNibble) override { e.InternalDeleteNibble(Pos, HighNibble); }
    void SetDataAt(int Pos, std::uint8_t Value) override
    {
        WQHStore::Own(e, [&] { e.SetDataAt(Pos, Value); });
    }
    // Resizes the storage directly, zero-filling any growth, without the editor's own bookkeeping.
    void SetDataSizeRaw(int Size) override { e.FDataStorage->Resize(Size, true); }
    void CalcSizes() override { e.CalcSizes(); }
    void SetCol(int Col) override { e.SetCol(Col); }
    // Pos is clamped to the last byte, or to one past it in insert mode, where the caret may sit
    // at the end. LaterDigit moves one column right only in the hex field and only when there is
    // data. Example: 10 bytes, overwrite mode, Pos 12 gives 9.
    void PlaceCaret(int Pos, bool InCharField, bool LaterDigit) override
    {
        const int size = e.GetDataSize();
        const int last = e.InsertMode() ? size : size - 1;
        Pos = std::max(0, std::min(Pos, last));
        TGridCoord cell = e.GetCursorAtPos(Pos, InCharField);
        if (!InCharField && size > 0 && LaterDigit)
            ++cell.X;
        e.MoveColRow(cell.X, cell.Y, true, true);
    }
    void SetModifiedFlag(bool Value) override { e.FModified = Value; }
    void SetInsertMode(bool Value) override { e.SetInsertMode(Value); }
    void SetSelection(int Position, int Start, int End) override { e.SetSelection(Position, Start, End); }
    void SeekTo(int Pos) override { e.Seek(Pos, 0); }
    void SetUnicodeCharacters(bool Value) override { e.SetUnicodeCharacters(Value); }
    void SetUnicodeBigEndian(bool Value) override { e.SetUnicodeBigEndian(Value); }
    void SetTranslation(TWQHTranslationKind Value) override { e.SetTranslation(Value); }
    void SetTranslationField(TWQHTranslationKind Value) override { e.FTranslation = Value; }
    void SetBytesPerUnit(int Value) override { e.SetBytesPerUnit(Value); }
    void SetInCharField(bool Value) override { e.SetInCharField(Value); }
    void Repaint() override { e.Invalidate(); }
    void Changed() override { e.Changed(); }
    void BookmarkChanged() override { e.BookmarkChanged(); }

    bool Changing() const override { return e.FChanging > 0; }
    // Pairs with EndRestore. It opens a change and raises the error hold count; EndRestore undoes
    // both in reverse order.
    void BeginRestore() override
    {
        e.EnterChange();
        ++e.FHoldErrors;
    }
    void EndRestore(bool Completed) override
    {
        --e.FHoldErrors;
        e.LeaveChange();
        // The held error is taken and cleared either way, but it is rethrown only when the restore
        // completed; after a failed restore it is dropped.
        const std::exception_ptr held = std::exchange(e.FHeldError, nullptr);
        if (Completed && held)
            std::rethrow_exception(held);
    }

private:
    TCustomWQHexEditor& e;
};

std::unique_ptr<TWQHUndoEditor> CreateUndoLink(TCustomWQHexEditor& Editor)
{
    return std::make_unique<TWQHEditorUndoLink>(Editor);
}

bool TCustomWQHexEditor::Undo()
{
    // An undo while a load or save reports progress would change the data
    // under the copy; one while another change runs is refused by the store.
    if (FProgressBusy > 0)
        return false;
    return FUndoStorage->Undo();
}

bool TCustomWQHexEditor::Redo()
{
    if (FProgressBusy > 0)
        return false;
    return FUndoStorage->Redo();
}

void TCustomWQHexEditor::ResetUndo()
{
    FUndoStorage->Reset(true);
}

bool TCustomWQHexEditor::CanUndo() const
{
    // A read-only view never offers undo, whatever the store holds. CanRedo below does the same
    // for redo.
    return !FReadOnlyView && FUndoStorage->CanUndo();
}

bool TCustomWQHexEditor::CanRedo() const
{
    return !FReadOnlyView && FUndoStorage->CanRedo();
}

QString TCustomWQHexEditor::UndoDescription() const
{
    // Skips the store while the control is being destroyed, or when the store is null.
    if (!FDestroying && FUndoStorage && FUndoStorage->CanUndo())
        return FUndoStorage->Description();
    return QString::fromLatin1(wqhstr::NoUndo);
}

void TCustomWQHexEditor::AddSelectionUndo(int AStart, int ACount)
{
    CreateUndo(ufKindSelection, AStart, ACount, 0, QString());
}

void TCustomWQHexEditor::CombineUndo(int aCount, const QString& sDesc)
{
    CreateUndo(ufKindCombined, 0, aCount, 0, sDesc);
}

int TCustomWQHexEditor::UndoBeginUpdate()
{
    return FUndoStorage->BeginUpdate();
}

int TCustomWQHexEditor::UndoEndUpdate()
{
    return FUndoStorage->EndUpdate();
}

void TCustomWQHexEditor::CreateUndo(TWQHUndoFlag aKind, int APosition, int ACount, int AReplaceCount,
                                    const QString& SDescription)
{
    // Throws when the kind is not allowed now. Inside an update group nothing is recorded, but the
    // control is marked modified either way.
    if (!CanCreateUndo(aKind, ACount, AReplaceCount))
        throw EWQHexEditor(QString::fromLatin1(wqhstr::CannotUpdateUndo));
    if (FUndoStorage->UpdateCount() == 0)
        FUndoStorage->CreateUndo(aKind, APosition, ACount, AReplaceCount, SDescription);
    FModified = true;
}

bool TCustomWQHexEditor::CanCreateUndo(TWQHUndoFlag aKind, int ACount, int AReplaceCount)
{
    // Empty data admits only the kinds that add data or cover all of it.
    bool r = GetDataSize() > 0;
    if (!r)
        r = aKind == ufKindInsertBuffer || aKind == ufKindAppendBuffer || aKind == ufKindAllData;
    // A fixed size forbids the kinds that change the length. A replace is allowed only when the
    // old and new counts match.
    if (r && IsFileSizeFixed()) {
        switch (aKind) {
        case ufKindByteRemoved:
        case ufKindInsertBuffer:
        case ufKindAppendBuffer:
        case ufKindNibbleInsert:
        case ufKindNibbleDelete:
            r = false;
            break;
        case ufKindReplace:
            r = ACount == AReplaceCount;
            break;
        default:
            break;
        }
    }
    // A combined step is allowed even where the rules above refused, as long as the store holds at
    // least ACount steps to join. Example: empty data, ACount 2 and a store count of 3 give true.
    if (!r && aKind == ufKindCombined)
        r = FUndoStorage->Count() >= ACount;
    return r;
}
