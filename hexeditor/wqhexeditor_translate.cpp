// Character translation, 16-bit mode, search and replace of the editor control.
#include "hexeditor/wqhexeditor.h"
#include "hexeditor/wqhexeditor_store.h"
#include "hexeditor/wqhstrings.h"
#include "hexeditor/wqhtranslate.h"
#include "hexeditor/wqhundo.h"
#include "hexeditor/wqhwaitcursor.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Stateless helpers for the editor's search and layout. Search picks ScanWithProgress, memmem,
// AnchorScan or Horspool, and each of these reads the find tables that BuildFindTables last stored
// in the editor.
struct WQHTranslate {
    // Element codes that CompilePattern stores beside the byte values 0..255. Both are negative,
    // so no folded byte can ever equal them.
    static constexpr int kWildcard = -2;
    static constexpr int kNever = -1;

    // Both find tables for a kind: identity, and the case fold. A byte is
    // folded only when it is the byte of its own character and the lower-case
    // character comes back to one byte; otherwise it stays itself.
    static void BuildFindTables(TWQHTranslationKind Kind, TWQHFindTable& Exact, TWQHFindTable& Folded)
    {
        for (int i = 0; i < 256; ++i) {
            Exact[i] = char16_t(i);
            Folded[i] = char16_t(i);
            // Bytes with no character are left alone. So are bytes whose character maps back to a
            // different byte, so only one byte per character gets folded.
            const char16_t c = WQHByteToChar(Kind, std::uint8_t(i));
            if (c == WQH_NO_CHAR || WQHCharToByte(Kind, c) != i)
                continue;
            // The lower-case form must itself round-trip to one byte. A letter whose lower case
            // this kind cannot store keeps its own byte.
            const char16_t lower = QChar(c).toLower().unicode();
            const int b = WQHCharToByte(Kind, lower);
            if (b < 0 || WQHByteToChar(Kind, std::uint8_t(b)) != lower)
                continue;
            Folded[i] = char16_t(b);
        }
    }

    // The search text as compared: each element as it is (only the data
    // bytes go through the table), kWildcard, or kNever for an element that
    // is no byte value at all.
    static std::vector<int> CompilePattern(const QChar* aBuffer, int aCount, bool UseWildcard, QChar Wildcard)
    {
        // One int per search character. Example: "A?C" with wildcard '?' compiles to 65,
        // kWildcard, 67, and U+0100 compiles to kNever.
        std::vector<int> el(static_cast<std::size_t>(aCount));
        for (int j = 0; j < aCount; ++j) {
            const char16_t c = aBuffer[j].unicode();
            if (UseWildcard && c == Wildcard.unicode())
                el[j] = kWildcard;
            else if (c > 255)
                el[j] = kNever;
            else
                el[j] = c;
        }
        return el;
    }

