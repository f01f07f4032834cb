/*
 * Keeps editor data in one growable heap block with a size, a capacity and a read/write position,
 * alongside a packed bit set and the creation of uniquely named temporary files. The stream grows
 * by at least a quarter, and it shrinks large blocks after big cuts unless KeepBlock holds them.
 * Indexed access is range-checked through WQHCheckBounds. Temporary names come from a monotonic
 * millisecond clock; the files are created with exclusive flags and unlinked when the file object
 * is destroyed. CreateTempStream uses a maker set through SetTempStreamMaker when one is set, and
 * a real temporary file otherwise.
 */
#include "hexeditor/wqhmemorystream.h"

#include "hexeditor/wqhnumbers.h"
#include "hexeditor/wqhstrings.h"
#include "hexeditor/wqhtranslate.h"
#include "platform/seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Compared as Count > Size - Index so that Index + Count cannot overflow. Example: Index 5, Count
// 3, Size 7 gives 3 > 2 and throws, while Index 7 with Count 0 passes.
void WQHCheckBounds(std::int64_t Index, std::int64_t Count, std::int64_t Size)
{
    if (Index < 0 || Count < 0 || Index > Size || Count > Size - Index)
        throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds));
}

// ---- TWQHMemoryStream ---------------------------------------------------------

TWQHMemoryStream::~TWQHMemoryStream() { std::free(FMemory); }

void TWQHMemoryStream::Reserve(std::int64_t NewSize)
{
    if (NewSize <= FCapacity)
        return;
    // Room to grow so that a run of small inserts does not reallocate each time.
    std::int64_t cap = std::max<std::int64_t>(NewSize, FCapacity + FCapacity / 4);
    // The capacity is at least 64 bytes and never above WQH_MAX_DATA_SIZE. Example: capacity 1000
    // and NewSize 1001 give max(1001, 1250) = 1250.
    cap = std::min<std::int64_t>(std::max<std::int64_t>(cap, 64), WQH_MAX_DATA_SIZE);
    auto* p = static_cast<std::uint8_t*>(std::realloc(FMemory, static_cast<size_t>(cap)));
    // On failure, the old block and its capacity stay as they were.
    if (!p)
        throw std::bad_alloc();
    FMemory = p;
    FCapacity = cap;
}

void TWQHMemoryStream::Resize(std::int64_t NewSize, bool ZeroFill)
{
    if (NewSize < 0 || NewSize > WQH_MAX_DATA_SIZE)
        throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds));
    // Size 0 frees the block unless KeepBlock holds it.
    if (NewSize == 0 && !FKeep) {
        Clear();
        return;
    }
    if (NewSize > FCapacity) {
        // A block that is much too small is replaced rather than grown, so
        // that its old contents are not copied along for nothing.
        if (FSize == 0 && FMemory && !FKeep) {
            std::free(FMemory);
            FMemory = nullptr;
            FCapacity = 0;
        }
        Reserve(NewSize);
    }
    // Without ZeroFill, the new bytes keep whatever the block held. Write zeroes only the gap it
    // does not overwrite itself.
    if (ZeroFill && NewSize > FSize)
        std::memset(FMemory + FSize, 0, static_cast<size_t>(NewSize - FSize));
    FSize = NewSize;
    // A position beyond the new end is pulled back to the end.
    FPosition = std::min(FPosition, FSize);
    if (!FKeep)
        GiveBack();
}

// While set, shrinking and emptying keep the allocation. Clearing it hands back an oversized block
// at once.
void TWQHMemoryStream::KeepBlock(bool Value)
{
    FKeep = Value;
    if (!FKeep)
        GiveBack();
}

// Empty data frees the block. A block above 1 MiB is cut to the data size when the data fills less
// than a quarter of it, and a failed realloc leaves the larger block in place.
void TWQHMemoryStream::GiveBack()
{
    if (FSize == 0 && FMemory) {
        Clear();
    } else if (FSize < FCapacity / 4 && FCapacity > (1 << 20)) {
        // Give most of a large block back after a big cut.
        if (auto* p = static_cast<std::uint8_t*>(std::realloc(FMemory, static_cast<size_t>(FSize)))) {
            FMemory = p;
            FCapacity = FSize;
        }
    }
}

void TWQHMemoryStream::Clear()
{
    std::free(FMemory);
    FMemory = nullptr;
    FSize = 0;
    FCapacity = 0;
    FPosition = 0;
}

// Unlike Clear, keeps the block and its capacity.
void TWQHMemoryStream::Truncate()
{
    FSize = 0;
    FPosition = 0;
}

