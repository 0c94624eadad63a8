// SPDX-License-Identifier: MIT
#include "host/compound_file_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sdwhost {

namespace {

// Special values of the sector tables.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

constexpr size_t kHeaderSize = 512;
constexpr size_t kDirectoryEntrySize = 128;
constexpr size_t kHeaderFatEntries = 109;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
// Small streams are read whole for CompObj; anything larger is not one.
constexpr uint64_t kCompObjLimit = 4096;

uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct Damage {
    std::string text;
};

// How a sector chain ended.
enum class ChainEnd { Whole, Loops, PastEnd, EndsEarly, Unallocated };

std::string ChainEndWords(ChainEnd end) {
    switch (end) {
        case ChainEnd::Whole:
            return {};
        case ChainEnd::Loops:
            return "loops";
        case ChainEnd::PastEnd:
            return "runs past the end of the file";
        case ChainEnd::EndsEarly:
            return "ends early";
        case ChainEnd::Unallocated:
            return "reaches an unallocated sector";
    }
    return {};
}

struct Chain {
    std::vector<uint32_t> sectors;
    ChainEnd end = ChainEnd::Whole;
};

// Follows a chain through a table from start, taking at most `wanted`
// sectors (all of them up to the end mark when wanted is unset). A sector
// must lie below `count` (the sectors there are) and be met once: seen
// marks the sectors met, and is all clear before and after (a scratch kept
// from chain to chain, so that no chain allocates its own).
Chain Follow(const std::vector<uint32_t> &table, uint32_t start, uint64_t count,
             std::optional<uint64_t> wanted, std::vector<uint8_t> &seen) {
    Chain chain;
    const uint64_t limit = std::min<uint64_t>(table.size(), count);
    if (seen.size() < limit) seen.resize(static_cast<size_t>(limit), 0);
    chain.sectors.reserve(static_cast<size_t>(std::min<uint64_t>(wanted.value_or(16), limit)));
    uint32_t sector = start;
    while (!wanted || chain.sectors.size() < *wanted) {
        if (sector == kEndOfChain) {
            if (wanted) chain.end = ChainEnd::EndsEarly;
            break;
        }
        if (sector > kMaxRegularSector) {
            chain.end = ChainEnd::Unallocated;
            break;
        }
        if (sector >= limit) {
            chain.end = ChainEnd::PastEnd;
            break;
        }
        if (seen[sector]) {
            chain.end = ChainEnd::Loops;
            break;
        }
        seen[sector] = 1;
        chain.sectors.push_back(sector);
        sector = table[sector];
    }
    for (uint32_t met : chain.sectors) seen[met] = 0;
    return chain;
}

struct Entry {
    std::string name;  // the low bytes of its UTF-16 name (the names here are ASCII)
    bool asciiName;    // every code unit of the name in 1-127
    uint8_t type;
    uint32_t left, right, child;
    uint32_t start;
    uint64_t size;
};

class Checker {
public:
    Checker(uint64_t fileSize, const ReadAt &read, bool keepChains)
        : fileSize_(fileSize), read_(read), keepChains_(keepChains) {}

    CompoundFileCheck Run() {
        try {
            ReadHeader();
            ReadSectorTable();
            ReadDirectory();
        } catch (const Damage &damage) {
            result_.damage = damage.text;
            return std::move(result_);
        }
        WalkTree();
        try {
            ReadSmallSectorTable();
            CheckStreams();
        } catch (const Damage &damage) {
            if (!result_.damage) result_.damage = damage.text;
        }
        result_.plain = keepChains_ && plain_ && !result_.damage && sectorSize_ == 512 &&
                        cutoff_ == 4096 && fileSize_ % sectorSize_ == 0 && TablesArePlain();
        if (keepChains_) result_.smallArea = smallArea_;
        result_.sectorSize = sectorSize_;
        return std::move(result_);
    }

private:
    void ReadHeader() {
        if (fileSize_ < kHeaderSize || !read_(0, header_, kHeaderSize))
            throw Damage{"the header is cut short"};
        if (U16(header_ + 28) != 0xFFFE) throw Damage{"the header's byte order mark is wrong"};
        const uint16_t shift = U16(header_ + 30);
        if (shift != 9 && shift != 12) throw Damage{"the header gives an invalid sector size"};
        if (U16(header_ + 32) != 6) throw Damage{"the header gives an invalid small-sector size"};
        sectorSize_ = size_t{1} << shift;
        cutoff_ = U32(header_ + 56);
        // Sector 0 begins after the header's own sector.
        sectorCount_ =
            fileSize_ > sectorSize_ ? (fileSize_ - sectorSize_ + sectorSize_ - 1) / sectorSize_ : 0;
    }

