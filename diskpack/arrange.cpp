#include "diskpack/arrange.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

#include "diskpack/allocation.h"
#include "diskpack/floppy_format.h"

namespace diskpack {
namespace {

using Blocks = std::int64_t;

bool holds(Blocks used, int files, std::int32_t blocks, std::int32_t capacity, int maxFiles) {
  return diskHolds(used, files, blocks, capacity, maxFiles);
}

Blocks ceilDiv(Blocks a, Blocks b) { return a <= 0 || b <= 0 ? 0 : (a + b - 1) / b; }

// The search's limits: looks at items while repairing (per item, and at
// least), steps of the exhaustive search and the most items it is tried
// for, and the most items of a disk whose pairs an exchange looks at.
constexpr Blocks kLooksPerItem = 200;
constexpr Blocks kLooksAtLeast = 20000;
constexpr Blocks kExactNodes = 100000;
constexpr std::size_t kExactItems = 64;
constexpr std::size_t kPairsUpTo = 64;

// The disk each row goes on when the rows are packed in this order (0 for
// an unmeasured row), and the number of disks.
struct Packed {
  std::vector<std::int32_t> disk;
  std::int32_t disks = 0;
};

Packed pack(const std::vector<std::optional<std::int32_t>>& blocks, const std::vector<int>& order,
            std::int32_t capacity, int maxFiles) {
  Packed p;
  p.disk.assign(blocks.size(), 0);
  Blocks used = 0;
  int files = 0;
  for (int row : order) {
    const auto& b = blocks[static_cast<std::size_t>(row)];
    if (!b) continue;
    if (p.disks > 0 && holds(used, files, *b, capacity, maxFiles)) {
      used += *b;
      ++files;
    } else {
      ++p.disks;
      used = *b;
      files = 1;
    }
    p.disk[static_cast<std::size_t>(row)] = p.disks;
  }
  return p;
}

// What the grouping works on: the measured rows that share disks with
// others, largest first, and the installer's blocks when its row is pinned
// to the first disk. Only the blocks are looked at, never the rows, so any
// order of the same rows gives the same grouping of blocks.
struct Problem {
  std::vector<std::int32_t> size;  // non-increasing
  std::optional<std::int32_t> pinned;
  std::int32_t capacity = 0;
  int maxFiles = 0;
};

// The items (indices into Problem::size) not yet on a disk, found by
// blocks: the largest item within a limit, and the blocks of the smallest.
class Available {
 public:
  explicit Available(const std::vector<std::int32_t>& size)
      : size_(size), next_(size.size() + 1), count_(size.size() + 1, 0), sum_(size.size() + 1, 0) {
    std::iota(next_.begin(), next_.end(), 0);
    for (std::size_t i = 0; i < size.size(); ++i) add(i, 1, size[i]);
    left_ = static_cast<Blocks>(size.size());
    for (std::int32_t b : size) blocks_ += b;
  }
  Blocks count() const { return left_; }

  // The largest item of at most `limit` blocks, or -1.
  int largestAtMost(Blocks limit) {
    auto it = std::partition_point(size_.begin(), size_.end(), [&](std::int32_t b) { return b > limit; });
    std::size_t p = find(static_cast<std::size_t>(it - size_.begin()));
    return p < size_.size() ? static_cast<int>(p) : -1;
  }

  void take(int item) {
    const auto i = static_cast<std::size_t>(item);
    next_[i] = i + 1;
    add(i, -1, -size_[i]);
    --left_;
    blocks_ -= size_[i];
  }

  // The blocks of the t smallest items left (all of them when fewer).
  Blocks smallestBlocks(Blocks t) const {
    if (t <= 0) return 0;
    if (t >= left_) return blocks_;
    // The blocks of the first left_ - t items left, by descent of the tree.
    Blocks want = left_ - t, sum = 0;
    std::size_t pos = 0;
    for (std::size_t step = highBit(count_.size()); step > 0; step >>= 1) {
      if (pos + step < count_.size() && count_[pos + step] <= want) {
        pos += step;
        want -= count_[pos];
        sum += sum_[pos];
      }
    }
    return blocks_ - sum;
  }

