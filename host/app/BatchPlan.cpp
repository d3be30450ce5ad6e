#include "BatchPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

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

namespace {

// The path's spelling with its existing part resolved, so that two
// spellings of one future file compare equal.
std::string Normal(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::path(path).lexically_normal().string() : p.string();
}

// The number n >= 2 of a file name of the form <stem>-<n><ext> and the
// name <stem><ext> of the output it belongs to, or nothing.
std::optional<std::pair<size_t, std::string>> DocumentNumber(const std::string& fileName) {
  const fs::path name(fileName);
  const std::string stem = name.stem().string();
  const size_t dash = stem.rfind('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == stem.size() || stem[dash + 1] == '0' ||
      stem.size() - dash - 1 > 9)
    return std::nullopt;
  size_t n = 0;
  for (size_t i = dash + 1; i < stem.size(); ++i) {
    if (stem[i] < '0' || stem[i] > '9') return std::nullopt;
    n = n * 10 + static_cast<size_t>(stem[i] - '0');
  }
  if (n < 2) return std::nullopt;
  return std::make_pair(n, stem.substr(0, dash) + name.extension().string());
}

// The most documents a job looks through for a free name.
constexpr size_t kFreeNameTries = 10000;

}  // namespace

std::string DocumentName(const std::string& output, size_t n) {
  if (n <= 1) return output;
  const fs::path p(output);
  return (p.parent_path() / (p.stem().string() + "-" + std::to_string(n) + p.extension().string())).string();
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

void OutputGuard::check(const std::string& path, const std::string& what) {
  if (const std::string* input = inputAt(path))
    throw HostFailure(kExitUsage, what + " '" + path + "' is the input '" + *input +
                                      "': plughost never replaces an input; choose another name or folder");
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  if (overwrite_) {
    replaceable_.insert(Normal(path));
    return;
  }
  if (fs::is_directory(path, ec)) throw HostFailure(kExitOutput, "cannot write '" + path + "': it is a folder");
  throw HostFailure(kExitUsage, what + " '" + path + "' exists already; add --overwrite to replace it");
}

void OutputGuard::planOutput(const std::string& path) { planned_.insert(Normal(path)); }

void OutputGuard::noteWritten(const std::string& path) { written_.insert(Normal(path)); }

std::string OutputGuard::refusal(const std::string& path, const std::string& output) const {
  if (const std::string* input = inputAt(path)) return "it is the input '" + *input + "'";
  const std::string normal = Normal(path);
  if (written_.count(normal)) return "this run wrote it already";
  if (planned_.count(normal) && normal != Normal(output)) return "it is the output of another image of the run";
  std::error_code ec;
  if (!fs::exists(path, ec)) return "";
  if (fs::is_directory(path, ec)) return "it is a folder";
  if (!overwrite_) return "it exists already";
  if (!replaceable_.count(normal)) return "it was made while the run went on";
  return "";
}

std::string OutputGuard::placeDocument(const std::string& output, size_t n, size_t& lastNumber,
                                       std::string& why) const {
  const std::string usual = DocumentName(output, n);
  why = refusal(usual, output);
  if (why.empty()) {
    lastNumber = std::max(lastNumber, n);
    return usual;
  }
  // A free name: one that neither exists nor is the run's in any other way.
  std::error_code ec;
  for (size_t k = std::max<size_t>(lastNumber + 1, 2); k < lastNumber + kFreeNameTries; ++k) {
    const std::string candidate = DocumentName(output, k);
    if (!fs::exists(candidate, ec) && refusal(candidate, output).empty()) {
      lastNumber = k;
      return candidate;
    }
  }
  throw HostFailure(kExitOutput, "cannot write '" + usual + "' (" + why + "), and no free name was found beside it");
}

namespace {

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

// The names the jobs' new documents may take (DocumentName(output, n),
// n >= 2), checked as outputs before any work: one that is another job's
// output or an input is refused; existing ones go to `existing` without
// --overwrite, else the guard notes them as files the run may replace.
void CheckNewDocumentNames(const std::vector<BatchJob>& jobs, OutputGuard& guard, std::vector<std::string>& existing) {
  std::map<std::string, const BatchJob*> byOutput;  // normal output path -> its job
  for (const BatchJob& job : jobs) byOutput.emplace(Normal(job.output), &job);
  // The job whose document number n the path is, or nullptr.
  auto documentOf = [&](const fs::path& path, size_t& n) -> const BatchJob* {
    const auto number = DocumentNumber(path.filename().string());
    if (!number) return nullptr;
    const auto it = byOutput.find(Normal((path.parent_path() / number->second).string()));
    if (it == byOutput.end()) return nullptr;
    n = number->first;
    return it->second;
  };
  for (const BatchJob& job : jobs) {
    size_t n = 0;
    if (const BatchJob* owner = documentOf(job.output, n); owner && owner != &job)
      throw HostFailure(kExitUsage, "'" + job.output + "' would be written twice: as the output of '" + job.input +
                                        "' and as new document " + std::to_string(n) + " of '" + owner->input +
                                        "'; filter them into different folders");
  }
  // The files of the outputs' folders that are such documents.
  std::map<std::string, fs::path> folders;  // normal folder -> as spelled
  for (const BatchJob& job : jobs) {
    const fs::path parent = fs::path(job.output).parent_path();
    folders.emplace(Normal(parent.empty() ? "." : parent.string()), parent);
  }
  for (const auto& [normal, folder] : folders) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(normal, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = (folder / name).string();
      size_t n = 0;
      const BatchJob* owner = documentOf(path, n);
      if (!owner) continue;
      if (const std::string* input = guard.inputAt(path))
        throw HostFailure(kExitUsage, "'" + path + "', where new document " + std::to_string(n) + " of '" +
                                          owner->input + "' would be written, is the input '" + *input +
                                          "': plughost never replaces an input; choose another output name or "
                                          "folder");
      if (guard.overwrite())
        guard.check(path);
      else
        existing.push_back(path);
    }
  }
}

// "a.png, b.png, ..." of at most three of the files' names.
std::string ShortList(const std::vector<std::string>& paths) {
  std::string list;
  for (size_t i = 0; i < paths.size() && i < 3; ++i) list += (i ? ", " : "") + fs::path(paths[i]).filename().string();
  if (paths.size() > 3) list += ", ...";
  return list;
}

}  // namespace

