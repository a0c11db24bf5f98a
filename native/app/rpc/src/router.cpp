/*
 * Turns a RouterBuilder's pending procedures into a Router that finds procedures by kind and key.
 * merge prepends a prefix to another builder's keys. build describes each procedure's types into
 * one collector, refuses reserved or repeated keys, and files each procedure in its kind's store;
 * it may run only once per builder.
 */
#include "kestrolune/rpc/router.hpp"

namespace kestrolune::rpc {

const char* store_name(ProcedureKind kind) noexcept {
  switch (kind) {
    case ProcedureKind::Query: return "queries";
    case ProcedureKind::Mutation: return "mutations";
    case ProcedureKind::Subscription: return "subscriptions";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

const Router::Store& Router::store(ProcedureKind kind) const {
  switch (kind) {
    case ProcedureKind::Query: return queries_;
    case ProcedureKind::Mutation: return mutations_;
    case ProcedureKind::Subscription: break;
  }
  // Subscription, like any unlisted value, falls through to the subscriptions store.
  return subscriptions_;
}

const Procedure* Router::find(ProcedureKind kind, std::string_view key) const {
  const Store& s = store(kind);
  auto it = s.find(key);
  return it == s.end() ? nullptr : &it->second;
}

// The prefix is joined with no separator, so it carries its own dot: "ticks" merged under "test."
// becomes "test.ticks".
RouterBuilder& RouterBuilder::merge(std::string_view prefix, RouterBuilder other) {
  for (auto& pending : other.pending_) {
    pending.procedure.key.insert(0, prefix);
    pending_.push_back(std::move(pending));
  }
  return *this;
}

namespace {

// Keys the bridge keeps for itself.
bool reserved_key(std::string_view key) {
  // Checked on the full key after merging, so a procedure merged under "rpc." is refused too.
  return key.empty() || key == "ws" || key.starts_with("rpc.") || key.starts_with("vexa.");
}

}  // namespace

Router RouterBuilder::build() {
  if (built_) throw RouterBuildError("Called '.build()' multiple times!");
  built_ = true;

  Router router;
  TypeCollector types;
  for (auto& pending : pending_) {
    Procedure& procedure = pending.procedure;
    const char* store = store_name(procedure.kind);
    // Described before the key checks; a type name given two different definitions throws
    // std::logic_error from here.
    pending.describe(types, procedure);
    if (reserved_key(procedure.key))
      throw RouterBuildError(std::string("vexa error: attempted to create ") + store + " operation named '" +
                             procedure.key + "', however this name is not allowed.");
    Router::Store& target = router.mutable_store(procedure.kind);
    if (target.contains(procedure.key))
      throw RouterBuildError(std::string("vexa error: ") + store + " operation already has resolver with name '" +
                             procedure.key + "'");
    // The key is copied first because it lives inside the procedure that the same emplace moves
    // from.
    std::string key = procedure.key;
    target.emplace(std::move(key), std::move(procedure));
  }
  pending_.clear();
  router.named_types_ = types.named();
  return router;
}

}  // namespace kestrolune::rpc
