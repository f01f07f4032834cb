// Mouse press, drag, release, refused cells, auto-scroll and the
// drag-and-drop mark, on a shown control (the insert-mode point correction
// has its own file).
#include "caret_mouse.h"

#include <QCursor>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using carettest::CaretPos;
using carettest::CellPoint;
using carettest::LoadBytes;
using carettest::Pump;
using carettest::CaretMouse;

namespace {

// ---- refused cells ----

TEST_F(CaretMouse, GapColumnPressGoesToTheRowsLastDigit)
{
    // Show(40) lays out rows 2..4 with 16 bytes a row: hex digits take columns 2..33, two per
    // byte, and column 34 is the gap before the characters at 35 and on.
    Show(40);
    LeftDown();
    // With the button held, a press on the gap column is moved back onto the row's last digit,
    // column 33. That is byte 15's second digit: (2 - 2) * 16 + 15 = 15.
    Press(CellPoint(ed, 34, 2, 0.5));
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(33, 2));
    EXPECT_EQ(CaretPos(ed), 15);
}

TEST_F(CaretMouse, GapColumnWithoutTheButtonIsRefused)
{
    Show(40);
    // No button is held here, so the move onto the gap column is refused outright. The caret stays
    // at column 8, row 3, where the first move put it.
    ed.MoveColRow(8, 3, true, true);
    ed.MoveColRow(34, 2, true, true);
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(8, 3));
}

TEST_F(CaretMouse, PressBeyondTheDataGoesToTheLastByte)
{
    Show(40);  // row 4 holds bytes 32..39
    LeftDown();
    // Column 2 + 2 * 14 is byte 14's place on row 4, but that row holds only bytes 32..39. The
    // press falls back to byte 39, whose first digit is column 2 + 2 * 7 = 16.
    Press(CellPoint(ed, 2 + 2 * 14, 4));
    EXPECT_EQ(CaretPos(ed), 39);
    EXPECT_EQ(ed.Col(), 2 + 2 * 7);
    EXPECT_FALSE(ed.InCharField());

    // Character column 35 + 12 lies past the data too, so it also ends on byte 39, but at that
    // byte's character cell, 35 + 7.
    Press(CellPoint(ed, 35 + 12, 4));
    EXPECT_EQ(CaretPos(ed), 39);
    EXPECT_EQ(ed.Col(), 35 + 7) << "in the field that was clicked";
}

TEST_F(CaretMouse, PressBeyondTheDataInInsertModeGoesToTheAppendPosition)
{
    Show(40);
    ed.SetInsertMode(true);
    LeftDown();
    // In insert mode the caret may stand after the last byte. Byte 40 is row 4's ninth place, with
    // its first digit at 2 + 2 * 8 = 18.
    Press(CellPoint(ed, 2 + 2 * 14, 4));
    EXPECT_EQ(CaretPos(ed), 40);
    EXPECT_EQ(ed.Col(), 2 + 2 * 8);
    // The second digit of the append position is no caret place either.
    ed.MoveColRow(2 + 2 * 8 + 1, 4, true, true);
    EXPECT_EQ(ed.Col(), 2 + 2 * 8);
}

TEST_F(CaretMouse, WithoutDataOnlyTheFirstCellsOfRowTwoTakeTheCaret)
{
    // With no data only the append position at byte 0 exists. Its first digit (column 2) and its
    // character (column 35) take the caret; moves onto columns 4, 36 or 3 leave it where it was,
    // and SelectCell reports the same refusal.
    Show(0);
    ASSERT_EQ(ed.DataSize(), 0);
    ed.MoveColRow(4, 2, true, true);
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(2, 2));
    ed.MoveColRow(35, 2, true, true);
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(35, 2));
    ed.MoveColRow(36, 2, true, true);
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(35, 2));
    ed.MoveColRow(3, 2, true, true);
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(35, 2));
    ed.MoveColRow(2, 2, true, true);
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(2, 2));
    EXPECT_FALSE(ed.SelectCell(3, 2));
    EXPECT_TRUE(ed.SelectCell(35, 2));
}

// ---- drag selection ----

