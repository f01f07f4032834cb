// The insert-mode point correction, and what presses, drags and the drag's
// timer do with the corrected point, on a shown control.
#include "caret_mouse.h"

#include <algorithm>
#include <gtest/gtest.h>

using carettest::CaretPos;
using carettest::CellPoint;
using carettest::LoadBytes;
using carettest::Pump;
using carettest::CaretMouse;

namespace {

// ---- point correction ----

TEST_F(CaretMouse, OverwriteModeTakesTheCellUnderThePointer)
{
    Show(100);
    EXPECT_EQ(Corrected(CellPoint(ed, 3, 2, 0.9)), GridCoord(3, 2));
    EXPECT_EQ(Corrected(CellPoint(ed, 50, 2, 0.9)), GridCoord(50, 2));
    EXPECT_EQ(Corrected(CellPoint(ed, 33, 4, 0.9)), GridCoord(33, 4));
}

TEST_F(CaretMouse, InsertModeRightHalfMeansAfterTheByte)
{
    Show(100);
    ed.SetInsertMode(true);
    // Second digit of byte 0 -> first digit of byte 1.
    EXPECT_EQ(Corrected(CellPoint(ed, 3, 2, 0.9)), GridCoord(4, 2));
    // Left half stays.
    EXPECT_EQ(Corrected(CellPoint(ed, 3, 2, 0.1)), GridCoord(3, 2));
    // A character's right half is the next character.
    EXPECT_EQ(Corrected(CellPoint(ed, 36, 2, 0.9)), GridCoord(37, 2));
}

TEST_F(CaretMouse, InsertModeRightHalfAtTheRowEndWrapsToTheNextRow)
{
    Show(100);
    ed.SetInsertMode(true);
    QPoint p = CellPoint(ed, 33, 2, 0.95);
    int x = p.x(), y = p.y();
    EXPECT_EQ(ed.CheckMouseCoord(x, y), GridCoord(2, 3));
    EXPECT_EQ(ed.MouseCoord(x, y), GridCoord(2, 3)) << "the corrected point lies in that cell";

    p = CellPoint(ed, 50, 2, 0.95);
    x = p.x(), y = p.y();
    EXPECT_EQ(ed.CheckMouseCoord(x, y), GridCoord(35, 3));
    EXPECT_EQ(ed.MouseCoord(x, y), GridCoord(35, 3));
}

// Step 1 of the correction holds for any column but the two last ones: the
// gutter's right half means the separator, the separator's right part the
// first digit.
TEST_F(CaretMouse, InsertModeCorrectsTheFixedColumnsToo)
{
    Show(100);
    const int h = ed.CharWidth() / 2;
    const TRect gutter = ed.CellRect(0, 3);
    const TRect sep = ed.CellRect(1, 3);
    ASSERT_GT(sep.Right - sep.Left, h + 1) << "the separator has a right part";
    const QPoint gutterRight(gutter.Right - 2, gutter.Top + 2);
    const QPoint sepLeft(sep.Left + h - 1, sep.Top + 2);
    const QPoint sepRight(sep.Left + h + 1, sep.Top + 2);
    EXPECT_EQ(Corrected(gutterRight), GridCoord(0, 3)) << "overwrite mode corrects nothing";
    EXPECT_EQ(Corrected(sepRight), GridCoord(1, 3));

    ed.SetInsertMode(true);
    EXPECT_EQ(Corrected(gutterRight), GridCoord(1, 3));
    EXPECT_EQ(Corrected(sepLeft), GridCoord(1, 3));
    int x = sepRight.x(), y = sepRight.y();
    EXPECT_EQ(ed.CheckMouseCoord(x, y), GridCoord(2, 3));
    EXPECT_EQ(x, sep.Right + 1);
    EXPECT_EQ(ed.MouseCoord(x, y), GridCoord(2, 3)) << "the corrected point lies in that cell";
}

// In insert mode a press on the separator's right part is one on the row's
// first digit: the caret moves, the change is notified and a drag selects
// from there. Its left part, and its right part in overwrite mode, take no
// press.
TEST_F(CaretMouse, InsertModePressOnTheSeparatorsRightPartActsOnTheFirstDigit)
{
    Show(100);
    ed.SetInsertMode(true);
    const auto sepPoint = [&](int row, int offset) {
        const TRect sep = ed.CellRect(1, row);
        return QPoint(sep.Left + ed.CharWidth() / 2 + offset, (sep.Top + sep.Bottom) / 2);
    };
    int changes = 0;
    ed.SetOnSelectionChanged([&](QObject*) { ++changes; });
    ed.SetSelStart(40);
    ed.NewSelection(40, 45);
    Pump();
    changes = 0;

    LeftDown();
    QtPress(sepPoint(3, 1));
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(2, 3));
    EXPECT_EQ(ed.SelPosition(), -1);
    EXPECT_EQ(ed.GridState(), gsSelecting);
    EXPECT_TRUE(ed.IsSelecting());
    LeftUp();
    QtRelease(sepPoint(3, 1));
    Pump();
    EXPECT_EQ(CaretPos(ed), 16);
    EXPECT_EQ(ed.GridState(), gsNormal);
    EXPECT_EQ(changes, 1);

