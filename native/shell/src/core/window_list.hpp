#pragma once
// The labels of the open windows, in the order they were created. Main thread only.
#include <algorithm>
#include <string>
#include <vector>

namespace kestrolune::shell {

class WindowList {
 public:
  void add(std::string label) { labels_.push_back(std::move(label)); }
  // Answers true when no window is left.
  bool remove(const std::string& label) {
    std::erase(labels_, label);
    return labels_.empty();
  }
  bool contains(const std::string& label) const {
    return std::find(labels_.begin(), labels_.end(), label) != labels_.end();
  }
  const std::vector<std::string>& labels() const { return labels_; }

 private:
  std::vector<std::string> labels_;
};

}  // namespace kestrolune::shell
