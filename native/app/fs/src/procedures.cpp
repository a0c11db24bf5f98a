/*
 * Registers "list" on its own router, then merges that router under the "fs." prefix to form the
 * query "fs.list".
 */
#include "kestrolune/fs/procedures.hpp"

#include "kestrolune/fs/list_directory.hpp"

namespace kestrolune::fs {

void register_procedures(rpc::RouterBuilder& root) {
  rpc::RouterBuilder fs;
  fs.query<std::string>("list", [](const rpc::ContextPtr&, const std::string& folder) {
    try {
      return list_directory(folder);
    } catch (const ListError& error) {
      // Only ListError is turned into a procedure error, and its reason text is kept after the
      // prefix.
      throw rpc::ProcedureError(rpc::ErrorCode::InternalServerError,
                                std::string("failed to list the folder: ") + error.what());
    }
  });
  root.merge("fs.", std::move(fs));
}

}  // namespace kestrolune::fs
