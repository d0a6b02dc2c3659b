/*
 * Sorts self-delimiting records of varying size in place by key, stably, with one scratch buffer
 * of bounded size, then drops all but the last record of each key. After a quick check for input
 * already in order, the area is cut into chunks that fit the scratch, each sorted through an index
 * of offsets, and runs already in order or in falling order are joined or turned round.
 * Neighbouring runs are then merged pairwise until one remains, through the scratch when the left
 * part fits and by rotations otherwise. Stability matters: repeats must keep their input order for
 * the last one to be kept.
 */
#include "bridge/record_sort.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvane::bridge {
namespace {

struct Run {
    char* begin;
    char* last; // its last record
};

class InPlaceSort {
public:
    // A scratch_bytes of zero is raised to one so that chunking and merging can still proceed.
    InPlaceSort(const RecordLayout& layout, std::size_t scratch_bytes, std::vector<char>& scratch)
        : layout_(layout), scratch_bytes_(std::max<std::size_t>(scratch_bytes, 1)), scratch_(scratch) {}

    void sort(char* begin, char* end) {
        if (in_order(begin, end)) {
            return;
        }
        // The byte beyond scratch_bytes holds the NUL that merge_through_scratch writes after the
        // copied records.
        if (scratch_.size() < scratch_bytes_ + 1) {
            scratch_.resize(scratch_bytes_ + 1);
        }
        std::vector<Run> runs = sorted_chunks(begin, end);
        runs = joined(std::move(runs), end);
        // Bottom-up: each pass merges runs 0 and 1, 2 and 3 and so on, carrying an odd last run
        // over, so the count roughly halves per pass. Only each run's begin is read from here on;
        // it ends at the next run's begin or at `end`.
        while (runs.size() > 1) {
            std::vector<Run> merged;
            for (std::size_t i = 0; i < runs.size(); i += 2) {
                if (i + 1 == runs.size()) {
                    merged.push_back(runs[i]);
                    break;
                }
                merge(runs[i].begin, runs[i + 1].begin, i + 2 < runs.size() ? runs[i + 2].begin : end);
                merged.push_back(runs[i]);
            }
            runs = std::move(merged);
        }
    }

private:
    char* next(char* record) const { return record + layout_.size(record); }
    bool before(const char* a, const char* b) const { return layout_.compare(a, b) < 0; }

    bool in_order(char* begin, char* end) const {
        for (char* at = begin; at != end;) {
            char* following = next(at);
            if (following != end && before(following, at)) {
                return false;
            }
            at = following;
        }
        return true;
    }

    // Sorts pieces of at most the scratch size each through an index, and gives them as runs.
    std::vector<Run> sorted_chunks(char* begin, char* end) {
        struct Entry {
            std::uint32_t offset;
            std::uint32_t size;
        };
        // An Entry is 8 bytes, so the index stays near scratch_bytes: 256 KiB of scratch allows
        // 32768 records per chunk.
        const std::size_t most_records = std::max<std::size_t>(scratch_bytes_ / 8, 2);
        std::vector<Entry> index;
        std::vector<Run> runs;
        for (char* chunk = begin; chunk != end;) {
            index.clear();
            char* at = chunk;
            while (at != end && index.size() < most_records) {
                const std::size_t size = layout_.size(at);
                // The first record of a chunk is always taken, so a record larger than the scratch
                // makes a chunk of its own and is never copied.
                if (!index.empty() && static_cast<std::size_t>(at - chunk) + size > scratch_bytes_) {
                    break;
                }
                index.push_back({static_cast<std::uint32_t>(at - chunk), static_cast<std::uint32_t>(size)});
                at += size;
            }
            std::ranges::stable_sort(
                index, [&](const Entry& a, const Entry& b) { return before(chunk + a.offset, chunk + b.offset); });
            if (index.size() > 1) {
                char* out = scratch_.data();
                for (const Entry& entry : index) {
                    std::memcpy(out, chunk + entry.offset, entry.size);
                    out += entry.size;
                }
                std::memcpy(chunk, scratch_.data(), static_cast<std::size_t>(at - chunk));
            }
            // The sorted chunk ends with index.back()'s record, which starts that record's size
            // before `at`.
            runs.push_back({chunk, at - index.back().size});
            chunk = at;
        }
        return runs;
    }

    // Joins neighbouring runs already in order, and turns round a stretch of runs each wholly above the next (keys
    // in falling order), so that input in either order costs no merging.
    std::vector<Run> joined(std::vector<Run> runs, char* end) const {
        const auto run_end = [&](std::size_t i) { return i + 1 < runs.size() ? runs[i + 1].begin : end; };
        std::vector<Run> out;
        for (std::size_t i = 0; i < runs.size();) {
            std::size_t j = i;
            // Strict comparison: runs touching at an equal key are not reversed, so reversing
            // never reorders equal keys.
            while (j + 1 < runs.size() && before(runs[j + 1].last, runs[j].begin)) {
                ++j;
            }
            Run run = runs[i];
            if (j > i) {
                char* first = runs[i].begin;
                char* stretch_end = run_end(j);
                for (std::size_t k = i; k <= j; ++k) {
                    std::reverse(runs[k].begin, run_end(k));
                }
                // Reversing each run's bytes and then the whole stretch puts the runs in opposite
                // order while each run reads forward again, for records of any size.
                std::reverse(first, stretch_end);
                // The first run of the stretch now closes it.
                run = {first, stretch_end - (run_end(i) - runs[i].last)};
            }
            // A run whose first key is not below the previous run's last key simply continues it.
            if (!out.empty() && !before(run.begin, out.back().last)) {
                out.back().last = run.last;
            } else {
                out.push_back(run);
            }
            i = j + 1;
        }
        return out;
    }