TEST_F(CaretMouse, DragSelectsForwardAndBackward)
{
    Show(100);
    LeftDown();
    Press(Hex(9));
    EXPECT_TRUE(ed.IsSelecting());
    // The drag goes back from byte 9 to 3. The raw bounds are ordered while SelStart keeps the
    // anchor, 9, and the count is 9 - 3 + 1 = 7.
    Drag(Hex(3));
    EXPECT_EQ(ed.RawSelStart(), 3);
    EXPECT_EQ(ed.RawSelEnd(), 9);
    EXPECT_EQ(ed.SelStart(), 9) << "after a backward drag SelStart is the larger position";
    EXPECT_EQ(ed.SelEnd(), 3);
    EXPECT_EQ(ed.SelCount(), 7);

    // Past the anchor the selection turns round: 9..20, which is 12 bytes, still anchored at 9.
    Drag(Hex(20));
    EXPECT_EQ(ed.RawSelStart(), 9);
    EXPECT_EQ(ed.RawSelEnd(), 20);
    LeftUp();
    Release(Hex(20));
    EXPECT_EQ(ed.SelCount(), 12) << "the release keeps the selection";
}

TEST_F(CaretMouse, DragInUnitsOfFourSelectsWholeUnits)
{
    Show(20);
    // With 4 bytes a unit, byte 5 lies in unit 4..7 and byte 9 in unit 8..11, so the drag covers
    // 4..11.
    ed.SetBytesPerUnit(4);
    LeftDown();
    Press(Hex(5));
    Drag(Hex(9));
    EXPECT_EQ(ed.RawSelStart(), 4);
    EXPECT_EQ(ed.RawSelEnd(), 11);
}

TEST_F(CaretMouse, DragInUnitsStopsAtTheLastByte)
{
    // Ten bytes only: unit 8..11 is cut at byte 9, the last byte there is.
    Show(10);
    ed.SetBytesPerUnit(4);
    LeftDown();
    Press(Hex(5));
    Drag(Hex(9));
    EXPECT_EQ(ed.RawSelStart(), 4);
    EXPECT_EQ(ed.RawSelEnd(), 9);
}

TEST_F(CaretMouse, InsertModeDragBackAndForthOverOneUnit)
{
    // In insert mode the caret stands before a byte. Dragging from 5 back to 4 takes byte 4 alone.
    Show(100);
    ed.SetInsertMode(true);
    LeftDown();
    Press(Hex(5, 0.1));
    ASSERT_EQ(CaretPos(ed), 5);
    Drag(Hex(4, 0.1));
    EXPECT_EQ(ed.RawSelStart(), 4);
    EXPECT_EQ(ed.RawSelEnd(), 4) << "the byte at the caret (5) is not taken";
    // Back on the press point no byte is selected, yet the drag is still running. Going on to 8
    // then takes 5..7, the bytes before the caret.
    Drag(Hex(5, 0.1));
    EXPECT_EQ(ed.SelCount(), 0);
    EXPECT_EQ(ed.SelPosition(), -1);
    EXPECT_TRUE(ed.IsSelecting()) << "the drag goes on";
    Drag(Hex(8, 0.1));
    EXPECT_EQ(ed.RawSelStart(), 5);
    EXPECT_EQ(ed.RawSelEnd(), 7);
}

TEST_F(CaretMouse, DoubleClickPressDoesNotStartADrag)
{
    Show(100);
    LeftDown();
    Press(Hex(5));
    LeftUp();
    Release(Hex(5));
    // The second press of a double click comes with ssDouble.
    LeftDown();
    // The first click's release ended its drag. This press, flagged ssDouble, places the caret at
    // 5 without starting a selection.
    Press(Hex(5), ssLeft | ssDouble);
    EXPECT_FALSE(ed.IsSelecting());
    EXPECT_EQ(CaretPos(ed), 5);
}

TEST_F(CaretMouse, ManyDragStepsInOneTurnNotifyOnce)
{
    Show(100);
    int events = 0;
    ed.SetOnSelectionChanged([&](QObject*) { ++events; });
    Pump();
    // Zeroing after Pump drops whatever Show and the handler setup notified. The 27 drag steps
    // that follow, all in one event-loop turn, give a single notification once Pump runs.
    events = 0;
    LeftDown();
    Press(Hex(2));
    for (int p = 3; p < 30; ++p)
        Drag(Hex(p));
    Pump();
    EXPECT_EQ(events, 1);
}

