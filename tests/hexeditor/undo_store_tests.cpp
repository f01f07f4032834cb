// The undo store against a stand-in control: the record bytes, the limit,
// undo and redo of every kind, brackets, combined steps, snapshots, and the
// refusals that keep data and store consistent.
#include "undo_fake_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

using undotest::FakeUndoEditor;
using undotest::I32At;

namespace {

// Whether the entries appear in the log in this order (others may lie between).
bool InOrder(const std::vector<std::string>& log, std::initializer_list<const char*> want)
{
    // Each search starts where the last match left off. An entry can therefore be matched only
    // once and only after the entries before it. An empty want list is always in order.
    auto at = log.begin();
    for (const char* w : want) {
        at = std::find(at, log.end(), std::string(w));
        if (at == log.end())
            return false;
        // Stepping past the match keeps two equal wanted entries from both matching the same log
        // line.
        ++at;
    }
    return true;
}

// Each test gets a fresh FakeUndoEditor and a store built on it. st is declared after ed, so ed
// already exists when the store is constructed from it.
class UndoStore : public ::testing::Test {
protected:
    FakeUndoEditor ed;
    TWQHUndoStorage st{ed};

    // Ten bytes where byte i holds 0x11 * i, so many expected values below are just position times
    // 0x11 (byte 3 is 0x33, byte 9 is 0x99).
    void SetUp() override { ed.data = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}; }

    // Overwrites one byte as typing does: step first, then the byte and its mark.
    void Type(int pos, std::uint8_t v, const QString& desc = QString())
    {
        // The step is recorded before the byte is overwritten, so the record saves the old byte
        // (0x33 at position 3 in the next test); recording afterwards would save the new one.
        st.CreateUndo(ufKindBytesChanged, pos, 1, 0, desc);
        ed.modified = true;
        ed.Overwrite(pos, v);
    }
    void Remove(int pos, int n)
    {
        // CreateUndo reads the n bytes while they are still there; only then are the marks from
        // pos on cut and the range erased.
        st.CreateUndo(ufKindByteRemoved, pos, n, 0, QString());
        ed.modified = true;
        ed.CutChangedMarks(pos);
        ed.data.erase(ed.data.begin() + pos, ed.data.begin() + pos + n);
    }
    void Insert(int pos, std::vector<std::uint8_t> bytes)
    {
        // For an insert, count is the number of new bytes; no old bytes exist to save, yet the
        // record still carries one data byte (34 bytes, see DataAreaPerKind).
        st.CreateUndo(ufKindInsertBuffer, pos, int(bytes.size()), 0, QString());
        ed.modified = true;
        ed.CutChangedMarks(pos);
        ed.data.insert(ed.data.begin() + pos, bytes.begin(), bytes.end());
    }
    void ReplaceRange(int pos, int oldCount, std::vector<std::uint8_t> bytes)
    {
        // count is the size of the new range and oldCount the number of old bytes the record
        // saves; both are needed to undo a replace whose size differs.
        st.CreateUndo(ufKindReplace, pos, int(bytes.size()), oldCount, QString());
        ed.modified = true;
        ed.CutChangedMarks(pos);
        ed.data.erase(ed.data.begin() + pos, ed.data.begin() + pos + oldCount);
        ed.data.insert(ed.data.begin() + pos, bytes.begin(), bytes.end());
    }
    void Append(std::vector<std::uint8_t> bytes)
    {
        // An append records the current end as its position, so undo knows where the appended
        // bytes start.
        st.CreateUndo(ufKindAppendBuffer, ed.DataSize(), int(bytes.size()), 0, QString());
        ed.modified = true;
        ed.data.insert(ed.data.end(), bytes.begin(), bytes.end());
    }
};

// ---- record format ----------------------------------------------------------

TEST_F(UndoStore, OneChangedByteIsA34ByteRecordWithItsHeadFields)
{
    ed.caret = 3;
    ed.translation = tkMac;
    ed.bpu = 4;
    ed.modified = true;
    ed.insertMode = true;
    ed.laterDigit = true;
    // With one byte the record is 29 head bytes, 1 data byte and a 4-byte trailing length: 29 + 1
    // + 4 = 34. The head holds total length, flags, caret, position, count, replaced count, the
    // translation byte at 24 and the unit at 25.
    st.CreateUndo(ufKindBytesChanged, 3, 1, 0, QString());

    const auto b = st.Bytes();
    ASSERT_EQ(b.size(), 34u);
    EXPECT_EQ(st.Size(), 34);
    EXPECT_EQ(I32At(b, 0), 34);
    // The modified, insert mode and later-digit state go into flag bits. laterDigit shows as
    // ufFlag2ndByteCol, while translation and unit get their own fields.
    EXPECT_EQ(std::uint32_t(I32At(b, 4)),
              UndoBit(ufKindBytesChanged) | UndoBit(ufFlagModified) | UndoBit(ufFlagInsertMode) |
                  UndoBit(ufFlag2ndByteCol));
    EXPECT_EQ(I32At(b, 8), 3);   // caret
    EXPECT_EQ(I32At(b, 12), 3);  // position
    EXPECT_EQ(I32At(b, 16), 1);  // count
    EXPECT_EQ(I32At(b, 20), 0);  // replaced count
    EXPECT_EQ(b[24], tkMac);
    EXPECT_EQ(I32At(b, 25), 4);
    // The data area starts at offset 29 and holds the byte as it was before the edit.
    EXPECT_EQ(b[29], 0x33);      // the byte as it was
    // The length is repeated at the end so the stream can be walked back from its last byte;
    // CombinedStepCarriesItsTextInTheDataArea finds the newest record that way.
    EXPECT_EQ(I32At(b, 30), 34); // trailing length
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Description(), "Change byte(s)");
    EXPECT_EQ(st.UndoKind(), ufKindBytesChanged);
}

TEST_F(UndoStore, DescriptionAndSelectionBlockExtendTheRecord)
{
    // Twenty characters ending in U+00E9 check that the text is stored in UTF-16 and not as one
    // byte per character.
    const QString desc = QStringLiteral("Twenty characters!!\u00e9");
    ASSERT_EQ(desc.size(), 20);
    Type(2, 0xAB, desc);
    auto b = st.Bytes();
    // 34 + 20 characters × 2 bytes + a 4-byte character count = 78. The text fills 30..69, the
    // count sits at 70 and the trailing length at 74.
    ASSERT_EQ(b.size(), 78u);
    EXPECT_EQ(I32At(b, 0), 78);
    EXPECT_TRUE(std::uint32_t(I32At(b, 4)) & UndoBit(ufFlagHasDescription));
    EXPECT_EQ(b[30], 'T');
    EXPECT_EQ(b[31], 0);
    EXPECT_EQ(b[30 + 2 * 19], 0xE9);  // UTF-16LE
    EXPECT_EQ(b[30 + 2 * 19 + 1], 0x00);
    EXPECT_EQ(I32At(b, 70), 20);  // length in characters
    EXPECT_EQ(I32At(b, 74), 78);
    EXPECT_EQ(st.Description(), desc);

    st.Reset(true);
    ed.selStart = 4;
    ed.selEnd = 6;
    ed.selPosition = 6;
    // The selection block adds 12 bytes (start, end, position at 74, 78, 82) after the description
    // count, so 78 + 12 = 90 with the trailing length at 86.
    Type(5, 0x01, desc);
    b = st.Bytes();
    ASSERT_EQ(b.size(), 90u);
    EXPECT_EQ(I32At(b, 0), 90);
    EXPECT_TRUE(std::uint32_t(I32At(b, 4)) & UndoBit(ufFlagHasSelection));
    EXPECT_EQ(I32At(b, 70), 20);
    EXPECT_EQ(I32At(b, 74), 4);
    EXPECT_EQ(I32At(b, 78), 6);
    EXPECT_EQ(I32At(b, 82), 6);
    EXPECT_EQ(I32At(b, 86), 90);
}

