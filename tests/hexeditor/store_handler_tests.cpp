// Edits whose host handlers try to change the data, undo or redo while the
// edit runs: every such change is refused with its own error and changes
// nothing, and an edit that fails (a handler raised) takes back exactly its
// own change: the data, the steps, the bookmarks and the marks are as before.
#include "editor_bytes.h"
#include "hexeditor/wqhexeditor.h"
#include "hexeditor/wqhstrings.h"
#include "hexeditor/wqhundo.h"
#include "platform/streams.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using editortest::Bytes;
using editortest::DataOf;
using editortest::Load;

// A type of its own, so that EXPECT_THROW and the catch clauses can tell a handler's raise apart
// from the editor's EWQHexEditor errors.
struct THandlerError {};

// Lifts the two protected typing calls to public, so the edit table and the tests can call them
// directly.
class Editor : public TCustomWQHexEditor {
public:
    using TCustomWQHexEditor::IntChangeByte;
    using TCustomWQHexEditor::IntChangeWideChar;
};

Bytes Original(int size)
{
    // Fills bytes with a fixed pattern: i * 13 wraps through the uint8_t cast, and i / 251 shifts
    // it. For example, i = 20 gives 260, stored as 4.
    Bytes b(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        b[size_t(i)] = std::uint8_t(i * 13 + i / 251);
    return b;
}

// The edits write either all 48 of these bytes or only their first 4.
const Bytes Block(48, 0xC3);
// The bytes a Grows handler tries to insert at offset 0.
const Bytes Grown(8, 0xEE);

bool IsRefusal(const EWQHexEditor& e)
{
    // A refusal is known only by its message text; any other EWQHexEditor message counts as not
    // refused.
    return e.Message() == QString::fromLatin1(wqhstr::BusyChanging);
}

// Runs a change a handler asks for; true when it was refused as it must be.
bool Refused(const std::function<void()>& change)
{
    // When the change throws nothing it was accepted, and the result is false. Exceptions other
    // than EWQHexEditor pass out of Refused.
    try {
        change();
    } catch (const EWQHexEditor& e) {
        return IsRefusal(e);
    }
    return false;
}

struct TEdit {
    // Shown in SCOPED_TRACE so that a failure names the edit.
    const char* Name;
    // Gets the offset the edit works at; AppendBuffer ignores it and writes at the end.
    std::function<void(Editor&, int at)> Run;
    // Notifies no OnChange: the handler sits on the bookmark it moves.
    bool ViaBookmark = false;
};

std::vector<TEdit> Edits()
{
    // ReplaceSelection, DeleteSelection and ConvertRange all work on the 16 bytes from at.
    // SetDataSize(at) cuts the data to at bytes, which drops the changed mark and bookmarks near
    // the end that the test sets.
    return {
        {"InsertBuffer", [](Editor& e, int at) { e.InsertBuffer(Block.data(), 48, at, QString(), false); }},
        {"AppendBuffer", [](Editor& e, int) { e.AppendBuffer(Block.data(), 48, QString(), false); }},
        {"ReplaceSelection",
         [](Editor& e, int at) {
             e.SetSelection(at, at, at + 15);
             e.ReplaceSelection(Block.data(), 48, QString(), false);
         }},
        {"Replace", [](Editor& e, int at) { e.Replace(Block.data(), at, 16, 48, QString(), false); }},
        {"DeleteSelection",
         [](Editor& e, int at) {
             e.SetSelection(at, at, at + 15);
             e.DeleteSelection(QString());
         }},
        {"InsertNibble", [](Editor& e, int at) { e.InsertNibble(at, true, QString()); }},
        {"DeleteNibble", [](Editor& e, int at) { e.DeleteNibble(at, false, QString()); }},
        {"ConvertRange", [](Editor& e, int at) { e.ConvertRange(at, at + 15, tkAsIs, tkMac, QString()); }},
        {"SetDataSize", [](Editor& e, int at) { e.SetDataSize(at); }, true},
        {"IntChangeByte", [](Editor& e, int at) { e.IntChangeByte(e.GetDataAt(at), 0x5A, at, QString()); }},
        {"IntChangeWideChar",
         [](Editor& e, int at) {
             // Reads the two bytes at at into old, then writes old XOR 0x1234, so the new value
             // always differs from the old one.
             char16_t old = 0;
             e.ReadBuffer(&old, at, 2);
             e.IntChangeWideChar(old, char16_t(old ^ 0x1234), at, QString());
         }},
    };
}

// Each value indexes ActNames, so the two lists must stay in the same order.
enum class TAct { Raises, Shrinks, Grows, Empties, Reloads, Undoes };
const char* const ActNames[] = {"raises", "shrinks", "grows", "empties", "reloads", "undoes"};

// The handler acts once, on the first OnChange (or bookmark change), then raises.
void Install(Editor& ed, bool ViaBookmark, TAct act, const Bytes& other, bool& refused)
{
    // Shared, so every copy of the handler the editor keeps sees the same flag; later
    // notifications, such as those sent while the edit is taken back, return at once.
    auto once = std::make_shared<bool>(true);
    // ed and refused are captured by reference, so the handler writes straight into the test's
    // flag; other is copied.
    auto handler = [&ed, act, other, once, &refused](QObject*) {
        if (!*once)
            return;
        *once = false;
        switch (act) {
        // Raises has nothing to try, so it only records the refusal as given.
        case TAct::Raises: refused = true; break;
        case TAct::Shrinks: refused = Refused([&] { ed.SetDataSize(10); }); break;
        case TAct::Grows:
            refused = Refused([&] { ed.InsertBuffer(Grown.data(), int(Grown.size()), 0, QString(), false); });
            break;
        case TAct::Empties: refused = Refused([&] { ed.SetDataSize(0); }); break;
        case TAct::Reloads: refused = Refused([&] { Load(ed, other); }); break;
        // Counts as refused only when both Undo and Redo report false.
        case TAct::Undoes: refused = !ed.Undo() && !ed.Redo(); break;
        }
        // Raises after every act, refused or not, so every edit must fail and roll back.
        throw THandlerError();
    };
    // SetDataSize sends no OnChange, so its handler goes on the bookmark notification instead.
    if (ViaBookmark)
        ed.SetOnBookmarkChanged(handler);
    else
        ed.SetOnChange(handler);
}

TEST(StoreHandlers, AHandlerThatChangesTheDataAndRaisesLeavesTheDataAsBeforeTheEdit)
{
    const Bytes other = Original(100);
    // Runs the whole table on a small buffer and on a much larger one.
    for (const int size : {64, 0x300000}) {
        const Bytes original = Original(size);
        // For 64 bytes at is 32: after the byte-0 step, and before the mark at 62 and the
        // bookmarks at 63 and 64.
        const int at = size / 2;
        for (const TEdit& edit : Edits()) {
            for (const TAct act : {TAct::Raises, TAct::Shrinks, TAct::Grows, TAct::Empties, TAct::Reloads,
                                   TAct::Undoes}) {
                SCOPED_TRACE(std::string(edit.Name) + " on " + std::to_string(size) + " bytes, handler " +
                             ActNames[int(act)]);
                Editor ed;
                ed.resize(320, 160);
                Load(ed, original);
                // Steps below, so that an undo the handler asks for has one to
                // take, and a changed mark past the edit that it would cut.
                const std::uint8_t v = 0x42;
                // Step "older" puts 0x42 in byte 0; the Undoes handler needs at least one step to
                // try to take back.
                ed.Replace(&v, 0, 1, 1, QStringLiteral("older"), false);
                Bytes before = original;
                before[0] = v;
                // Flips the byte at size - 2 as step "typed". This leaves a changed mark that
                // SetDataSize(at) would cut and that the inserts would shift.
                before[size_t(size - 2)] ^= 0xFF;
                ed.IntChangeByte(original[size_t(size - 2)], before[size_t(size - 2)], size - 2, QStringLiteral("typed"));
                ASSERT_TRUE(ed.HasChanged(size - 2));
                // Bookmark 3 sits on the last byte and bookmark 4 one past the end; the copy taken
                // next is compared after the failure.
                ed.SetBookmark(3, TWQHBookmark{size - 1, false});
                ed.SetBookmark(4, TWQHBookmark{size, true});
                const TWQHBookmarks bookmarks = ed.Bookmarks();
                bool refused = false;
                Install(ed, edit.ViaBookmark, act, other, refused);
                // Every edit must end in the handler's THandlerError, whatever the handler tried
                // first.
                EXPECT_THROW(edit.Run(ed, at), THandlerError);
                // Clears both handlers before the checks, so the later Undo calls fire none of
                // them.
                ed.SetOnChange({});
                ed.SetOnBookmarkChanged({});
                EXPECT_TRUE(refused) << "the handler's change was refused";
                ASSERT_EQ(ed.DataSize(), int(before.size()));
                EXPECT_TRUE(DataOf(ed) == before);
                // Only the two setup steps remain, with "typed" on top; the failed edit left no
                // step.
                EXPECT_EQ(ed.UndoStorage().Count(), 2);
                EXPECT_EQ(ed.UndoDescription(), "typed");
                EXPECT_TRUE(ed.Bookmarks() == bookmarks);
                EXPECT_TRUE(ed.HasChanged(size - 2)) << "the mark the edit cut is back";
                // Two undos must reach the loaded bytes and empty the history, which shows that
                // the failed edit left nothing in between.
                ASSERT_TRUE(ed.Undo());
                ASSERT_TRUE(ed.Undo());
                EXPECT_TRUE(DataOf(ed) == original);
                EXPECT_FALSE(ed.CanUndo());
            }
        }
    }
}

// The view scrolls as the selection goes; a handler of it that shrinks the
// data and raises must neither keep a step without its bytes nor lose any.
TEST(StoreHandlers, AReplaceWhoseViewHandlerShrinksTheDataAndRaisesTakesItselfBack)
{
    const Bytes original = Original(5000);
    Editor ed;
    ed.resize(320, 160);
    Load(ed, original);
    // Moves the view to the end before the handler is installed; the handler then fires on the
    // first top-left change that the replace causes.
    ed.Seek(4999, 0);
    ed.SetSelection(2500, 2500, 2515);
    bool ran = false, refused = false;
    ed.SetOnTopLeftChanged([&](QObject*) {
        if (ran)
            return;
        ran = true;
        // Tries to cut the data to 10 bytes while the replace still runs.
        refused = Refused([&] { ed.SetDataSize(10); });
        throw THandlerError();
    });
    EXPECT_THROW(ed.ReplaceSelection(Block.data(), 48, QString(), false), THandlerError);
    ed.SetOnTopLeftChanged({});
    ASSERT_TRUE(ran);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(DataOf(ed) == original);
    // No step of the failed replace is kept.
    EXPECT_FALSE(ed.CanUndo());
}

TEST(StoreHandlers, AFailedReplaceTakesBackItsRemovalToo)
{
    const Bytes original = Original(5000);
    Editor ed;
    ed.resize(320, 160);
    Load(ed, original);
    ed.Seek(4999, 0);
    bool ran = false;
    ed.SetOnTopLeftChanged([&](QObject*) {
        if (ran)
            return;
        ran = true;
        throw THandlerError();
    });
    // Replaces 40 bytes at 2500 with 4, so bytes are removed as well as written; the view handler
    // raises during this call.
    EXPECT_THROW(ed.Replace(Block.data(), 2500, 40, 4, QString(), false), THandlerError);
    ed.SetOnTopLeftChanged({});
    ASSERT_TRUE(ran);
    // Both the removed bytes and the written ones are back.
    EXPECT_TRUE(DataOf(ed) == original);
    EXPECT_FALSE(ed.CanUndo());
}

// Recording the insert moves bookmark 0; the handler's write is refused and
// the insert's last notification raises: the bookmark is back where it was.
TEST(StoreHandlers, AFailedEditPutsTheBookmarksBack)
{
    Bytes original(64);
    // Values 1 to 64, so none is the 0xFF the handler tries to write.
    for (int i = 0; i < 64; ++i)
        original[size_t(i)] = std::uint8_t(i + 1);
    // In one pass the handler catches the refusal and returns; in the other the refusal passes out
    // of the handler.
    for (const bool handlerCatches : {true, false}) {
        SCOPED_TRACE(handlerCatches ? "the handler goes on after the refusal" : "the refusal passes on");
        Editor ed;
        Load(ed, original);
        // Bookmark 0 lies after the insert at 20, so recording the 4-byte insert moves it to 64.
        ed.SetBookmark(0, TWQHBookmark{60, false});
        int bookmarkCalls = 0, changes = 0;
        bool refused = false;
        ed.SetOnBookmarkChanged([&](QObject*) {
            // Only the first bookmark notification acts; those sent while the insert is undone
            // return.
            if (++bookmarkCalls > 1)
                return;
            if (handlerCatches)
                refused = Refused([&] { ed.SetDataAt(0, 0xFF); });
            else
                ed.SetDataAt(0, 0xFF);
        });
        ed.SetOnChange([&](QObject*) {
            // The insert's second OnChange raises, so in the catching pass the insert fails after
            // the refusal was swallowed.
            if (++changes == 2)
                throw THandlerError();
        });
        try {
            ed.InsertBuffer(Block.data(), 4, 20, QString(), false);
            ADD_FAILURE() << "the insert did not fail";
        } catch (const THandlerError&) {
            EXPECT_TRUE(handlerCatches);
            EXPECT_TRUE(refused);
        } catch (const EWQHexEditor& e) {
            // In the other pass the refusal itself leaves InsertBuffer, so no THandlerError is
            // ever raised.
            EXPECT_FALSE(handlerCatches);
            EXPECT_TRUE(IsRefusal(e));
        }
        ed.SetOnBookmarkChanged({});
        ed.SetOnChange({});
        EXPECT_TRUE(DataOf(ed) == original);
        // The bookmark is back at 60, not at the 64 the insert moved it to.
        EXPECT_EQ(ed.GetBookmark(0).mPosition, 60);
        EXPECT_FALSE(ed.CanUndo());
    }
}

// An undo asked for while a typed byte is written is refused: the typed
// step stays, with its mark on the typed byte.
TEST(StoreHandlers, AnUndoAskedForWhileAByteIsTypedIsRefused)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16-bit character" : "byte");
        Editor ed;
        Load(ed, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
        const std::uint8_t ins = 0x99;
        // The data is now 9 bytes, 0x99 then 1 to 8, with step "older" below the typed one.
        ed.InsertBuffer(&ins, 1, 0, QStringLiteral("older"), false);
        bool asked = false, granted = false;
        ed.SetOnChange([&](QObject*) {
            asked = true;
            // granted stays true once any Undo call succeeds.
            granted = ed.Undo() || granted;
        });
        if (wide)
            ed.IntChangeWideChar(char16_t(0x0302), char16_t(0x0A0B), 2, QString());
        else
            ed.IntChangeByte(3, 0xAB, 3, QString());
        ed.SetOnChange({});
        ASSERT_TRUE(asked);
        EXPECT_FALSE(granted);
        const Bytes typed = wide ? Bytes{0x99, 1, 0x0B, 0x0A, 4, 5, 6, 7, 8} : Bytes{0x99, 1, 2, 0xAB, 4, 5, 6, 7, 8};
        EXPECT_TRUE(DataOf(ed) == typed);
        // The step "older" plus the typed one; the refused undo removed neither.
        EXPECT_EQ(ed.UndoStorage().Count(), 2);
        for (int i = 0; i < ed.DataSize(); ++i)
            EXPECT_EQ(ed.HasChanged(i), wide ? (i == 2 || i == 3) : i == 3) << "mark of byte " << i;
        // A single undo removes only the typed step, with its mark, and "older" is on top again.
        ASSERT_TRUE(ed.Undo());
        EXPECT_TRUE(DataOf(ed) == (Bytes{0x99, 1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_FALSE(ed.HasChanged(3));
        EXPECT_EQ(ed.UndoDescription(), "older");
    }
}

// Every way of changing the data is refused from a handler while an edit
// runs, and changes nothing; the edit then completes.
TEST(StoreHandlers, EveryChangeAskedForByAHandlerWhileAnEditRunsIsRefused)
{
    const Bytes original = Original(64);
    const Bytes two{0xA1, 0xA2};
    // A real file holding "file", so LoadFromFile has something to load.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("file");
    file.flush();
    const std::vector<std::pair<const char*, std::function<void(Editor&)>>> changes = {
        {"InsertBuffer", [&](Editor& e) { e.InsertBuffer(two.data(), 2, 0, QString(), false); }},
        {"AppendBuffer", [&](Editor& e) { e.AppendBuffer(two.data(), 2, QString(), false); }},
        {"ReplaceSelection", [&](Editor& e) { e.ReplaceSelection(two.data(), 2, QString(), false); }},
        {"Replace", [&](Editor& e) { e.Replace(two.data(), 1, 1, 2, QString(), false); }},
        {"DeleteSelection", [](Editor& e) { e.DeleteSelection(QString()); }},
        {"InternalErase", [](Editor& e) { e.InternalErase(false, QString()); }},
        {"InsertNibble", [](Editor& e) { e.InsertNibble(1, true, QString()); }},
        {"DeleteNibble", [](Editor& e) { e.DeleteNibble(1, true, QString()); }},
        {"ConvertRange", [](Editor& e) { e.ConvertRange(0, 9, tkAsIs, tkMac, QString()); }},
        {"SetDataSize", [](Editor& e) { e.SetDataSize(e.DataSize()); }},
        {"SetDataAt", [](Editor& e) { e.SetDataAt(0, 0xEE); }},
        {"SetMemory", [](Editor& e) { e.SetMemory(0, QLatin1Char('x')); }},
        {"WriteBuffer", [&](Editor& e) { e.WriteBuffer(two.data(), 0, 2); }},
        {"IntChangeByte", [](Editor& e) { e.IntChangeByte(e.GetDataAt(0), 0xEE, 0, QString()); }},
        {"IntChangeWideChar", [](Editor& e) { e.IntChangeWideChar(0, 0x1234, 0, QString()); }},
        {"SetAsText", [](Editor& e) { e.SetAsText(QStringLiteral("text")); }},
        {"SetAsHex", [](Editor& e) { e.SetAsHex(QStringLiteral("0102")); }},
        {"SetSelectionAsText", [](Editor& e) { e.SetSelectionAsText(QStringLiteral("t")); }},
        {"SetSelectionAsHex", [](Editor& e) { e.SetSelectionAsHex(QStringLiteral("01")); }},
        {"LoadFromStream", [](Editor& e) { Load(e, Bytes{9, 9}); }},
        {"LoadFromFile", [&](Editor& e) { e.LoadFromFile(file.fileName()); }},
        {"CreateEmptyFile", [](Editor& e) { e.CreateEmptyFile(QString()); }},
        {"FreeStorage", [](Editor& e) { e.FreeStorage(false); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Editor ed;
        Load(ed, original);
        // Kept, so the test can show that a refused load, create or free left the file name alone.
        const QString fileName = ed.Filename();
        // Bytes 4 to 7 are selected, so the selection changes have something to work on.
        ed.SetSelection(4, 4, 7);
        bool ran = false, refused = false, granted = false;
        // The init-capture copies change into the handler instead of referring to the structured
        // binding.
        ed.SetOnChange([&, change = change](QObject*) {
            if (ran)
                return;
            ran = true;
            refused = Refused([&] { change(ed); });
            // Tries both editor calls and the storage's own Undo and Redo; short-circuit stops at
            // the first one that succeeds, and any success fails the test.
            granted = ed.Undo() || ed.Redo() || ed.UndoStorage().Undo() || ed.UndoStorage().Redo();
        });
        // The edit whose OnChange runs the handler: 4 bytes of Block inserted at offset 10.
        ed.InsertBuffer(Block.data(), 4, 10, QString(), false);
        ed.SetOnChange({});
        ASSERT_TRUE(ran);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(granted);
        Bytes inserted = original;
        inserted.insert(inserted.begin() + 10, Block.begin(), Block.begin() + 4);
        EXPECT_TRUE(DataOf(ed) == inserted);
        // Only the insert's step is recorded.
        EXPECT_EQ(ed.UndoStorage().Count(), 1);
        EXPECT_EQ(ed.Filename(), fileName);
        // Outside an edit the same change is done.
        EXPECT_FALSE(Refused([&] { change(ed); }));
    }
}

// A subclass's write is the edit's own step; a handler's write from inside
// that step is not.
TEST(StoreHandlers, ASubclassWriteIsPartOfTheEditAHandlersIsNot)
{
    class Counting : public Editor {
    public:
        int writes = 0;
        // Counts every WriteBuffer call, including the refused one, before passing it to the base
        // class.
        void WriteBuffer(const void* Buffer, int Index, int Count) override
        {
            ++writes;
            TCustomWQHexEditor::WriteBuffer(Buffer, Index, Count);
        }
    } ed;
    Load(ed, Bytes{1, 2, 3, 4});
    bool refused = false;
    ed.SetOnChange([&](QObject*) {
        // Acts only after the insert's own write has been counted, so the second write comes from
        // the handler.
        if (ed.writes == 1)
            refused = Refused([&] { ed.WriteBuffer(Block.data(), 0, 1); });
    });
    const std::uint8_t ins[] = {7, 8};
    ed.InsertBuffer(ins, 2, 2, QString(), false);
    ed.SetOnChange({});
    EXPECT_TRUE(refused);
    EXPECT_EQ(ed.writes, 2) << "the edit's own write and the refused one";
    // The insert of 7, 8 at offset 2 is complete, and the handler's byte at 0 is not written.
    EXPECT_TRUE(DataOf(ed) == (Bytes{1, 2, 7, 8, 3, 4}));
    // A write alone is no running change: its handler may write.
    bool wrote = false;
    ed.SetOnChange([&](QObject*) {
        if (wrote)
            return;
        wrote = true;
        // This write sends another OnChange, which returns because wrote is already set.
        ed.SetDataAt(5, 0x44);
    });
    ed.SetDataAt(0, 0x11);
    ed.SetOnChange({});
    // Both the first write and the handler's write at byte 5 are kept.
    EXPECT_TRUE(DataOf(ed) == (Bytes{0x11, 2, 7, 8, 3, 0x44}));
}

} // namespace
