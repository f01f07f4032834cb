// The undo record: its layout, written when a step is recorded and read back
// from the newest end of the stream.
#include "hexeditor/wqhundo_impl.h"

#include "hexeditor/wqhstrings.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstring>

using namespace wqhundo;

namespace wqhundo {

// Returns the lowest kind bit set in the range ufKindBytesChanged..ufKindAllData, so modifier
// flags outside that range never change the answer; with no kind bit set it returns ufKindNone.
TWQHUndoFlag KindOf(TWQHUndoFlags f)
{
    for (int k = ufKindBytesChanged; k <= ufKindAllData; ++k)
        if (f & (TWQHUndoFlags(1) << k))
            return static_cast<TWQHUndoFlag>(k);
    return ufKindNone;
}

QString DefaultDescription(TWQHUndoFlag kind)
{
    // A kind past ufKindAllData has no entry in the description table and gets an empty string
    // instead of an out-of-range read.
    if (kind > ufKindAllData)
        return QString();
    return QString::fromLatin1(wqhstr::UndoDescriptions[kind]);
}

[[noreturn]] void BadArgument()
{
    throw EWQHexEditor(QString::fromLatin1(wqhstr::CannotUpdateUndo));
}

[[noreturn]] void OutOfBounds()
{
    throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds));
}

// Record layout: length, flags, caret, Pos, Count, ReplCount, translation, BPU at offsets 0..28,
// then the data area, then optionally the description and selection blocks, then the length again.
// The optional blocks are peeled off backwards from the trailer. Example: 3 data bytes,
// description "ab" and a selection give len 56; tail goes 52, then 40 after the selection, then 36
// after the description length, then 32 after the text, so DataLen is 3.
bool ParseRecord(const std::uint8_t* p, std::int64_t len, TRecord& r)
{
    // 33 bytes is the smallest frame: the fixed head up to the data area plus the trailer, with an
    // empty data area, as a replace that removed nothing writes.
    if (len < DataOffset + TrailerSize)
        return false;
    // Both length fields must equal the span given, which is how a reader walking from either end
    // confirms the frame.
    if (GetI32(p) != len || GetI32(p + len - 4) != len)
        return false;
    r.Start = 0;
    r.Len = int(len);
    r.Flags = GetU32(p + 4);
    r.Kind = KindOf(r.Flags);
    r.CurPos = GetI32(p + 8);
    // The position and count fields are read unsigned, so they land in 0..2^32-1 and are never
    // negative here.
    r.Pos = GetU32(p + 12);
    r.Count = GetU32(p + 16);
    r.ReplCount = GetU32(p + 20);
    r.CurTranslation = p[24];
    r.CurBPU = GetI32(p + 25);
    std::int64_t tail = len - TrailerSize;  // end of the part before the trailing length
    r.HasSel = Has(r.Flags, ufFlagHasSelection);
    if (r.HasSel) {
        tail -= SelBlockSize;
        if (tail < DataOffset)
            return false;
        r.SelStart = GetI32(p + tail);
        r.SelEnd = GetI32(p + tail + 4);
        r.SelPosition = GetI32(p + tail + 8);
    }
    if (Has(r.Flags, ufFlagHasDescription)) {
        tail -= 4;
        if (tail < DataOffset)
            return false;
        const std::int64_t l = GetI32(p + tail);
        // A negative text length, or one longer than the room left above the data area, marks the
        // record as malformed.
        if (l < 0 || tail - 2 * l < DataOffset)
            return false;
        tail -= 2 * l;
        QString d(int(l), Qt::Uninitialized);
        for (std::int64_t i = 0; i < l; ++i)
            d[int(i)] = QChar(char16_t(p[tail + 2 * i] | (p[tail + 2 * i + 1] << 8)));
        r.Description = d;
    }
    r.Data = p + DataOffset;
    // The data area is whatever lies between the head and the first optional block; for a combined
    // step it is the length byte plus the text.
    r.DataLen = int(tail - DataOffset);
    return true;
}