TEST_F(UndoStore, DataAreaPerKind)
{
    // Bytes 2 and 3 are marked changed, so both byte flags are set. Two saved bytes make the
    // record 29 + 2 + 4 = 35.
    ed.marks = {false, false, true, true};
    st.CreateUndo(ufKindBytesChanged, 2, 2, 0, QString());
    auto b = st.Bytes();
    ASSERT_EQ(b.size(), 35u);
    EXPECT_EQ(b[29], 0x22);
    EXPECT_EQ(b[30], 0x33);
    EXPECT_TRUE(std::uint32_t(I32At(b, 4)) & UndoBit(ufFlagByte1Changed));
    EXPECT_TRUE(std::uint32_t(I32At(b, 4)) & UndoBit(ufFlagByte2Changed));

    st.Reset(true);
    // A replace saves its oldCount old bytes, not count: 29 + 3 + 4 = 36, holding 0x11, 0x22, 0x33
    // from position 1.
    st.CreateUndo(ufKindReplace, 1, 5, 3, QString());  // three old bytes saved
    b = st.Bytes();
    ASSERT_EQ(b.size(), 36u);
    EXPECT_EQ(I32At(b, 16), 5);
    EXPECT_EQ(I32At(b, 20), 3);
    EXPECT_EQ(b[29], 0x11);
    EXPECT_EQ(b[31], 0x33);

    st.Reset(true);
    // With no old bytes the data area is empty: 29 + 4 = 33.
    st.CreateUndo(ufKindReplace, 1, 5, 0, QString());  // no old bytes: no data area
    EXPECT_EQ(st.Size(), 33);

    st.Reset(true);
    // An insert keeps a single data byte even for count 100, since the inserted bytes need not be
    // saved to undo it.
    st.CreateUndo(ufKindInsertBuffer, 4, 100, 0, QString());
    EXPECT_EQ(st.Size(), 34);

    st.Reset(true);
    // A whole-data step saves all ten bytes and writes the data size into count: 29 + 10 + 4 = 43,
    // with the last data byte 0x99 at 29 + 9.
    st.CreateUndo(ufKindAllData, 0, 0, 0, QString());
    b = st.Bytes();
    ASSERT_EQ(b.size(), 43u);
    EXPECT_EQ(I32At(b, 16), 10);  // count := data size
    EXPECT_EQ(b[29 + 9], 0x99);

    st.Reset(true);
    // A nibble step saves the one byte at its position (0x77 at 7) so the undo can write it back.
    st.CreateUndo(ufKindNibbleInsert, 7, 0, 0, QString());
    b = st.Bytes();
    ASSERT_EQ(b.size(), 34u);
    EXPECT_EQ(b[29], 0x77);
}

TEST_F(UndoStore, CombinedStepCarriesItsTextInTheDataArea)
{
    Type(0, 1);
    Type(1, 2);
    st.CreateUndo(ufKindCombined, 0, 2, 0, QStringLiteral("Data moved"));
    const auto b = st.Bytes();
    // The trailing length of the newest record gives its start: the stream size minus that length.
    const size_t rec = b.size() - size_t(I32At(b, b.size() - 4));
    EXPECT_EQ(I32At(b, rec + 16), 2);
    EXPECT_EQ(b[rec + 29], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[rec + 30]), 10), "Data moved");
    // The data area is a length byte and 10 text bytes; the description adds 20 UTF-16 bytes and a
    // 4-byte count: 29 + 11 + 20 + 4 + 4 = 68.
    EXPECT_EQ(I32At(b, rec), 29 + 11 + 20 + 4 + 4);
    EXPECT_EQ(st.Description(), "Data moved");

    // A long text is cut to 255 bytes.
    st.CreateUndo(ufKindCombined, 0, 1, 0, QString(300, QLatin1Char('x')));
    const auto c = st.Bytes();
    const size_t rec2 = c.size() - size_t(I32At(c, c.size() - 4));
    // The length byte caps the text at 255, though 300 characters were given.
    EXPECT_EQ(c[rec2 + 29], 255);
}

TEST_F(UndoStore, DefaultDescriptionsByKind)
{
    // The texts are indexed by kind value, from 0 up to ufKindAllData, so their order must follow
    // the enumeration.
    const char* expected[] = {"Change byte(s)", "Remove data",     "Insert buffer",         "Replace",
                              "Append buffer",  "Insert nibble",   "Delete nibble",         "Convert",
                              "Cursor movement", "Multiple modification", "All data saved"};
    for (int k = 0; k <= ufKindAllData; ++k) {
        // A combined step gets count 0 here so it joins none of the steps recorded before it.
        st.CreateUndo(TWQHUndoFlag(k), 1, k == ufKindCombined ? 0 : 1, 0, QString());
        EXPECT_EQ(st.Description(), QString::fromLatin1(expected[k])) << k;
        EXPECT_EQ(st.UndoKind(), TWQHUndoFlag(k));
    }
}

TEST_F(UndoStore, EmptyStoreHasNoKind)
{
    // With nothing recorded, the store has no kind, cannot undo or redo, and its stream is empty.
    EXPECT_EQ(st.UndoKind(), ufKindNone);
    EXPECT_FALSE(st.CanUndo());
    EXPECT_FALSE(st.CanRedo());
    EXPECT_TRUE(st.Bytes().empty());
}

TEST_F(UndoStore, BadStepsAreRefusedAndChangeNothing)
{
    // A redo is made first so the test can show that a refused CreateUndo does not end it.
    Type(0, 0xAA);
    ASSERT_TRUE(st.Undo());
    ASSERT_TRUE(st.CanRedo());
    const auto before = st.Bytes();
    // Position 9 with count 2 would reach byte 10 of a 10-byte buffer.
    EXPECT_THROW(st.CreateUndo(ufKindBytesChanged, 9, 2, 0, QString()), EWQHexEditor);
    EXPECT_THROW(st.CreateUndo(ufKindByteRemoved, -1, 1, 0, QString()), EWQHexEditor);
    // Inserting at 10 (the end) is allowed; 11 lies beyond it.
    EXPECT_THROW(st.CreateUndo(ufKindInsertBuffer, 11, 1, 0, QString()), EWQHexEditor);
    // Three old bytes from 8 need bytes 8..10, one past the end.
    EXPECT_THROW(st.CreateUndo(ufKindReplace, 8, 1, 3, QString()), EWQHexEditor);
    // A nibble delete at 10 has no byte to save.
    EXPECT_THROW(st.CreateUndo(ufKindNibbleDelete, 10, 0, 0, QString()), EWQHexEditor);
    // Values without a kind are not steps.
    EXPECT_THROW(st.CreateUndo(ufKindNone, 0, 1, 0, QString()), EWQHexEditor);
    EXPECT_THROW(st.CreateUndo(ufFlagHasDescription, 0, 1, 0, QString()), EWQHexEditor);
    // The stream is byte for byte unchanged, so no refused call left a partial record.
    EXPECT_EQ(st.Bytes(), before);
    EXPECT_TRUE(st.CanRedo());  // the redo survived the refusals
}

// ---- the byte limit -------------------------------------------------------------

TEST_F(UndoStore, LimitDropsOldestStepsBeforeAppending)
{
    // The limit is in bytes: 100. Before each step the oldest records are dropped while the size
    // exceeds it. Before the third step 68 < 100, so three steps reach 102. Before the fourth, 102
    // > 100 drops one to 68, and appending gives 102 again.
    ed.maxUndo = 100;
    Type(1, 1);
    Type(2, 2);
    Type(3, 3);
    EXPECT_EQ(st.Size(), 102);
    EXPECT_EQ(st.Count(), 3);
    Type(4, 4);
    EXPECT_EQ(st.Size(), 102);
    EXPECT_EQ(st.Count(), 3);
    const auto b = st.Bytes();
    // Records are 34 bytes each, so their position fields lie at 12, 46 and 80.
    EXPECT_EQ(I32At(b, 12), 2);  // steps 2, 3 and 4 remain
    EXPECT_EQ(I32At(b, 34 + 12), 3);
    EXPECT_EQ(I32At(b, 68 + 12), 4);
    // Undo walks back through them and stops there.
    EXPECT_TRUE(st.Undo());
    EXPECT_TRUE(st.Undo());
    EXPECT_TRUE(st.Undo());
    EXPECT_FALSE(st.Undo());
    // Dropping a step only forgets it; the byte it changed keeps its new value, 1.
    EXPECT_EQ(ed.data[1], 1);  // the dropped step stays done
    EXPECT_EQ(ed.data[2], 0x22);
}

TEST_F(UndoStore, NoLimitAtZeroAndABigStepSurvivesAlone)
{
    // maxUndo 0 means no limit: 50 steps give 50 × 34 = 1700 bytes.
    ed.maxUndo = 0;
    for (int i = 0; i < 50; ++i)
        Type(i % 10, std::uint8_t(i));
    EXPECT_EQ(st.Count(), 50);
    EXPECT_EQ(st.Size(), 50 * 34);

    st.Reset(true);
    // Limit 40. The first step gives 34; before the whole-data step 34 is not over 40, so it
    // appends to 77. Before the next step 77 > 40 drops the first (43), 43 > 40 drops the snapshot
    // (0), then 34 is appended.
    ed.maxUndo = 40;
    Type(0, 1);
    st.CreateUndo(ufKindAllData, 0, 0, 0, QString());  // 43 bytes, more than the limit
    EXPECT_EQ(st.Count(), 2);                           // the limit applies before appending
    Type(1, 2);
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Size(), 34);
    EXPECT_EQ(I32At(st.Bytes(), 12), 1);
}

TEST_F(UndoStore, LongRunUnderTheLimitKeepsTheNewestStepsInOrder)
{
    // 340 bytes is ten records, but a size equal to the limit is not over it: with ten records an
    // eleventh is still appended (374), and each later step drops one first. So eleven remain, for
    // i = 4989..4999.
    ed.maxUndo = 340;
    for (int i = 0; i < 5000; ++i)
        Type(i % 10, std::uint8_t(i));
    EXPECT_EQ(st.Count(), 11);
    const auto b = st.Bytes();
    ASSERT_EQ(b.size(), 11u * 34);
    for (int r = 0; r < 11; ++r) {
        EXPECT_EQ(I32At(b, size_t(r) * 34), 34);
        EXPECT_EQ(I32At(b, size_t(r) * 34 + 12), (4989 + r) % 10);
    }
    for (int r = 0; r < 11; ++r)
        ASSERT_TRUE(st.Undo());
    EXPECT_FALSE(st.CanUndo());
}