    // Leftmost match in Data[0..Len) of the compiled pattern, or -1.
    // Horspool over folded bytes; a wildcard caps every shift at its distance
    // from the pattern's end.
    static qsizetype Horspool(const std::uint8_t* Data, qsizetype Len, const std::vector<int>& el,
                              const std::uint8_t* Fold)
    {
        // A pattern longer than the data can never fit, and this also keeps last below from going
        // negative.
        const qsizetype m = static_cast<qsizetype>(el.size());
        if (m > Len)
            return -1;
        // This is the shift for bytes that are absent from the pattern: m, reduced to the distance
        // of the rightmost wildcard before the last element, since a wildcard matches every byte.
        // Example: "?bc" gives 2 and "abc" gives 3.
        qsizetype def = m;
        for (qsizetype j = 0; j + 1 < m; ++j)
            if (el[j] == kWildcard)
                def = m - 1 - j;
        qsizetype byFolded[256];
        std::fill(std::begin(byFolded), std::end(byFolded), def);
        // The last element is left out, so every shift is at least 1, and min keeps the rightmost
        // occurrence. For "abc": a gives 2, b gives 1, and all other values give 3.
        for (qsizetype j = 0; j + 1 < m; ++j)
            if (el[j] >= 0)
                byFolded[el[j]] = std::min(byFolded[el[j]], m - 1 - j);
        // The table is indexed by raw byte. Each raw byte takes the shift of the folded value it
        // maps to, so under a case-folding table an upper-case byte and its lower-case byte shift
        // alike.
        qsizetype shift[256];
        for (int b = 0; b < 256; ++b)
            shift[b] = byFolded[Fold[b]];

        const int lastEl = el[m - 1];
        const qsizetype last = Len - m;
        for (qsizetype pos = 0; pos <= last;) {
            const std::uint8_t b = Data[pos + m - 1];
            // The last element is checked first; only on a hit are the others compared, right to
            // left.
            if (lastEl == kWildcard || Fold[b] == lastEl) {
                qsizetype j = m - 2;
                while (j >= 0 && (el[j] == kWildcard || Fold[Data[pos + j]] == el[j]))
                    --j;
                if (j < 0)
                    return pos;
            }
            // The shift comes from the byte under the window's last element, whether or not the
            // window matched.
            pos += shift[b];
        }
        return -1;
    }

    // Leftmost match by filtering 16 window starts at a time on two anchor
    // elements (the first and the last that are no wildcard), each compared
    // against the few raw bytes that fold to it; candidates are then checked
    // in full. Returns -2 when the pattern does not suit it.
    static qsizetype AnchorScan(const std::uint8_t* Data, qsizetype Len, const std::vector<int>& el,
                                const std::uint8_t* Fold)
    {
#if defined(__SSE2__)
        const qsizetype m = static_cast<qsizetype>(el.size());
        // a1 and a2 are equal when only one element is no wildcard.
        qsizetype a1 = -1, a2 = -1;
        for (qsizetype j = 0; j < m; ++j)
            if (el[j] != kWildcard) {
                if (a1 < 0)
                    a1 = j;
                a2 = j;
            }
        // If every element is a wildcard, the pattern is left to Horspool, which then returns 0.
        if (a1 < 0)
            return -2;
        constexpr int kMaxSet = 4;
        // Collects, as broadcast vectors, the raw bytes that fold to the value. More than kMaxSet
        // of them, or none at all (as for a kNever element), rejects the pattern.
        auto rawSet = [&](int folded, __m128i* set, int& n) {
            n = 0;
            for (int b = 0; b < 256; ++b)
                if (Fold[b] == folded) {
                    if (n == kMaxSet)
                        return false;
                    set[n++] = _mm_set1_epi8(static_cast<char>(b));
                }
            return n > 0;
        };
        __m128i set1[kMaxSet], set2[kMaxSet];
        int n1 = 0, n2 = 0;
        if (!rawSet(el[a1], set1, n1) || !rawSet(el[a2], set2, n2))
            return -2;
        auto matches = [](__m128i v, const __m128i* set, int n) {
            __m128i r = _mm_cmpeq_epi8(v, set[0]);
            for (int k = 1; k < n; ++k)
                r = _mm_or_si128(r, _mm_cmpeq_epi8(v, set[k]));
            return r;
        };
        auto verify = [&](qsizetype pos) {
            for (qsizetype j = 0; j < m; ++j)
                if (el[j] != kWildcard && Fold[Data[pos + j]] != el[j])
                    return false;
            return true;
        };
        const qsizetype last = Len - m;
        qsizetype pos = 0;
        // Each round tests window starts pos..pos+15. The loads read at most Data[last + a2],
        // which is below Len because a2 < m.
        for (; pos + 15 <= last; pos += 16) {
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + pos + a1));
            const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + pos + a2));
            // Bit k is set when start pos+k has both anchors matching. Bits are taken lowest
            // first, so the first one that verifies is the leftmost match.
            unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(matches(v1, set1, n1), matches(v2, set2, n2))));
            while (mask != 0) {
                const qsizetype k = __builtin_ctz(mask);
                if (verify(pos + k))
                    return pos + k;
                mask &= mask - 1;
            }
        }
        // The remaining starts, fewer than 16, are checked one by one.
        for (; pos <= last; ++pos)
            if (verify(pos))
                return pos;
        return -1;
