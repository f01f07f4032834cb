#pragma once
// Private helpers shared by the files of the data store:
//   wqhexeditor_store.cpp   size, loading and saving, state and hooks
//   wqhexeditor_edit.cpp    single bytes, buffers and the edit primitives
//   wqhexeditor_nibble.cpp  nibble insert and delete
// and by Replace of the search, an edit primitive too.
#include "hexeditor/wqhexeditor.h"

#include "hexeditor/wqhmemorystream.h"
#include "hexeditor/wqhstrings.h"
#include "hexeditor/wqhundo.h"
#include "platform/streams.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

struct WQHStore {
    [[noreturn]] static void RaiseBounds() { throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds)); }

    // A change of the data running (an edit, a typed change), from its first
    // step to its last notification: any other change asked for meanwhile (a
    // host handler's) is refused, and undo and redo answer false. The
    // control's own operations that the change calls go through Own.
    class TChange {
    public:
        explicit TChange(TCustomWQHexEditor& e) : FEditor(e)
        {
            TakeStep(e);
            e.EnterChange();
        }
        ~TChange() { FEditor.LeaveChange(); }
        TChange(const TChange&) = delete;
        TChange& operator=(const TChange&) = delete;

    private:
        TCustomWQHexEditor& FEditor;
    };

    static void CheckCanChange(const TCustomWQHexEditor& e)
    {
        e.CheckNotBusy();
        if (e.FChanging > 0 && !e.FOwnStep)
            throw EWQHexEditor(QString::fromLatin1(wqhstr::BusyChanging));
    }

    // A write of bytes (WriteBuffer, SetDataAt): refused like any change
    // while another runs, unless that change asked for it (Own). It is no
    // running change itself: the bytes are in before anything notifies.
    static void TakeStep(TCustomWQHexEditor& e)
    {
        CheckCanChange(e);
        e.FOwnStep = false;
    }

    // Calls one of the control's public operations (the virtual WriteBuffer,
    // SetDataAt) as a step of the running change.
    template <class F>
    static void Own(TCustomWQHexEditor& e, F&& f)
    {
        e.FOwnStep = e.FChanging > 0;
        try {
            f();
        } catch (...) {
            e.FOwnStep = false;
            throw;
        }
        e.FOwnStep = false;
    }

    // The bytes an edit writes, copied first when they lie in the data block
    // itself (a pointer from GetFastPointer): the edit grows the block and
    // moves its tail before it reads them.
    class TSource {
    public:
        TSource(const TCustomWQHexEditor& e, const void* p, int n) : FData(p)
        {
            if (e.FDataStorage->Overlaps(p, n)) {
                const auto* b = static_cast<const std::uint8_t*>(p);
                FCopy.assign(b, b + n);
                FData = FCopy.data();
            }
        }
        const void* Data() const { return FData; }

    private:
        std::vector<std::uint8_t> FCopy;
        const void* FData;
    };

    // Handlers' exceptions are dropped while a failed edit puts things back:
    // the edit's own exception is the one that passes on.
    class THold {
    public:
        explicit THold(TCustomWQHexEditor& e) : FEditor(e), FHeld(std::exchange(e.FHeldError, nullptr))
        {
            ++e.FHoldErrors;
        }
        ~THold()
        {
            --FEditor.FHoldErrors;
            FEditor.FHeldError = FHeld;
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TCustomWQHexEditor& FEditor;
        std::exception_ptr FHeld;
    };

    // What a failed edit puts back besides the data: the undo store (with
    // the bookmarks and the modified flag), the changed marks, the caret and
    // the selection.
    struct TEditState {
        TWQHUndoStorage::TSnapshot Undo;
        int MarksSize = 0;
        std::optional<TWQHBits> Marks;  // only when the edit may drop marks
        int Caret = 0;
        bool InCharField = false;
        int SelStart = -1, SelEnd = -1, SelPosition = -1;
    };

    // MarksFrom: the first position whose mark the edit may drop or set.
    static TEditState Begin(TCustomWQHexEditor& e, int MarksFrom)
    {
        TEditState s;
        s.Undo = e.FUndoStorage->Snapshot();
        s.MarksSize = e.FModifiedBytes->Size();
        // Into empty data every mark goes.
        if (s.MarksSize > (Size(e) == 0 ? 0 : MarksFrom))
            s.Marks = *e.FModifiedBytes;
        s.Caret = std::max(e.GetPositionAtCursor(e.Col(), e.Row()), 0);
        s.InCharField = CaretInCharField(e);
        s.SelStart = e.FSelStart;
        s.SelEnd = e.FSelEnd;
        s.SelPosition = e.FSelPosition;
        return s;
    }

    // Puts everything but the data back as Begin found it. Nothing but the
    // edit itself changed the data meanwhile (handlers' changes are refused),
    // so the data comes back through the edit's own Back, which cannot fail.
    template <class Back>
    static void Rollback(TCustomWQHexEditor& e, const TEditState& s, Back& back) noexcept
    {
        const THold hold(e);
        back();
        try {
            e.FUndoStorage->RestoreSnapshot(s.Undo);
        } catch (...) {
        }
        if (s.Marks)
            *e.FModifiedBytes = *s.Marks;
        else
            e.FModifiedBytes->SetSize(std::min(e.FModifiedBytes->Size(), s.MarksSize));
        try {
            e.CalcSizes();
        } catch (...) {
        }
        try {
            const int size = Size(e);
            MoveCaretTo(e, std::min(s.Caret, e.InsertMode() ? size : std::max(size - 1, 0)), s.InCharField);
            if (s.SelPosition >= 0 && std::max(s.SelStart, s.SelEnd) < size)
                e.SetSelection(s.SelPosition, s.SelStart, s.SelEnd);
            else
                e.ResetSelection(false);
        } catch (...) {
        }
        try {
            e.Invalidate();
        } catch (...) {
        }
    }

    // Records the step and runs the edit. When anything fails, from the
    // step to the last notification, Back puts the data back and the rest
    // follows (Rollback); the exception passes on. The edit touches no mark
    // before pos.
    template <class Back, class Body>
    static void Edit(TCustomWQHexEditor& e, TWQHUndoFlag kind, int pos, int count, int replCount,
                     const QString& desc, Back&& back, Body&& body)
    {
        Edit(e, Begin(e, pos), kind, pos, count, replCount, desc, back, body);
    }
    // The same from a state taken earlier (before the edit read its range).
    template <class Back, class Body>
    static void Edit(TCustomWQHexEditor& e, const TEditState& s, TWQHUndoFlag kind, int pos, int count,
                     int replCount, const QString& desc, Back&& back, Body&& body)
    {
        try {
            e.CreateUndo(kind, pos, count, replCount, desc);
            body();
        } catch (...) {
            Rollback(e, s, back);
            throw;
        }
    }

    // Removes Count bytes at At (the caret cell Col, Row goes along), then
    // After, as one edit.
    template <class After>
    static void Remove(TCustomWQHexEditor& e, const TEditState& s, int At, int Count, int Col, int Row,
                       const QString& desc, After&& after)
    {
        Edit(e, s, ufKindByteRemoved, At, Count, 0, desc, TRegion(e, At, Count), [&] {
            e.CutChangedMarks(At);
            e.InternalDelete(At, At + Count, Col, Row);
            after();
        });
    }

    // The Back of an edit that replaces the Count bytes at At by others (none
    // for an insert, none after it for a removal): it keeps the bytes and
    // the size, and puts them back in place of whatever stands there then.
    class TRegion {
    public:
        TRegion(TCustomWQHexEditor& e, int At, int Count)
            : FEditor(e), FAt(At), FSizeBefore(Size(e)),
              FOld(reinterpret_cast<const char*>(e.FDataStorage->Memory() + At), Count)
        {
        }
        void operator()() noexcept { PutBack(FEditor, FAt, FSizeBefore, FOld); }

    private:
        TCustomWQHexEditor& FEditor;
        int FAt;
        int FSizeBefore;
        QByteArray FOld;
    };

    // The data was SizeBefore bytes with Old at At, and has changed only by
    // what replaced Old there since (the bytes after it moved along): puts
    // Old back. The block was kept meanwhile, so this needs no memory.
    static void PutBack(TCustomWQHexEditor& e, int At, int SizeBefore, const QByteArray& Old) noexcept
    {
        TWQHMemoryStream& d = *e.FDataStorage;
        const int n = static_cast<int>(Old.size());
        const int size = d.DataSize();
        const int over = size - (SizeBefore - n);
        const int tail = SizeBefore - At - n;
        if (At < 0 || over < 0 || tail < 0 || SizeBefore > d.Capacity())
            return;
        try {
            if (SizeBefore > size)
                d.Resize(SizeBefore, false);
            std::uint8_t* mem = d.Memory();
            if (tail > 0 && over != n)
                std::memmove(mem + At + n, mem + At + over, static_cast<size_t>(tail));
            if (n > 0)
                std::memcpy(mem + At, Old.constData(), static_cast<size_t>(n));
            if (SizeBefore < size)
                d.Resize(SizeBefore, false);
        } catch (...) {
        }
    }

    static int Size(const TCustomWQHexEditor& e) { return e.FDataStorage->DataSize(); }
    static std::uint8_t* Mem(TCustomWQHexEditor& e) { return e.FDataStorage->Memory(); }

    static bool CaretInCharField(const TCustomWQHexEditor& e) { return e.GetIsCharFieldCol(e.Col()); }

    static void MoveCaretTo(TCustomWQHexEditor& e, int pos, bool inCharField)
    {
        const TGridCoord c = e.GetCursorAtPos(pos, inCharField);
        e.MoveColRow(c.X, c.Y, true, true);
    }

    // Runs f between WaitCursor and OldCursor.
    template <class F>
    static void WithWaitCursor(TCustomWQHexEditor& e, F&& f)
    {
        e.WaitCursor();
        try {
            f();
        } catch (...) {
            e.OldCursor();
            throw;
        }
        e.OldCursor();
    }

    static void CopyToStream(TCustomWQHexEditor& e, platform::TStream& Strm, int pos, int count)
    {
        WithWaitCursor(e, [&] {
            try {
                e.FDataStorage->SetPosition(pos);
                e.Stream2Stream(*e.FDataStorage, Strm, pkSave, count);
            } catch (...) {
                e.Invalidate();
                throw;
            }
            e.Invalidate();
        });
    }

    static void ReplaceWithBytes(TCustomWQHexEditor& e, const QByteArray& bytes)
    {
        e.ReplaceSelection(bytes.constData(), static_cast<int>(bytes.size()), QString(), true);
    }

    static void SelectAllData(TCustomWQHexEditor& e)
    {
        if (Size(e) > 0) {
            e.SetSelStart(0);
            e.SetSelEnd(Size(e) - 1);
        }
    }
};