TEST_F(CaretMouse, ShiftHeldExtendsAKeyboardSelection)
{
    // Caret at 2 with Shift held and selecting on: the move to byte 6 (column 2 + 2 * 6) extends
    // the selection to 2..6.
    Show(100);
    ed.SetSelStart(2);
    keys.held.insert(VK_SHIFT);
    ed.SetSelecting(true);
    ed.MoveColRow(2 + 2 * 6, 2, true, true);
    EXPECT_EQ(ed.RawSelStart(), 2);
    EXPECT_EQ(ed.RawSelEnd(), 6);
    keys.held.erase(VK_SHIFT);
    // Now neither Shift nor the left button is held, so this move ends the selection instead of
    // extending it.
    ed.MoveColRow(2 + 2 * 8, 2, true, true);
    EXPECT_EQ(ed.SelCount(), 0) << "a move without Shift or button ends it";
    EXPECT_FALSE(ed.IsSelecting());
}

// ---- press on the selection ----

TEST_F(CaretMouse, ClickOnTheSelectionClearsItAndPlacesTheCaret)
{
    // A press inside selection 2..8 arms a clear rather than moving the caret. The release on the
    // same cell does the clear and only then places the caret on byte 5.
    Show(100);
    ed.NewSelection(2, 8);
    LeftDown();
    Press(Hex(5));
    EXPECT_TRUE(ed.ClickClearArmed());
    EXPECT_EQ(ed.SelCount(), 7) << "the press alone keeps the selection";
    LeftUp();
    Release(Hex(5));
    EXPECT_FALSE(ed.ClickClearArmed());
    EXPECT_EQ(ed.SelCount(), 0);
    EXPECT_EQ(CaretPos(ed), 5);
}

TEST_F(CaretMouse, MovingOffThePressedCellDisarmsTheClick)
{
    Show(100);
    ed.NewSelection(2, 8);
    LeftDown();
    Press(Hex(5));
    // Moving from byte 5 to 7, still inside the selection, disarms the pending clear. The release
    // then keeps all seven bytes.
    Drag(Hex(7));
    EXPECT_FALSE(ed.ClickClearArmed());
    LeftUp();
    Release(Hex(7));
    EXPECT_EQ(ed.SelCount(), 7);
}

// Qt moves the pointer to the release point before it releases; a move onto
// no cell keeps the click armed.
TEST_F(CaretMouse, ArmedReleaseOnNoCellClearsTheSelectionAndLeavesTheCaret)
{
    Show(40);  // rows 2..4: below row 4 there is no cell
    ed.SetSelStart(10);
    ed.NewSelection(33, 37);
    LeftDown();
    QtPress(Hex(35));
    ASSERT_TRUE(ed.ClickClearArmed());
    ASSERT_EQ(CaretPos(ed), 10) << "a press on the selection leaves the caret";
    // Show(40) has no row below 4, so a point 3 px above the client bottom names no row (Y is -1).
    const QPoint below(Hex(35).x(), ed.ClientHeight() - 3);
    ASSERT_EQ(ed.MouseCoord(below.x(), below.y()).Y, -1);
    QtDrag(below);
    EXPECT_TRUE(ed.ClickClearArmed());
    LeftUp();
    // The release point is a few pixels on and still names no cell. The armed clear drops the
    // selection, and with no cell to take, the caret stays at 10.
    QtRelease(below + QPoint(9, 1));
    EXPECT_FALSE(ed.ClickClearArmed());
    EXPECT_EQ(ed.SelPosition(), -1);
    EXPECT_EQ(ed.SelCount(), 0);
    EXPECT_EQ(CaretPos(ed), 10);
}

TEST_F(CaretMouse, ArmedReleaseOnTheGutterClearsTheSelectionAndTakesTheRow)
{
    Show(40);
    ed.NewSelection(2, 8);
    LeftDown();
    Press(Hex(5));
    ASSERT_TRUE(ed.ClickClearArmed());
    const TRect gutter = ed.CellRect(0, 3);
    LeftUp();
    // The release lands on row 3's gutter after an armed press. The selection is cleared and the
    // caret takes that row's first digit, column 2.
    Release(QPoint(gutter.Left + 2, gutter.Top + 2));
    EXPECT_EQ(ed.SelPosition(), -1);
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(2, 3)) << "the first cell of the released row";
}

TEST_F(CaretMouse, PressOnTheGutterDoesNotMoveTheCaret)
{
    Show(100);
    ed.SetSelStart(20);
    LeftDown();
    const TRect gutter = ed.CellRect(0, 3);
    // A gutter press neither moves the caret from 20 nor starts a selection.
    Press(QPoint(gutter.Left + 2, gutter.Top + 2));
    EXPECT_EQ(CaretPos(ed), 20);
    EXPECT_FALSE(ed.IsSelecting());
}