 private:
  std::size_t find(std::size_t p) {
    std::size_t root = p;
    while (next_[root] != root) root = next_[root];
    while (next_[p] != root) p = std::exchange(next_[p], root);
    return root;
  }
  void add(std::size_t i, Blocks c, Blocks b) {
    for (std::size_t k = i + 1; k < count_.size(); k += k & (~k + 1)) {
      count_[k] += c;
      sum_[k] += b;
    }
  }
  static std::size_t highBit(std::size_t n) {
    std::size_t s = 1;
    while (s * 2 <= n) s *= 2;
    return s;
  }

  const std::vector<std::int32_t>& size_;
  std::vector<std::size_t> next_;  // union-find: the next item left at or after each index
  std::vector<Blocks> count_, sum_;  // Fenwick trees of the items left by index
  Blocks left_ = 0, blocks_ = 0;
};

// m disks being filled: each one's blocks and files, and each item's disk
// (-1: in the pool of items on no disk yet).
struct Grouping {
  const Problem& problem;
  std::vector<Blocks> used;
  std::vector<int> files;
  std::vector<int> disk;

  Grouping(const Problem& p, int m)
      : problem(p), used(static_cast<std::size_t>(m), 0), files(static_cast<std::size_t>(m), 0),
        disk(p.size.size(), -1) {
    if (p.pinned && m > 0) {
      used[0] = *p.pinned;
      files[0] = 1;
    }
  }
  int disks() const { return static_cast<int>(used.size()); }
  Blocks gap(int d) const { return problem.capacity - used[static_cast<std::size_t>(d)]; }
  bool fits(int d, int item) const {
    return holds(used[static_cast<std::size_t>(d)], files[static_cast<std::size_t>(d)],
                 problem.size[static_cast<std::size_t>(item)], problem.capacity, problem.maxFiles);
  }
  void put(int item, int d) {
    disk[static_cast<std::size_t>(item)] = d;
    used[static_cast<std::size_t>(d)] += problem.size[static_cast<std::size_t>(item)];
    files[static_cast<std::size_t>(d)] += 1;
  }
  void lift(int item) {
    const int d = disk[static_cast<std::size_t>(item)];
    used[static_cast<std::size_t>(d)] -= problem.size[static_cast<std::size_t>(item)];
    files[static_cast<std::size_t>(d)] -= 1;
    disk[static_cast<std::size_t>(item)] = -1;
  }
  std::vector<int> pool() const {
    std::vector<int> items;
    for (std::size_t i = 0; i < disk.size(); ++i)
      if (disk[i] < 0) items.push_back(static_cast<int>(i));
    return items;
  }
};

// Fills the disks one after another, each with the largest items that fit,
// keeping room on each for its share of the files: at least as many as the
// disks after it could not take, and with `evenFiles` the files left shared
// evenly over the disks left, so that the smallest files do not crowd onto
// the last disks beyond their root entries. What the last disk cannot take
// stays in the pool.
void fillInTurn(Grouping& g, bool evenFiles) {
  const Problem& p = g.problem;
  Available left(p.size);
  const int m = g.disks();
  for (int d = 0; d < m && left.count() > 0; ++d) {
    const Blocks after = m - 1 - d;
    Blocks quota = std::max<Blocks>(0, left.count() - after * p.maxFiles);
    if (evenFiles) quota = std::max(quota, ceilDiv(left.count(), after + 1));
    quota = std::min<Blocks>(quota, p.maxFiles - g.files[static_cast<std::size_t>(d)]);
    Blocks taken = 0;
    while (left.count() > 0) {
      const Blocks gap = g.gap(d);
      const Blocks limit = gap - left.smallestBlocks(quota - taken - 1);
      int item = left.largestAtMost(limit);
      if (item < 0) item = left.largestAtMost(gap);
      if (item < 0 || !g.fits(d, item)) break;
      left.take(item);
      g.put(item, d);
      ++taken;
    }
  }
}

// Best fit, largest item first: each item onto the disk it leaves the least
// room on, among those that hold it; the pool takes what none holds.
void bestFitDecreasing(Grouping& g) {
  const Problem& p = g.problem;
  std::set<std::pair<Blocks, int>> open;  // (room, disk) of the disks with a root entry left
  for (int d = 0; d < g.disks(); ++d)
    if (g.files[static_cast<std::size_t>(d)] < p.maxFiles) open.insert({g.gap(d), d});
  for (std::size_t i = 0; i < p.size.size(); ++i) {
    auto it = open.lower_bound({p.size[i], -1});
    if (it == open.end()) continue;
    const int d = it->second;
    open.erase(it);
    g.put(static_cast<int>(i), d);
    if (g.files[static_cast<std::size_t>(d)] < p.maxFiles) open.insert({g.gap(d), d});
  }
}

// What the search may still spend, shared by all the disk counts it tries,
// so that no list costs more than a few passes over its rows: looks at an
// item on a disk while repairing, and steps of the exhaustive search.
struct Budget {
  Blocks looks = 0;
  Blocks nodes = 0;
};

// Moves the items of the pool onto the disks: straight onto the disk that
// holds it with the least room left, or in exchange for a smaller item (or
// two) of a disk, so that the pool's blocks shrink at every exchange. True
// when the pool is empty.
bool repair(Grouping& g, Budget& budget) {
  const Problem& p = g.problem;
  const int m = g.disks();
  auto size = [&](int item) { return static_cast<Blocks>(p.size[static_cast<std::size_t>(item)]); };
  // Each disk's items, largest first (items are numbered largest first).
  std::vector<std::vector<int>> on(static_cast<std::size_t>(m));
  for (std::size_t i = 0; i < g.disk.size(); ++i)
    if (g.disk[i] >= 0) on[static_cast<std::size_t>(g.disk[i])].push_back(static_cast<int>(i));
  std::set<std::pair<Blocks, int>> open;  // (room, disk) of the disks with a root entry left
  auto index = [&](int d, bool add) {
    if (g.files[static_cast<std::size_t>(d)] >= p.maxFiles) return;
    if (add) {
      open.insert({g.gap(d), d});
    } else {
      open.erase({g.gap(d), d});
    }
  };
  for (int d = 0; d < m; ++d) index(d, true);
  auto putOn = [&](int item, int d) {
    index(d, false);
    g.put(item, d);
    auto& v = on[static_cast<std::size_t>(d)];
    v.insert(std::lower_bound(v.begin(), v.end(), item), item);
    index(d, true);
  };
  auto liftFrom = [&](int item, int d) {
    index(d, false);
    g.lift(item);
    auto& v = on[static_cast<std::size_t>(d)];
    v.erase(std::lower_bound(v.begin(), v.end(), item));
    index(d, true);
  };
  // The first of a disk's items from `from` on with fewer than `blocks` blocks.
  auto firstBelow = [&](const std::vector<int>& v, std::size_t from, Blocks blocks) {
    return static_cast<std::size_t>(
        std::partition_point(v.begin() + static_cast<std::ptrdiff_t>(from), v.end(),
                             [&](int item) { return size(item) >= blocks; }) -
        v.begin());
  };

  std::vector<int> pool = g.pool();
  while (budget.looks > 0) {
    // Straight onto a disk, largest first.
    std::vector<int> kept;
    for (int z : pool) {
      budget.looks -= 1;
      auto it = open.lower_bound({size(z), -1});
      if (it != open.end() && g.fits(it->second, z)) {
        putOn(z, it->second);
      } else {
        kept.push_back(z);
      }
    }
    pool.swap(kept);
    if (pool.empty()) return true;
    // One exchange for the largest item that has one, leaving its disk the
    // least room: the item for one smaller item or two.
    bool exchanged = false;
    for (int z : pool) {
      const Blocks bz = size(z);
      Blocks bestRoom = -1;
      int bestDisk = -1, out1 = -1, out2 = -1;
      for (int d = 0; d < m && bestRoom != 0; ++d) {
        const auto& v = on[static_cast<std::size_t>(d)];
        const Blocks gap = g.gap(d);
        budget.looks -= 1;
        const std::size_t a = firstBelow(v, 0, bz);
        if (a < v.size() && gap + size(v[a]) - bz >= 0) {
          const Blocks room = gap + size(v[a]) - bz;
          if (bestRoom < 0 || room < bestRoom) bestRoom = room, bestDisk = d, out1 = v[a], out2 = -1;
        }
        if (v.size() < 2 || v.size() > kPairsUpTo) continue;
        budget.looks -= static_cast<Blocks>(v.size());
        for (std::size_t i = 0; i + 1 < v.size(); ++i) {
          // The largest partner that keeps the two below the item.
          const std::size_t j = firstBelow(v, i + 1, bz - size(v[i]));
          if (j >= v.size()) continue;
          const Blocks room = gap + size(v[i]) + size(v[j]) - bz;
          if (room >= 0 && (bestRoom < 0 || room < bestRoom)) {
            bestRoom = room, bestDisk = d, out1 = v[i], out2 = v[j];
          }
        }
      }
      if (bestDisk < 0) {
        if (budget.looks <= 0) break;
        continue;
      }
      liftFrom(out1, bestDisk);
      if (out2 >= 0) liftFrom(out2, bestDisk);
      putOn(z, bestDisk);
      pool.erase(std::find(pool.begin(), pool.end(), z));
      pool.push_back(out1);
      if (out2 >= 0) pool.push_back(out2);
      std::sort(pool.begin(), pool.end());
      exchanged = true;
      break;
    }
    if (!exchanged) break;
  }
  return false;
}

// Every grouping onto the disks, largest item first, until one holds all or
// the budget's steps are spent. Disks alike so far are tried once.
class ExactSearch {
 public:
  ExactSearch(Grouping& g, Budget& budget) : g_(g), budget_(budget) {
    suffix_.assign(g.problem.size.size() + 1, 0);
    for (std::size_t i = g.problem.size.size(); i-- > 0;) suffix_[i] = suffix_[i + 1] + g.problem.size[i];
  }
  bool run() { return place(0); }