    // Press, drag onto the data before byte 36, release.
    LeftDown();
    QtPress(sepPoint(4, 1));
    EXPECT_EQ(CaretPos(ed), 32);
    QtDrag(Hex(36, 0.1));
    LeftUp();
    QtRelease(Hex(36, 0.1));
    EXPECT_EQ(ed.RawSelStart(), 32);
    EXPECT_EQ(ed.RawSelEnd(), 35);
    EXPECT_EQ(CaretPos(ed), 36);

    for (const bool insert : {true, false}) {
        ed.SetInsertMode(insert);
        const QPoint p = sepPoint(5, insert ? -1 : 1);
        LeftDown();
        QtPress(p);
        EXPECT_EQ(ed.GridState(), gsNormal) << "insert mode " << insert;
        LeftUp();
        QtRelease(p);
        EXPECT_EQ(CaretPos(ed), 36) << "insert mode " << insert;
        EXPECT_EQ(ed.RawSelStart(), 32) << "insert mode " << insert;
        EXPECT_EQ(ed.RawSelEnd(), 35) << "insert mode " << insert;
    }
}

// The first digit that a row end wraps to may be scrolled away to the left:
// the corrected point names no cell, and the press still takes that digit.
TEST_F(CaretMouse, InsertModePressWrappingToAFirstDigitScrolledAwayTakesIt)
{
    Show(4096, 300, 200);
    ed.SetInsertMode(true);
    ed.SetLeftCol(20);
    const QPoint p = CellPoint(ed, 33, 3, 0.95);
    int x = p.x(), y = p.y();
    ASSERT_EQ(ed.CheckMouseCoord(x, y), GridCoord(2, 4));
    ASSERT_EQ(x, -1);
    LeftDown();
    QtPress(p);
    EXPECT_EQ(CaretPos(ed), 32);
    EXPECT_EQ(ed.GridState(), gsSelecting);
    LeftUp();
    QtRelease(p);
}

TEST_F(CaretMouse, InsertModePressesPutTheCaretAfterTheByte)
{
    Show(100);
    ed.SetInsertMode(true);
    LeftDown();
    Press(CellPoint(ed, 3, 2, 0.9));
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(4, 2));
    Press(CellPoint(ed, 33, 2, 0.95));
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(2, 3));
    Press(CellPoint(ed, 50, 3, 0.95));
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(35, 4));
}

TEST_F(CaretMouse, PointsOutsideTheCellsAreNotCorrected)
{
    Show(20);
    ed.SetInsertMode(true);
    // Below the last row, and right of the client area: only the coordinate
    // outside the cells is -1.
    const QPoint below(CellPoint(ed, 10, 2, 0.9).x(), ed.ClientHeight() - 3);
    const QPoint right(ed.ClientWidth() + 40, CellPoint(ed, 10, 2).y());
    for (const auto& [p, cell] : {std::pair{below, GridCoord(10, -1)}, std::pair{right, GridCoord(-1, 2)}}) {
        int x = p.x(), y = p.y();
        EXPECT_EQ(ed.CheckMouseCoord(x, y), cell);
        EXPECT_EQ(x, p.x()) << "not moved onto the next cell";
        EXPECT_EQ(y, p.y());
    }
}