TEST_F(CaretMouse, OnMouseDownFiresOncePerPressWhereverItLands)
{
    Show(100);
    std::vector<TGridCoord> presses;
    // The handler receives the viewport point, not a cell. The grid press, the press on the
    // selection and the gutter press each add exactly one entry.
    ed.SetOnMouseDown([&](QObject*, TMouseButton, TShiftState, int X, int Y) { presses.push_back(GridCoord(X, Y)); });
    LeftDown();
    Press(Hex(20));
    ASSERT_EQ(presses.size(), 1u) << "a press the grid handles";
    EXPECT_EQ(presses[0], GridCoord(Hex(20).x(), Hex(20).y()));
    LeftUp();
    Release(Hex(20));

    ed.NewSelection(2, 8);
    LeftDown();
    Press(Hex(5));
    EXPECT_EQ(presses.size(), 2u) << "a press on the selection";
    const TRect gutter = ed.CellRect(0, 3);
    Press(QPoint(gutter.Left + 2, gutter.Top + 2));
    EXPECT_EQ(presses.size(), 3u) << "a press on the gutter";
}

TEST_F(CaretMouse, PointerShapeFollowsWhatIsUnderIt)
{
    Show(100);
    ed.NewSelection(2, 8);
    const TRect gutter = ed.CellRect(0, 3);
    // Shift state 0 over the gutter or over selected byte 5 gives the arrow, and over unselected
    // byte 20 the text cursor. With Shift held, even the selection shows the text cursor.
    ed.MouseMove(0, gutter.Left + 2, gutter.Top + 2);
    EXPECT_EQ(ed.Cursor(), crArrow);
    ed.MouseMove(0, Hex(5).x(), Hex(5).y());
    EXPECT_EQ(ed.Cursor(), crArrow);
    ed.MouseMove(0, Hex(20).x(), Hex(20).y());
    EXPECT_EQ(ed.Cursor(), crIBeam);
    ed.MouseMove(ssShift, Hex(5).x(), Hex(5).y());
    EXPECT_EQ(ed.Cursor(), crIBeam) << "a held key makes it the text cursor";
}

// The pointer's own position counts, also after it left the control without
// a button held, when no move arrives.
TEST_F(CaretMouse, SelectionUnderThePointerFollowsThePointer)
{
    Show(100);
    ed.NewSelection(2, 8);
    const auto global = [&](QPoint p) { return ed.viewport()->mapToGlobal(p); };
    // QCursor::setPos moves the real pointer. Pump lets the event loop run so the control can take
    // the new position without a move event sent to it.
    QCursor::setPos(global(Hex(5)));
    Pump();
    EXPECT_TRUE(ed.MouseOverSelection());
    QCursor::setPos(global(Hex(30)));
    Pump();
    EXPECT_FALSE(ed.MouseOverSelection());
    QCursor::setPos(global(Hex(8)));
    Pump();
    ASSERT_TRUE(ed.MouseOverSelection());
    // Out of the control, far from its window.
    QCursor::setPos(global(QPoint(-3000, Hex(8).y())));
    Pump();
    EXPECT_FALSE(ed.MouseOverSelection());

    // CursorOverSelection takes a viewport point: byte 8 is the selection's last byte and byte 9
    // lies outside. A gutter point is never over the selection; it is over the fixed cells.
    EXPECT_TRUE(ed.CursorOverSelection(Hex(8).x(), Hex(8).y()));
    EXPECT_FALSE(ed.CursorOverSelection(Hex(9).x(), Hex(9).y()));
    const TRect gutter = ed.CellRect(0, 2);
    EXPECT_FALSE(ed.CursorOverSelection(gutter.Left + 1, gutter.Top + 1));
    EXPECT_TRUE(ed.MouseOverFixed(gutter.Left + 1, gutter.Top + 1));
    EXPECT_FALSE(ed.MouseOverFixed(Hex(9).x(), Hex(9).y()));
}

// ---- synthetic Qt events ----

TEST_F(CaretMouse, QtMouseEventsDragASelection)
{
    Show(100);
    LeftDown();
    QWidget* vp = ed.viewport();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent ev(type, QPointF(p), QPointF(vp->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &ev);
    };
    send(QEvent::MouseButtonPress, Hex(5), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, Hex(12), Qt::NoButton, Qt::LeftButton);
    // The button is marked up before the release event arrives, just as for a real release.
    LeftUp();
    send(QEvent::MouseButtonRelease, Hex(12), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ed.RawSelStart(), 5);
    EXPECT_EQ(ed.RawSelEnd(), 12);
    EXPECT_EQ(CaretPos(ed), 12);
    EXPECT_EQ(ed.GridState(), gsNormal);
}