 private:
  bool place(std::size_t i) {
    const Problem& p = g_.problem;
    if (i == p.size.size()) return true;
    if (--budget_.nodes < 0) return false;
    // The room still of use: on disks that hold the smallest item left.
    Blocks room = 0, entries = 0;
    for (int d = 0; d < g_.disks(); ++d) {
      if (!g_.fits(d, static_cast<int>(p.size.size()) - 1)) continue;
      room += g_.gap(d);
      entries += p.maxFiles - g_.files[static_cast<std::size_t>(d)];
    }
    if (room < suffix_[i] || entries < static_cast<Blocks>(p.size.size() - i)) return false;
    std::vector<std::pair<Blocks, int>> tried;
    for (int d = 0; d < g_.disks(); ++d) {
      if (!g_.fits(d, static_cast<int>(i))) continue;
      std::pair<Blocks, int> state{g_.used[static_cast<std::size_t>(d)], g_.files[static_cast<std::size_t>(d)]};
      if (std::find(tried.begin(), tried.end(), state) != tried.end()) continue;
      tried.push_back(state);
      g_.put(static_cast<int>(i), d);
      if (place(i + 1)) return true;
      g_.lift(static_cast<int>(i));
      if (budget_.nodes < 0) return false;
    }
    return false;
  }