#else
        (void)Data;
        (void)Len;
        (void)el;
        (void)Fold;
        return -2;
#endif
    }

    // Clamps aEnd to the last byte and returns -1 when the pattern cannot fit in [aStart, aEnd];
    // otherwise it returns the absolute position of the leftmost match. Example: with 10 bytes,
    // aStart 8 and aCount 3, 8 + 3 > 10 gives -1. That test runs before the negative-start check,
    // so a negative aStart with a pattern too long for the range also gives -1 instead of
    // throwing.
    static int Search(TCustomWQHexEditor& e, const QChar* aBuffer, int aCount, int aStart, int aEnd,
                      bool IgnoreCase, bool UseWildcard, QChar Wildcard)
    {
        const int size = e.DataSize();
        if (aEnd >= size)
            aEnd = size - 1;
        if (aCount < 1 || aBuffer == nullptr ||
            static_cast<std::int64_t>(aStart) + aCount > static_cast<std::int64_t>(aEnd) + 1)
            return -1;
        if (aStart < 0)
            throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds));

        // Narrowing each entry to a byte holds because BuildFindTables stores only values 0..255.
        // The exact table is the identity.
        const TWQHFindTable& table = IgnoreCase ? e.FFindTableI : e.FFindTable;
        std::uint8_t fold[256];
        for (int i = 0; i < 256; ++i)
            fold[i] = static_cast<std::uint8_t>(table[i]);
        const std::vector<int> el = CompilePattern(aBuffer, aCount, UseWildcard, Wildcard);

        TWQHWaitCursor cursor(e);
        // A progress handler forces the slow scan. That scan handles kNever elements itself, which
        // is why the check below comes after this branch.
        if (e.FFindProgress && e.FOnProgress)
            return ScanWithProgress(e, el, fold, aStart, aEnd);
        // A character that is no byte can never match, so no scan is needed.
        if (std::find(el.begin(), el.end(), kNever) != el.end())
            return -1;

        const qsizetype len = qsizetype(aEnd) - aStart + 1;
        const std::uint8_t* data = e.GetFastPointer(aStart, static_cast<int>(len));
        // With exact compare and no wildcard, the table is the identity, so a plain byte search
        // gives the same answer as the folded scans.
        const bool plain = !IgnoreCase && std::find(el.begin(), el.end(), kWildcard) == el.end();
        if (plain) {
            std::vector<std::uint8_t> needle(el.begin(), el.end());
            const void* hit = memmem(data, static_cast<std::size_t>(len), needle.data(), needle.size());
            return hit ? aStart + static_cast<int>(static_cast<const std::uint8_t*>(hit) - data) : -1;
        }
        // AnchorScan answers -2 when it cannot take the pattern: no SSE2, only wildcards, or an
        // anchor with more than four raw bytes. Horspool then runs instead.
        qsizetype pos = AnchorScan(data, len, el, fold);
        if (pos == -2)
            pos = Horspool(data, len, el, fold);
        return pos < 0 ? -1 : aStart + static_cast<int>(pos);
    }

    // The plain left-to-right scan that reports progress every DataSize / 500
    // steps; a handler that sets Cancel ends the search with -1.
    static int ScanWithProgress(TCustomWQHexEditor& e, const std::vector<int>& el, const std::uint8_t* fold,
                                int aStart, int aEnd)
    {
        const int count = static_cast<int>(el.size());
        int size = e.DataSize();
        // A step of 0 (data under 500 bytes) reports on every iteration. Example: 100000 bytes
        // gives a report every 200 steps.
        const int step = size / 500;
        const std::uint8_t* base = e.GetFastPointer(0, size);
        std::int64_t steps = 0;
        // i is the data position and j the pattern element. next is the start after the current
        // attempt, where the scan restarts on a mismatch.
        int i = aStart, j = 0, next = aStart + 1;
        for (;;) {
            ++steps;
            if (step == 0 || steps % step == 0) {
                bool cancel = false;
                // Rounded half to even, like the load and save reports.
                const auto percent = static_cast<std::uint8_t>(
                    std::nearbyint(size > 0 ? std::min(100.0, double(i) / size * 100.0) : 0.0));
                e.FOnProgress(&e, pkFind, e.Filename(), percent, cancel);
                if (cancel)
                    return -1;
                // The handler may have changed the data.
                size = e.DataSize();
                if (aEnd >= size)
                    aEnd = size - 1;
                // The pointer and the end are fetched again, because a handler's change can move
                // or resize the block.
                base = size > 0 ? e.GetFastPointer(0, size) : nullptr;
            }
            // This test comes after the report, so a shrink made by the handler ends the scan.
            if (i > aEnd)
                return -1;
            if (el[j] == kWildcard || (el[j] >= 0 && fold[base[i]] == el[j])) {
                // Example: with a 3-element pattern, j reaching 2 at i = 12 gives a match at 10.
                if (j == count - 1)
                    return i - count + 1;
                if (j == 0)
                    next = i + 1;
                ++i;
                ++j;
            } else {
                // Backtracks to one past the start of the failed attempt, so overlapping matches
                // are not skipped.
                i = next;
                j = 0;
                next = i + 1;
            }
        }
    }

    // Sets the column count, then the unit size, then the sizes, the ruler and the repaint, in
    // this order.
    static void Relayout(TCustomWQHexEditor& e)
    {
        e.SetColCount(e.CalcColCount());
        e.SetBytesPerUnit(e.FUnicodeCharacters ? 2 : 1);
        e.CalcSizes();
        e.SetRulerString();
        e.Invalidate();
    }
};