TEST_F(CaretMouse, RightToLeftPointsAreMirroredLikeThePaint)
{
    Show(100);
    ed.setLayoutDirection(Qt::RightToLeft);
    Pump();
    LeftDown();
    QWidget* vp = ed.viewport();
    // A cell drawn mirrored: the screen point of a logical point.
    auto screen = [&](QPoint p) { return QPoint(ed.ClientWidth() - 1 - p.x(), p.y()); };
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent ev(type, QPointF(p), QPointF(vp->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &ev);
    };
    send(QEvent::MouseButtonPress, screen(Hex(5)), Qt::LeftButton, Qt::LeftButton);
    // The handler mirrors the screen point back, ClientWidth - 1 - x, so the stored x is the
    // logical one of byte 5.
    EXPECT_EQ(ed.LastMouseX(), Hex(5).x());
    send(QEvent::MouseMove, screen(Hex(12)), Qt::NoButton, Qt::LeftButton);
    LeftUp();
    send(QEvent::MouseButtonRelease, screen(Hex(12)), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ed.RawSelStart(), 5);
    EXPECT_EQ(ed.RawSelEnd(), 12);
    EXPECT_EQ(CaretPos(ed), 12);
    // The drop target hands over screen points too.
    ed.ResetSelection(false);
    // ShowDragCell mirrors its point the same way, and the mark lands on byte 20.
    EXPECT_EQ(ed.ShowDragCell(screen(Hex(20)).x(), screen(Hex(20)).y()), 20);
}

// ---- auto-scroll ----

// The caret's column of byte 2 in the hex field is 6.
TEST_F(CaretMouse, DragBelowTheViewScrollsDownAndTheSelectionFollows)
{
    Show(4096, 760, 200);
    QtPress(Hex(2));
    ASSERT_EQ(ed.GridState(), gsSelecting);
    // The pointer is held 30 px below the client area. Each tick of the drag timer scrolls down,
    // and TicksUntil waits until row 8 or a later one is on top.
    QtDrag(QPoint(Hex(2).x(), ed.ClientHeight() + 30));
    ASSERT_TRUE(TicksUntil([&] { return ed.TopRow() >= 8; })) << "top row " << ed.TopRow();
    EXPECT_EQ(ed.Col(), 6);
    EXPECT_EQ(ed.Row(), ed.TopRow() + ed.VisibleRowCount() - 1) << "the caret is on the last whole row";
    EXPECT_EQ(ed.RawSelStart(), 2);
    // The caret keeps column 6, byte 2 of its row, so the end is (row - 2) * 16 + 2. Row 12, for
    // example, gives 162.
    EXPECT_EQ(ed.RawSelEnd(), (ed.Row() - 2) * 16 + 2);

    // Back inside the view the release ends the selection there.
    const int row = ed.TopRow() + 1;
    QtRelease(CellPoint(ed, 6, row));
    EXPECT_EQ(ed.GridState(), gsNormal);
    EXPECT_EQ(ed.RawSelStart(), 2);
    EXPECT_EQ(ed.RawSelEnd(), (row - 2) * 16 + 2);
}

TEST_F(CaretMouse, DragAboveTheViewScrollsUpAndTheSelectionFollows)
{
    Show(4096, 760, 200);
    ed.SetTopRow(100);
    // Column 6 of row 102 is byte (102 - 2) * 16 + 2 = 1602.
    QtPress(CellPoint(ed, 6, 102));  // byte 1602
    ASSERT_EQ(CaretPos(ed), 1602);
    QtDrag(QPoint(Hex(1602).x(), -20));
    ASSERT_TRUE(TicksUntil([&] { return ed.TopRow() <= 95; })) << "top row " << ed.TopRow();
    EXPECT_EQ(ed.Row(), ed.TopRow()) << "the caret is on the first shown row";
    EXPECT_EQ(ed.Col(), 6);
    // The selection now starts at byte 2 of the top row. Row 95, for example, gives 93 * 16 + 2 =
    // 1490, and the end stays at the pressed byte.
    EXPECT_EQ(ed.RawSelStart(), (ed.Row() - 2) * 16 + 2);
    EXPECT_EQ(ed.RawSelEnd(), 1602);
    QtRelease(QPoint(Hex(1602).x(), -20));
    EXPECT_EQ(ed.GridState(), gsNormal);
}