TWQHUndoRec HeadOf(const TRecord& r)
{
    // DataLen in the public head carries the whole record length, not the data area's; Pos, Count
    // and ReplCount go back to their 32-bit stored form.
    TWQHUndoRec h{};
    h.DataLen = r.Len;
    h.Flags = r.Flags;
    h.CurPos = r.CurPos;
    h.Pos = std::uint32_t(r.Pos);
    h.Count = std::uint32_t(r.Count);
    h.ReplCount = std::uint32_t(r.ReplCount);
    h.CurTranslation = r.CurTranslation;
    h.CurBPU = r.CurBPU;
    h.Buffer[0] = r.Data[0];  // the head's last byte, whatever follows it
    return h;
}

QString DescriptionOf(const TRecord& r)
{
    // A combined step keeps its text in the data area: byte 0 is its length, capped to the bytes
    // actually present. Example: Data {5,'h','e','l','l','o'} gives k = 5; if only 3 bytes exist,
    // k = 2. A length of 0 falls back to the default text.
    if (r.Kind == ufKindCombined) {
        if (r.DataLen >= 1) {
            const int k = std::min<int>(r.Data[0], r.DataLen - 1);
            if (k > 0)
                return platform::AnsiToString(QByteArray(reinterpret_cast<const char*>(r.Data + 1), k));
        }
        return DefaultDescription(r.Kind);
    }
    // For other kinds, a stored UTF-16 description wins over the table text.
    if (!r.Description.isEmpty())
        return r.Description;
    return DefaultDescription(r.Kind);
}

} // namespace wqhundo

namespace {

// The description of a combined step in the system's 8-bit code page, at most
// 255 bytes and never cut inside a character.
QByteArray CombinedText(const QString& s)
{
    QByteArray all = platform::StringToAnsi(s);
    // The limit is 255 because the length is stored in one byte ahead of the text.
    if (all.size() <= 255)
        return all;
    QByteArray out;
    for (int i = 0; i < s.size(); ++i) {
        // A surrogate pair is converted as one piece so a character is never split; the loop stops
        // at the first piece that would pass 255 bytes.
        int n = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        QByteArray part = platform::StringToAnsi(s.mid(i, n));
        if (out.size() + part.size() > 255)
            break;
        out += part;
        // Skips the low surrogate already converted with its pair.
        i += n - 1;
    }
    return out;
}


} // namespace

// Reads the record that starts at buffer index s with total length len.
// False when it is not a well-formed record.
bool TWQHUndoStorage::Impl::parseAt(std::int64_t s, std::int64_t len, TRecord& r) const
{
    // The record must lie wholly in the live part, [start, buf.size()), so bytes dropped from the
    // front are never read.
    if (s < start || s + len > std::int64_t(buf.size()) || !ParseRecord(buf.data() + s, len, r))
        return false;
    // Start becomes a buffer index, not an offset within the record.
    r.Start = s;
    return true;
}

bool TWQHUndoStorage::Impl::parseNewest(TRecord& r) const
{
    if (live() < DataOffset + TrailerSize)
        return false;
    // The newest record's length is its trailing four bytes; a length reaching past the live part
    // means the stream cannot be read from the end.
    const std::int64_t len = GetI32(buf.data() + buf.size() - 4);
    if (len <= 0 || len > live())
        return false;
    return parseAt(std::int64_t(buf.size()) - len, len, r);
}