  Grouping& g_;
  Budget& budget_;
  std::vector<Blocks> suffix_;
};

// A grouping of the items onto m disks, when one is found.
std::optional<std::vector<int>> groupOnto(const Problem& p, int m, Budget& budget) {
  for (int variant = 0; variant < 3; ++variant) {
    Grouping g(p, m);
    if (variant == 2) {
      bestFitDecreasing(g);
    } else {
      fillInTurn(g, variant == 1);
    }
    if (repair(g, budget)) return g.disk;
  }
  if (p.size.size() <= kExactItems && budget.nodes > 0) {
    Grouping g(p, m);
    if (ExactSearch(g, budget).run()) return g.disk;
  }
  return std::nullopt;
}

// The fewest disks the items could go on: their blocks; their number over
// the most of them one disk can take (its root entries, and the smallest
// items whose blocks fit); and one each for the items of more than half a
// disk.
int fewestFor(const Problem& p) {
  std::vector<std::int32_t> all = p.size;
  if (p.pinned) all.push_back(*p.pinned);
  std::sort(all.begin(), all.end());
  Blocks total = 0, big = 0, most = 0, smallest = 0;
  for (std::int32_t b : all) {
    total += b;
    if (2 * static_cast<Blocks>(b) > p.capacity) ++big;
    if (most < p.maxFiles && smallest + b <= p.capacity) {
      smallest += b;
      ++most;
    }
  }
  const Blocks items = static_cast<Blocks>(all.size());
  return static_cast<int>(
      std::max({ceilDiv(total, p.capacity), ceilDiv(items, std::max<Blocks>(most, 1)), big}));
}

// Best fit decreasing onto as many disks as it takes: a grouping always found.
std::vector<int> bestFitOpen(const Problem& p) {
  std::vector<int> disk(p.size.size(), -1);
  std::vector<Blocks> used;
  std::vector<int> files;
  std::set<std::pair<Blocks, int>> open;  // (room, disk) of the disks with a root entry left
  auto reopen = [&](int d) {
    if (files[static_cast<std::size_t>(d)] < p.maxFiles) open.insert({p.capacity - used[static_cast<std::size_t>(d)], d});
  };
  if (p.pinned) {
    used.push_back(*p.pinned);
    files.push_back(1);
    reopen(0);
  }
  for (std::size_t i = 0; i < p.size.size(); ++i) {
    auto it = open.lower_bound({p.size[i], -1});
    int d;
    if (it == open.end()) {
      d = static_cast<int>(used.size());
      used.push_back(0);
      files.push_back(0);
    } else {
      d = it->second;
      open.erase(it);
    }
    disk[i] = d;
    used[static_cast<std::size_t>(d)] += p.size[i];
    files[static_cast<std::size_t>(d)] += 1;
    reopen(d);
  }
  return disk;
}

// The grouping onto the fewest disks found: the counts from the bound up,
// the first few in turn, then halving the range below what best fit needs.
std::vector<int> fewestGrouping(const Problem& p) {
  const Blocks n = static_cast<Blocks>(p.size.size());
  Budget budget{kLooksPerItem * n + kLooksAtLeast, kExactNodes};
  std::vector<int> best = bestFitOpen(p);
  int bestCount = p.pinned ? 1 : 0;
  for (int d : best) bestCount = std::max(bestCount, d + 1);
  const int lo = fewestFor(p);
  int m = lo;
  for (; m < bestCount && m < lo + 3; ++m) {
    if (auto g = groupOnto(p, m, budget)) return *g;
  }
  int a = m, b = bestCount - 1;
  while (a <= b) {
    const int mid = a + (b - a) / 2;
    if (auto g = groupOnto(p, mid, budget)) {
      best = std::move(*g);
      b = mid - 1;
    } else {
      a = mid + 1;
    }
  }
  return best;
}

}  // namespace

std::int32_t packedDiskCount(const std::vector<std::optional<std::int32_t>>& blocks,
                             const std::vector<int>& order, std::int32_t capacity,
                             int maxFilesPerDisk) {
  return pack(blocks, order, capacity, maxFilesPerDisk).disks;
}

std::int32_t fewestDisksBound(const std::vector<std::optional<std::int32_t>>& blocks, int,
                              std::int32_t capacity, int maxFilesPerDisk) {
  Blocks total = 0, rows = 0;
  for (const auto& b : blocks) {
    if (!b) continue;
    total += *b;
    ++rows;
  }
  return static_cast<std::int32_t>(std::max(ceilDiv(total, capacity), ceilDiv(rows, maxFilesPerDisk)));
}

std::vector<int> arrangeForFewestDisks(const std::vector<std::optional<std::int32_t>>& blocks,
                                       int installerRow, std::int32_t capacity, int maxFilesPerDisk) {
  const int n = static_cast<int>(blocks.size());
  if (installerRow < 0 || installerRow >= n || !blocks[static_cast<std::size_t>(installerRow)]) installerRow = -1;
  std::vector<int> identity(static_cast<std::size_t>(n));
  std::iota(identity.begin(), identity.end(), 0);
  if (capacity <= 0 || maxFilesPerDisk <= 0) return identity;

  // The rows to group, largest first (equal blocks in list order; they are
  // interchangeable for the grouping). A row larger than a disk has a disk
  // of its own and is left out, as is the installer row, pinned to disk 1.
  Problem problem;
  problem.capacity = capacity;
  problem.maxFiles = maxFilesPerDisk;
  std::vector<int> rowOf, alone;
  for (int r = 0; r < n; ++r) {
    const auto& b = blocks[static_cast<std::size_t>(r)];
    if (!b || r == installerRow) continue;
    (holds(0, 0, *b, capacity, maxFilesPerDisk) ? rowOf : alone).push_back(r);
  }
  std::stable_sort(rowOf.begin(), rowOf.end(), [&](int a, int b) {
    return *blocks[static_cast<std::size_t>(a)] > *blocks[static_cast<std::size_t>(b)];
  });
  for (int r : rowOf) problem.size.push_back(*blocks[static_cast<std::size_t>(r)]);
  if (installerRow >= 0) {
    const std::int32_t b = *blocks[static_cast<std::size_t>(installerRow)];
    // An installer larger than a disk fills the first disk alone.
    problem.pinned = holds(0, 0, b, capacity, maxFilesPerDisk) ? b : capacity;
  }
  const int ownDisks = static_cast<int>(alone.size());
  const int lower = ownDisks + fewestFor(problem);

  const Packed current = pack(blocks, identity, capacity, maxFilesPerDisk);
  const bool installerOnFirst = installerRow < 0 || current.disk[static_cast<std::size_t>(installerRow)] == 1;
  if (installerOnFirst && current.disks <= lower) return identity;

  const std::vector<int> found = fewestGrouping(problem);
  int groupCount = 0;
  for (int d : found) groupCount = std::max(groupCount, d + 1);
  if (problem.pinned) groupCount = std::max(groupCount, 1);
  const int arrangedDisks = groupCount + ownDisks;
  if (installerOnFirst && current.disks <= arrangedDisks) return identity;

  // The list as it stands with its installer row on top and the unmeasured
  // rows behind, when that does as well.
  if (!installerOnFirst) {
    std::vector<int> asListed;
    asListed.push_back(installerRow);
    for (int r = 0; r < n; ++r)
      if (r != installerRow && blocks[static_cast<std::size_t>(r)]) asListed.push_back(r);
    for (int r = 0; r < n; ++r)
      if (!blocks[static_cast<std::size_t>(r)]) asListed.push_back(r);
    if (pack(blocks, asListed, capacity, maxFilesPerDisk).disks <= arrangedDisks) return asListed;
  }

  // The groups, rows in list order, the installer on top of the first; the
  // other groups in the order of their first rows.
  std::vector<std::vector<int>> groups(static_cast<std::size_t>(groupCount));
  for (std::size_t i = 0; i < found.size(); ++i) groups[static_cast<std::size_t>(found[i])].push_back(rowOf[i]);
  for (auto& grp : groups) std::sort(grp.begin(), grp.end());
  for (int r : alone) groups.push_back({r});
  if (installerRow >= 0) groups[0].insert(groups[0].begin(), installerRow);
  groups.erase(std::remove_if(groups.begin(), groups.end(), [](const auto& grp) { return grp.empty(); }),
               groups.end());
  std::sort(groups.begin() + (installerRow >= 0 ? 1 : 0), groups.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(n));
  for (const auto& grp : groups) order.insert(order.end(), grp.begin(), grp.end());
  for (int r = 0; r < n; ++r)
    if (!blocks[static_cast<std::size_t>(r)]) order.push_back(r);
  return order;
}

}  // namespace diskpack