TEST_F(CaretMouse, DragRightOfTheViewScrollsRightAndTheSelectionFollows)
{
    Show(4096, 300, 200);
    ASSERT_LT(ed.VisibleColCount(), 20) << "the hex field is wider than the view";
    ASSERT_EQ(ed.LeftCol(), 2);
    QtPress(CellPoint(ed, 2, 3));  // byte 16
    QtDrag(QPoint(ed.ClientWidth() + 20, CellPoint(ed, 2, 3).y()));
    ASSERT_TRUE(TicksUntil([&] { return ed.LeftCol() >= 6; })) << "left column " << ed.LeftCol();
    EXPECT_EQ(ed.Row(), 3);
    const TRect caret = ed.CellRect(ed.Col(), 3);
    EXPECT_EQ(caret.Right - caret.Left, ed.ColWidths(ed.Col())) << "the caret's column is shown whole";
    EXPECT_GE(ed.Col(), ed.LeftCol() + ed.VisibleColCount() - 2) << "at the right of the view";
    EXPECT_EQ(ed.RawSelStart(), 16);
    // Hex column c holds byte (c - 2) / 2 of the row, and row 3 starts at 16. Column 13, for
    // example, gives 16 + 5 = 21.
    EXPECT_EQ(ed.RawSelEnd(), 16 + (ed.Col() - 2) / 2);
    QtRelease(QPoint(ed.ClientWidth() + 20, CellPoint(ed, 2, 3).y()));
    EXPECT_EQ(ed.GridState(), gsNormal);
}

// Held below the view further out than the rows reach, the pointer stands
// for the last row: the drag goes on until the last row is shown and taken.
TEST_F(CaretMouse, DragHeldBelowTheViewGoesOnToTheLastRow)
{
    ProgramLook();
    Show(4096, 760, 200);
    const int lastRow = ed.RowCount() - 1;
    for (const int beyond : {5, 50, 200}) {
        ed.ResetSelection(true);
        // Six rows above the bottom, so every hold has to scroll before it reaches the last row.
        // The holds 5, 50 and 200 px out must all get there.
        ed.SetTopRow(ed.MaxTopRow() - 6);
        const int row = ed.TopRow() + 1;
        const QPoint held(CellPoint(ed, 6, row).x(), ed.ClientHeight() + beyond);
        QtPress(CellPoint(ed, 6, row));  // byte 2 of the row
        QtDrag(held);
        ASSERT_TRUE(TicksUntil([&] { return ed.Row() == lastRow; }))
            << beyond << " px below: row " << ed.Row() << " of " << lastRow;
        QtRelease(held);
        EXPECT_EQ(ed.GridState(), gsNormal);
        EXPECT_EQ(ed.TopRow(), ed.MaxTopRow()) << beyond << " px below";
        const TRect last = ed.CellRect(6, lastRow);
        EXPECT_EQ(last.Bottom - last.Top, ed.RowHeights(lastRow)) << "the last row is shown whole";
        EXPECT_EQ(ed.RawSelStart(), (row - 2) * 16 + 2);
        // The last row starts at 4096 - 16 = 4080, and the caret's column 6 there is byte 4082.
        EXPECT_EQ(ed.RawSelEnd(), 4096 - 16 + 2) << beyond << " px below";
    }
}

// Held right of the view, the drag walks row 3 to its last digit (column
// 33). The gap after it is no caret cell: the caret stays there while the
// view goes on by itself. The view moves one column per tick, never back,
// until the last column is shown, whatever the widths.
struct HeldRight {
    // The instantiation's name generator turns this into the test name's suffix.
    const char* Name;
    int Width;
    // Handed to ProgramLook as the font's pixel size, which changes every column width.
    int FontPixels;
    int Beyond;  // pixels right of the view
};

// Adds the HeldRight parameter to the CaretMouse fixture, so each instance gets a shown control
// with its own width and font.
class CaretMouseHeldRight : public CaretMouse, public ::testing::WithParamInterface<HeldRight> {};

