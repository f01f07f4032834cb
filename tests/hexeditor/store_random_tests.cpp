// Random sequences of edits, typed changes, bookmarks, undo and redo, while
// host handlers at random do nothing, raise, try to change the data, ask for
// undo or redo, pump the posted notifications, or one of these and then
// raise; each operation is checked against a plain byte-array model. An
// edit that failed leaves the data, the steps, the redo and the bookmarks
// as before it; one that did not gives the model's result; a handler's own
// change never happens; an undo or redo gives the model's state whether or
// not a handler raised. At the end every step is undone (each one redone and
// undone again on the way) back to the original.
#include "editor_bytes.h"
#include "hexeditor/wqhexeditor.h"
#include "hexeditor/wqhstrings.h"
#include "hexeditor/wqhtranslate.h"
#include "hexeditor/wqhundo.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using editortest::Bytes;
using editortest::DataOf;
using editortest::Load;

// Lifts the protected IntChangeByte and IntChangeWideChar into public view, so the run can call
// them directly, as a typed byte or wide character would.
class Editor : public TCustomWQHexEditor {
public:
    using TCustomWQHexEditor::IntChangeByte;
    using TCustomWQHexEditor::IntChangeWideChar;
};

// Thrown only by the handlers. Armed catches it as a failed edit, and tells it apart from the
// control's own EWQHexEditor refusals.
struct THandlerError {};

// ---- the model ----------------------------------------------------------------

struct TStep {
    // Kind, Pos, Count and Repl are the arguments Record got. Undo reads them only to shift
    // bookmarks back.
    TWQHUndoFlag Kind;
    int Pos, Count, Repl;
    // A full copy of the data, so an undo in the model is a plain assignment and never replays an
    // inverse edit.
    Bytes Before;  // the data before the step
};

// Steps works as a stack of recorded edits. Redo holds at most the one step undone last, together
// with the data and bookmarks the undo found, and any new Record drops it.
struct TModel {
    Bytes Data;
    TWQHBookmarks Marks{};
    std::vector<TStep> Steps;
    struct TRedo {
        TStep Step;
        Bytes Data;  // as the undo found them
        TWQHBookmarks Marks;
    };
    std::optional<TRedo> Redo;

    // Every index and length in the model is an int, to match the control's DataSize and
    // positions.
    int Size() const { return int(Data.size()); }

    // Bookmarks at or after From move by Shift; one that lands outside
    // 0..NewSize is cleared.
    void Adjust(int From, int Shift, int NewSize)
    {
        for (TWQHBookmark& b : Marks) {
            if (b.mPosition < From)
                continue;
            const int moved = b.mPosition + Shift;
            // A position equal to NewSize, one past the end, survives. For example, removing 2
            // bytes at 1 from 6 bytes calls Adjust(3, -2, 4): a mark at 6 goes to 4 and is kept, a
            // mark at 2 stays at 2, and a mark at 3 goes to 1.
            b.mPosition = (moved < 0 || moved > NewSize) ? -1 : moved;
        }
    }

    // A step is recorded before the data changes; it moves the bookmarks
    // as its edit will.
    void Record(TWQHUndoFlag kind, int pos, int count, int repl)
    {
        // The copy of Data is taken before any caller's Splice runs. That is what makes Before the
        // state the undo must return to.
        Steps.push_back({kind, pos, count, repl, Data});
        Redo.reset();
        const int size = Size();
        // Only removal, insertion and replacement move bookmarks; every other kind leaves them
        // alone. For a replacement at 2 of 3 old bytes by 1 new one on 10 bytes, the call is
        // Adjust(5, -2, 8), so a mark at 5 ends at 3.
        if (kind == ufKindByteRemoved)
            Adjust(pos + count, -count, size - count);
        else if (kind == ufKindInsertBuffer)
            Adjust(pos, count, size + count);
        else if (kind == ufKindReplace)
            Adjust(pos + repl, count - repl, size - repl + count);
    }

    // Erases before inserting, so pos + removed must not pass the current size.
    void Splice(int pos, int removed, const Bytes& bytes)
    {
        Data.erase(Data.begin() + pos, Data.begin() + pos + removed);
        Data.insert(Data.begin() + pos, bytes.begin(), bytes.end());
    }