// Built for tkAsIs. PrepareFindReplaceData later rebuilds both tables for the kind in force at
// that time.
TWQHFindTable TCustomWQHexEditor::InitialFindTable(bool IgnoreCase)
{
    TWQHFindTable exact{}, folded{};
    WQHTranslate::BuildFindTables(tkAsIs, exact, folded);
    return IgnoreCase ? folded : exact;
}

QChar TCustomWQHexEditor::TranslateToAnsiChar(std::uint8_t aByte) const
{
    return ::TranslateToAnsiChar(FTranslation, aByte, FReplaceUnprintableCharsBy, FMaskedChars);
}

QChar TCustomWQHexEditor::TranslateFromAnsiChar(std::uint8_t aByte) const
{
    // A byte with no character, or one in the masked set, reads as QChar(0).
    const int b = ::TranslateFromAnsiChar(FTranslation, aByte);
    if (b < 0 || FMaskedChars.test(static_cast<std::size_t>(b)))
        return QChar(0);
    return QChar(char16_t(b));
}

int TCustomWQHexEditor::TranslateTypedChar(char16_t aChar) const
{
    // In 16-bit mode the code unit is returned unchanged. Otherwise the result is the byte for the
    // character under the current kind, or a negative value when there is none.
    if (FUnicodeCharacters)
        return aChar;
    return ::TranslateFromAnsiChar(FTranslation, aChar);
}

void TCustomWQHexEditor::SetTranslation(TWQHTranslationKind Value)
{
    if (Value == FTranslation)
        return;
    if (Value > tkCustom)
        throw EWQHexEditor(QString::asprintf(wqhstr::InvalidTranslationKind, int(Value)));
    // 16-bit mode accepts only tkAsIs.
    if (FUnicodeCharacters && Value != tkAsIs)
        throw EWQHexEditor(QString::fromLatin1(wqhstr::TranslationsUnicode));
    FTranslation = Value;
    Invalidate();
}