// ---- undo and redo per kind ---------------------------------------------------

TEST_F(UndoStore, ChangedByteUndoRedoUndo)
{
    ed.caret = 4;
    ed.laterDigit = false;
    Type(4, 0x10);
    ed.caret = 4;
    // The caret and digit state change after recording, so the undo must bring back the recorded
    // false, and the redo the true that held when undo ran.
    ed.laterDigit = true;  // typing moved on to the second digit
    EXPECT_TRUE(ed.Marked(4));

    EXPECT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[4], 0x44);
    EXPECT_FALSE(ed.Marked(4));
    EXPECT_EQ(ed.caret, 4);
    EXPECT_FALSE(ed.laterDigit);
    // modified was false when the step was recorded, since Type sets it only after CreateUndo.
    EXPECT_FALSE(ed.modified);
    EXPECT_TRUE(st.CanRedo());
    EXPECT_FALSE(st.CanUndo());

    EXPECT_TRUE(st.Redo());
    EXPECT_EQ(ed.data[4], 0x10);
    EXPECT_TRUE(ed.Marked(4));
    EXPECT_TRUE(ed.laterDigit);
    EXPECT_TRUE(ed.modified);
    EXPECT_TRUE(st.CanUndo());
    EXPECT_FALSE(st.CanRedo());
    EXPECT_EQ(st.Description(), "Change byte(s)");
    // The redo puts the same 34-byte record back into the stream.
    EXPECT_EQ(st.Size(), 34);

    EXPECT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[4], 0x44);
    EXPECT_TRUE(st.CanRedo());
}

TEST_F(UndoStore, TwoByteChangeRestoresBothMarks)
{
    // Byte 1 is marked before the step and byte 2 is not; the undo brings back exactly that mix.
    ed.marks = {false, true, false};
    st.CreateUndo(ufKindBytesChanged, 1, 2, 0, QString());
    ed.data[1] = 0xEE;
    ed.data[2] = 0xFF;
    ed.SetChanged(1, true);
    ed.SetChanged(2, true);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[1], 0x11);
    EXPECT_EQ(ed.data[2], 0x22);
    EXPECT_TRUE(ed.Marked(1));
    EXPECT_FALSE(ed.Marked(2));
    // The redo restores the marks as they were before the undo, both set.
    ASSERT_TRUE(st.Redo());
    EXPECT_TRUE(ed.Marked(1));
    EXPECT_TRUE(ed.Marked(2));
    EXPECT_EQ(ed.data[2], 0xFF);
}

TEST_F(UndoStore, RemovalInsertReplaceAndAppendRoundTrip)
{
    // Sizes through the chain: 10, remove 3 gives 7, insert 2 gives 9, replace 4 with 1 gives 6,
    // append 3 gives 9.
    const auto original = ed.data;
    Remove(2, 3);
    const auto afterRemove = ed.data;
    Insert(1, {0xA1, 0xA2});
    const auto afterInsert = ed.data;
    ReplaceRange(0, 4, {0xB1});
    const auto afterReplace = ed.data;
    Append({0xC1, 0xC2, 0xC3});

    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, afterReplace);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, afterInsert);
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.data, afterReplace);
    ASSERT_TRUE(st.Undo());
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, afterRemove);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, original);
    EXPECT_FALSE(st.CanUndo());
    // After everything is undone, only the last undone step, the removal, can be redone, leaving
    // one step in the store.
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.data, afterRemove);
    EXPECT_EQ(st.Count(), 1);
}

TEST_F(UndoStore, AppendUndoPutsTheColumnAtTwoBeforeTheCaret)
{
    // Thirteen bytes with the caret at 12; the undo takes the three appended bytes off and must
    // set the column before placing the caret.
    ed.caret = 12;
    Append({1, 2, 3});
    ed.log.clear();
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.DataSize(), 10);
    const auto col = std::find(ed.log.begin(), ed.log.end(), "SetCol 2");
    const auto caret = std::find(ed.log.begin(), ed.log.end(), "PlaceCaret 12");
    ASSERT_NE(col, ed.log.end());
    ASSERT_NE(caret, ed.log.end());
    EXPECT_LT(col, caret);
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.DataSize(), 13);
    EXPECT_EQ(ed.data[12], 3);
}

// The byte comes back through SetDataAt; the marks are cut at it afterwards,
// the mark before it stays.
TEST_F(UndoStore, NibbleStepsComeBackThroughTheByteAndCutTheMarksAtIt)
{
    // Inserting a zero nibble in the high half of byte 1 shifts everything right by a nibble and
    // grows the data by one byte: 12 34 56 becomes 12 03 45 60.
    ed.data = {0x12, 0x34, 0x56};
    ed.marks = {true, true};
    st.CreateUndo(ufKindNibbleInsert, 1, 0, 0, QString());
    ed.InternalInsertNibble(1, true);
    ed.CutChangedMarks(1);
    ASSERT_EQ(ed.data, (std::vector<std::uint8_t>{0x12, 0x03, 0x45, 0x60}));
    ed.log.clear();
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
    EXPECT_TRUE(ed.Marked(0));
    EXPECT_FALSE(ed.Marked(1));
    // The undo deletes the nibble, writes the saved 0x34 back at 1, restores the size to 3, then
    // cuts the marks at 1, which is why mark 0 survives and mark 1 does not.
    EXPECT_TRUE(InOrder(ed.log, {"InternalDeleteNibble", "SetDataAt 1", "SetChanged 1", "Size 3", "PlaceCaret 0",
                                 "BytesPerUnit 1", "Changed", "Cut 1"}));
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.data, (std::vector<std::uint8_t>{0x12, 0x03, 0x45, 0x60}));

    st.Reset(true);
    ed.data = {0x12, 0x34};
    st.CreateUndo(ufKindNibbleDelete, 0, 0, 0, QString());
    // Deleting the high nibble of byte 0 shifts left: 12 34 becomes 23 40, and the size stays 2.
    ed.InternalDeleteNibble(0, true);
    ASSERT_EQ(ed.data, (std::vector<std::uint8_t>{0x23, 0x40}));
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, (std::vector<std::uint8_t>{0x12, 0x34}));
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.data, (std::vector<std::uint8_t>{0x23, 0x40}));

    st.Reset(true);
    ed.data = {0x12, 0x34};
    st.CreateUndo(ufKindNibbleDelete, 1, 0, 0, QString());
    // Deleting the low nibble of byte 1 only shifts inside that byte: 12 34 becomes 12 30.
    ed.InternalDeleteNibble(1, false);
    ASSERT_EQ(ed.data, (std::vector<std::uint8_t>{0x12, 0x30}));
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, (std::vector<std::uint8_t>{0x12, 0x34}));
}

// While the extra byte of the nibble shift is there the size is odd: the
// size goes back before the state, so unicode mode can come back on.
TEST_F(UndoStore, NibbleUndoBringsUnicodeModeBackOn)
{
    for (auto kind : {ufKindNibbleInsert, ufKindNibbleDelete}) {
        SCOPED_TRACE(int(kind));
        st.Reset(true);
        ed.data = {0x12, 0x34, 0x56, 0x78};
        ed.SetUnicodeCharacters(true);
        st.CreateUndo(kind, 1, 0, 0, QString());
        if (kind == ufKindNibbleInsert)
            ed.InternalInsertNibble(1, true);
        else
            ed.InternalDeleteNibble(1, true);
        // Unicode mode is switched off after the edit, as the control does on an odd size, so the
        // undo has to turn it back on.
        ed.SetUnicodeCharacters(false);
        ed.log.clear();
        // The undo must not throw; the restored data is four bytes again, unicode is on and the
        // unit is 2.
        ASSERT_NO_THROW(EXPECT_TRUE(st.Undo()));
        EXPECT_EQ(ed.data, (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
        EXPECT_TRUE(ed.unicode);
        EXPECT_EQ(ed.bpu, 2);
    }
}

TEST_F(UndoStore, ConvertAndCombinedCannotBeRedone)
{
    // The conversion saves its three bytes at 2, and the undo writes them back.
    st.CreateUndo(ufKindConvert, 2, 3, 0, QString());
    ed.data[2] = ed.data[3] = ed.data[4] = 0;
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[3], 0x33);
    EXPECT_FALSE(st.CanRedo());
    EXPECT_FALSE(st.Redo());
}

TEST_F(UndoStore, AllDataStepRestoresTheWholeData)
{
    const auto original = ed.data;
    // The whole-data step saves all ten bytes; the undo puts them back even though the data had
    // shrunk to three bytes.
    st.CreateUndo(ufKindAllData, 0, 0, 0, QString());
    ed.data = {9, 9, 9};
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, original);
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.data, (std::vector<std::uint8_t>{9, 9, 9}));

    st.Reset(true);
    ed.data.clear();
    // Of empty data the record carries no data bytes (29 + 4), and its undo empties the data
    // again.
    st.CreateUndo(ufKindAllData, 0, 0, 0, QString());  // of empty data
    ed.data = {1, 2};
    ASSERT_TRUE(st.Undo());
    EXPECT_TRUE(ed.data.empty());
}