    void Insert(int pos, const Bytes& b)
    {
        // RandomBytes is never asked for zero bytes here, so an insert always has content.
        Record(ufKindInsertBuffer, pos, int(b.size()), 0);
        Splice(pos, 0, b);
    }
    void Append(const Bytes& b)
    {
        // An empty append records no step and leaves the data as it is.
        if (b.empty())
            return;
        Record(ufKindAppendBuffer, Size(), int(b.size()), 0);
        Splice(Size(), 0, b);
    }
    void Replace(int pos, int old, const Bytes& b)
    {
        // Count carries the new length and Repl the old one, the order Record's shift for
        // ufKindReplace expects.
        Record(ufKindReplace, pos, int(b.size()), old);
        Splice(pos, old, b);
    }
    void Remove(int pos, int n)
    {
        Record(ufKindByteRemoved, pos, n, 0);
        Splice(pos, n, {});
    }
    void Overwrite(int pos, const Bytes& b)
    {
        // The size does not change, so no bookmark moves; pos .. pos + size - 1 must already
        // exist.
        Record(ufKindBytesChanged, pos, int(b.size()), 0);
        std::copy(b.begin(), b.end(), Data.begin() + pos);
    }

    // Nibble index i of the data gets a zero nibble in (the last byte grows
    // by one), or loses its nibble (a zero nibble enters at the end).
    void Nibble(int pos, bool high, bool insert)
    {
        // Count is 0 because the nibble shift never moves bookmarks in this model.
        Record(insert ? ufKindNibbleInsert : ufKindNibbleDelete, pos, 0, 0);
        std::vector<std::uint8_t> n;
        for (std::uint8_t b : Data) {
            n.push_back(b >> 4);
            n.push_back(b & 15);
        }
        // Worked case: Data {0x12, 0x34} with pos 1 and high true gives nibbles 1,2,3,4 and at =
        // 2. An insert makes 1,2,0,3,4,0, which is {0x12, 0x03, 0x40}. A delete makes 1,2,4,0,
        // which is {0x12, 0x40}.
        const int at = 2 * pos + (high ? 0 : 1);
        if (insert) {
            n.insert(n.begin() + at, 0);
            n.push_back(0);
        } else {
            n.erase(n.begin() + at);
            n.push_back(0);
        }
        Data.clear();
        // Packs pairs only. The insert path gives 2N+2 nibbles, which is N+1 bytes; the delete
        // path gives 2N, which is N bytes.
        for (size_t i = 0; i + 1 < n.size(); i += 2)
            Data.push_back(std::uint8_t(n[i] << 4 | n[i + 1]));
    }

    void Convert(int from, int to, TWQHTranslationKind kind)
    {
        // From and to are both inclusive; the range is translated in place.
        const int n = to - from + 1;
        Record(ufKindConvert, from, n, 0);
        TranslateBytesFromAnsi(kind, Data.data() + from, n);
    }

    void SetSize(int v, std::uint8_t fill)
    {
        const int old = Size();
        if (v == old)
            return;
        // Shrinking is recorded as a removal at v, so bookmarks past the new end are cleared by
        // Adjust. Size 10 to 6 calls Adjust(10, -4, 6). Growth is an append and moves no bookmark.
        if (v < old)
            Record(ufKindByteRemoved, v, old - v, 0);
        else
            Record(ufKindAppendBuffer, old, v - old, 0);
        Data.resize(size_t(v), fill);
    }

    void SetBookmark(int i, int pos, bool inChar)
    {
        TWQHBookmark& b = Marks[size_t(i)];
        // Setting a bookmark to the place and field it already has clears it. A different field at
        // the same position sets it instead.
        b.mPosition = (b.mPosition == pos && b.mInCharField == inChar) ? -1 : pos;
        b.mInCharField = inChar;
    }