    uint64_t Offset(uint32_t sector) const { return (uint64_t{sector} + 1) * sectorSize_; }

    // The bytes of a sector there are in the file (the last may be cut).
    size_t Present(uint32_t sector) const {
        const uint64_t offset = Offset(sector);
        return offset >= fileSize_
                   ? 0
                   : static_cast<size_t>(std::min<uint64_t>(sectorSize_, fileSize_ - offset));
    }

    bool ReadSector(uint32_t sector, std::vector<uint8_t> &out) {
        out.assign(sectorSize_, 0);  // no allocation once it has held a sector
        return Present(sector) == sectorSize_ && read_(Offset(sector), out.data(), sectorSize_);
    }

    // Appends the table held in these sectors, reading each run of adjacent
    // sectors at once (a large file's table is read where it lies).
    void AppendTableSectors(const std::vector<uint32_t> &sectors, std::vector<uint32_t> &table,
                            const char *what) {
        const size_t perSector = sectorSize_ / 4;
        for (size_t at = 0; at < sectors.size();) {
            size_t run = 1;
            while (at + run < sectors.size() &&
                   uint64_t{sectors[at + run]} == uint64_t{sectors[at]} + run)
                ++run;
            for (size_t i = at; i < at + run; ++i)
                if (sectors[i] >= sectorCount_ || Present(sectors[i]) != sectorSize_)
                    throw Damage{std::string(what) + " lies past the end of the file"};
            const size_t from = table.size();
            table.resize(from + run * perSector);
            auto *bytes = reinterpret_cast<uint8_t *>(table.data() + from);
            if (!read_(Offset(sectors[at]), bytes, run * sectorSize_))
                throw Damage{std::string(what) + " lies past the end of the file"};
            for (size_t i = from; i < table.size(); ++i)
                table[i] = U32(reinterpret_cast<const uint8_t *>(&table[i]));
            at += run;
        }
    }

    // The sector table's own sectors come from the header's first 109
    // entries and then from the chain of index sectors.
    void ReadSectorTable() {
        const uint32_t tableSectors = U32(header_ + 44);
        if (tableSectors > sectorCount_)
            throw Damage{"the header counts more allocation table sectors than the file holds"};
        std::vector<uint32_t> places;
        for (size_t i = 0; i < kHeaderFatEntries && places.size() < tableSectors; ++i)
            places.push_back(U32(header_ + 76 + 4 * i));
        uint32_t index = U32(header_ + 68);
        std::vector<bool> seen(sectorCount_, false);
        const size_t perIndex = sectorSize_ / 4 - 1;
        while (places.size() < tableSectors) {
            if (index >= sectorCount_)
                throw Damage{"the allocation table's index runs past the end of the file"};
            if (seen[index]) throw Damage{"the allocation table's index loops"};
            seen[index] = true;
            std::vector<uint8_t> bytes;
            if (!ReadSector(index, bytes))
                throw Damage{"the allocation table's index cannot be read"};
            for (size_t i = 0; i < perIndex && places.size() < tableSectors; ++i)
                places.push_back(U32(&bytes[4 * i]));
            index = U32(&bytes[4 * perIndex]);
        }
        table_.reserve(places.size() * (sectorSize_ / 4));
        AppendTableSectors(places, table_, "an allocation table sector");
    }