TEST_F(UndoStore, CombinedStepUndoesItsStepsAtOnce)
{
    Type(0, 0xA0, QStringLiteral("first"));
    Type(1, 0xA1);
    Type(2, 0xA2);
    Type(3, 0xA3);
    // Count 3 joins the three newest steps (bytes 1, 2, 3) under one step; "first" at byte 0 stays
    // outside it. Four typed steps plus the combined one give five records.
    st.CreateUndo(ufKindCombined, 0, 3, 0, QStringLiteral("Data moved"));
    EXPECT_EQ(st.Description(), "Data moved");
    EXPECT_EQ(st.Count(), 5);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[1], 0x11);
    EXPECT_EQ(ed.data[2], 0x22);
    EXPECT_EQ(ed.data[3], 0x33);
    EXPECT_EQ(ed.data[0], 0xA0);
    // One undo removes the combined record and the three it joined, leaving only "first".
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Description(), "first");
    EXPECT_FALSE(st.CanRedo());
}

TEST_F(UndoStore, CombinedStepJoiningMoreThanThereAreUndoesWhatIsLeft)
{
    Type(0, 0xA0);
    // Count 4 asks for more steps than the one recorded; the undo undoes that one and leaves the
    // store empty.
    st.CreateUndo(ufKindCombined, 0, 4, 0, QString());
    EXPECT_EQ(st.Description(), "Multiple modification");
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[0], 0x00);
    EXPECT_EQ(st.Count(), 0);
}

// The joined steps cannot be redone, so restoring them reads none of the
// data for a redo block (a whole-data one would copy all of it). Yet while
// each is restored CanRedo answers as its own undo would, up to the last
// OnChange; only the end of the combined undo drops the redo.
TEST_F(UndoStore, CombinedStepReadsNoDataForARedo)
{
    const auto original = ed.data;
    st.CreateUndo(ufKindAllData, 0, 0, 0, QString());
    ed.data = {7, 7, 7, 7};
    Type(1, 0xB1);
    st.CreateUndo(ufKindCombined, 0, 2, 0, QStringLiteral("joined"));
    std::vector<bool> canRedo;
    ed.onChanged = [&] { canRedo.push_back(st.CanRedo()); };
    // With reads failing, any data read for a redo block would throw; the undo succeeding shows
    // none was read.
    ed.failReads = true;
    ASSERT_TRUE(st.Undo());
    ed.failReads = false;
    ed.onChanged = nullptr;
    EXPECT_EQ(ed.data, original);
    // OnChange fired for each joined step, and at each point CanRedo still answered true.
    ASSERT_GE(canRedo.size(), 2u);
    EXPECT_EQ(canRedo, std::vector<bool>(canRedo.size(), true));
    EXPECT_EQ(st.Count(), 0);
    EXPECT_FALSE(st.CanRedo());
    EXPECT_FALSE(st.Redo());
}

TEST_F(UndoStore, DescriptionFollowsTheNewestStep)
{
    // The combined step joins only the append. The typed "one" stays a separate, older step.
    Type(0, 1, QStringLiteral("one"));
    Append({5});
    st.CreateUndo(ufKindCombined, 0, 1, 0, QStringLiteral("joined"));
    Type(1, 2);
    EXPECT_EQ(st.Description(), "Change byte(s)");
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(st.Description(), "joined");
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(st.Description(), "Change byte(s)");
    ASSERT_TRUE(st.Undo());
    // Undoing the combined step also undoes its append, so the size goes back to 10.
    ASSERT_TRUE(st.Undo());  // the combined one, with its append
    EXPECT_EQ(st.Description(), "one");
    EXPECT_EQ(ed.DataSize(), 10);
}

// ---- order of the steps -----------------------------------------------------------

// The record stays the newest in the stream until data and state are back, so
// an undo or redo whose data change fails leaves every step where it was.
TEST_F(UndoStore, RecordLeavesTheStreamOnlyOnceTheUndoIsDone)
{
    Type(0, 0xA0, QStringLiteral("first"));
    Type(4, 0xA4, QStringLiteral("second"));
    int countAtCaret = -1;
    // The count read when the caret is placed is still 2, so the record is still in the stream
    // while state is restored.
    ed.onPlaceCaret = [&] { countAtCaret = st.Count(); };
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(countAtCaret, 2);
    EXPECT_EQ(st.Count(), 1);

    const auto stream = st.Bytes();
    const auto data = ed.data;
    // With writes failing, both redo and undo throw, and stream, redo block, data, count and
    // description stay as they were.
    ed.failWrites = true;
    EXPECT_THROW(st.Redo(), EWQHexEditor);
    EXPECT_EQ(st.Bytes(), stream);
    EXPECT_TRUE(st.CanRedo());
    EXPECT_THROW(st.Undo(), EWQHexEditor);
    EXPECT_EQ(ed.data, data);
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Description(), "first");
    // Once writes work again, the same undo runs normally and takes the step off.
    ed.failWrites = false;
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[0], 0x00);
    EXPECT_EQ(st.Count(), 0);
}

// Data first, then caret, modified flag, insert mode, selection, unicode,
// translation and unit; the marks before or after the state as the kind says.
TEST_F(UndoStore, UndoRestoresInItsOrder)
{
    ed.selStart = 2;
    ed.selEnd = 3;
    ed.selPosition = 2;
    Type(5, 0xEE);
    ed.log.clear();
    ASSERT_TRUE(st.Undo());
    // A changed-byte undo writes the bytes and their marks first. The state follows, with Changed
    // last.
    EXPECT_TRUE(InOrder(ed.log, {"WriteBuffer", "SetChanged 5", "PlaceCaret 0", "Modified", "InsertMode", "Selection",
                                 "Unicode off", "Translation 0", "BytesPerUnit 1", "Changed"}));

    Remove(2, 3);
    ed.log.clear();
    ASSERT_TRUE(st.Undo());
    // A removal undo reinserts the bytes, then restores the state; the marks are cut at 2 only
    // after Changed.
    EXPECT_TRUE(InOrder(ed.log, {"InternalInsertBuffer", "PlaceCaret 0", "BytesPerUnit 1", "Changed", "Cut 2"}));

    Append({1, 2});
    ed.log.clear();
    ASSERT_TRUE(st.Undo());
    // An append undo sets the column and the size 10 first, cuts the marks at 10, and only then
    // places the caret.
    EXPECT_TRUE(InOrder(ed.log, {"SetCol 2", "Size 10", "Cut 10", "PlaceCaret 0", "Changed"}));
}

TEST_F(UndoStore, NewestRecordIsReadAndItsRedoMadeOnRequest)
{
    TWQHUndoRec rec{};
    QString desc = QStringLiteral("stale");
    // On an empty store ReadUndoRecord returns ufKindNone and clears the description it was given.
    EXPECT_EQ(st.ReadUndoRecord(rec, desc), ufKindNone);
    EXPECT_TRUE(desc.isEmpty());

    ed.caret = 7;
    Type(3, 0xAB, QStringLiteral("typed"));
    Remove(1, 2);
    EXPECT_EQ(st.ReadUndoRecord(rec, desc), ufKindByteRemoved);
    // The removal saved two bytes: 29 + 2 + 4 = 35. CurPos is the caret at recording time (7), not
    // the position.
    EXPECT_EQ(rec.DataLen, 35);
    EXPECT_EQ(rec.Pos, 1u);
    EXPECT_EQ(rec.Count, 2u);
    EXPECT_EQ(rec.CurPos, 7);
    EXPECT_EQ(rec.Buffer[0], 0x11);  // the first removed byte
    EXPECT_TRUE(desc.isEmpty());
    // Removing the newest record makes the typed step the one ReadUndoRecord returns, with its
    // description.
    st.RemoveLastUndo();
    EXPECT_EQ(st.ReadUndoRecord(rec, desc), ufKindBytesChanged);
    EXPECT_EQ(desc, "typed");

    // A redo block of the data as it is now; none for a conversion, and a
    // range outside the data leaves the block there was.
    rec.Flags = UndoBit(ufKindConvert);
    st.CreateRedo(rec);
    EXPECT_FALSE(st.CanRedo());
    rec.Flags = UndoBit(ufKindInsertBuffer);
    rec.Pos = 2;
    rec.Count = 3;
    // An insert-kind redo block over 2..4 saves 44 55 66.
    st.CreateRedo(rec);
    ASSERT_TRUE(st.CanRedo());
    rec.Pos = 7;
    // Range 7..9 passes the end of the eight bytes, so CreateRedo throws and the block from 2
    // stays.
    EXPECT_THROW(st.CreateRedo(rec), EWQHexEditor);
    ASSERT_TRUE(st.CanRedo());
    ed.data.erase(ed.data.begin() + 2, ed.data.begin() + 5);
    const std::vector<std::uint8_t> removed = {0x44, 0x55, 0x66};  // bytes 2..4 when the block was made
    // The redo of an insert puts the saved bytes back at 2 after they were erased.
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(std::vector<std::uint8_t>(ed.data.begin() + 2, ed.data.begin() + 5), removed);
}

