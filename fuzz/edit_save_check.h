#pragma once

#include <string>
#include <string_view>

namespace parley::fuzz {

// Reads `program` as a run of commands on one table and one file in memory: add, remove and
// change entries, hard-link the file or not, save with one fault injected (which call, which
// error, when, once or for good), reload. After every command it checks against a model of
// its own: a save that succeeds writes exactly the model's bytes; one that fails leaves the
// file byte for byte as it was unless it says the file is damaged, and then (written in place)
// leaves a rollback journal that the next open plays back to give exactly the old bytes (or,
// when only the final close failed, the new content whole); no journal stays otherwise; no
// descriptor stays open;
// no file but the table (and its second name) exists; both names of a hard link show the
// same bytes; a reload gives the model as last saved. Answers a description of the first rule
// found broken, or an empty string.
[[nodiscard]] std::string checkEditSaveOn(std::string_view program);

} // namespace parley::fuzz