    bool Undo()
    {
        if (Steps.empty())
            return false;
        const TStep st = Steps.back();
        Steps.pop_back();
        // Holds the state after the step, so a later redo can restore it wholesale.
        TRedo r{st, Data, Marks};
        // Marks are not taken from Before. They are only shifted back below, so a bookmark the
        // edit cleared stays cleared.
        Data = st.Before;
        // The inverse edit's shift, against the size after the undo.
        if (st.Kind == ufKindByteRemoved)
            Adjust(st.Pos, st.Count, Size());
        else if (st.Kind == ufKindInsertBuffer)
            Adjust(st.Pos + st.Count, -st.Count, Size());
        else if (st.Kind == ufKindReplace)
            Adjust(st.Pos + st.Count, st.Repl - st.Count, Size());
        // A converted step can never be redone, and undoing one also drops any earlier redo.
        if (st.Kind == ufKindConvert)
            Redo.reset();
        else
            Redo = r;
        return true;
    }

    bool RedoStep()
    {
        if (!Redo)
            return false;
        // Restores the data and marks the undo saw, rather than replaying the step.
        Data = Redo->Data;
        Marks = Redo->Marks;
        Steps.push_back(Redo->Step);
        Redo.reset();
        return true;
    }
};

// ---- the handlers -------------------------------------------------------------

enum class TAct {
    // The reactions a handler may have. Run picks one at random per notification.
    Nothing,
    Raises,
    TriesChange,
    TriesChangeThenRaises,
    // Lets the control's BusyChanging refusal travel out of the handler instead of swallowing it.
    LetsRefusalOut,
    AsksUndo,
    AsksUndoThenRaises,
    Pumps,
    // Seeks or selects while the change runs; this is allowed and must not alter the outcome.
    MovesTheCaret
};

struct THandlers {
    // Shared with TRun, so handler draws and operation draws come from one seeded stream and a run
    // repeats exactly.
    Editor& ed;
    std::mt19937& rng;
    // True only while Armed runs an operation, so setup, model checks and bookmark changes see
    // quiet handlers.
    bool armed = false;
    // Nesting level of Run, since a handler's own calls can raise further notifications.
    int depth = 0;
    // Per operation.
    bool raised = false;
    // Over the run.
    int calls = 0, attempts = 0, raises = 0;
    // Collected rather than asserted, because the fault happens inside the control's call. Expect
    // reports the first one.
    std::vector<std::string> breaches;

    THandlers(Editor& e, std::mt19937& r) : ed(e), rng(r)
    {
        // Each closure carries the name of its notification, so a breach says where it happened.
        auto h = [this](const char* which) {
            return [this, which](QObject*) { Run(which); };
        };
        ed.SetOnChange(h("OnChange"));
        ed.SetOnTopLeftChanged(h("OnTopLeftChanged"));
        ed.SetOnBookmarkChanged(h("OnBookmarkChanged"));
        ed.SetOnSelectionChanged(h("OnSelectionChanged"));
    }