// ---- state restore -------------------------------------------------------------

TEST_F(UndoStore, UndoRestoresCaretFieldModesAndSelection)
{
    ed.caret = 6;
    ed.inChar = true;
    ed.selStart = 5;
    ed.selEnd = 7;
    ed.selPosition = 7;
    ed.translation = tkDos8;
    ed.bpu = 2;
    Type(6, 0xEE);
    // Everything the record saved is changed after the edit, so the undo has to restore each
    // field.
    ed.caret = 0;
    ed.inChar = false;
    ed.selStart = ed.selEnd = ed.selPosition = -1;
    ed.translation = tkASCII;
    ed.bpu = 8;
    ed.insertMode = true;
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.caret, 6);
    EXPECT_TRUE(ed.inChar);
    EXPECT_EQ(ed.selStart, 5);
    EXPECT_EQ(ed.selEnd, 7);
    EXPECT_EQ(ed.selPosition, 7);
    EXPECT_EQ(ed.translation, tkDos8);
    EXPECT_EQ(ed.bpu, 2);
    // insertMode was false at recording, so the undo switches it back off.
    EXPECT_FALSE(ed.insertMode);
    // The control is told of the change at least once.
    EXPECT_GT(ed.changedCalls, 0);
}

TEST_F(UndoStore, UnicodeModeComesBackBeforeTheTranslation)
{
    // Recorded in unicode mode; undone with a translation and unit the mode refuses.
    ed.unicode = true;
    ed.bigEndian = true;
    ed.bpu = 2;
    // Recorded with unicode on, big-endian and unit 2; the translation is left as the fixture set
    // it.
    Type(0, 0x41);
    ed.unicode = false;
    ed.bigEndian = false;
    ed.translation = tkMac;
    ed.bpu = 4;
    // Undone while tkMac and unit 4 are set. Unicode comes back first, so the translation and unit
    // it must follow do not make it throw.
    ASSERT_NO_THROW(EXPECT_TRUE(st.Undo()));
    EXPECT_TRUE(ed.unicode);
    EXPECT_TRUE(ed.bigEndian);
    EXPECT_EQ(ed.translation, tkAsIs);
    EXPECT_EQ(ed.bpu, 2);
    // The redo restores the state as it was when the undo ran: unicode off, tkMac, unit 4.
    ASSERT_NO_THROW(EXPECT_TRUE(st.Redo()));
    EXPECT_FALSE(ed.unicode);
    EXPECT_EQ(ed.translation, tkMac);
    EXPECT_EQ(ed.bpu, 4);

    // Recorded with a translation and unit 4; undone while unicode mode is on.
    st.Reset(true);
    ed.unicode = false;
    ed.translation = tkBCD;
    ed.bpu = 4;
    Type(1, 0x42);
    // This time unicode is on at undo time and the record has it off with a translation; unicode
    // must go off before the translation is set.
    ed.SetUnicodeCharacters(true);
    ed.log.clear();
    ASSERT_NO_THROW(EXPECT_TRUE(st.Undo()));
    EXPECT_FALSE(ed.unicode);
    EXPECT_EQ(ed.translation, tkBCD);
    EXPECT_EQ(ed.bpu, 4);
    ASSERT_GE(ed.log.size(), 3u);
    const auto off = std::find(ed.log.begin(), ed.log.end(), "Unicode off");
    const auto tr = std::find(ed.log.begin(), ed.log.end(), "Translation 4");
    ASSERT_NE(off, ed.log.end());
    ASSERT_NE(tr, ed.log.end());
    // The log shows unicode going off before the translation is written.
    EXPECT_LT(off, tr);
}

TEST_F(UndoStore, UnicodeModeThatTheLayoutNoLongerAllowsStaysOffWithoutThrowing)
{
    ed.unicode = true;
    ed.bpu = 2;
    Type(0, 0x41);
    ed.unicode = false;
    ed.bpu = 1;
    // With an odd row layout unicode mode cannot come on; the undo still completes without
    // throwing.
    ed.evenLayout = false;  // bytes per row made odd since
    ASSERT_NO_THROW(EXPECT_TRUE(st.Undo()));
    EXPECT_EQ(ed.data[0], 0x00);
    EXPECT_FALSE(ed.unicode);
    // The unit is restored to 2 even though unicode stays off, and the record is taken off.
    EXPECT_EQ(ed.bpu, 2);
    EXPECT_EQ(st.Count(), 0);
}

TEST_F(UndoStore, SelectionStepRestoresCaretAndSelection)
{
    ed.caret = 9;
    // A selection step of three bytes at 2 has a placeholder data byte and a selection block: 29 +
    // 1 + 12 + 4 = 46.
    st.CreateUndo(ufKindSelection, 2, 3, 0, QString());
    auto b = st.Bytes();
    ASSERT_EQ(b.size(), 46u);
    EXPECT_EQ(I32At(b, 8), 2);
    // Its caret field holds the position 2, not the caret 9. The block holds start 2, end 2 + 3 -
    // 1 = 4 and position 2.
    EXPECT_EQ(I32At(b, 30), 2);
    EXPECT_EQ(I32At(b, 34), 4);
    EXPECT_EQ(I32At(b, 38), 2);
    EXPECT_EQ(I32At(b, 42), 46);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.selStart, 2);
    EXPECT_EQ(ed.selEnd, 4);
    EXPECT_EQ(ed.selPosition, 2);
    // Only the selection is restored; the data stays as it was.
    EXPECT_EQ(ed.data[2], 0x22);

    // Count 0 means no selection: the undo seeks to 7 and leaves the selection end at -1.
    st.CreateUndo(ufKindSelection, 7, 0, 0, QString());
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.caret, 7);
    EXPECT_EQ(ed.selEnd, -1);
    EXPECT_NE(std::find(ed.log.begin(), ed.log.end(), "SeekTo 7"), ed.log.end());
}

TEST_F(UndoStore, AddSelectionGrowsTheNewestRecordOnce)
{
    Type(3, 0x99);
    // Attaching a selection grows the 34-byte newest record by 12 to 46 and fixes both lengths.
    st.AddSelection(1, 4);
    auto b = st.Bytes();
    ASSERT_EQ(b.size(), 46u);
    EXPECT_EQ(I32At(b, 0), 46);
    EXPECT_EQ(I32At(b, 42), 46);
    EXPECT_TRUE(std::uint32_t(I32At(b, 4)) & UndoBit(ufFlagHasSelection));
    // A second call rewrites the block in place, so the size stays 46. Length 0 stores end -1, and
    // the caret field also becomes 2.
    st.AddSelection(2, 0);  // replaces the block
    b = st.Bytes();
    ASSERT_EQ(b.size(), 46u);
    EXPECT_EQ(I32At(b, 8), 2);
    EXPECT_EQ(I32At(b, 30), 2);
    EXPECT_EQ(I32At(b, 34), -1);
    EXPECT_EQ(I32At(b, 38), 2);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.caret, 2);
    // The undo restores the caret from the block and the byte from the record.
    EXPECT_EQ(ed.data[3], 0x33);

    // Nothing to attach to: nothing happens.
    st.Reset(true);
    // With no record to attach to, the store stays empty.
    st.AddSelection(1, 1);
    EXPECT_EQ(st.Size(), 0);
}

// ---- bookmarks ------------------------------------------------------------------

TEST_F(UndoStore, BookmarksFollowRemovalAndItsUndo)
{
    ed.bookmarks[0] = {1, false};  // before the range
    ed.bookmarks[1] = {3, false};  // inside the removed range 2..4
    ed.bookmarks[2] = {6, true};   // after it
    ed.bookmarks[3] = {10, false}; // the append position
    // Removing 2..4: the bookmark at 1 before the range stays, the one inside at 3 stays, 6
    // becomes 3 and keeps its field, and 10 becomes 7.
    Remove(2, 3);
    EXPECT_EQ(ed.bookmarks[0].mPosition, 1);
    EXPECT_EQ(ed.bookmarks[1].mPosition, 3);
    EXPECT_EQ(ed.bookmarks[2].mPosition, 3);
    EXPECT_TRUE(ed.bookmarks[2].mInCharField);
    EXPECT_EQ(ed.bookmarks[3].mPosition, 7);
    // The undo shifts every bookmark from 2 on by +3. The one that stayed inside the range moves
    // to 6 instead of returning to 3.
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.bookmarks[0].mPosition, 1);
    EXPECT_EQ(ed.bookmarks[1].mPosition, 6);  // stays where the removal left it, shifted on
    EXPECT_EQ(ed.bookmarks[2].mPosition, 6);
    EXPECT_EQ(ed.bookmarks[3].mPosition, 10);
}

