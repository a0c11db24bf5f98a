// The page declares the procedures' shapes by hand; every procedure and named type the
// host describes must appear there exactly as described.
#include "kestrolune/app/router.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kestrolune::app {
namespace {

// Reads the whole file named by KESTROLUNE_PAGE_TYPES; a file that cannot be opened yields an
// empty string, which the test's first assertion reports.
std::string page_declarations() {
  std::ifstream file(KESTROLUNE_PAGE_TYPES);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines between "export type <name> = {" and the next "};".
std::string block(const std::string& text, const std::string& name) {
  const std::string head = "export type " + name + " = {\n";
  const auto begin = text.find(head);
  if (begin == std::string::npos) return "";
  const auto end = text.find("\n};", begin);
  // The length keeps the newline before "};", so each declared line ends in a newline like the
  // lines searched for; if "\n};" is missing, end is npos and substr takes the rest of the text.
  return text.substr(begin + head.size(), end - begin - head.size() + 1);
}

TEST(PageTypesTest, EveryProcedureAndNamedTypeIsDeclaredOnThePage) {
  const std::string page = page_declarations();
  ASSERT_FALSE(page.empty()) << "cannot read " << KESTROLUNE_PAGE_TYPES;
  // Uses the product router, so procedures that exist only in the test build need not appear on
  // the page.
  const rpc::Router router = build_product_router();

  for (const auto& [name, definition] : router.named_types()) {
    // The definition must match character for character on a line of its own, ending in ";" and a
    // newline.
    const std::string line = "export type " + name + " = " + definition + ";\n";
    EXPECT_NE(page.find(line), std::string::npos) << "the page should declare: " << line;
  }
  const std::pair<rpc::ProcedureKind, const char*> stores[] = {
      {rpc::ProcedureKind::Query, "Queries"},
      {rpc::ProcedureKind::Mutation, "Mutations"},
      {rpc::ProcedureKind::Subscription, "Subscriptions"},
  };
  std::size_t procedures = 0;
  for (const auto& [kind, type_name] : stores) {
    // A store type missing from the page gives an empty block, so every procedure of that kind
    // fails its expectation.
    const std::string declared = block(page, type_name);
    for (const auto& [key, procedure] : router.store(kind)) {
      ++procedures;
      const std::string line =
          "  \"" + key + "\": { input: " + procedure.input_type + "; result: " + procedure.result_type + " };\n";
      EXPECT_NE(declared.find(line), std::string::npos) << type_name << " should declare: " << line;
    }
  }
  // Keeps an empty router from passing the loops above without checking anything.
  EXPECT_GT(procedures, 0u);
}

}  // namespace
}  // namespace kestrolune::app
