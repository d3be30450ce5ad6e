#include "BatchPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "HostFailure.h"
#include "ImageFile.h"

namespace plughost {

namespace fs = std::filesystem;

FileIdentity FileIdentity::Of(const std::string& path) {
  FileIdentity id;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
  }
  return id;
}

void OutputGuard::addInput(const std::string& path) {
  if (!path.empty()) inputs_.emplace_back(path, FileIdentity::Of(path));
}

const std::string* OutputGuard::inputAt(const std::string& path) const {
  const FileIdentity out = FileIdentity::Of(path);
  for (const auto& [input, id] : inputs_)
    if (out == id) return &input;
  return nullptr;
}

void OutputGuard::check(const std::string& path, const std::string& what) const {
  if (const std::string* input = inputAt(path))
    throw HostFailure(kExitUsage, what + " '" + path + "' is the input '" + *input +
                                      "': plughost never replaces an input; choose another name or folder");
  std::error_code ec;
  if (overwrite_ || !fs::exists(path, ec)) return;
  if (fs::is_directory(path, ec)) throw HostFailure(kExitOutput, "cannot write '" + path + "': it is a folder");
  throw HostFailure(kExitUsage, what + " '" + path + "' exists already; add --overwrite to replace it");
}

namespace {

// The path's spelling with its existing part resolved, so that two
// spellings of one future file compare equal.
std::string Normal(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::path(path).lexically_normal().string() : p.string();
}

// False for a file that is no PNG, TIFF or JPEG image, which goes to
// skipped. A file that cannot be opened is no skipped image but a failure,
// reported when it is read; whether an image is whole shows only then too.
bool IsImageFile(const std::string& path, std::vector<std::string>& skipped) {
  try {
    if (ImageFormatOf(path)) return true;
    skipped.push_back(path + ": not a PNG, TIFF or JPEG image");
    return false;
  } catch (const HostFailure&) {
    return true;
  }
}

// The image files directly inside a folder, in name order; the others go
// to skipped.
std::vector<std::string> FolderImages(const std::string& folder, std::vector<std::string>& skipped) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) throw HostFailure(kExitInput, "cannot read the folder '" + folder + "': " + ec.message());
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> images;
  for (const fs::path& p : entries) {
    const std::string name = p.filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden files, and the temporary files of writes
    std::error_code e2;
    if (fs::is_directory(p, e2)) {
      skipped.push_back(p.string() + ": a folder (folders inside input folders are not searched)");
      continue;
    }
    if (!fs::is_regular_file(p, e2)) {
      skipped.push_back(p.string() + ": not a regular file");
      continue;
    }
    if (IsImageFile(p.string(), skipped)) images.push_back(p.string());
  }
  return images;
}

}  // namespace

BatchPlan PlanBatch(const std::vector<std::string>& inputs, const std::string& output, const std::string& into,
                    OutputGuard& guard) {
  BatchPlan plan;
  plan.batch = !into.empty();
  if (!plan.batch) {
    const std::string& input = inputs.at(0);
    std::error_code ec;
    if (fs::is_directory(input, ec))
      throw HostFailure(kExitUsage, "'" + input + "' is a folder; filter the images in it with --into DIR " + input +
                                        " (see plughost run --help)");
    guard.addInput(input);
    CheckWritable(output);
    guard.check(output);
    plan.jobs.push_back({input, output, fs::path(input).filename().string()});
    return plan;
  }

  std::error_code ec;
  const bool folderExists = fs::exists(into, ec);
  if (folderExists && !fs::is_directory(into, ec))
    throw HostFailure(kExitOutput, "cannot write into '" + into + "': it is not a folder");
  if (!folderExists) {
    // The nearest existing parent must let the folder be made.
    fs::path parent = fs::absolute(into, ec).parent_path();
    while (!parent.empty() && !fs::exists(parent, ec) && parent != parent.root_path()) parent = parent.parent_path();
    if (!fs::is_directory(parent, ec) || access(parent.c_str(), W_OK | X_OK) != 0)
      throw HostFailure(kExitOutput, "cannot make the folder '" + into + "': '" + parent.string() +
                                         "' is not a writable folder");
  } else if (access(into.c_str(), W_OK | X_OK) != 0) {
    throw HostFailure(kExitOutput, "cannot write into '" + into + "': the folder is not writable");
  }

  std::vector<std::string> files;
  for (const std::string& input : inputs) {
    if (fs::is_directory(input, ec)) {
      std::vector<std::string> images = FolderImages(input, plan.skipped);
      files.insert(files.end(), images.begin(), images.end());
    } else if (IsImageFile(input, plan.skipped)) {
      files.push_back(input);
    }
  }
  for (const std::string& f : files) guard.addInput(f);

  std::map<std::string, std::string> writers;  // normal output path -> input
  std::vector<std::string> existing;
  for (const std::string& input : files) {
    const std::string name = fs::path(input).filename().string();
    const std::string out = (fs::path(into) / name).string();
    if (!FormatFromName(out))
      throw HostFailure(kExitUsage, "cannot tell the image format of '" + input +
                                        "' from its name, so not the output's either (use .png, .tif, .tiff, .jpg or "
                                        ".jpeg)");
    auto [at, inserted] = writers.emplace(Normal(out), input);
    if (!inserted) {
      if (FileIdentity::Of(at->second) == FileIdentity::Of(input) || Normal(at->second) == Normal(input))
        throw HostFailure(kExitUsage, "'" + input + "' is given twice");
      throw HostFailure(kExitUsage, "'" + at->second + "' and '" + input + "' would both be written to '" + out +
                                        "'; filter them into different folders");
    }
    if (folderExists) {
      // Existing outputs are listed together below; an input stops at once.
      if (guard.inputAt(out) || guard.overwrite())
        guard.check(out);
      else if (fs::exists(out, ec))
        existing.push_back(out);
    }
    plan.jobs.push_back({input, out, name});
  }
  if (!existing.empty()) {
    std::string list;
    for (size_t i = 0; i < existing.size() && i < 3; ++i) list += (i ? ", " : "") + fs::path(existing[i]).filename().string();
    if (existing.size() > 3) list += ", ...";
    throw HostFailure(kExitUsage, std::to_string(existing.size()) + (existing.size() == 1 ? " output exists" : " outputs exist") +
                                      " already in '" + into + "' (" + list + "); add --overwrite to replace " +
                                      (existing.size() == 1 ? "it" : "them"));
  }
  return plan;
}

void MakeOutputFolder(const std::string& into) {
  std::error_code ec;
  if (into.empty() || fs::is_directory(into, ec)) return;
  fs::create_directories(into, ec);
  if (ec) throw HostFailure(kExitOutput, "cannot make the folder '" + into + "': " + ec.message());
}

}  // namespace plughost