TEST_F(UndoStore, BookmarksFollowInsertAndReplace)
{
    ed.bookmarks[0] = {4, false};
    ed.bookmarks[1] = {9, false};
    // Inserting two bytes at 4 moves a bookmark sitting at 4 as well: 4 becomes 6 and 9 becomes
    // 11.
    Insert(4, {1, 2});
    EXPECT_EQ(ed.bookmarks[0].mPosition, 6);
    EXPECT_EQ(ed.bookmarks[1].mPosition, 11);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.bookmarks[0].mPosition, 4);
    EXPECT_EQ(ed.bookmarks[1].mPosition, 9);

    // The range shrinks by 3; the bookmark at 4 inside the range stays and 9 becomes 6.
    ReplaceRange(2, 4, {7});  // 4 bytes at 2 become 1
    EXPECT_EQ(ed.bookmarks[0].mPosition, 4);  // inside the replaced range
    EXPECT_EQ(ed.bookmarks[1].mPosition, 6);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.bookmarks[1].mPosition, 9);

    // A redo puts the bookmarks as they were before the undo.
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.bookmarks[1].mPosition, 6);
}

TEST_F(UndoStore, BookmarkShiftsUseTheSizeTheEditLeaves)
{
    using Call = std::array<int, 3>;
    Remove(2, 3);               // 10 -> 7
    Insert(1, {1, 2});          // 7 -> 9
    ReplaceRange(0, 4, {7});    // 9 -> 6
    // Changed-byte and append steps move no bookmark, so they add no triple.
    st.CreateUndo(ufKindBytesChanged, 0, 1, 0, QString());
    st.CreateUndo(ufKindAppendBuffer, 6, 4, 0, QString());
    EXPECT_EQ(ed.adjustCalls, (std::vector<Call>{{5, -3, 7}, {1, 2, 9}, {4, -3, 6}}));
    st.Reset(true);
    ed.adjustCalls.clear();
    ReplaceRange(2, 1, {4, 5, 6});  // 6 -> 8
    ASSERT_TRUE(st.Undo());         // three bytes at 2 go back to one
    // Replacing one byte with three gives {2 + 1, +2, 8}; its undo gives {2 + 3, -2, 6}, starting
    // after the three new bytes.
    EXPECT_EQ(ed.adjustCalls, (std::vector<Call>{{3, 2, 8}, {5, -2, 6}}));
}

// ---- brackets ---------------------------------------------------------------------

TEST_F(UndoStore, InsideABracketNothingIsRecorded)
{
    Type(0, 0xA0);
    // BeginUpdate returns the new nesting level, and inside a bracket CanUndo is false.
    EXPECT_EQ(st.BeginUpdate(), 1);
    EXPECT_EQ(st.BeginUpdate(), 2);
    EXPECT_FALSE(st.CanUndo());
    // This edit is made but not recorded: the store keeps one 34-byte step.
    Type(1, 0xA1);
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Size(), 34);

    EXPECT_EQ(st.EndUpdate(), 1);
    EXPECT_EQ(st.EndUpdate(), 0);
    // EndUpdate stops at 0 and does not go below it.
    EXPECT_EQ(st.EndUpdate(), 0);
    EXPECT_TRUE(st.CanUndo());
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[0], 0x00);
    EXPECT_EQ(ed.data[1], 0xA1);  // the bracketed edit is not a step
}

// An undo that cannot run empties the store (brackets included) and keeps
// the redo; the data stays as it is.
TEST_F(UndoStore, RefusedUndoEmptiesTheStoreAndKeepsTheRedo)
{
    for (const bool inBracket : {false, true}) {
        SCOPED_TRACE(inBracket);
        st.Reset(true);
        Type(0, 0xA0);
        Type(1, 0xA1);
        ASSERT_TRUE(st.Undo());
        // In the bracket case one step is still left when the undo is refused.
        if (inBracket) {
            st.BeginUpdate();
            st.BeginUpdate();
        } else {
            ASSERT_TRUE(st.Undo());
        }
        const auto data = ed.data;
        EXPECT_FALSE(st.Undo());
        EXPECT_EQ(ed.data, data);
        // The refused undo closes every bracket and drops any step still left, while the data
        // stays untouched.
        EXPECT_EQ(st.UpdateCount(), 0);
        EXPECT_EQ(st.Count(), 0);
        EXPECT_EQ(st.Size(), 0);
        EXPECT_TRUE(st.Description().isEmpty());
        ASSERT_TRUE(st.CanRedo());
        EXPECT_TRUE(st.Redo());
        // The redo is of the last step that was undone: byte 1 in the bracket case, byte 0
        // otherwise.
        EXPECT_EQ(ed.data[inBracket ? 1 : 0], inBracket ? 0xA1 : 0xA0);
    }
}

// ---- redo rules --------------------------------------------------------------------

TEST_F(UndoStore, NewStepEndsTheRedo)
{
    Type(0, 0xA0);
    Type(1, 0xA1);
    ASSERT_TRUE(st.Undo());
    ASSERT_TRUE(st.CanRedo());
    // The new step takes the redo's place: two steps remain (bytes 0 and 2), and byte 1 stays
    // undone.
    Type(2, 0xA2);
    EXPECT_FALSE(st.CanRedo());
    EXPECT_FALSE(st.Redo());
    EXPECT_EQ(ed.data[1], 0x11);
    EXPECT_EQ(st.Count(), 2);
}

TEST_F(UndoStore, OnlyTheLastUndoneStepCanBeRedone)
{
    Type(0, 0xA0);
    Type(1, 0xA1);
    ASSERT_TRUE(st.Undo());
    ASSERT_TRUE(st.Undo());
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.data[0], 0xA0);
    EXPECT_EQ(ed.data[1], 0x11);
    // After one redo nothing more is redoable, though two steps were undone.
    EXPECT_FALSE(st.Redo());
    EXPECT_EQ(st.Count(), 1);
}

TEST_F(UndoStore, ResetWithoutRedoKeepsTheRedo)
{
    Type(0, 0xA0);
    ASSERT_TRUE(st.Undo());
    st.BeginUpdate();
    // Reset(false) closes the bracket but keeps the redo; Reset(true) drops it as well.
    st.Reset(false);
    EXPECT_EQ(st.UpdateCount(), 0);
    EXPECT_TRUE(st.CanRedo());
    st.Reset(true);
    EXPECT_FALSE(st.CanRedo());
}

// ---- records that no longer fit the data ---------------------------------------------

TEST_F(UndoStore, UndoOfARecordBeyondTheDataResetsTheStoreAndLeavesTheData)
{
    Type(8, 0xA8);
    // The record covers byte 8, which no longer exists, so the undo is refused and the store
    // emptied.
    ed.data.resize(5);  // the data shrank outside the store
    const auto data = ed.data;
    EXPECT_FALSE(st.Undo());
    EXPECT_EQ(ed.data, data);
    EXPECT_EQ(st.Count(), 0);
    EXPECT_EQ(st.Size(), 0);

    // The insert makes 8 bytes covering 4..6; after shrinking back to 5 its undo no longer fits
    // either.
    Insert(4, {1, 2, 3});
    ed.data.resize(5);
    EXPECT_FALSE(st.Undo());
    EXPECT_EQ(ed.DataSize(), 5);
    EXPECT_EQ(st.Count(), 0);
}

// A redo that no longer fits is refused and takes only itself along: the
// older steps stay and undo as before. CanRedo only tells that a block exists.
TEST_F(UndoStore, RedoAfterTheDataChangedSizeIsRefusedAndKeepsTheOlderSteps)
{
    Type(0, 0xA0, "older");
    Insert(2, {1, 2, 3});
    ASSERT_TRUE(st.Undo());
    // Ten bytes become eleven after the undo, so the insert's redo no longer matches the data.
    ed.data.push_back(0xFF);  // e.g. a new data set while a bracket was open
    const auto data = ed.data;
    EXPECT_TRUE(st.CanRedo());
    // The refusal drops only the redo block; the data and the older step stay.
    EXPECT_FALSE(st.Redo());
    EXPECT_EQ(ed.data, data);
    EXPECT_FALSE(st.CanRedo());
    EXPECT_FALSE(st.Redo());
    EXPECT_EQ(st.Count(), 1);
    EXPECT_TRUE(st.CanUndo());
    EXPECT_EQ(st.Description(), "older");
    ASSERT_EQ(ed.data[0], 0xA0);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[0], 0x00);
    EXPECT_EQ(st.Count(), 0);
}