void TWQHUndoStorage::CreateUndo(TWQHUndoFlag aKind, int APosition, int ACount, int AReplaceCount,
                                 const QString& SDescription)
{
    // While updateCount is positive nothing is recorded.
    if (d->updateCount >= 1)
        return;
    if (aKind > ufKindAllData)
        BadArgument();
    TWQHUndoEditor& ed = d->ed;
    const std::int64_t size = ed.DataSize();
    const std::int64_t pos = APosition, cnt = ACount, repl = AReplaceCount;

    // Everything that can fail comes first, so a refused step changes nothing.
    // The data area is read from the data straight into the stream later:
    // readCount bytes from readPos, then zeros up to dataLen; or the bytes
    // of `inlineData`.
    std::int64_t dataLen = 0, readPos = 0, readCount = 0;
    QByteArray inlineData;
    TWQHUndoFlags flags = UndoBit(aKind);
    std::int64_t countField = cnt;
    // Checks the range against the data and saves at least one byte: a zero-length range gets one
    // zero byte, since readCount is 0 and the area is memset.
    auto saveRange = [&](std::int64_t p, std::int64_t n) {
        if (p < 0 || n < 0 || p + n > size)
            OutOfBounds();
        dataLen = std::max<std::int64_t>(n, 1);
        readPos = p;
        readCount = n;
    };
    switch (aKind) {
    case ufKindBytesChanged:
        saveRange(pos, cnt);
        // The changed marks of the touched bytes are kept in the flags so that they can be put
        // back.
        if (cnt >= 1 && ed.HasChanged(int(pos)))
            flags |= UndoBit(ufFlagByte1Changed);
        if (cnt == 2 && ed.HasChanged(int(pos) + 1))
            flags |= UndoBit(ufFlagByte2Changed);
        break;
    case ufKindByteRemoved:
    case ufKindConvert:
        saveRange(pos, cnt);
        break;
    case ufKindInsertBuffer:
        // Inserted bytes do not exist yet, so nothing is saved; only the resulting size is checked
        // against the 32-bit limit.
        if (pos < 0 || pos > size || cnt < 0 || size + cnt > INT32_MAX)
            OutOfBounds();
        dataLen = 1;
        break;
    case ufKindReplace:
        if (cnt < 0 || size - repl + cnt > INT32_MAX)
            OutOfBounds();
        saveRange(pos, repl);
        // With nothing replaced there is no data area at all, overriding saveRange's one-byte
        // minimum; such a record is 33 bytes long.
        if (repl == 0)
            dataLen = 0;
        break;
    case ufKindAppendBuffer:
        if (pos < 0 || pos > size || cnt < 0 || pos + cnt > INT32_MAX)
            OutOfBounds();
        dataLen = 1;
        break;
    case ufKindNibbleInsert:
    case ufKindNibbleDelete:
        if (pos < 0 || pos >= size)
            OutOfBounds();
        dataLen = 1;
        readPos = pos;
        readCount = 1;
        if (ed.HasChanged(int(pos)))
            flags |= UndoBit(ufFlagByte1Changed);
        break;
    case ufKindSelection:
        if (cnt < 0)
            OutOfBounds();
        dataLen = 1;
        break;
    case ufKindCombined: {
        // The data area is the text's length byte followed by the text. Example: "Paste" gives
        // {5,'P','a','s','t','e'}, dataLen 6; an empty text still gives {0}, one byte.
        if (cnt < 0)
            BadArgument();
        const QByteArray text = CombinedText(SDescription);
        inlineData.reserve(text.size() + 1);
        inlineData.append(char(std::uint8_t(text.size())));
        inlineData.append(text);
        dataLen = inlineData.size();
        break;
    }
    case ufKindAllData:
        saveRange(0, size);
        // The Count field holds the whole data size, so the undo knows how many bytes the area
        // holds.
        countField = size;
        break;
    default:
        BadArgument();
    }

    const bool laterDigit = ed.CaretOnLaterDigit();
    const bool inChar = ed.CaretInCharField();
    // The later-digit column is only recorded when the caret is in the hex column, not the char
    // field.
    if (!inChar && laterDigit)
        flags |= UndoBit(ufFlag2ndByteCol);
    if (inChar)
        flags |= UndoBit(ufFlagInCharField);
    if (ed.InsertMode())
        flags |= UndoBit(ufFlagInsertMode);
    if (ed.UnicodeChars())
        flags |= UndoBit(ufFlagIsUnicode);
    if (ed.UnicodeBigEndian())
        flags |= UndoBit(ufFlagIsUnicodeBigEndian);
    if (ed.ModifiedFlag())
        flags |= UndoBit(ufFlagModified);
    const bool hasSel = ed.SelPositionField() >= 0;
    if (hasSel)
        flags |= UndoBit(ufFlagHasSelection);
    if (!SDescription.isEmpty())
        flags |= UndoBit(ufFlagHasDescription);

    // Example: two changed bytes, description "Typing" and a selection give 29 + 2 + 4 + (12 + 4)
    // + 12 = 63.
    std::int64_t len = DataOffset + dataLen + TrailerSize;
    if (!SDescription.isEmpty())
        len += 2 * std::int64_t(SDescription.size()) + 4;
    if (hasSel)
        len += SelBlockSize;
    // The length must fit the 32-bit fields at both ends.
    if (len > INT32_MAX)
        BadArgument();

    // What the previous step dropped goes now; what this one drops stays
    // until the next, so that a snapshot taken before it can bring it back.
    d->compactDropped();
    d->reserveFor(len);

    // The record is written in place behind the live ones; it only becomes
    // part of the stream once it is whole.
    const size_t at = d->buf.size();
    d->buf.resize(at + size_t(len));  // within the reserve: no allocation
    // ReadBytes may throw; the half-written record is cut off again, so a failed step leaves the
    // stream as it was.
    try {
        std::uint8_t* p = d->buf.data() + at;
        PutI32(p, std::uint32_t(len));
        PutI32(p + 4, flags);
        // For a selection step the caret field holds APosition rather than the caret position.
        PutI32(p + 8, std::uint32_t(aKind == ufKindSelection ? APosition : ed.CaretPosition()));
        PutI32(p + 12, std::uint32_t(APosition));
        PutI32(p + 16, std::uint32_t(countField));
        PutI32(p + 20, std::uint32_t(AReplaceCount));
        p[24] = ed.Translation();
        PutI32(p + 25, std::uint32_t(ed.BytesPerUnit()));
        std::uint8_t* area = p + DataOffset;
        if (!inlineData.isEmpty())
            std::memcpy(area, inlineData.constData(), size_t(inlineData.size()));
        else if (readCount > 0)
            ed.ReadBytes(area, int(readPos), int(readCount));
        else if (dataLen > 0)
            std::memset(area, 0, size_t(dataLen));
        std::int64_t o = DataOffset + dataLen;
        if (!SDescription.isEmpty()) {
            for (QChar c : SDescription) {
                // The text goes after the data area, low byte first, then its length in code
                // units, matching the backward read in ParseRecord.
                p[o++] = std::uint8_t(c.unicode());
                p[o++] = std::uint8_t(c.unicode() >> 8);
            }
            PutI32(p + o, std::uint32_t(SDescription.size()));
            o += 4;
        }
        if (hasSel) {
            PutI32(p + o, std::uint32_t(ed.SelStartField()));
            PutI32(p + o + 4, std::uint32_t(ed.SelEndField()));
            PutI32(p + o + 8, std::uint32_t(ed.SelPositionField()));
            o += SelBlockSize;
        }
        // The trailing length mirrors the leading one so parseNewest can find the record's start
        // from the stream's end.
        PutI32(p + o, std::uint32_t(len));
    } catch (...) {
        d->buf.resize(at);
        throw;
    }

    // From here on nothing throws.
    d->resetRedo();
    d->description = SDescription.isEmpty() ? DefaultDescription(aKind) : SDescription;
    const int maxUndo = ed.MaxUndo();
    // The limit applies to the steps before this one.
    const auto liveBefore = [&] { return std::int64_t(at) - d->start; };
    bool dropAll = false;
    // MaxUndo limits the bytes held by older records, and 0 or less means no limit. The oldest are
    // dropped by moving start forward, and compactDropped frees them later. Example: limit 100
    // with older records of 40, 50 and 30 bytes: 120 exceeds it, the 40 goes, 80 fits.
    while (maxUndo > 0 && d->count > 0 && liveBefore() > maxUndo) {
        if (liveBefore() < 4) {
            dropAll = true;
            break;
        }
        const std::int64_t first = GetI32(d->buf.data() + d->start);
        // A length field that cannot be a record means the older part cannot be walked, so all of
        // it is dropped.
        if (first < HeadSize || first > liveBefore()) {
            dropAll = true;
            break;
        }
        d->start += first;
        --d->count;
    }
    if (dropAll) {
        // A broken stream goes entirely; only the new record stays.
        d->buf.erase(d->buf.begin(), d->buf.begin() + std::ptrdiff_t(at));
        // base grows by the erased bytes, so base plus a buffer index keeps naming the same byte
        // over the store's life.
        d->base += std::int64_t(at);
        d->start = 0;
        d->count = 0;
    }
    ++d->count;

    // Bookmarks follow the size change: the arguments are where it applies, the change and the
    // resulting size. Example: replacing 3 bytes at 10 with 5 in 100 bytes gives (13, 2, 102).
    switch (aKind) {
    case ufKindByteRemoved:
        ed.AdjustBookmarks(int(pos + cnt), int(-cnt), int(size - cnt));
        break;
    case ufKindInsertBuffer:
        ed.AdjustBookmarks(int(pos), int(cnt), int(size + cnt));
        break;
    case ufKindReplace:
        ed.AdjustBookmarks(int(pos + repl), int(cnt - repl), int(size - repl + cnt));
        break;
    case ufKindSelection:
        d->addSelection(APosition, ACount);
        break;
    default:
        break;
    }
}