void TCustomWQHexEditor::SetUnicodeCharacters(bool Value)
{
    if (Value == FUnicodeCharacters)
        return;
    // Turning the mode on needs an even row width, column width and data size, so that each
    // two-byte unit stays whole.
    if (Value) {
        if (BytesPerRow() % 2 != 0)
            throw EWQHexEditor(QString::fromLatin1(wqhstr::InvalidBytesPerLine));
        if (BytesPerColumn() % 2 != 0)
            throw EWQHexEditor(QString::fromLatin1(wqhstr::InvalidBytesPerColumn));
        if (DataSize() % 2 != 0)
            throw EWQHexEditor(QString::fromLatin1(wqhstr::UnicodeOddSize));
    }
    const TWQHTranslationKind oldTranslation = FTranslation;
    // Entering 16-bit mode forces tkAsIs. Leaving it keeps tkAsIs; oldTranslation is only put back
    // by the rollback below.
    if (Value)
        FTranslation = tkAsIs;
    FUnicodeCharacters = Value;
    try {
        WQHTranslate::Relayout(*this);
    } catch (...) {
        FUnicodeCharacters = !Value;
        FTranslation = oldTranslation;
        try {
            WQHTranslate::Relayout(*this);
        } catch (...) {
        }
        throw;
    }
}

void TCustomWQHexEditor::SetUnicodeBigEndian(bool Value)
{
    if (Value == FUnicodeBigEndian)
        return;
    FUnicodeBigEndian = Value;
    // Byte order only shows in 16-bit mode, so no repaint is needed otherwise.
    if (FUnicodeCharacters)
        Invalidate();
}

void TCustomWQHexEditor::SetMaskChar(QChar Value)
{
    if (Value == FReplaceUnprintableCharsBy)
        return;
    FReplaceUnprintableCharsBy = Value;
    Invalidate();
}

void TCustomWQHexEditor::SetMaskedChars(const TWQHCharSet& Value)
{
    if (Value == FMaskedChars)
        return;
    FMaskedChars = Value;
    Invalidate();
}

QString TCustomWQHexEditor::PrepareFindReplaceData(QString StrData, bool IgnoreCase, bool IsText)
{
    if (StrData.isEmpty())
        return {};
    // Rebuilt on every call, so that Search, which reads these tables, folds for the translation
    // in force now.
    WQHTranslate::BuildFindTables(FTranslation, FFindTable, FFindTableI);

    QString result;
    if (!IsText) {
        // Byte data with exact compare is passed on unchanged.
        if (!IgnoreCase)
            return StrData;
        if (FTranslation == tkAsIs)
            return StrData.toLower();
        // Byte values already: fold them as the data will be folded under this
        // kind (lower-casing them as Latin-1 letters would miss, or hit other bytes).
        result = StrData;
        for (QChar& c : result)
            if (c.unicode() <= 255)
                c = QChar(FFindTableI[c.unicode()]);
        return result;
    }
    if (IgnoreCase)
        StrData = StrData.toLower();
    // Each character becomes two byte elements in the editor's byte order. Example: 'A' (0x0041)
    // gives 0x41, 0x00 little-endian and 0x00, 0x41 big-endian.
    if (FUnicodeCharacters) {
        result.reserve(StrData.size() * 2);
        for (const QChar c : StrData) {
            const char16_t lo = c.unicode() & 0xFF, hi = c.unicode() >> 8;
            result += QChar(FUnicodeBigEndian ? hi : lo);
            result += QChar(FUnicodeBigEndian ? lo : hi);
        }
        return result;
    }
    if (FTranslation == tkAsIs)
        return StrData;
    // A character this kind cannot store becomes an element that never matches.
    result.reserve(StrData.size());
    for (const QChar c : StrData) {
        const int b = WQHCharToByte(FTranslation, c.unicode());
        result += QChar(b < 0 ? WQH_NO_CHAR : char16_t(b));
    }
    return result;
}