std::int64_t TWQHMemoryStream::Read(void* Buffer, std::int64_t Count)
{
    // Reads nothing when the position is at or past the end, or when Count is not positive.
    const std::int64_t n = std::clamp<std::int64_t>(FSize - FPosition, 0, std::max<std::int64_t>(Count, 0));
    if (n > 0)
        std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

std::int64_t TWQHMemoryStream::Write(const void* Buffer, std::int64_t Count)
{
    // A write that would end beyond WQH_MAX_DATA_SIZE is rejected with 0.
    if (Count <= 0 || FPosition > WQH_MAX_DATA_SIZE || Count > WQH_MAX_DATA_SIZE - FPosition)
        return 0;
    const std::int64_t end = FPosition + Count;
    if (end > FSize) {
        const std::int64_t gapStart = FSize;
        // After a Seek the position can lie past the end, and the gap from the old end up to the
        // position is zeroed. Example: size 10, position 15, 4 bytes gives size 19 with bytes
        // 10..14 zero.
        Resize(end, false);
        if (FPosition > gapStart)
            std::memset(FMemory + gapStart, 0, static_cast<size_t>(FPosition - gapStart));
    }
    std::memcpy(FMemory + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    return Count;
}

std::int64_t TWQHMemoryStream::Seek(std::int64_t Offset, platform::SeekOrigin Origin)
{
    const std::int64_t base = Origin == platform::SeekOrigin::Begin     ? 0
                              : Origin == platform::SeekOrigin::Current ? FPosition
                                                                        : FSize;
    std::int64_t target = 0;
    // An overflowing sum saturates, and the result is then clamped. The position may exceed the
    // size, but never the maximum.
    if (__builtin_add_overflow(base, Offset, &target))
        target = Offset < 0 ? 0 : WQH_MAX_DATA_SIZE;
    FPosition = std::clamp<std::int64_t>(target, 0, WQH_MAX_DATA_SIZE);
    return FPosition;
}

std::uint8_t* TWQHMemoryStream::GetAddress(int Index, int Count)
{
    WQHCheckBounds(Index, Count, FSize);
    // With no block, a zero-count request at index 0 gives null.
    return FMemory ? FMemory + Index : nullptr;
}

bool TWQHMemoryStream::Overlaps(const void* P, std::int64_t Count) const
{
    if (!FMemory || !P || Count <= 0)
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(P);
    const auto block = reinterpret_cast<std::uintptr_t>(FMemory);
    // Tests against the whole capacity, not just the size, so a pointer into the spare room also
    // counts as overlapping.
    return at < block + static_cast<std::uintptr_t>(FCapacity) && block < at + static_cast<std::uintptr_t>(Count);
}

const std::uint8_t* TWQHMemoryStream::GetAddress(int Index, int Count) const
{
    WQHCheckBounds(Index, Count, FSize);
    return FMemory ? FMemory + Index : nullptr;
}

void TWQHMemoryStream::ReadBufferAt(void* Buffer, int APosition, int ACount) const
{
    const std::uint8_t* p = GetAddress(APosition, ACount);
    if (ACount > 0)
        std::memcpy(Buffer, p, static_cast<size_t>(ACount));
}

void TWQHMemoryStream::WriteBufferAt(const void* Buffer, int APosition, int ACount)
{
    std::uint8_t* p = GetAddress(APosition, ACount);
    if (ACount > 0)
        std::memmove(p, Buffer, static_cast<size_t>(ACount));
}

void TWQHMemoryStream::Move(int AFromPos, int AToPos, int ACount)
{
    WQHCheckBounds(AFromPos, ACount, FSize);
    WQHCheckBounds(AToPos, ACount, FSize);
    if (ACount > 0 && AFromPos != AToPos)
        std::memmove(FMemory + AToPos, FMemory + AFromPos, static_cast<size_t>(ACount));
}

QString TWQHMemoryStream::GetAsHex(int APosition, int ACount, bool SwapNibbles) const
{
    if (ACount <= 0)
        return QString();
    return BinToHexString(GetAddress(APosition, ACount), ACount, SwapNibbles);
}

void TWQHMemoryStream::TranslateFromAnsi(TWQHTranslationKind ToTranslation, int APosition, int ACount)
{
    if (ToTranslation == tkAsIs || ACount <= 0)
        return;
    TranslateBytesFromAnsi(ToTranslation, GetAddress(APosition, ACount), ACount);
}

void TWQHMemoryStream::TranslateToAnsi(TWQHTranslationKind FromTranslation, int APosition, int ACount)
{
    if (FromTranslation == tkAsIs || ACount <= 0)
        return;
    TranslateBytesToAnsi(FromTranslation, GetAddress(APosition, ACount), ACount);
}

// ---- TWQHBits -------------------------------------------------------------------

void TWQHBits::SetSize(int Value)
{
    // Example: 70 bits take 2 words, and only the low 6 bits of the second word survive.
    Value = std::max(Value, 0);
    FWords.resize((static_cast<size_t>(Value) + 63) / 64);
    // Clear the bits beyond the new end inside the last word, so that a later
    // growth does not bring old marks back.
    if (Value % 64 != 0)
        FWords.back() &= (std::uint64_t(1) << (Value % 64)) - 1;
    FSize = Value;
}

bool TWQHBits::Get(int Index) const
{
    // An index out of range reads as false, so the set behaves as unbounded.
    if (Index < 0 || Index >= FSize)
        return false;
    return (FWords[static_cast<size_t>(Index) / 64] >> (Index % 64)) & 1u;
}

void TWQHBits::Set(int Index, bool Value)
{
    if (Index < 0)
        throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds));
    if (Index >= FSize) {
        // For the largest int, Index + 1 would overflow.
        if (Index == 0x7FFFFFFF)
            throw EWQHexEditor(QString::fromLatin1(wqhstr::DataBounds));
        SetSize(Index + 1);
    }
    const std::uint64_t bit = std::uint64_t(1) << (Index % 64);
    if (Value)
        FWords[static_cast<size_t>(Index) / 64] |= bit;
    else
        FWords[static_cast<size_t>(Index) / 64] &= ~bit;
}

