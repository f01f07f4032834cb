// Drops onto the control through its drop target: placing rules, effects,
// files, malformed blocks and failures during the drop.
#include "hexeditor/ex/wqhclipboard.h"
#include "hexeditor/ex/wqhdataobject.h"
#include "hexeditor/ex/wqhdroptarget.h"
#include "hexeditor/ex/wqhexeditorex.h"
#include "hexeditor/ex/wqhformatseldialog.h"
#include "hexeditor/ex/wqhmimetable.h"
#include "hexeditor/ex/wqholeimport.h"
#include "hexeditor/wqhundo.h"
#include "platform/streams.h"
#include "support/fakes.h"

#include "fake_source.h"
#include "file_url_cases.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <map>

namespace {

// Makes the drop target and the loading flag public, so tests can call DragEnter and Drop directly
// and fake a load in progress.
class Editor : public TWQHexEditorEx {
public:
    using TWQHexEditorEx::FDropTarget;
    using TWQHexEditorEx::FIsLoading;
};

QByteArray Data(const Editor& ed)
{
    QByteArray out(ed.DataSize(), 0);
    // An empty control has nothing to read, so the read is skipped and an empty array returned.
    if (ed.DataSize() > 0)
        ed.ReadBuffer(out.data(), 0, ed.DataSize());
    return out;
}

QByteArray Counting(int n)
{
    QByteArray b(n, 0);
    // Byte i holds i, so any shift shows in the values: an insert before position 5 leaves 04 just
    // ahead of the new bytes and 05 just after them.
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(i);
    return b;
}

class ImportDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Large enough to lay out rows of cells, since At works from cell rectangles.
        ed.resize(900, 700);
        Load(Counting(100));
        ed.SetOleDragDrop(true);
    }
    void Load(const QByteArray& bytes)
    {
        platform::TMemoryStream s;
        s.Write(bytes.constData(), bytes.size());
        // Rewound before loading, because the write leaves the position after the last byte.
        s.Seek(0, platform::SeekOrigin::Begin);
        ed.LoadFromStream(s);
    }
    // A point over the hex digits of a data position.
    TPoint At(int pos) const
    {
        const int bpr = ed.BytesPerRow();
        // By this formula each byte spans two digit cells after two leading columns and rows. With
        // 16 bytes a row, position 5 lies at column 12, row 2.
        const TRect r = ed.CellRect(2 + 2 * (pos % bpr), 2 + pos / bpr);
        // One pixel in from the cell's left edge and halfway down, so the point falls inside the
        // first digit.
        return TPoint{r.Left + 1, (r.Top + r.Bottom) / 2};
    }
    HRESULT DropAt(IDataObject* obj, int pos, DWORD keys, DWORD& effect)
    {
        // DragEnter gets its own copy of the allowed effects, so only Drop changes the caller's
        // value; Drop's result is the one returned.
        DWORD enterEffect = effect;
        ed.FDropTarget->DragEnter(obj, keys, At(pos), enterEffect);
        return ed.FDropTarget->Drop(obj, keys, At(pos), effect);
    }

    // Records what the control shows to the user; the failure tests read fakes.ui.exceptions.
    testsupport::ScopedPlatformFakes fakes;
    Editor ed;
    const TWQHClipFormats& ids = WQHClipFormats();
};

} // namespace

TEST_F(ImportDrop, ForeignTextIsInsertedAtTheMarkAsACopy)
{
    FakeSource src;
    // CF_TEXT with its zero terminator. Only A and B are inserted, taking the data from 100 to 102
    // bytes.
    src.blocks = {{CF_TEXT, QByteArray("AB\0", 3)}};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(DropAt(&src, 5, 0, effect), S_OK);
    // With no key held, copy is picked from copy or move.
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(ed.DataSize(), 102);
    EXPECT_EQ(Data(ed).mid(4, 4), QByteArray("\x04" "AB" "\x05", 4));
    EXPECT_EQ(ed.UndoDescription(), QStringLiteral("Data dropped"));
}

TEST_F(ImportDrop, HexTextIsNeverDecodedOnDrop)
{
    ed.SetClipboardAsHexText(true);
    FakeSource src;
    // Even with hex text on, a drop inserts the characters 4 and 1, not one byte decoded from
    // them.
    src.blocks = {{CF_TEXT, QByteArray("41\0", 3)}};
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(DropAt(&src, 0, 0, effect), S_OK);
    EXPECT_EQ(Data(ed).left(2), QByteArray("41"));
}

