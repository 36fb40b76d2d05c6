// Ids that sort in the order they were made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "service/crypto.h"

namespace qlet::service {
namespace {

TEST(OrderedIds, SortLikeTheirMoments) {
  init_crypto();
  // Across the places where a number gains a hex digit, and a moment before 1970.
  const std::vector<int64_t> moments = {-5,          0,           1,           15,          16,
                                        255,         256,         0xfffffffff, 0x1000000000, 1'797'000'000'000,
                                        1'797'000'000'001, 0xfffffffffff};
  std::vector<std::string> ids;
  for (int64_t ms : moments) ids.push_back(new_ordered_id('f', ms));
  for (const auto& id : ids) {
    ASSERT_EQ(id.size(), 24u) << id;
    EXPECT_EQ(id[0], 'f');
    EXPECT_TRUE(std::all_of(id.begin() + 1, id.end(), [](char ch) { return std::isxdigit(ch) && !std::isupper(ch); }))
        << id;
  }
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LE(ids[i - 1].substr(0, 12), ids[i].substr(0, 12)) << i;
  for (size_t i = 2; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << ids[i - 1] << " " << ids[i];
  EXPECT_EQ(ids[0].substr(0, 12), ids[1].substr(0, 12));  // before 1970 counts as 1970
}

TEST(OrderedIds, DistinctWithinOneMoment) {
  init_crypto();
  std::set<std::string> ids;
  for (int i = 0; i < 2000; ++i) ids.insert(new_ordered_id('f', 1'797'000'000'000));
  EXPECT_EQ(ids.size(), 2000u);
}

}  // namespace
}  // namespace qlet::service
