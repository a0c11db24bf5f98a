/*
 * Checks how ClientTable hands out one-byte client ids and looks up send targets, and how
 * RouterContext keeps one table per port. The fixture keeps every ClientLink alive in links, so
 * while the first 256 ids go out in order, links[i] is the link that got id i. targets() collects
 * the ids that for_targets visits, for one client or, given nullopt, for all.
 */
#include "kestrolune/servers/router_context.hpp"

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

namespace kestrolune::servers {
namespace {

struct ClientTableTest : ::testing::Test {
  asio::thread_pool pool{1};
  ClientTable table;
  std::vector<std::shared_ptr<ClientLink>> links;

  // Returns the id insert assigns, or nullopt when the table has none left.
  std::optional<std::uint8_t> add() {
    links.push_back(std::make_shared<ClientLink>(pool.get_executor()));
    return table.insert(links.back());
  }
  std::vector<int> targets(std::optional<std::uint8_t> client) {
    std::vector<int> ids;
    table.for_targets(client, [&](std::uint8_t id, const auto&) { ids.push_back(id); });
    return ids;
  }
};

TEST_F(ClientTableTest, IdsAreNeverReusedUntilAllHaveBeenGivenOut) {
  EXPECT_EQ(add(), 0);
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(add(), 2);
  // Ending id 0 does not free it for the next insert. Ids 3 to 255 go out first, and only then are
  // ended ids reused, in the order they ended.
  table.mark_ended(*links[0]);
  EXPECT_EQ(add(), 3) << "an ended id waits until every id has been given out";
  for (int id = 4; id < 256; ++id) ASSERT_EQ(add(), id);
  EXPECT_EQ(add(), 0) << "once all were given out, an ended id is given again";
  EXPECT_EQ(add(), std::nullopt) << "all 256 in use";

  table.mark_ended(*links[9]);
  table.mark_ended(*links[7]);
  table.mark_ended(*links[3]);
  EXPECT_EQ(add(), 9) << "the id that ended first goes first";
  EXPECT_EQ(add(), 7);
  EXPECT_EQ(add(), 3);
  EXPECT_EQ(add(), std::nullopt);
  EXPECT_EQ(table.size(), 256u);
}

TEST_F(ClientTableTest, SendTargets) {
  add();
  add();
  add();
  EXPECT_EQ(targets(std::nullopt), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(targets(1), (std::vector<int>{1}));
  EXPECT_EQ(targets(9), (std::vector<int>{})) << "an id the table does not hold reaches nobody";
}

TEST(RouterContext, AnEndingServerRemovesOnlyItsOwnTable) {
  RouterContext context;
  auto old_table = context.table_for(9000);
  EXPECT_EQ(context.table_for(9000), old_table) << "a port keeps its table";
  // remove_if_same removes the port's table only when it is the table passed in. Once a newer
  // table exists for the port, a call with the old one leaves the port in place.
  context.remove_if_same(9000, old_table);
  EXPECT_FALSE(context.has_port(9000));

  auto newer = context.table_for(9000);
  EXPECT_NE(newer, old_table);
  context.remove_if_same(9000, old_table);
  EXPECT_TRUE(context.has_port(9000));
  // for_targets on a port that has no table reports false.
  EXPECT_FALSE(context.for_targets(9001, std::nullopt, [](auto, const auto&) {}));
}

}  // namespace
}  // namespace kestrolune::servers