TEST_F(ImportDrop, FixedSizeOverwritesInPlaceAndDropsNothingAtTheEnd)
{
    ed.SetNoSizeChange(true);
    FakeSource src;
    src.blocks = {{ids.Own, QByteArray("WQTH\x01\x00\x01\x00\x04\x00\x00\x00" "wxyz\0", 17)}};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Shift asks for a move.
    ASSERT_EQ(DropAt(&src, 98, MK_SHIFT, effect), S_OK);
    // A move into a fixed-size control is a copy for the source.
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(ed.DataSize(), 100);
    // Only w and x fit before the end at 100: positions 98 and 99 are overwritten, and 97 keeps
    // its 0x61.
    EXPECT_EQ(Data(ed).right(3), QByteArray("\x61wx", 3));

    // At the end there is nothing to overwrite: the drop is answered but
    // takes nothing, so a move leaves the source alone.
    const QByteArray before = Data(ed);
    const int steps = ed.UndoStorage().Count();
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(DropAt(&src, 100, 0, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Data(ed), before);
    // A drop that took nothing records no undo step.
    EXPECT_EQ(ed.UndoStorage().Count(), steps);
}

TEST_F(ImportDrop, MalformedOwnBlockFailsAndChangesNothing)
{
    FakeSource src;
    src.blocks = {{ids.Own, QByteArray("WQTH\x01\x00\x01\x00\x40\x00\x00\x00" "ab", 14)}};
    const QByteArray before = Data(ed);
    DWORD effect = DROPEFFECT_COPY;
    // The failure is returned, the effect cleared and no byte changed, so a move source would keep
    // its data.
    EXPECT_EQ(DropAt(&src, 5, 0, effect), E_FAIL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Data(ed), before);
}

TEST_F(ImportDrop, MediumThatIsNoMemoryBlockFails)
{
    FakeSource src;
    src.blocks = {{ids.Own, QByteArray("WQTH\x01\x00\x01\x00\x01\x00\x00\x00" "a", 13)}};
    // The data arrives on a stream medium instead of a memory block.
    src.tymed = TYMED_ISTREAM;
    const QByteArray before = Data(ed);
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(DropAt(&src, 5, 0, effect), E_FAIL);
    EXPECT_EQ(Data(ed), before);
}

TEST_F(ImportDrop, ReadOnlyViewRefusesEveryDrop)
{
    ed.SetReadOnlyView(true);
    FakeSource src;
    src.blocks = {{CF_TEXT, QByteArray("AB\0", 3)}};
    const QByteArray before = Data(ed);
    DWORD effect = DROPEFFECT_COPY;
    // Any refusal code passes; what matters is that nothing is taken.
    EXPECT_NE(DropAt(&src, 5, 0, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Data(ed), before);
}

TEST_F(ImportDrop, FilesGiveTheFirstContentOrWithShiftTheNames)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.bin"));
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("XYZ");
    f.close();
    const auto list = wqhimport::MakeDropFiles({a, QStringLiteral("/b")});
    FakeSource src;
    src.blocks = {{CF_HDROP, QByteArray(reinterpret_cast<const char*>(list.data()), list.size())}};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    ASSERT_EQ(DropAt(&src, 0, 0, effect), S_OK);
    // Copy is chosen over link when no key is held; only the first file's content is checked.
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(Data(ed).left(3), QByteArray("XYZ"));

    // Reloaded so the second drop starts from the same 100 bytes.
    Load(Counting(100));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(DropAt(&src, 0, MK_SHIFT, effect), S_OK);
    // Shift with all three effects allowed answers link and inserts the names instead of the
    // contents.
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    // The expected bytes come from the same helper, so this checks where the names land, not how
    // they are laid out.
    const auto names = wqhimport::FileNamesAsData({a, QStringLiteral("/b")}, 1 << 20);
    EXPECT_EQ(Data(ed).left(static_cast<int>(names.size())),
              QByteArray(reinterpret_cast<const char*>(names.data()), names.size()));
}

TEST_F(ImportDrop, MissingDroppedFileIsShownAndAnsweredFail)
{
    const auto list = wqhimport::MakeDropFiles({QStringLiteral("/no/such/file.bin")});
    FakeSource src;
    src.blocks = {{CF_HDROP, QByteArray(reinterpret_cast<const char*>(list.data()), list.size())}};
    const QByteArray before = Data(ed);
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(DropAt(&src, 0, 0, effect), E_FAIL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // The missing file is reported once through the control's exception display, with its path in
    // the message.
    ASSERT_EQ(fakes.ui.exceptions.size(), 1u);
    EXPECT_TRUE(fakes.ui.exceptions[0].contains(QStringLiteral("/no/such/file.bin")));
    EXPECT_EQ(Data(ed), before);
    // -1 means the drop mark is gone after the failure.
    EXPECT_EQ(ed.DropPosition(), -1);
}

TEST_F(ImportDrop, ExceptionFromTheSourceIsShownAndHidesTheMark)
{
    FakeSource src;
    src.blocks = {{CF_TEXT, QByteArray("AB\0", 3)}};
    // The fake source throws from GetData; the drop turns that into E_FAIL and one shown
    // exception.
    src.throwOnGet = true;
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(DropAt(&src, 3, 0, effect), E_FAIL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(fakes.ui.exceptions.size(), 1u);
    EXPECT_EQ(ed.DropPosition(), -1);
}

TEST_F(ImportDrop, DragEnterRefusesUnsupportedDataAndSwitchingOffRevokes)
{
    FakeSource src;
    src.blocks = {{0x7777, QByteArray("x", 1)}};
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(ed.FDropTarget->DragEnter(&src, 0, At(0), effect), S_FALSE);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // Refusing one drag does not switch drops off for the widget.
    EXPECT_TRUE(ed.acceptDrops());
    ed.SetOleDragDrop(false);
    // Switching off both deactivates the drop target and clears Qt's acceptDrops.
    EXPECT_FALSE(ed.FDropTarget->Active());
    EXPECT_FALSE(ed.acceptDrops());
}

TEST_F(ImportDrop, QtDragEventsInsideACellsEdgeMarkAndDropOnThatCell)
{
    ed.show();
    // Qt hands the drag to the scroll area, whose origin is outside the frame.
    ASSERT_NE(ed.viewport()->pos(), QPoint(0, 0));
    auto own = std::make_shared<TWQHDataObject>("ab", 2, QString(), false, false);
    TWQHMimeData mime(own, WQHNewMimeToken());
    // The last pixel of the second digit of position 5, in the scroll area's coordinates.
    const TRect r = ed.CellRect(2 + 2 * 5 + 1, 2);
    const QPoint edge = ed.viewport()->mapTo(&ed, QPoint(r.Right - 1, r.Bottom - 1));
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;

    QDragEnterEvent enter(edge, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ed, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(ed.DropPosition(), 5);
    QDragMoveEvent move(edge, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&ed, &move);
    EXPECT_EQ(ed.DropPosition(), 5) << "the mark stays on the cell under the pointer";
    QDropEvent drop(edge, actions, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&ed, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // With no modifier and copy or move allowed, the drop is done as a copy.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(Data(ed).mid(4, 4), QByteArray("\x04" "ab" "\x05", 4)) << "dropped before position 5";
}

TEST_F(ImportDrop, QtDropOfAUrlThatNamesNoFileHereGivesItsTextAndOfAFileHereItsContent)
{
    ed.show();
    int dialogs = 0;
    SetFormatSelDialogRunner([&](QDialog& d) {
        ++dialogs;
        // Stands in for the format dialog: counts its runs and picks plain text.
        static_cast<TFormatSelDialog&>(d).SelectFormat(CF_TEXT);
        return int(QDialog::Accepted);
    });
    const auto dropOn = [&](int pos, const QMimeData& md) {
        const TPoint at = At(pos);
        const QPoint p = ed.viewport()->mapTo(&ed, QPoint(at.X, at.Y));
        QDragEnterEvent enter(p, Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ed, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(p, Qt::CopyAction, &md, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&ed, &drop);
        return drop.isAccepted();
    };
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("f.bin"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("XYZ");
    f.close();
    // An empty host name would turn the this-machine cases into copies of the empty-host ones.
    ASSERT_FALSE(QSysInfo::machineHostName().isEmpty());
    for (const FileUrlCase& c : FileUrlCases(name)) {
        SCOPED_TRACE(c.url.toStdString());
        Load(Counting(100));
        dialogs = 0;
        QMimeData md;
        c.Fill(md);
        EXPECT_TRUE(dropOn(5, md));
        if (c.isFile) {
            EXPECT_EQ(dialogs, 0) << "a file list needs no choice";
            // A file here goes in as its content, XYZ before position 5, without asking.
            EXPECT_EQ(Data(ed), Counting(5) + QByteArray("XYZ") + Counting(100).mid(5));
        } else {
            EXPECT_EQ(dialogs, 1);
            // Otherwise the dialog is asked once, and the URL text goes in as Latin-1 bytes.
            EXPECT_EQ(Data(ed), Counting(5) + c.url.toLatin1() + Counting(100).mid(5));
        }
    }
    // The runner captures this test's locals, so it is cleared before they go out of scope.
    SetFormatSelDialogRunner({});
}

TEST_F(ImportDrop, SwitchingOnWhileLoadingWaitsForTheWindow)
{
    Editor loading;
    // Pretends a load is in progress when drops are switched on.
    loading.FIsLoading = true;
    loading.SetOleDragDrop(true);
    // The setting is kept even though the target stays inactive.
    EXPECT_TRUE(loading.OleDragDrop());
    EXPECT_FALSE(loading.FDropTarget->Active());
    EXPECT_FALSE(loading.acceptDrops());
    loading.FIsLoading = false;
    loading.show(); // the window's creation switches it on
    EXPECT_TRUE(loading.FDropTarget->Active());
    EXPECT_TRUE(loading.acceptDrops());
}