int TCustomWQHexEditor::Find(const QChar* aBuffer, int aCount, int aStart, int aEnd, bool IgnoreCase)
{
    // An installed handler replaces the built-in search. found starts at -1, and that is the
    // result if the handler leaves it untouched.
    if (FOnFind) {
        int found = -1;
        FOnFind(this, aBuffer, aCount, aStart, aEnd, IgnoreCase, QChar(0), found);
        return found;
    }
    return WQHTranslate::Search(*this, aBuffer, aCount, aStart, aEnd, IgnoreCase, false, QChar(0));
}

int TCustomWQHexEditor::FindWithWildcard(const QChar* aBuffer, int aCount, int aStart, int aEnd, bool IgnoreCase,
                                         QChar Wildcard)
{
    if (FOnWildcardFind) {
        int found = -1;
        FOnWildcardFind(this, aBuffer, aCount, aStart, aEnd, IgnoreCase, Wildcard, found);
        return found;
    }
    return WQHTranslate::Search(*this, aBuffer, aCount, aStart, aEnd, IgnoreCase, true, Wildcard);
}

int TCustomWQHexEditor::Replace(const void* aBuffer, int aPosition, int aOldCount, int aNewCount,
                                const QString& UndoDesc, bool MoveCursor)
{
    const WQHStore::TChange change(*this);
    const int size = DataSize();
    // Everything is checked before the undo step exists.
    if (aPosition < 0 || aPosition > size || aOldCount < 0 || aNewCount < 0 ||
        (aBuffer == nullptr && aNewCount > 0))
        throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds));

    // An old count that runs past the end is cut to what is left, and an equal-size overwrite
    // keeps both counts equal. Example: 10 bytes, position 8, old and new counts 5 both become 2.
    const int remaining = size - aPosition;
    if (remaining < aOldCount) {
        if (aOldCount == aNewCount)
            aNewCount = remaining;
        aOldCount = remaining;
    }
    // A fixed file size allows only equal counts, so both become the smaller one.
    if (IsFileSizeFixed()) {
        if (aOldCount < aNewCount)
            aNewCount = aOldCount;
        else
            aOldCount = aNewCount;
    }
    // The resulting data size must still fit in an int.
    if (static_cast<std::int64_t>(size) - aOldCount + aNewCount > std::numeric_limits<int>::max())
        throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds));

    const WQHStore::TSource source(*this, aBuffer, aNewCount);
    WQHStore::Edit(*this, ufKindReplace, aPosition, aNewCount, aOldCount, UndoDesc,
                   WQHStore::TRegion(*this, aPosition, aOldCount), [&] {
                       // Outside an update group, a replace that does not move the cursor also
                       // records the replaced range as a selection.
                       if (!MoveCursor && FUndoStorage->UpdateCount() == 0)
                           FUndoStorage->AddSelection(aPosition, aOldCount);
                       // The size change comes first, and then the new bytes overwrite [aPosition,
                       // aPosition + aNewCount). Example: old count 3, new count 5 inserts 2 bytes
                       // at aPosition, then writes all 5.
                       if (aOldCount > aNewCount)
                           InternalDelete(aPosition, aPosition + (aOldCount - aNewCount), Col(), Row());
                       else if (aNewCount > aOldCount)
                           InternalInsertBuffer(nullptr, aNewCount - aOldCount, aPosition);
                       // Also with no new bytes: a subclass's write and the host's OnChange see it.
                       WQHStore::Own(*this, [&] { WriteBuffer(source.Data(), aPosition, aNewCount); });
                       CutChangedMarks(aPosition);
                       if (MoveCursor) {
                           const TGridCoord cell = GetCursorAtPos(aPosition, FPosInCharField);
                           MoveColRow(cell.X, cell.Y, true, true);
                       }
                       Invalidate();
                       Changed();
                   });
    // Returns the count after clamping, which can be less than the count asked for.
    return aNewCount;
}