TEST_P(CaretMouseHeldRight, ViewScrollsOnColumnByColumnToTheLastColumn)
{
    const HeldRight g = GetParam();
    ProgramLook(g.FontPixels);
    Show(4096, g.Width, 200);
    ASSERT_EQ(ed.LeftCol(), 2);
    ASSERT_GT(ed.MaxLeftCol(), 20) << "the hex field is wider than the view";
    const QPoint held(ed.ClientWidth() + g.Beyond, CellPoint(ed, 2, 3).y());
    QtPress(CellPoint(ed, 2, 3));  // byte 16
    // The move may take a cut column under the pointer; the hold starts here.
    QtDrag(held);
    // Each distinct left column is recorded from the top-left notification. The check after the
    // release demands that every one is exactly one more than the one before.
    std::vector<int> lefts{ed.LeftCol()};
    ed.SetOnTopLeftChanged([&](QObject*) {
        if (ed.LeftCol() != lefts.back())
            lefts.push_back(ed.LeftCol());
    });
    ASSERT_TRUE(TicksUntil([&] { return ed.LeftCol() == ed.MaxLeftCol(); }))
        << "left column " << ed.LeftCol() << " of " << ed.MaxLeftCol();
    QTest::qWait(300);  // some more ticks: the view stays
    QtRelease(held);

    for (std::size_t i = 1; i < lefts.size(); ++i)
        ASSERT_EQ(lefts[i], lefts[i - 1] + 1) << "change " << i << " of the left column";
    EXPECT_EQ(lefts.back(), ed.MaxLeftCol());
    const TRect last = ed.CellRect(ed.ColCount() - 1, 3);
    EXPECT_EQ(last.Right - last.Left, ed.ColWidths(ed.ColCount() - 1)) << "the last character is shown whole";
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(33, 3));
    EXPECT_EQ(ed.GridState(), gsNormal);
    EXPECT_EQ(ed.RawSelStart(), 16);
    EXPECT_EQ(ed.RawSelEnd(), 31) << "the bytes the caret went over";
}

// Seven geometries: widths from 120 to 300 px, one hold 100 px out, and a 32 px font on a 500 px
// control.
INSTANTIATE_TEST_SUITE_P(Geometries, CaretMouseHeldRight,
                         ::testing::Values(HeldRight{"Width120", 120, 15, 20}, HeldRight{"Width160", 160, 15, 20},
                                           HeldRight{"Width220", 220, 15, 20}, HeldRight{"Width260", 260, 15, 20},
                                           HeldRight{"Width300", 300, 15, 20}, HeldRight{"Width300Far", 300, 15, 100},
                                           HeldRight{"Font32Width500", 500, 32, 20}),
                         [](const ::testing::TestParamInfo<HeldRight>& info) { return std::string(info.param.Name); });

TEST_F(CaretMouse, DragLeftOfTheViewScrollsLeftAndTheSelectionFollows)
{
    Show(4096, 300, 200);
    ed.SetLeftCol(20);
    ASSERT_EQ(ed.LeftCol(), 20);
    // Column 22 holds byte (22 - 2) / 2 = 10 of row 3, which is byte 26.
    QtPress(CellPoint(ed, 22, 3));  // byte 16 + 10
    ASSERT_EQ(CaretPos(ed), 26);
    QtDrag(QPoint(-20, CellPoint(ed, 22, 3).y()));
    ASSERT_TRUE(TicksUntil([&] { return ed.LeftCol() <= 14; })) << "left column " << ed.LeftCol();
    EXPECT_EQ(ed.Row(), 3);
    EXPECT_EQ(ed.Col(), ed.LeftCol()) << "the caret is on the first shown column";
    // The start follows the caret on the first shown column. Column 14, for example, gives 16 + 6
    // = 22, and the end stays at the pressed byte 26.
    EXPECT_EQ(ed.RawSelStart(), 16 + (ed.Col() - 2) / 2);
    EXPECT_EQ(ed.RawSelEnd(), 26);
    QtRelease(QPoint(-20, CellPoint(ed, 22, 3).y()));
    EXPECT_EQ(ed.GridState(), gsNormal);
}