    void ReadDirectory() {
        Chain chain = Follow(table_, U32(header_ + 48), sectorCount_, std::nullopt, seen_);
        if (chain.end != ChainEnd::Whole)
            throw Damage{"the directory's sector chain " + ChainEndWords(chain.end)};
        std::vector<uint8_t> bytes;
        for (uint32_t sector : chain.sectors) {
            if (!ReadSector(sector, bytes)) throw Damage{"the directory cannot be read whole"};
            for (size_t at = 0; at + kDirectoryEntrySize <= sectorSize_; at += kDirectoryEntrySize)
                entries_.push_back(ParseEntry(&bytes[at]));
        }
        result_.names.reserve(entries_.size());
        for (const Entry &entry : entries_)
            if (entry.type != 0) result_.names.push_back(entry.name);
        if (entries_.empty() || entries_[0].type != kTypeRoot)
            throw Damage{"the directory has no root entry"};
    }

    static Entry ParseEntry(const uint8_t *p) {
        Entry entry;
        const uint16_t nameBytes = std::min<uint16_t>(U16(p + 64), 64);
        // Plain: a length that counts whole code units and the terminator.
        entry.asciiName =
            nameBytes >= 2 && nameBytes % 2 == 0 && p[nameBytes - 2] == 0 && p[nameBytes - 1] == 0;
        for (size_t i = 0; i + 2 < nameBytes; i += 2) {
            entry.name += static_cast<char>(p[i]);
            if (p[i] == 0 || p[i] > 0x7F || p[i + 1] != 0) entry.asciiName = false;
        }
        entry.type = p[66];
        entry.left = U32(p + 68);
        entry.right = U32(p + 72);
        entry.child = U32(p + 76);
        entry.start = U32(p + 116);
        entry.size = U32(p + 120);
        return entry;
    }

    std::string Describe(uint32_t id) const {
        return "directory entry " + std::to_string(id) +
               (entries_[id].name.empty() ? "" : " \"" + Printable(entries_[id].name) + "\"");
    }

    static std::string Printable(const std::string &name) {
        std::string out;
        for (char c : name) out += c >= 0x20 && c < 0x7F ? c : '?';
        return out;
    }

    // Every entry reached once, through links that name existing entries;
    // those of the root's own tree are the streams at the top. The walk goes
    // on past damage, so that what can be read is found; the first damage
    // met is the one named.
    void WalkTree() {
        reached_.assign(entries_.size(), false);
        reached_[0] = true;
        struct Pending {
            uint32_t id;
            uint32_t from;
            bool top;
        };
        std::vector<Pending> pending{{entries_[0].child, 0, true}};
        while (!pending.empty()) {
            Pending next = pending.back();
            pending.pop_back();
            if (next.id == kNoStream) continue;
            if (next.id >= entries_.size()) {
                NoteDamage(Describe(next.from) + " links to entry " + std::to_string(next.id) +
                           ", which is not in the directory");
                continue;
            }
            if (reached_[next.id]) {
                NoteDamage("the directory's links loop at " + Describe(next.id));
                continue;
            }
            reached_[next.id] = true;
            const Entry &entry = entries_[next.id];
            // An entry of an invalid type still links to its siblings.
            pending.push_back({entry.left, next.id, next.top});
            pending.push_back({entry.right, next.id, next.top});
            if (entry.type != kTypeStorage && entry.type != kTypeStream) {
                NoteDamage(Describe(next.id) + " has an invalid type, " +
                           std::to_string(entry.type));
                continue;
            }
            if (next.top && entry.type == kTypeStream) topStreams_.push_back(next.id);
            if (next.top && entry.type == kTypeStorage) topStorages_.push_back(next.id);
            if (entry.type == kTypeStorage) pending.push_back({entry.child, next.id, false});
        }
        for (uint32_t id = 0; id < entries_.size(); ++id)
            if (!reached_[id] &&
                (entries_[id].type == kTypeStorage || entries_[id].type == kTypeStream))
                NoteDamage(Describe(id) + " is not linked into the directory");
    }