TEST_F(UndoStore, RedoOverDataChangedInPlaceIsRefused)
{
    Type(0, 0xA0);
    Remove(2, 3);
    ASSERT_TRUE(st.Undo());
    // Byte 3 lies in the range the removal would take out again, so the redo is refused.
    ed.data[3] = 0xFE;  // same size, other bytes where the removal would act
    const auto data = ed.data;
    EXPECT_TRUE(st.CanRedo());
    EXPECT_FALSE(st.Redo());
    EXPECT_EQ(ed.data, data);
    EXPECT_FALSE(st.CanRedo());
    EXPECT_EQ(st.Count(), 1);

    st.Reset(true);
    st.CreateUndo(ufKindAllData, 0, 0, 0, QString());
    ed.data = {1, 2, 3};
    ASSERT_TRUE(st.Undo());
    // After the whole-data undo the data is ten bytes again; byte 9 changing is seen only by a
    // whole-data check.
    ed.data[9] = 0x00;  // outside any range: only the whole-data check sees it
    const auto data2 = ed.data;
    EXPECT_TRUE(st.CanRedo());
    EXPECT_FALSE(st.Redo());
    EXPECT_EQ(ed.data, data2);
    EXPECT_FALSE(st.CanRedo());

    // Unchanged data still redoes.
    Type(0, 0xAB);
    ASSERT_TRUE(st.Undo());
    EXPECT_TRUE(st.CanRedo());
    EXPECT_TRUE(st.Redo());
}

// Every redo ends by setting the mark of its position to the block's first
// byte flag, which only a changed-bytes block carries; no other mark moves.
TEST_F(UndoStore, RedoSetsTheMarkAtItsPositionOnly)
{
    const auto removal = [&] { Remove(3, 2); };
    const auto insertion = [&] { Insert(1, {5, 6}); };
    const auto replacement = [&] { ReplaceRange(4, 2, {5, 6, 7}); };
    const auto appending = [&] { Append({1, 2}); };
    struct Case {
        const char* name;
        std::function<void()> edit;
        int pos;
    };
    for (const Case& c : {Case{"remove", removal, 3}, Case{"insert", insertion, 1}, Case{"replace", replacement, 4},
                          Case{"append", appending, 10}}) {
        SCOPED_TRACE(c.name);
        st.Reset(true);
        ed.data = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
        c.edit();
        ASSERT_TRUE(st.Undo());
        // Every mark is set, including two past the end, so any mark the redo touches shows.
        ed.marks.assign(ed.data.size() + 2, true);
        ed.log.clear();
        ASSERT_TRUE(st.Redo());
        // Each redo ends with Changed, after the InCharField state and then the mark at its
        // position.
        EXPECT_EQ(ed.log.back(), "Changed");
        EXPECT_TRUE(InOrder(ed.log, {"InCharField", ("SetChanged " + std::to_string(c.pos)).c_str()}));
        EXPECT_TRUE(ed.Marked(c.pos - 1));
        // For these kinds the block's first-byte flag is clear, so only the mark at the step's
        // position becomes false.
        EXPECT_FALSE(ed.Marked(c.pos));
        EXPECT_TRUE(ed.Marked(c.pos + 1));
    }

    // A changed-bytes redo puts the marks the bytes had before the undo.
    st.Reset(true);
    ed.marks.clear();
    // Typing sets mark 2. The undo clears it, and the redo block saved it as set.
    Type(2, 0xAB);
    ASSERT_TRUE(st.Undo());
    ASSERT_FALSE(ed.Marked(2));
    ASSERT_TRUE(st.Redo());
    EXPECT_TRUE(ed.Marked(2));
}

// The undo of a replacement cuts the marks one byte before the range.
TEST_F(UndoStore, ReplaceUndoCutsTheMarksFromTheByteBeforeTheRange)
{
    ed.marks = {true, true, true, true};
    // The helper cuts marks from 4, leaving the four set marks; setting mark 3 afterwards shows
    // the undo cuts from 4 - 1 = 3.
    ReplaceRange(4, 2, {1});
    ed.SetChanged(3, true);
    ASSERT_TRUE(st.Undo());
    EXPECT_TRUE(ed.Marked(2));
    EXPECT_FALSE(ed.Marked(3));
    EXPECT_FALSE(ed.Marked(4));

    st.Reset(true);
    ed.marks = {true, true};
    // At position 0 there is no byte before the range, and marks 0 and 1 both end up clear.
    ReplaceRange(0, 1, {7, 8});
    ed.SetChanged(1, true);
    ASSERT_TRUE(st.Undo());
    EXPECT_FALSE(ed.Marked(0));
    EXPECT_FALSE(ed.Marked(1));
}

// ---- snapshots -------------------------------------------------------------------------

TEST_F(UndoStore, RestoringASnapshotLeavesNoStepBehind)
{
    Type(0, 0xA0, QStringLiteral("typed"));
    const auto bytes = st.Bytes();
    ed.bookmarks[0] = {8, false};
    const auto snap = st.Snapshot();
    Remove(2, 3);  // recorded, then the edit "fails"
    // The recorded removal shifted the bookmark from 8 to 5; restoring the snapshot must move it
    // back.
    EXPECT_EQ(ed.bookmarks[0].mPosition, 5);
    st.RestoreSnapshot(snap);
    EXPECT_EQ(st.Bytes(), bytes);
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Description(), "typed");
    EXPECT_EQ(ed.bookmarks[0].mPosition, 8);
    // The snapshot also brings back the modified flag as it was when taken, true here and false
    // below.
    EXPECT_TRUE(ed.modified);

    ed.modified = false;
    const auto snap2 = st.Snapshot();
    Type(1, 0xA1);
    st.RestoreSnapshot(snap2);
    EXPECT_FALSE(ed.modified);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[0], 0x00);

    // The step a failed edit recorded ended the redo; the redo comes back.
    const auto snap3 = st.Snapshot();
    // The new step ends the redo made by the undo just before.
    Type(3, 0xA3);
    EXPECT_FALSE(st.CanRedo());
    st.RestoreSnapshot(snap3);
    ASSERT_TRUE(st.CanRedo());
    // The snapshot restores only the store, so the byte the edit wrote is put back by hand before
    // the redo.
    ed.data[3] = 0x33;  // what the failed edit wrote is gone again
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.data[0], 0xA0);
    EXPECT_EQ(st.Description(), "typed");
}

TEST_F(UndoStore, SnapshotBringsBackTheStepsTheLimitDropped)
{
    ed.maxUndo = 100;
    for (int i = 0; i < 3; ++i)
        Type(i, std::uint8_t(0xA0 + i));
    const auto bytes = st.Bytes();
    const auto snap = st.Snapshot();
    // Under the 100-byte limit the fourth step drops the first; the snapshot brings that record
    // back byte for byte.
    Type(5, 0xA5);  // drops the first
    EXPECT_EQ(I32At(st.Bytes(), 12), 1);
    st.RestoreSnapshot(snap);
    EXPECT_EQ(st.Bytes(), bytes);
    EXPECT_EQ(st.Count(), 3);

    // Many steps on, with the buffer compacted in between, the snapshot still
    // drops only what came after it.
    for (int i = 0; i < 200; ++i)
        Type(i % 10, std::uint8_t(i));
    const auto bytes2 = st.Bytes();
    const auto snap2 = st.Snapshot();
    Type(7, 0x01);
    st.RestoreSnapshot(snap2);
    EXPECT_EQ(st.Bytes(), bytes2);
    // The limit keeps three 34-byte steps, so after the restore the count is 3 again.
    EXPECT_EQ(st.Count(), 3);
}

TEST_F(UndoStore, SnapshotNeverBringsBackAResetStore)
{
    Type(0, 0xA0);
    Type(1, 0xA1);
    ASSERT_TRUE(st.Undo());
    const auto snap = st.Snapshot();
    st.Reset(true);
    // A snapshot taken before Reset(true) restores nothing: the store stays empty and without a
    // redo.
    st.RestoreSnapshot(snap);
    EXPECT_EQ(st.Count(), 0);
    EXPECT_EQ(st.Size(), 0);
    EXPECT_FALSE(st.CanUndo());
    EXPECT_FALSE(st.CanRedo());
}

// ---- count --------------------------------------------------------------------------------

TEST_F(UndoStore, CountTakesAPositiveValueAsGivenAndResetsAtZeroOrBelow)
{
    Type(0, 1);
    Type(1, 2);
    Type(2, 3);
    ASSERT_TRUE(st.Undo());
    // The count is taken as given, though the stream holds two 68-byte records.
    st.SetCount(10);
    EXPECT_EQ(st.Count(), 10);
    EXPECT_EQ(st.Size(), 2 * 34);
    // Beyond the records the stream holds, an undo finds none and empties the store.
    ASSERT_TRUE(st.Undo());
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[0], 0x00);
    EXPECT_EQ(ed.data[1], 0x11);
    // The third undo finds no record, returns false and sets the count to 0; byte 0 stays
    // unchanged.
    EXPECT_FALSE(st.Undo());
    EXPECT_EQ(st.Count(), 0);
    EXPECT_EQ(ed.data[0], 0x00);

    Type(0, 1);
    Type(1, 2);
    // With the count at 1 only the newest step is undone; byte 0 keeps 1 even though its record is
    // still in the stream.
    st.SetCount(1);
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Size(), 2 * 34);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data[1], 0x11);
    EXPECT_EQ(st.Count(), 0);
    EXPECT_FALSE(st.CanUndo());
    EXPECT_EQ(ed.data[0], 1);
    // The newest record is read whatever the count says.
    EXPECT_EQ(st.UndoKind(), ufKindBytesChanged);
    TWQHUndoRec rec{};
    QString desc;
    EXPECT_EQ(st.ReadUndoRecord(rec, desc), ufKindBytesChanged);
    EXPECT_EQ(rec.Pos, 0u);

    Type(2, 3);
    Type(3, 4);
    ASSERT_TRUE(st.Undo());
    // A count at or below zero resets the store, but a redo made before stays.
    st.SetCount(-4);
    EXPECT_EQ(st.Count(), 0);
    EXPECT_EQ(st.Size(), 0);
    EXPECT_FALSE(st.CanUndo());
    EXPECT_TRUE(st.CanRedo()) << "a reset through the count keeps the redo";
}

