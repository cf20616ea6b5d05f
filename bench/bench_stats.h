#pragma once
// The figures the benches print: medians of rounds, and the median of the
// rounds' ratios, where each round timed both sides one after the other,
// so that a machine whose speed drifts over the rounds (another guest on
// the host) weighs on both sides of a round alike.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vela::bench {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ours[i] / peer[i] for each round both have, and their median.
inline double medianRatio(const std::vector<double>& ours, const std::vector<double>& peer) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size() && i < peer.size(); ++i) ratios.push_back(ours[i] / peer[i]);
  return median(ratios);
}

}  // namespace vela::bench
