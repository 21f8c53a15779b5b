// Where recorded test data lie. They are read in place and never copied into
// the repository: a data folder <name> is looked for in $<env_var>, else in
// <source root>/../shared/<name>, else in /work/shared/<name>.
#pragma once

#include <string>
#include <vector>

namespace qp_replay
{

// The candidate folders, in the order they are tried.
std::vector<std::string> shared_data_folders(const char* env_var, const std::string& name);

// The first candidate folder that holds `file` (or, with an empty `file`,
// the first that exists), or an empty string with *searched listing the
// folders looked in.
std::string find_shared_data(const char* env_var, const std::string& name, const std::string& file,
                             std::string* searched);

}  // namespace qp_replay