    // What libgsf checks beyond this check, where it refuses a file or
    // warns: every entry of both tables a sector, or a mark; unused header
    // slots of the table's index unused; no stream entry with children or
    // larger than the file; each chain followed here (streams at the top,
    // the small-sector table, the small-sector area) ending with the end
    // mark just after its last sector; small streams within the area.
    bool TablesArePlain() const {
        constexpr uint32_t kLowestMark = 0xFFFFFFFC;
        for (uint32_t next : table_)
            if (next >= sectorCount_ && next < kLowestMark) return false;
        const uint64_t smallCount = entries_[0].size / 64;
        for (uint32_t next : smallTable_)
            if (next >= smallCount && next < kLowestMark) return false;
        const uint32_t tableSectors = U32(header_ + 44);
        // An index of table sectors beyond the header's: left to libgsf.
        if (tableSectors > kHeaderFatEntries || U32(header_ + 72) != 0) return false;
        for (size_t i = tableSectors; i < kHeaderFatEntries; ++i)
            if (U32(header_ + 76 + 4 * i) != kNoStream) return false;
        if (entries_[0].left != kNoStream || entries_[0].right != kNoStream) return false;
        for (uint32_t id = 0; id < entries_.size(); ++id) {
            const Entry &entry = entries_[id];
            if (entry.type == 0) continue;
            if (id != 0 && entry.type == kTypeRoot) return false;
            if (entry.size > fileSize_) return false;
            if (entry.type == kTypeStream && entry.child != kNoStream) return false;
        }
        if (!EndsThere(table_, smallArea_) || !EndsThere(table_, smallTableChain_)) return false;
        for (const auto &[name, stream] : result_.streams)
            if (!ChainIsPlain(stream)) return false;
        return true;
    }

    static bool EndsThere(const std::vector<uint32_t> &table, const std::vector<uint32_t> &chain) {
        return chain.empty() || (chain.back() < table.size() && table[chain.back()] == kEndOfChain);
    }

    // A stream's kept chain as libgsf reads it: not empty (how libgsf takes the start of an
    // empty one is left to it), ending with the end mark, small sectors within the area.
    bool ChainIsPlain(const StreamChain &stream) const {
        if (stream.size == 0 || !stream.damage.empty()) return false;
        if (!EndsThere(stream.small ? smallTable_ : table_, stream.sectors)) return false;
        const uint64_t smallCount = entries_[0].size / 64;
        if (stream.small)
            for (uint32_t small : stream.sectors)
                if (small >= smallCount) return false;
        return true;
    }