    // The record holding the byte `(begin + end) / 2`, or the one after `begin` when that is `begin` itself and
    // `skip_first` asks for a later one.
    char* middle(char* begin, char* end, bool skip_first) const {
        char* half = begin + (end - begin) / 2;
        char* at = begin;
        while (true) {
            char* following = next(at);
            if (following > half || following == end) {
                return at == begin && skip_first && following != end ? following : at;
            }
            at = following;
        }
    }

    // Merges the sorted neighbours [begin, mid) and [mid, end) stably.
    void merge(char* begin, char* mid, char* end) {
        while (begin != mid && mid != end) {
            // Left records not above the right's first record are already in place; equal keys
            // stay on the left, which keeps the merge stable.
            while (begin != mid && !before(mid, begin)) {
                begin = next(begin);
            }
            if (begin == mid) {
                return;
            }
            // Only the left part is copied, so scratch_bytes bounds it while the right part may be
            // any size.
            if (static_cast<std::size_t>(mid - begin) <= scratch_bytes_) {
                merge_through_scratch(begin, mid, end);
                return;
            }
            char* cut_a;
            char* cut_b;
            // The larger side is split at its middle record and the matching cut found in the
            // other side by scanning.
            if (mid - begin >= end - mid) {
                cut_a = middle(begin, mid, false);
                cut_b = mid;
                while (cut_b != end && before(cut_b, cut_a)) {
                    cut_b = next(cut_b);
                }
            } else {
                cut_b = middle(mid, end, true);
                if (cut_b == mid) {
                    cut_b = end; // a single record: it goes before all of [begin, mid), which is above it
                }
                const char* pivot = cut_b == end ? mid : cut_b;
                cut_a = begin;
                while (cut_a != mid && !before(pivot, cut_a)) {
                    cut_a = next(cut_a);
                }
            }
            // Rotation brings the right records below the cut ahead of the left records above it;
            // the lower pair is merged recursively and the upper pair by the next turn of the
            // loop.
            char* new_mid = std::rotate(cut_a, mid, cut_b);
            merge(begin, cut_a, new_mid);
            begin = new_mid;
            mid = cut_b;
        }
    }

    void merge_through_scratch(char* begin, char* mid, char* end) {
        const std::size_t left_size = static_cast<std::size_t>(mid - begin);
        std::memcpy(scratch_.data(), begin, left_size);
        // The NUL marks where the copied left part ends, standing for the start of a next record
        // as RecordLayout allows.
        scratch_[left_size] = '\0';
        char* left = scratch_.data();
        char* const left_end = left + left_size;
        char* out = begin;
        char* right = mid;
        // The write point lags `right` by the left bytes not yet written, so it never passes it
        // and memmove copes with any overlap. Ties take the left record, keeping the merge stable.
        while (left != left_end && right != end) {
            if (before(right, left)) {
                const std::size_t size = layout_.size(right);
                std::memmove(out, right, size);
                out += size;
                right += size;
            } else {
                const std::size_t size = layout_.size(left);
                std::memcpy(out, left, size);
                out += size;
                left += size;
            }
        }
        // Right records left over are already in place; only leftover left records are copied
        // back.
        std::memcpy(out, left, static_cast<std::size_t>(left_end - left));
    }

    const RecordLayout& layout_;
    std::size_t scratch_bytes_;
    std::vector<char>& scratch_;
};

} // namespace

std::size_t sort_keeping_last(std::span<char> area, const RecordLayout& layout, std::size_t scratch_bytes) {
    // A fresh scratch for each call.
    std::vector<char> scratch;
    return sort_keeping_last(area, layout, scratch, scratch_bytes);
}

std::size_t sort_keeping_last(std::span<char> area, const RecordLayout& layout, std::vector<char>& scratch,
                              std::size_t scratch_bytes) {
    char* const begin = area.data();
    char* const end = begin + area.size();
    InPlaceSort(layout, scratch_bytes, scratch).sort(begin, end);
    // Repeats now stand together in their first order; keep the last of each.
    char* out = begin;
    for (char* at = begin; at != end;) {
        char* following = at + layout.size(at);
        // A record is kept only when no record follows or the next has another key: for keys a, a,
        // b the second a and b remain.
        if (following == end || layout.compare(at, following) != 0) {
            const auto size = static_cast<std::size_t>(following - at);
            std::memmove(out, at, size);
            out += size;
        }
        at = following;
    }
    // An empty area does no work and gives 0.
    return static_cast<std::size_t>(out - begin);
}

} // namespace orvane::bridge