// In insert mode the right half of a row's last cell means the next row; on
// the last row that is no cell, and a press there is one on no cell: the
// caret stays and nothing is dragged. Its left half selects as any cell.
TEST_F(CaretMouse, InsertModePressWrappingPastTheLastRowMovesNothingAndDragsNothing)
{
    const auto pressOnNoCell = [&](int col, int row) {
        const QPoint p = CellPoint(ed, col, row, 0.95);
        ASSERT_EQ(Corrected(p), GridCoord(-1, -1)) << col << ", " << row;
        ed.SetSelStart(5);
        QtPress(p);
        EXPECT_EQ(CaretPos(ed), 5) << col << ", " << row;
        EXPECT_EQ(ed.GridState(), gsNormal);
        EXPECT_FALSE(ed.IsSelecting());
        QtDrag(Hex(20));
        EXPECT_EQ(CaretPos(ed), 5);
        EXPECT_EQ(ed.SelPosition(), -1);
        QtRelease(Hex(20));
        EXPECT_EQ(CaretPos(ed), 5);
    };

    Show(40);  // rows 2..4: bytes 32..39 and the append position on row 4
    ed.SetInsertMode(true);
    ASSERT_EQ(ed.RowCount(), 5);
    pressOnNoCell(33, 4);
    pressOnNoCell(50, 4);
    // The left half of the last digit lies past the data: the caret goes to
    // the append position and the drag selects from there.
    QtPress(CellPoint(ed, 33, 4, 0.1));
    EXPECT_EQ(CaretPos(ed), 40);
    EXPECT_TRUE(ed.IsSelecting());
    QtDrag(Hex(36, 0.1));
    QtRelease(Hex(36, 0.1));
    EXPECT_EQ(ed.RawSelStart(), 36);
    EXPECT_EQ(ed.RawSelEnd(), 39);

    LoadBytes(ed, 32);  // row 4 holds only the append position
    Pump();
    ASSERT_EQ(ed.RowCount(), 5);
    pressOnNoCell(50, 4);
    pressOnNoCell(33, 4);
    // On row 3 the wrap lands on the append row's character.
    QtPress(CellPoint(ed, 50, 3, 0.95));
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(35, 4));
    QtDrag(CellPoint(ed, 35 + 12, 3, 0.1));
    QtRelease(CellPoint(ed, 35 + 12, 3, 0.1));
    EXPECT_EQ(ed.RawSelStart(), 28);
    EXPECT_EQ(ed.RawSelEnd(), 31);
}

// In insert mode the right half of a row's last digit means the next row;
// on the row cut at the bottom that row lies below the view, and the grid is
// handed that corrected point, not the pressed one.
TEST_F(CaretMouse, InsertModePressWrappingBelowTheViewGivesTheGridTheCorrectedPoint)
{
    Show(4096, 760, 300);
    ed.SetInsertMode(true);
    // Eight whole data rows (2..9) and half of row 10.
    const int rowH = ed.RowHeights(2);
    ed.resize(760, ed.CellRect(2, 2).Top + 8 * rowH + rowH / 2 + ed.height() - ed.ClientHeight());
    Pump();
    ASSERT_EQ(ed.VisibleRowCount(), 8);
    const TRect cut = ed.CellRect(33, 10);
    ASSERT_LT(cut.Bottom - cut.Top, rowH);
    const QPoint p(cut.Right - 1, cut.Top + 1);
    int x = p.x(), y = p.y();
    EXPECT_EQ(ed.CheckMouseCoord(x, y), GridCoord(2, 11));
    ASSERT_GT(y, ed.ClientHeight());
    EXPECT_EQ(ed.MouseCoord(x, y), GridCoord(2, 11)) << "the corrected point names the cell below the view";

    ed.asked.clear();
    QtPress(p);
    // The pointer stays on the cut row, where the drag's timer goes on down
    // once it ticks (a slow build lets it tick before these checks).
    ASSERT_FALSE(ed.asked.empty());
    EXPECT_EQ(ed.asked.front(), GridCoord(2, 11)) << "the grid starts at the corrected cell";
    EXPECT_EQ(std::count(ed.asked.begin(), ed.asked.end(), GridCoord(33, 10)), 0) << "the pressed cell is never asked for";
    EXPECT_EQ(ed.Col(), 2);
    EXPECT_GE(ed.Row(), 11);
    EXPECT_GE(ed.TopRow(), 4);
    EXPECT_EQ(ed.GridState(), gsSelecting);
    QtDrag(CellPoint(ed, 10, 11, 0.1));  // before byte 148
    EXPECT_EQ(ed.RawSelStart(), 144);
    EXPECT_EQ(ed.RawSelEnd(), 147);
    QtRelease(CellPoint(ed, 10, 11, 0.1));
}

