// Fixed-size entries put in order with bounded memory: up to a budget they
// are held and sorted in memory, beyond it each full load is sorted and
// written as a run to an unnamed temporary file, and reading merges the
// runs. Entries compare as unsigned bytes over their first bytes; what
// follows is carried along. Reading may be done more than once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vc::admin {

class EntrySorter {
public:
    // entrySize bytes an entry, compared over the first compareSize.
    EntrySorter(std::size_t entrySize, std::size_t compareSize, std::size_t budgetBytes = std::size_t{4} << 20);
    ~EntrySorter();
    EntrySorter(const EntrySorter&) = delete;
    EntrySorter& operator=(const EntrySorter&) = delete;

    // Throws AdminError when a run cannot be written.
    void Add(const std::uint8_t* entry);
    std::size_t Size() const { return count_; }
    std::size_t EntrySize() const { return size_; }

    // The entries in order, from the first. Add must not be called while
    // a reader is in use.
    class Reader {
    public:
        // The next entry (valid until the next call), or nullptr at the end.
        const std::uint8_t* Next();

    private:
        friend class EntrySorter;
        struct Run {
            std::int64_t at = 0, end = 0;  // bytes of the temporary file still to read
            std::vector<std::uint8_t> buf;
            std::size_t pos = 0, len = 0;
            const std::uint8_t* Head() const { return buf.data() + pos; }
        };
        bool Fill(Run& r);
        const EntrySorter* s_ = nullptr;
        std::vector<Run> runs_;
        std::size_t memAt_ = 0;  // the entries held in memory
        std::vector<std::uint8_t> last_;
    };
    Reader Read();

private:
    void SortHeld();
    void Spill();
    int Compare(const std::uint8_t* a, const std::uint8_t* b) const;

    std::size_t size_, compare_, budget_;
    std::vector<std::uint8_t> held_;
    bool heldSorted_ = true;
    std::size_t count_ = 0;
    int fd_ = -1;
    std::int64_t fileEnd_ = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> runs_;  // [from, to) of the file
};

}  // namespace vc::admin