    int Rnd(int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); }

    // Being noreturn is what ends the Raises and TriesChangeThenRaises cases without a break.
    [[noreturn]] void Raise()
    {
        raised = true;
        ++raises;
        throw THandlerError();
    }

    // Tries one change of the data; it must be refused.
    void TryChange(const char* which, bool letOut)
    {
        ++attempts;
        const Bytes two{0xD1, 0xD2};
        try {
            // Five ways to change the data: insert, delete the selection, halve the size, load new
            // bytes, or append. Any that returns normally is a breach.
            switch (Rnd(5)) {
            case 0: ed.InsertBuffer(two.data(), 2, 0, QStringLiteral("handler"), false); break;
            case 1: ed.DeleteSelection(QStringLiteral("handler")); break;
            case 2: ed.SetDataSize(ed.DataSize() / 2); break;
            case 3: Load(ed, two); break;
            default: ed.AppendBuffer(two.data(), 2, QStringLiteral("handler"), false); break;
            }
        } catch (const EWQHexEditor& e) {
            // A refusal must carry the busy message; any other message is recorded as a breach.
            if (e.Message() != QString::fromLatin1(wqhstr::BusyChanging))
                breaches.push_back(std::string(which) + ": refused with " + e.Message().toStdString());
            // Raised is set here too, so Armed does not report a failure that no handler caused.
            if (letOut) {
                raised = true;
                ++raises;
                throw;
            }
            return;
        }
        breaches.push_back(std::string(which) + ": a change was done");
    }

    void Run(const char* which)
    {
        // Depths 0, 1 and 2 act, which allows at most three nested handler runs.
        if (!armed || depth > 2)
            return;
        ++calls;
        ++depth;
        // Restores depth on every exit, including the exceptions Raise and TryChange throw.
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth};
        // Nothing appears three times, so about 3 in 11 notifications do nothing.
        static const TAct acts[] = {TAct::Nothing,     TAct::Nothing,    TAct::Nothing,
                                    TAct::Raises,      TAct::TriesChange, TAct::TriesChangeThenRaises,
                                    TAct::LetsRefusalOut, TAct::AsksUndo, TAct::AsksUndoThenRaises,
                                    TAct::Pumps,       TAct::MovesTheCaret};
        const TAct act = acts[Rnd(int(std::size(acts)))];
        switch (act) {
        case TAct::Nothing: break;
        case TAct::Raises: Raise();
        case TAct::TriesChange: TryChange(which, false); break;
        case TAct::TriesChangeThenRaises:
            TryChange(which, false);
            Raise();
        case TAct::LetsRefusalOut: TryChange(which, true); break;
        case TAct::AsksUndo:
        case TAct::AsksUndoThenRaises:
            // All four routes must refuse. The first one that succeeds stops the chain, and a
            // breach is recorded.
            if (ed.Undo() || ed.Redo() || ed.UndoStorage().Undo() || ed.UndoStorage().Redo())
                breaches.push_back(std::string(which) + ": an undo or redo was done");
            if (act == TAct::AsksUndoThenRaises)
                Raise();
            break;
        case TAct::Pumps:
            // The posted selection notification comes in the middle of the change.
            QCoreApplication::sendPostedEvents(&ed, 0);
            break;
        case TAct::MovesTheCaret:
            // Allowed while a change runs; it must not lead the change astray.
            if (ed.DataSize() > 0) {
                const int p = Rnd(ed.DataSize());
                if (Rnd(2))
                    ed.Seek(p, 0);
                else
                    ed.NewSelection(p, Rnd(ed.DataSize()));
            }
            break;
        }
    }
};

// ---- the run --------------------------------------------------------------------

struct TRun {
    // Ed and rng are declared before handlers, which binds references to both in its initializer.
    Editor ed;
    std::mt19937 rng;
    THandlers handlers{ed, rng};
    TModel model;
    std::string trace;
    int failedEdits = 0, doneEdits = 0, undos = 0;

    explicit TRun(unsigned seed) : rng(seed)
    {
        ed.resize(320, 160);
        // With 0, no limit on steps is assumed, since the unwinding at the end needs each recorded
        // step.
        ed.SetMaxUndo(0);  // no step may be dropped: every one is undone at the end
    }