void TWQHUndoStorage::AddSelection(int AStart, int ACount)
{
    d->addSelection(AStart, ACount);
}

void TWQHUndoStorage::Impl::addSelection(int aStart, int aCount)
{
    // Only acts on an existing newest record and never while an update is in progress.
    if (!(count > 0 && updateCount < 1 && live() > 0))
        return;
    TRecord r;
    if (!parseNewest(r))
        return;
    if (!r.HasSel) {
        const std::int64_t newLen = std::int64_t(r.Len) + SelBlockSize;
        // A missing selection block is made as 12 zero bytes just before the trailer, where
        // ParseRecord looks for it; then the flag and both length fields are updated.
        buf.insert(buf.end() - TrailerSize, size_t(SelBlockSize), 0);
        std::uint8_t* p = buf.data() + r.Start;
        PutI32(p + 4, r.Flags | UndoBit(ufFlagHasSelection));
        PutI32(p, std::uint32_t(newLen));
        PutI32(p + newLen - 4, std::uint32_t(newLen));
        r.Len = int(newLen);
    }
    // The pointer is taken again after the insert, which may have moved the buffer.
    std::uint8_t* p = buf.data() + r.Start;
    PutI32(p + 8, std::uint32_t(aStart));
    std::uint8_t* sel = p + r.Len - TrailerSize - SelBlockSize;
    PutI32(sel, std::uint32_t(aStart));
    // An empty selection has end -1; otherwise the end is inclusive. Example: start 10, count 4
    // gives 10, 13, 10.
    PutI32(sel + 4, std::uint32_t(aCount == 0 ? -1 : aStart + aCount - 1));
    PutI32(sel + 8, std::uint32_t(aStart));
}


TWQHUndoFlag TWQHUndoStorage::ReadUndoRecord(TWQHUndoRec& rec, QString& description) const
{
    TRecord r;
    // An empty or unreadable stream reports a zeroed head, no text and ufKindNone.
    if (!d->parseNewest(r)) {
        rec = TWQHUndoRec{};
        description.clear();
        return ufKindNone;
    }
    rec = HeadOf(r);
    // Only the stored description is returned, not the default or combined text DescriptionOf
    // would give.
    description = r.Description;
    return r.Kind;
}

TWQHUndoFlag TWQHUndoStorage::UndoKind() const
{
    TWQHUndoRec rec;
    QString description;
    return ReadUndoRecord(rec, description);
}