int TWQHBits::Count() const
{
    int n = 0;
    // Counts every word whole, which relies on SetSize keeping the bits past the end clear.
    for (std::uint64_t w : FWords)
        n += __builtin_popcountll(w);
    return n;
}

// ---- temporary files -------------------------------------------------------------

namespace {

QString TempFolder()
{
    QString dir = QDir::tempPath().trimmed();
    // Qt answers empty for a TMPDIR that does not exist; keep that name so the
    // create fails there instead of landing in the root folder.
    if (dir.isEmpty())
        dir = qEnvironmentVariable("TMPDIR").trimmed();
    if (dir.isEmpty())
        dir = QStringLiteral("/tmp");
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString TempNameFor(const QString& folder, std::uint64_t tick)
{
    // Uses only the low 32 bits of the tick, as 8 upper-case hex digits. Example: tick 0x1ABCD
    // gives 0001ABCD.WQHT.
    return folder + QStringLiteral("%1").arg(static_cast<std::uint32_t>(tick), 8, 16, QLatin1Char('0')).toUpper()
           + QStringLiteral(".WQHT");
}

bool NameTaken(const QString& name)
{
    struct stat st {};
    // lstat, so a link whose target is missing also counts as taken.
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0;
}

} // namespace

QString GetTempName()
{
    const QString folder = TempFolder();
    // A fresh tick each time; should the clock stand still, step past the
    // names already taken so the search ends.
    std::uint64_t last = static_cast<std::uint64_t>(platform::clock().monotonicMs());
    QString name = TempNameFor(folder, last);
    // At most 65536 retries. The name returned can still be taken, and the exclusive create below
    // catches that.
    for (int i = 0; i < 65536 && NameTaken(name); ++i) {
        std::uint64_t tick = static_cast<std::uint64_t>(platform::clock().monotonicMs());
        // Compared on the low 32 bits that form the name. A tick that repeats or falls back is
        // forced to last + 1.
        if (static_cast<std::uint32_t>(tick) <= static_cast<std::uint32_t>(last))
            tick = last + 1;
        last = tick;
        name = TempNameFor(folder, tick);
    }
    return name;
}

namespace {

// Creates a fresh ".WQHT" file: never through an existing name or a link.
std::pair<int, QString> CreateExclusiveTemp()
{
    int error = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = GetTempName();
        // O_EXCL fails on any existing name and O_NOFOLLOW refuses a link. Mode 0600 limits access
        // to the owner.
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return {fd, name};
        error = errno;
        // Someone took the name between the look and the create: try another.
        if (error != EEXIST)
            break;
    }
    // Reached after 1000 taken names or on any other error. The message uses a newly generated
    // name together with the last errno.
    throw platform::EFCreateError(platform::FileCreateErrorText(GetTempName(), error));
}

} // namespace

TWQHTempFile::TWQHTempFile() : TWQHTempFile(CreateExclusiveTemp()) {}

TWQHTempFile::TWQHTempFile(const std::pair<int, QString>& Created)
    : platform::TFileStream(Created.first, Created.second)
{
}

TWQHTempFile::~TWQHTempFile()
{
    // The file is closed before it is unlinked, and a stream with no name deletes nothing.
    Close();
    if (!FileName().isEmpty())
        ::unlink(QFile::encodeName(FileName()).constData());
}

namespace {
TWQHTempStreamMaker& TempStreamMaker()
{
    // Function-local, so the maker is constructed on first use.
    static TWQHTempStreamMaker maker;
    return maker;
}
} // namespace

void SetTempStreamMaker(TWQHTempStreamMaker Maker) { TempStreamMaker() = std::move(Maker); }

std::unique_ptr<platform::TStream> CreateTempStream()
{
    // An empty maker means a real temporary file.
    if (TempStreamMaker())
        return TempStreamMaker()();
    return std::make_unique<TWQHTempFile>();
}