    int Rnd(int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); }

    Bytes RandomBytes(int n)
    {
        Bytes b(size_t(std::max(n, 0)));
        for (auto& x : b)
            x = std::uint8_t(rng());
        return b;
    }

    // Runs op with the handlers armed; true when it failed (a handler's
    // exception came out of it). Any other exception is a fault.
    bool Armed(const std::function<void()>& op)
    {
        // Reset per operation. A handler's raise from an earlier operation must not excuse a
        // failure now.
        handlers.raised = false;
        handlers.armed = true;
        bool failed = false;
        try {
            op();
        } catch (const THandlerError&) {
            failed = true;
        } catch (const EWQHexEditor& e) {
            failed = true;
            if (e.Message() != QString::fromLatin1(wqhstr::BusyChanging))
                ADD_FAILURE() << trace << ": unexpected error " << e.Message().toStdString();
        }
        handlers.armed = false;
        // A BusyChanging refusal may only come out when a handler let it out through TryChange.
        if (failed && !handlers.raised)
            ADD_FAILURE() << trace << ": failed though no handler raised";
        // Notifications still posted run now, with the handlers quiet.
        QCoreApplication::sendPostedEvents(&ed, 0);
        return failed;
    }

    void Expect(const TModel& want, const char* what)
    {
        // ASSERT leaves only Expect, so the callers check HasFatalFailure before going on.
        ASSERT_EQ(ed.DataSize(), want.Size()) << trace << ": " << what;
        ASSERT_TRUE(DataOf(ed) == want.Data) << trace << ": " << what;
        ASSERT_TRUE(ed.Bookmarks() == want.Marks) << trace << ": " << what << ": bookmarks";
        ASSERT_EQ(ed.UndoStorage().Count(), int(want.Steps.size())) << trace << ": " << what << ": steps";
        ASSERT_EQ(ed.CanRedo(), want.Redo.has_value()) << trace << ": " << what << ": redo";
        // The message, and with it front(), is evaluated only when breaches is not empty.
        ASSERT_TRUE(handlers.breaches.empty()) << trace << ": " << handlers.breaches.front();
    }

    // An edit: the control's call and the model's; a failed one leaves all as before.
    void Edit(const std::string& name, const std::function<void()>& op, const std::function<void(TModel&)>& mod)
    {
        trace = name;
        // A full copy taken before the call, so a failed edit is compared against the untouched
        // state.
        const TModel before = model;
        const bool failed = Armed(op);
        if (failed) {
            ++failedEdits;
            Expect(before, "failed edit");
        } else {
            ++doneEdits;
            // The model changes only after the control's call succeeded, and then must match it.
            mod(model);
            Expect(model, "edit");
        }
    }

    void Restore(bool redo)
    {
        trace = redo ? "redo" : "undo";
        bool done = false;
        // A handler's exception skips the assignment, so done stays false in that case.
        Armed([&] { done = redo ? ed.Redo() : ed.Undo(); });
        const bool want = redo ? model.RedoStep() : model.Undo();
        // A handler's exception comes out only after a complete restore.
        if (!handlers.raised) {
            ASSERT_EQ(done, want) << trace;
        }
        // The model always advances, because a raise cannot stop a restore that is already
        // complete.
        undos += want;
        Expect(model, trace.c_str());
    }

    void Step()
    {
        // Size is captured once, so every lambda below draws against the size before the edit.
        const int size = model.Size();
        const auto pos = [&] { return Rnd(size + 1); };
        const auto inside = [&] { return Rnd(size); };
        const auto small = [&] { return Rnd(8) + 1; };
        // The last byte of a range from s: mostly short, now and then long.
        const auto rangeEnd = [&](int s) { return std::min(size - 1, s + Rnd(Rnd(8) == 0 ? 2000 : 8)); };
        // The caret and the view somewhere else now and then.
        if (size > 0 && Rnd(3) == 0)
            ed.Seek(inside(), 0);
        switch (Rnd(17)) {
        case 0:
        case 1: {
            const int at = pos();
            // One insert in twenty is 600 to 3599 bytes; the others are 1 to 8.
            const Bytes b = RandomBytes(Rnd(20) == 0 ? 600 + Rnd(3000) : small());
            const bool move = Rnd(2);
            Edit("InsertBuffer", [&] { ed.InsertBuffer(b.data(), int(b.size()), at, QString(), move); },
                 [&](TModel& m) { m.Insert(at, b); });
            break;
        }
        case 2: {
            const Bytes b = RandomBytes(small());
            const bool move = Rnd(2);
            Edit("AppendBuffer", [&] { ed.AppendBuffer(b.data(), int(b.size()), QString(), move); },
                 [&](TModel& m) { m.Append(b); });
            break;
        }
        case 3: {
            if (size == 0)
                return;
            const int s = inside(), e = rangeEnd(s);
            // Zero to eight bytes, so an empty replacement removes the selection yet is still
            // recorded as a replace.
            const Bytes b = RandomBytes(Rnd(9));
            const bool move = Rnd(2);
            ed.SetSelection(s, s, e);
            Edit("ReplaceSelection", [&] { ed.ReplaceSelection(b.data(), int(b.size()), QString(), move); },
                 [&](TModel& m) { m.Replace(s, e - s + 1, b); });
            break;
        }
        case 4: {
            // Without data a replacement has nothing to record a step for.
            if (size == 0)
                return;
            const int at = pos();
            int old = Rnd(9);
            const Bytes b = RandomBytes(Rnd(9));
            const bool move = Rnd(2);
            Edit("Replace", [&] { ed.Replace(b.data(), at, old, int(b.size()), QString(), move); },
                 [&](TModel& m) {
                     Bytes nb = b;
                     // When old runs past the end, it is cut to the bytes left. If old equals the
                     // new length, the new bytes are cut too, keeping the size. Size 10, at 8, old
                     // 5 with 5 new bytes gives 2 replaced by 2; with 3 new bytes it gives 2
                     // replaced by 3.
                     if (size - at < old) {
                         if (old == int(b.size()))
                             nb.resize(size_t(size - at));
                         old = size - at;
                     }
                     m.Replace(at, old, nb);
                 });
            break;
        }
        case 5: {
            if (size == 0)
                return;
            const int s = inside();
            const int e = Rnd(2) ? rangeEnd(s) : -1;
            // With no selection, DeleteSelection is expected to remove the single byte at the
            // caret.
            if (e < 0)
                ed.Seek(s, 0);
            else
                ed.SetSelection(s, s, e);
            Edit("DeleteSelection", [&] { ed.DeleteSelection(QString()); },
                 [&](TModel& m) { m.Remove(s, e < 0 ? 1 : e - s + 1); });
            break;
        }
        case 6: {
            if (size == 0)
                return;
            const int at = inside();
            const bool backspace = Rnd(2);
            ed.Seek(at, 0);
            Edit(backspace ? "Backspace" : "Delete", [&] { ed.InternalErase(backspace, QString()); },
                 [&](TModel& m) {
                     // A backspace at 0 is expected to remove nothing and record no step.
                     if (!backspace)
                         m.Remove(at, 1);
                     else if (at > 0)
                         m.Remove(at - 1, 1);
                 });
            break;
        }
        case 7:
        case 8: {
            const bool insert = Rnd(2);
            const bool high = Rnd(2);
            // One time in ten the position is 0 to 2 past the end. Those calls must return false
            // and change nothing.
            const int at = Rnd(10) == 0 ? size + Rnd(3) : inside();
            Edit(insert ? "InsertNibble" : "DeleteNibble",
                 [&] {
                     const bool done = insert ? ed.InsertNibble(at, high, QString()) : ed.DeleteNibble(at, high, QString());
                     EXPECT_EQ(done, (insert && size == 0) || at < size) << trace;
                 },
                 [&](TModel& m) {
                     // A nibble inserted into empty data is modelled as appending one zero byte.
                     if (insert && size == 0)
                         m.Append(Bytes{0});
                     else if (at < size)
                         m.Nibble(at, high, insert);
                 });
            break;
        }
        case 9: {
            if (size == 0)
                return;
            const int from = inside();
            // Up to 64 bytes, from and to inclusive, cut at the last byte.
            const int to = std::min(size - 1, from + Rnd(64));
            Edit("ConvertRange", [&] { ed.ConvertRange(from, to, tkAsIs, tkMac, QString()); },
                 [&](TModel& m) { m.Convert(from, to, tkMac); });
            break;
        }
        case 10: {
            // One time in three the size is 0 .. size; otherwise it is within 16 of the current
            // size, never below 0. New bytes are zero.
            int v = Rnd(3) == 0 ? Rnd(size + 1) : std::max(0, size + Rnd(33) - 16);
            Edit("SetDataSize", [&] { ed.SetDataSize(v); }, [&](TModel& m) { m.SetSize(v, 0); });
            break;
        }
        case 11:
        case 12: {
            if (size == 0)
                return;
            const int at = inside();
            const std::uint8_t old = model.Data[size_t(at)];
            // One time in four the new value equals the old one, and then the model expects no
            // step.
            const std::uint8_t now = Rnd(4) == 0 ? old : std::uint8_t(rng());
            Edit("IntChangeByte", [&] { ed.IntChangeByte(old, now, at, QString()); },
                 [&](TModel& m) {
                     if (now != old)
                         m.Overwrite(at, Bytes{now});
                 });
            break;
        }
        case 13: {
            if (size == 0)
                return;
            const int at = inside();
            const bool two = at + 1 < size;
            // Little-endian: the low byte is at 'at' and the high byte at 'at + 1'. On the last
            // byte only the low byte exists.
            const char16_t old = char16_t(model.Data[size_t(at)] | (two ? model.Data[size_t(at) + 1] << 8 : 0));
            const char16_t now = Rnd(4) == 0 ? old : char16_t(rng());
            Edit("IntChangeWideChar", [&] { ed.IntChangeWideChar(old, now, at, QString()); },
                 [&](TModel& m) {
                     if (now == old)
                         return;
                     if (two)
                         m.Overwrite(at, Bytes{std::uint8_t(now), std::uint8_t(now >> 8)});
                     else if (std::uint8_t(now) != m.Data[size_t(at)])
                         m.Overwrite(at, Bytes{std::uint8_t(now)});
                 });
            break;
        }
        case 14: {
            const int i = Rnd(10);
            // One time in four the bookmark is set to its own place. That clears it when the field
            // also matches.
            const int at = Rnd(4) == 0 && model.Marks[size_t(i)].mPosition >= 0 ? model.Marks[size_t(i)].mPosition
                                                                               : pos();
            const bool inChar = Rnd(2);
            trace = "SetBookmark";
            // Called outside Armed, so the handlers stay quiet for bookmark changes.
            ed.SetBookmark(std::uint8_t(i), TWQHBookmark{at, inChar});
            model.SetBookmark(i, at, inChar);
            Expect(model, "bookmark");
            break;
        }
        // Undo and redo each take 1 of the 17 choices.
        case 15: Restore(false); break;
        default: Restore(true); break;
        }
    }

    void Go(const Bytes& original, int steps)
    {
        // Held for the whole run, so the load, the steps and the unwinding all use the same fakes.
        testsupport::ScopedPlatformFakes fakes;
        Load(ed, original);
        model.Data = original;
        for (int i = 0; i < steps && !::testing::Test::HasFatalFailure(); ++i)
            Step();
        // Back to the start, each step redone and undone again on the way.
        while (!::testing::Test::HasFatalFailure() && !model.Steps.empty()) {
            // Convert steps cannot be redone, so they are only undone.
            const bool redoable = model.Steps.back().Kind != ufKindConvert;
            Restore(false);
            if (redoable && !::testing::Test::HasFatalFailure()) {
                Restore(true);
                Restore(false);
            }
        }
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(DataOf(ed) == original);
        // The model's steps are all undone here, so the control must have none left either.
        EXPECT_FALSE(ed.CanUndo());
    }
};