    // MS-OLE's order of names, which libgsf keeps: shorter first, then by their code units
    // in upper case (the names here are ASCII).
    static bool SortsBefore(const std::string &a, const std::string &b) {
        if (a.size() != b.size()) return a.size() < b.size();
        for (size_t i = 0; i < a.size(); ++i) {
            const int x = std::toupper(static_cast<unsigned char>(a[i]));
            const int y = std::toupper(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y;
        }
        return false;
    }

    // The streams of a storage at the top, walked in the order of its tree of links, when they
    // are plain (see CompoundFileCheck::storages). Every entry is pushed once and popped once
    // where the links are whole, so the walk takes at most twice the entries and one step
    // more; the bound ends it on links that loop.
    std::optional<std::vector<NamedChain>> PlainStorage(const Entry &storage) {
        std::vector<NamedChain> streams;
        std::vector<uint32_t> stack;
        uint32_t at = storage.child;
        for (size_t step = 0; step <= 2 * entries_.size() + 1; ++step) {
            if (at != kNoStream) {
                if (at >= entries_.size()) return std::nullopt;
                stack.push_back(at);
                at = entries_[at].left;
                continue;
            }
            if (stack.empty()) return streams;
            const Entry &entry = entries_[stack.back()];
            stack.pop_back();
            if (entry.type != kTypeStream || !entry.asciiName || entry.child != kNoStream)
                return std::nullopt;
            if (!streams.empty() && !SortsBefore(streams.back().name, entry.name))
                return std::nullopt;
            StreamChain chain = CheckStream(entry);
            if (!ChainIsPlain(chain)) return std::nullopt;
            streams.push_back(NamedChain{entry.name, std::move(chain)});
            at = entry.right;
        }
        return std::nullopt;
    }

    void NoteDamage(std::string text) {
        if (!result_.damage) result_.damage = std::move(text);
    }

    // The small-sector table and the small-sector area (the root's stream).
    void ReadSmallSectorTable() {
        const uint32_t smallTableSectors = U32(header_ + 64);
        if (smallTableSectors == 0) return;
        Chain chain = Follow(table_, U32(header_ + 60), sectorCount_, smallTableSectors, seen_);
        if (chain.end != ChainEnd::Whole)
            throw Damage{"the small-sector allocation table's sector chain " +
                         ChainEndWords(chain.end)};
        AppendTableSectors(chain.sectors, smallTable_, "a small-sector allocation table sector");
        smallTableChain_ = std::move(chain.sectors);
        const Entry &root = entries_[0];
        Chain area = Follow(table_, root.start, sectorCount_,
                            (root.size + sectorSize_ - 1) / sectorSize_, seen_);
        if (area.end != ChainEnd::Whole)
            throw Damage{"the small-sector area's sector chain " + ChainEndWords(area.end)};
        smallArea_ = std::move(area.sectors);
    }

    void CheckStreams() {
        for (uint32_t id : topStreams_) {
            const Entry &entry = entries_[id];
            StreamChain stream = CheckStream(entry);
            if (entry.name ==
                    "\x01"
                    "CompObj" &&
                stream.damage.empty() && entry.size <= kCompObjLimit)
                result_.compObj = ReadSmall(entry);
            if (!stream.damage.empty() || !entry.asciiName || result_.streams.count(entry.name))
                plain_ = false;
            result_.streams[entry.name] = std::move(stream);
        }
        for (uint32_t id : topStorages_) {
            const Entry &entry = entries_[id];
            if (!entry.asciiName || result_.streams.count(entry.name) ||
                result_.storages.count(entry.name))
                plain_ = false;
            result_.storages[entry.name] = keepChains_ ? PlainStorage(entry) : std::nullopt;
        }
    }

    // The small sectors the area holds.
    uint64_t SmallSectorCount() const {
        return std::min<uint64_t>(smallArea_.size() * (sectorSize_ / 64),
                                  (entries_[0].size + 63) / 64);
    }

    bool IsSmall(const Entry &entry) const { return entry.size < cutoff_; }

    StreamChain CheckStream(const Entry &entry) {
        StreamChain stream;
        stream.size = entry.size;
        if (entry.size == 0) return stream;
        const uint64_t unit = IsSmall(entry) ? 64 : sectorSize_;
        const uint64_t wanted = (entry.size + unit - 1) / unit;
        Chain chain = IsSmall(entry)
                          ? Follow(smallTable_, entry.start, SmallSectorCount(), wanted, seen_)
                          : Follow(table_, entry.start, sectorCount_, wanted, seen_);
        uint64_t covered = chain.sectors.size() * unit;
        if (!IsSmall(entry) && !chain.sectors.empty() &&
            Present(chain.sectors.back()) < sectorSize_) {
            covered -= sectorSize_ - Present(chain.sectors.back());
            if (covered < entry.size && chain.end == ChainEnd::Whole) chain.end = ChainEnd::PastEnd;
        }
        stream.readable = std::min(covered, entry.size);
        stream.damage = ChainEndWords(chain.end);
        stream.small = IsSmall(entry);
        if (keepChains_) stream.sectors = std::move(chain.sectors);
        return stream;
    }

    // A small stream's bytes, through the small-sector area.
    std::vector<uint8_t> ReadSmall(const Entry &entry) {
        std::vector<uint8_t> out;
        if (!IsSmall(entry)) return out;
        Chain chain =
            Follow(smallTable_, entry.start, SmallSectorCount(), (entry.size + 63) / 64, seen_);
        const size_t perSector = sectorSize_ / 64;
        uint8_t piece[64];
        for (uint32_t small : chain.sectors) {
            const uint32_t sector = smallArea_[small / perSector];
            if (!read_(Offset(sector) + (small % perSector) * 64, piece, sizeof piece)) return {};
            out.insert(out.end(), piece, piece + sizeof piece);
        }
        out.resize(std::min<uint64_t>(out.size(), entry.size));
        return out;
    }

    const uint64_t fileSize_;
    const ReadAt &read_;
    const bool keepChains_;
    uint8_t header_[kHeaderSize] = {};
    size_t sectorSize_ = 512;
    uint32_t cutoff_ = 4096;
    uint64_t sectorCount_ = 0;
    std::vector<uint32_t> table_;
    std::vector<uint32_t> smallTable_;
    std::vector<uint32_t> smallArea_;
    std::vector<Entry> entries_;
    std::vector<bool> reached_;
    std::vector<uint32_t> topStreams_;
    std::vector<uint32_t> topStorages_;
    bool plain_ = true;          // see CompoundFileCheck::plain
    std::vector<uint8_t> seen_;  // Follow's, reused
    std::vector<uint32_t> smallTableChain_;
    CompoundFileCheck result_;
};

}  // namespace

CompoundFileCheck CheckCompoundFile(uint64_t fileSize, const ReadAt &read, bool keepChains) {
    return Checker(fileSize, read, keepChains).Run();
}

bool ReadStreamBytes(const CompoundFileCheck &check, const StreamChain &stream, const uint8_t *file,
                     uint64_t fileSize, uint64_t at, void *into, size_t count) {
    if (at > stream.size || count > stream.size - at) return false;
    const uint64_t unit = stream.small ? 64 : check.sectorSize;
    const uint64_t perSector = check.sectorSize / 64;
    constexpr uint64_t kNowhere = ~uint64_t{0};
    // Where the stream's sector `index` lies in the file.
    auto offsetOf = [&](uint64_t index) -> uint64_t {
        if (!stream.small) return (uint64_t{stream.sectors[index]} + 1) * check.sectorSize;
        const uint32_t small = stream.sectors[index];
        if (small / perSector >= check.smallArea.size()) return kNowhere;
        return (uint64_t{check.smallArea[small / perSector]} + 1) * check.sectorSize +
               (small % perSector) * 64;
    };
    auto *out = static_cast<uint8_t *>(into);
    while (count) {
        const uint64_t index = at / unit, within = at % unit;
        if (index >= stream.sectors.size()) return false;
        uint64_t offset = offsetOf(index);
        if (offset == kNowhere) return false;
        // The sectors that follow it in the file as in the chain are copied with it.
        uint64_t run = unit - within;
        for (uint64_t next = index + 1, last = offset; run < count && next < stream.sectors.size();
             ++next, last += unit) {
            if (offsetOf(next) != last + unit) break;
            run += unit;
        }
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(run, count));
        offset += within;
        if (offset > fileSize || piece > fileSize - offset) return false;
        std::memcpy(out, file + offset, piece);
        out += piece;
        at += piece;
        count -= piece;
    }
    return true;
}

bool CompObjNamesWriter(const std::vector<uint8_t> &compObj) {
    static constexpr char kMark[] = "starwriter";
    const size_t length = sizeof kMark - 1;
    if (compObj.size() < length) return false;
    for (size_t at = 0; at + length <= compObj.size(); ++at) {
        size_t i = 0;
        while (i < length && std::tolower(compObj[at + i]) == kMark[i]) ++i;
        if (i == length) return true;
    }
    return false;
}

}  // namespace sdwhost