// Below the one row of 16 bytes, and left of the cells, there is no cell.
TEST_F(CaretMouse, TimerDropsTicksWhileThePointerIsPastTheLastCell)
{
    Show(16, 760, 200);
    const QPoint below(-20, ed.ClientHeight() - 3);
    // Under byte 5 (column 12) a point below the single row still names its column but no row.
    // Left of the cells, MouseCoord gives column 0.
    EXPECT_EQ(ed.MouseCoord(below.x(), below.y()), GridCoord(0, -1));
    EXPECT_EQ(ed.MouseCoord(Hex(5).x(), below.y()), GridCoord(12, -1));
    EXPECT_EQ(Corrected(below), GridCoord(0, -1));

    LeftDown();
    Press(Hex(5));
    ASSERT_EQ(ed.GridState(), gsSelecting);
    // SetLastMousePos sets the point the timer reads, and WMTimer is called directly, so the ticks
    // run without waiting for the timer.
    ed.SetLastMousePos(below.x(), below.y());
    for (int i = 0; i < 4; ++i)
        ed.WMTimer();
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(12, 2)) << "a tick would go one column left";
    EXPECT_EQ(ed.SelPosition(), -1);

    // Left of the cells on the row itself the ticks go through.
    ed.SetLastMousePos(-20, Hex(5).y());
    ed.WMTimer();
    // Here a single tick moves the caret one column left, from 12 to 11.
    EXPECT_EQ(GridCoord(ed.Col(), ed.Row()), GridCoord(11, 2));
}

// ---- drag-and-drop mark ----

TEST_F(CaretMouse, DropOntoTheSelectionMarksItsFirstByte)
{
    Show(100);
    // NewSelection(9, 5) covers 5..9. A mark over byte 7 inside it goes to byte 5, and DropCell is
    // that byte's hex cell.
    ed.NewSelection(9, 5);
    EXPECT_EQ(ed.ShowDragCell(Hex(7).x(), Hex(7).y()), 5);
    EXPECT_TRUE(ed.DragShown());
    EXPECT_EQ(ed.DropPosition(), 5);
    EXPECT_EQ(ed.DropCell(), ed.GetCursorAtPos(5, false));

    EXPECT_EQ(ed.ShowDragCell(Hex(20).x(), Hex(20).y()), 20);
    EXPECT_EQ(ed.DropPosition(), 20);
    ed.HideDragCell();
    EXPECT_EQ(ed.DropPosition(), -1);
}

TEST_F(CaretMouse, DropMarkRoundsToUnitsAndUsesTheFieldUnderThePointer)
{
    Show(100);
    ed.SetBytesPerUnit(4);
    const QPoint chr = CellPoint(ed, 35 + 6, 3);
    // Character column 35 + 6 on row 3 is byte 16 + 6 = 22. With 4-byte units it rounds down to
    // 20, and the mark takes the character field's cell.
    EXPECT_EQ(ed.ShowDragCell(chr.x(), chr.y()), 20);
    EXPECT_EQ(ed.DropCell(), ed.GetCursorAtPos(20, true));
}

TEST_F(CaretMouse, DropMarkBelowTheLastRowIsOnTheLastRow)
{
    Show(40);  // rows 2..4
    const QPoint p(Hex(2).x(), ed.ClientHeight() - 3);
    ASSERT_EQ(ed.MouseCoord(p.x(), p.y()).Y, -1);
    // Below row 4 the mark moves up to the last row. Under column 6 that is byte 32 + 2 = 34, at
    // cell (6, 4).
    EXPECT_EQ(ed.ShowDragCell(p.x(), p.y()), 34);
    EXPECT_EQ(ed.DropCell(), GridCoord(6, 4));
}

TEST_F(CaretMouse, DropMarkPastTheDataIsTheEnd)
{
    Show(40);
    // Byte 46's cell lies on row 4 past byte 39. There the mark is the end of the data, 40.
    EXPECT_EQ(ed.ShowDragCell(Hex(46).x(), Hex(46).y()), 40);
}

TEST_F(CaretMouse, DropMarkRightOfTheLastColumnIsTheRowEnd)
{
    Show(100, 1400, 400);
    const TRect last = ed.CellRect(ed.ColCount() - 1, 3);
    ASSERT_LT(last.Right + 10, ed.ClientWidth());
    // At 1400 px wide every column is shown with room to their right. A point there marks row 3's
    // end, byte 16 + 15 = 31.
    EXPECT_EQ(ed.ShowDragCell(last.Right + 10, (last.Top + last.Bottom) / 2), 31);
}

TEST_F(CaretMouse, ReleaseHidesTheDropMark)
{
    Show(100);
    ed.ShowDragCell(Hex(7).x(), Hex(7).y());
    // A release while the mark is shown hides it, and the drop position goes back to -1.
    Release(Hex(7));
    EXPECT_FALSE(ed.DragShown());
    EXPECT_EQ(ed.DropPosition(), -1);
}

} // namespace