Bytes Start(std::mt19937& rng, int size)
{
    // Drawn from a stream separate from the run's, so the start bytes do not shift the operation
    // sequence.
    Bytes b(static_cast<size_t>(size));
    for (auto& x : b)
        x = std::uint8_t(rng());
    return b;
}

struct TCase {
    unsigned Seed;
    int Size;
    int Steps;
};

TEST(StoreRandom, HandlersCannotChangeTheDataWhileAChangeRunsAndNoByteIsLost)
{
    // Sizes range from empty to a little over 1 MiB. The two largest cases run fewer steps.
    const TCase cases[] = {{1, 0, 160},     {2, 1, 160},    {3, 17, 160},   {4, 64, 160},   {5, 300, 160},
                           {6, 4096, 120},  {7, 33, 160},   {8, 1000, 140}, {10, 0, 200},   {11, 2, 200},
                           {12, 5, 200},    {13, 100, 200}, {14, 2048, 160}, {15, 16, 200}, {16, 511, 160},
                           {9, 0x133333, 24}, {17, 0x100001, 24}};
    int failed = 0, done = 0, calls = 0, attempts = 0, raises = 0, undos = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.Seed) + ", " + std::to_string(c.Size) + " bytes");
        // 7919 keeps this data stream apart from the run's own stream seeded with c.Seed.
        std::mt19937 rng(c.Seed * 7919u);
        TRun run(c.Seed);
        run.Go(Start(rng, c.Size), c.Steps);
        // A fatal failure in one case stops the rest, and the totals below are skipped.
        if (HasFatalFailure())
            return;
        failed += run.failedEdits;
        done += run.doneEdits;
        undos += run.undos;
        calls += run.handlers.calls;
        attempts += run.handlers.attempts;
        raises += run.handlers.raises;
    }
    // The sequences must have exercised what they claim to.
    EXPECT_GT(failed, 100);
    // Lower bounds on the totals across all cases, printed below for reference.
    EXPECT_GT(done, 300);
    EXPECT_GT(undos, 200);
    EXPECT_GT(attempts, 200);
    EXPECT_GT(raises, 200);
    std::printf("edits done %d, failed %d; undos and redos %d; handler calls %d, changes tried %d, raises %d\n",
                done, failed, undos, calls, attempts, raises);
}

} // namespace