TEST_F(UndoStore, RemoveLastUndoKeepsTheRecordForRedoWithoutTouchingData)
{
    Type(0, 1, QStringLiteral("a"));
    Type(1, 2, QStringLiteral("b"));
    st.RemoveLastUndo();
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Description(), "a");
    // Only the record goes: byte 1 keeps the value the step wrote.
    EXPECT_EQ(ed.data[1], 2);
}

// ---- whole-data snapshots ------------------------------------------------------

TEST_F(UndoStore, SnapshotRecordIsWrittenInFullWithDescriptionAndSelection)
{
    ed.caret = 7;
    ed.selStart = 2;
    ed.selEnd = 5;
    ed.selPosition = 5;
    ed.bpu = 2;
    st.CreateUndo(ufKindAllData, 0, 0, 0, QStringLiteral("ab"));

    std::vector<std::uint8_t> want;
    auto i32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            want.push_back(std::uint8_t(v >> (8 * k)));
    };
    // 29 head bytes, 10 data bytes, "ab" as 4 UTF-16 bytes, a 4-byte character count, a 12-byte
    // selection block and the trailing length: 63.
    const std::uint32_t len = 29 + 10 + 4 + 4 + 12 + 4;
    i32(len);
    i32(UndoBit(ufKindAllData) | UndoBit(ufFlagHasSelection) | UndoBit(ufFlagHasDescription));
    // A whole-data step stores the caret itself, 7, unlike a selection step, and writes the data
    // size into count.
    i32(7);   // caret
    i32(0);   // position
    i32(10);  // count: the data size
    i32(0);
    want.push_back(tkAsIs);
    i32(2);
    want.insert(want.end(), ed.data.begin(), ed.data.end());
    want.insert(want.end(), {'a', 0, 'b', 0});
    i32(2);
    i32(2);
    i32(5);
    i32(5);
    i32(len);
    EXPECT_EQ(st.Bytes(), want);
}

// Undo takes the record off either by keeping the stream's block (when the
// record is most of it) or by copying it out; redo must put back the same bytes.
TEST_F(UndoStore, UndoneSnapshotGoesBackIntoTheStreamUnchangedOnRedo)
{
    // With one older step the snapshot record follows 34 bytes; with four it follows 136. This
    // drives both ways the undo can take it off.
    for (int before : {1, 4}) {
        SCOPED_TRACE(before);
        st.Reset(true);
        ed.data.assign(20, 0x5A);
        for (int i = 0; i < before; ++i)
            Type(i, std::uint8_t(0xC0 + i));
        const auto original = ed.data;
        st.CreateUndo(ufKindAllData, 0, 0, 0, QStringLiteral("all"));
        ed.data.assign(20, 0x01);
        const auto stream = st.Bytes();

        ASSERT_TRUE(st.Undo());
        EXPECT_EQ(ed.data, original);
        EXPECT_EQ(st.Count(), before);
        // After the undo the stream holds just the older steps, 34 bytes each.
        EXPECT_EQ(st.Bytes(), std::vector<std::uint8_t>(stream.begin(), stream.begin() + 34 * before));

        ASSERT_TRUE(st.Redo());
        EXPECT_EQ(ed.data, std::vector<std::uint8_t>(20, 0x01));
        // The redo must put the snapshot record back exactly as it was.
        EXPECT_EQ(st.Bytes(), stream);
        EXPECT_EQ(st.Description(), "all");

        // The steps recorded after it sit behind it in the same stream.
        Type(3, 0x77);
        ASSERT_TRUE(st.Undo());
        ASSERT_TRUE(st.Undo());
        EXPECT_EQ(ed.data, original);
        for (int i = 0; i < before; ++i)
            ASSERT_TRUE(st.Undo());
        EXPECT_EQ(ed.data, std::vector<std::uint8_t>(20, 0x5A));
        EXPECT_FALSE(st.CanUndo());
    }
}

TEST_F(UndoStore, ManySmallStepsAfterABigSnapshotKeepEveryRecordIntact)
{
    // 100000 bytes make one large record, and 300 small ones follow it.
    ed.data.assign(100000, 0x33);
    st.CreateUndo(ufKindAllData, 0, 0, 0, QString());
    for (int i = 0; i < 300; ++i)
        Type(i, std::uint8_t(i));
    const auto b = st.Bytes();
    // 29 + 100000 + 4 bytes for the snapshot, then 300 × 34.
    ASSERT_EQ(b.size(), 29u + 100000 + 4 + 300 * 34);
    for (int i = 0; i < 300; ++i) {
        const size_t at = 29 + 100000 + 4 + size_t(i) * 34;
        ASSERT_EQ(I32At(b, at), 34);
        ASSERT_EQ(I32At(b, at + 12), i);
    }
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(st.Undo());
    // The data is replaced with five bytes before the last undo; the snapshot undo still brings
    // all 100000 back.
    ed.data.assign(5, 0);
    ASSERT_TRUE(st.Undo());
    EXPECT_EQ(ed.data, std::vector<std::uint8_t>(100000, 0x33));
}

TEST_F(UndoStore, FailedReadWhileRecordingLeavesStoreAndRedoAsTheyWere)
{
    Type(0, 0xA0, QStringLiteral("one"));
    Type(1, 0xA1, QStringLiteral("two"));
    ASSERT_TRUE(st.Undo());
    const auto stream = st.Bytes();

    ed.failReads = true;
    // Both recordings read the data, so both throw while reads fail.
    EXPECT_THROW(st.CreateUndo(ufKindAllData, 0, 0, 0, QStringLiteral("all")), EWQHexEditor);
    EXPECT_THROW(st.CreateUndo(ufKindBytesChanged, 3, 1, 0, QString()), EWQHexEditor);
    ed.failReads = false;

    // The stream, count, description and redo are as they were before the failed calls.
    EXPECT_EQ(st.Bytes(), stream);
    EXPECT_EQ(st.Count(), 1);
    EXPECT_EQ(st.Description(), "one");
    ASSERT_TRUE(st.CanRedo());
    ASSERT_TRUE(st.Redo());
    EXPECT_EQ(ed.data[1], 0xA1);
    EXPECT_EQ(st.Count(), 2);
}

TEST_F(UndoStore, PlaceholderByteIsZeroWhereAnOlderRecordLay)
{
    for (int i = 0; i < 4; ++i)
        Type(i, 0xF0);
    // That record is taken off again, and the insert record written next lies where it was.
    Type(5, 0xF1);  // its data area holds 0x55
    st.RemoveLastUndo();
    st.CreateUndo(ufKindInsertBuffer, 5, 3, 0, QString());
    st.CreateUndo(ufKindSelection, 2, 1, 0, QString());
    const auto b = st.Bytes();
    ASSERT_EQ(b.size(), 4u * 34 + 34 + 46);  // a selection step carries its block
    // Neither the insert record nor the selection record takes up the old 0x55: both placeholder
    // bytes are zero.
    EXPECT_EQ(b[4 * 34 + 29], 0);
    EXPECT_EQ(b[5 * 34 + 29], 0);
}

// The redo of a whole-data step checks all of the data the undo left, not
// just its first part.
TEST_F(UndoStore, WholeDataRedoSeesAnyChangeToTheDataTheUndoLeft)
{
    const int n = 200000;
    std::vector<std::uint8_t> original(n);
    for (int i = 0; i < n; ++i)
        original[size_t(i)] = std::uint8_t(i * 7);
    const std::vector<std::uint8_t> edited(n, 0xEE);

    // -1 leaves the data alone. The other offsets change one byte at both ends and on both sides
    // of 65536.
    for (int at : {-1, 0, 65535, 65536, n - 1}) {
        SCOPED_TRACE(at);
        st.Reset(true);
        ed.data = original;
        st.CreateUndo(ufKindAllData, 0, 0, 0, QString());
        ed.data = edited;
        ASSERT_TRUE(st.Undo());
        ASSERT_EQ(ed.data, original);
        if (at < 0) {
            EXPECT_TRUE(st.Redo());
            EXPECT_EQ(ed.data, edited);
            continue;
        }
        // Flipping the low bit of one byte is the smallest change the redo must still detect.
        ed.data[size_t(at)] ^= 0x01;
        const auto changed = ed.data;
        EXPECT_FALSE(st.Redo());
        EXPECT_EQ(ed.data, changed);
        EXPECT_FALSE(st.CanRedo());
    }
}

} // namespace