// A point held beside the view is corrected as one inside it.
TEST_F(CaretMouse, InsertModeCorrectsPointsBesideTheView)
{
    Show(4096, 300, 200);
    ed.SetInsertMode(true);
    // The right half of byte 1's second digit (column 5), rows below the view.
    const int row = ed.TopRow() + ed.VisibleRowCount() + 3;
    const TRect below = ed.CellBounds(5, row);
    ASSERT_GT(below.Top, ed.ClientHeight());
    int x = below.Right - 2, y = below.Top + 1;
    EXPECT_EQ(ed.CheckMouseCoord(x, y), GridCoord(6, row));
    EXPECT_EQ(ed.MouseCoord(x, y), GridCoord(6, row)) << "the corrected point lies in that cell";

    // Right of the view, on an odd column: the right half means the next byte.
    const int col = (ed.LeftCol() + ed.VisibleColCount() + 3) | 1;
    ASSERT_LT(col, 33);
    const TRect right = ed.CellBounds(col, 3);
    ASSERT_GT(right.Left, ed.ClientWidth());
    x = right.Right - 2, y = right.Top + 1;
    EXPECT_EQ(ed.CheckMouseCoord(x, y), GridCoord(col + 1, 3));
    EXPECT_EQ(ed.MouseCoord(x, y), GridCoord(col + 1, 3));
    // Its left half stays on it.
    x = right.Left + 1, y = right.Top + 1;
    EXPECT_EQ(ed.CheckMouseCoord(x, y), GridCoord(col, 3));
}

// Held right of the view in insert mode, the drag goes on to the last column
// as in overwrite mode: a point beside the view counts as its row's last cell,
// also where the correction would wrap it past the last row. The caret stops
// at the row's last caret place, the view moves on one column per tick.
TEST_F(CaretMouse, InsertModeDragHeldRightGoesOnToTheLastColumn)
{
    ProgramLook();
    Show(4095, 300, 200);  // the last row: bytes 4080..4094 and the append position
    ed.SetInsertMode(true);
    const int lastRow = ed.RowCount() - 1;
    ASSERT_EQ(lastRow, 257);
    ASSERT_GT(ed.MaxLeftCol(), 20) << "the hex field is wider than the view";
    struct Hold {
        int Row;
        int Beyond;    // pixels right of the view
        int LastCol;   // the row's last caret place in the hex field
        int SelEnd;
    };
    // 150 px out the pointer starts on the right half of the last digit,
    // which wraps past the last row; 350 px out it is right of every column.
    for (const Hold& h : {Hold{lastRow, 20, 32, 4094}, Hold{lastRow, 150, 32, 4094}, Hold{lastRow, 350, 32, 4094},
                          Hold{lastRow - 1, 20, 33, 4078}, Hold{lastRow - 1, 350, 33, 4078}}) {
        ed.ResetSelection(true);
        ed.SetLeftCol(2);
        ed.SetTopRow(ed.MaxTopRow());
        const int first = (h.Row - 2) * 16;
        const QPoint held(ed.ClientWidth() + h.Beyond, CellPoint(ed, 2, h.Row).y());
        LeftDown();
        QtPress(CellPoint(ed, 2, h.Row, 0.1));
        ASSERT_EQ(CaretPos(ed), first);
        if (h.Row == lastRow && h.Beyond == 150) {
            int x = held.x(), y = held.y();
            ASSERT_EQ(ed.CheckMouseCoord(x, y), GridCoord(-1, -1));
        }
        QtDrag(held);
        std::vector<int> lefts{ed.LeftCol()};
        ed.SetOnTopLeftChanged([&](QObject*) {
            if (ed.LeftCol() != lefts.back())
                lefts.push_back(ed.LeftCol());
        });
        const bool reached = QTest::qWaitFor([&] { return ed.LeftCol() == ed.MaxLeftCol(); }, 30000);
        ed.SetOnTopLeftChanged({});
        LeftUp();
        QtRelease(held);
        ASSERT_TRUE(reached) << "row " << h.Row << ", " << h.Beyond << " px right: left column " << ed.LeftCol()
                             << " of " << ed.MaxLeftCol();
        for (std::size_t i = 1; i < lefts.size(); ++i)
            ASSERT_EQ(lefts[i], lefts[i - 1] + 1) << "change " << i << " of the left column";
        EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(h.LastCol, h.Row)) << h.Beyond << " px right";
        EXPECT_EQ(ed.GridState(), gsNormal);
        EXPECT_EQ(ed.RawSelStart(), first);
        EXPECT_EQ(ed.RawSelEnd(), h.SelEnd) << "the bytes before the caret";
    }
}

} // namespace