BatchPlan PlanBatch(const std::vector<std::string>& inputs, const std::string& output, const std::string& into,
                    OutputGuard& guard, bool newDocuments) {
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
    guard.planOutput(output);
    plan.jobs.push_back({input, output, fs::path(input).filename().string()});
    if (!newDocuments) return plan;
    std::vector<std::string> existing;
    CheckNewDocumentNames(plan.jobs, guard, existing);
    if (existing.size() == 1)
      throw HostFailure(kExitUsage, "'" + existing[0] + "' exists already, and the run's new document would be "
                                    "written there; add --overwrite to replace it, or choose another output name");
    if (!existing.empty())
      throw HostFailure(kExitUsage, std::to_string(existing.size()) + " files exist already where the run's new "
                                    "documents would be written (" + ShortList(existing) +
                                    "); add --overwrite to replace them, or choose another output name");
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
    guard.planOutput(out);
    plan.jobs.push_back({input, out, name});
  }
  if (newDocuments) CheckNewDocumentNames(plan.jobs, guard, existing);
  if (!existing.empty()) {
    const bool one = existing.size() == 1;
    throw HostFailure(kExitUsage, std::to_string(existing.size()) + (one ? " output exists" : " outputs exist") +
                                      " already in '" + into + "' (" + ShortList(existing) +
                                      "); add --overwrite to replace " + (one ? "it" : "them"));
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
