// SPDX-License-Identifier: MIT
// A check of an OLE2 compound file's own structure, made over its bytes
// before libgsf reads it: the header, the allocation tables (the sector
// table, its index and the small-sector table), the directory and the
// sector chain of every stream at the top of the storage.
//
// libgsf reads damaged files leniently: a directory entry it cannot reach
// is a stream that is not there, and a broken sector chain reads as a short
// stream. This check tells those apart from a whole file and names the
// damage, so the host can say what is wrong and where reading stopped.
#ifndef SDWHOST_COMPOUND_FILE_CHECK_H
#define SDWHOST_COMPOUND_FILE_CHECK_H

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sdwhost {

// A stream at the top of the storage, as its directory entry and its
// sector chain give it.
struct StreamChain {
    uint64_t size = 0;      // the size its directory entry gives
    uint64_t readable = 0;  // the bytes its chain covers before it breaks (size when whole)
    // How its sector chain breaks: "loops", "ends early", "runs past the
    // end of the file" or "reaches an unallocated sector"; empty when whole.
    std::string damage;
    // The chain itself: sectors, or small sectors when small is set (kept
    // only when asked for, see CheckCompoundFile).
    std::vector<uint32_t> sectors;
    bool small = false;
};

// A stream of a storage at the top, by name.
struct NamedChain {
    std::string name;
    StreamChain chain;
};

struct CompoundFileCheck {
    // Damage to the header, the allocation tables or the directory, in
    // words ("the directory's sector chain loops"); unset when they are whole.
    std::optional<std::string> damage;
    // The streams at the top of the storage that could be read from the
    // directory, by name (even when the directory is damaged elsewhere).
    std::map<std::string, StreamChain> streams;
    // The storages at the top, by name; with the streams each holds, in libgsf's order, when they
    // can be read straight from the file's bytes as the streams at the top can (told only when
    // the chains are kept): each entry a stream, not empty, with an ASCII name and a whole chain,
    // and the directory's tree holding them in MS-OLE's order of names (shorter first, then by
    // their letters in upper case, no two alike), the order in which libgsf lists them.
    std::map<std::string, std::optional<std::vector<NamedChain>>> storages;
    // The names of every entry the directory holds, linked or not, in its order.
    std::vector<std::string> names;
    // The bytes of the "\1CompObj" stream, when its chain is whole.
    std::vector<uint8_t> compObj;
    // Where the small sectors lie: the sectors of the small-sector area.
    std::vector<uint32_t> smallArea;
    size_t sectorSize = 512;
    // Nothing unusual (told only when the chains are kept): no damage anywhere, 512-byte sectors,
    // the standard small-stream cutoff, and streams at the top with ASCII names, each name once
    // (among the storages at the top too), each chain whole. Such a file's streams can be read
    // straight from its bytes (see ReadStreamBytes) as libgsf would read them, and libgsf would say
    // nothing about it.
    bool plain = false;
};

// Reads count bytes at offset `at` of a stream of a plain file through its
// chain, from the file's bytes; false when they are not all there.
bool ReadStreamBytes(const CompoundFileCheck &check, const StreamChain &stream, const uint8_t *file,
                     uint64_t fileSize, uint64_t at, void *into, size_t count);

// Reads count bytes at offset into the buffer; false when they cannot all
// be read.
using ReadAt = std::function<bool(uint64_t offset, void *into, size_t count)>;

// Checks a file of fileSize bytes that begins with the OLE2 signature. The
// streams' chains (StreamChain::sectors) are kept only with keepChains, for
// a file whose bytes are in memory: a large file's would grow with it.
CompoundFileCheck CheckCompoundFile(uint64_t fileSize, const ReadAt &read, bool keepChains = false);

// True when a "\1CompObj" stream names a StarOffice Writer document (its
// clipboard format is "StarWriter 3.0", "StarWriter 5.0", ...).
bool CompObjNamesWriter(const std::vector<uint8_t> &compObj);

}  // namespace sdwhost

#endif
