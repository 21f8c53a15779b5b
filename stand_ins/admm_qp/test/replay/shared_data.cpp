/*
 * Finds recorded test data by trying a fixed list of folders and returning the first that fits.
 */
#include "shared_data.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qp_replay
{

std::vector<std::string> shared_data_folders(const char* env_var, const std::string& name)
{
  std::vector<std::string> folders;
  // A set variable only adds a first candidate; the other two are still tried if it lacks the
  // file.
  if (const char* dir = std::getenv(env_var))
    folders.emplace_back(dir);
  folders.emplace_back(std::string(QP_REPLAY_SOURCE_ROOT) + "/../shared/" + name);
  folders.emplace_back("/work/shared/" + name);
  return folders;
}

std::string find_shared_data(const char* env_var, const std::string& name, const std::string& file,
                             std::string* searched)
{
  searched->clear();
  for (const std::string& folder : shared_data_folders(env_var, name))
  {
    // The error code keeps is_directory from throwing on an unreadable path, which then counts as
    // not found.
    std::error_code error;
    const bool found =
        file.empty() ? std::filesystem::is_directory(folder, error) : std::ifstream(folder + "/" + file).good();
    if (found)
      return file.empty() ? folder : folder + "/" + file;
    *searched += (searched->empty() ? "" : ", ") + folder;
  }
  return "";
}

}  // namespace qp_replay
