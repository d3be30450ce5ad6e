// Which images a run or play command filters and where each result goes,
// worked out and checked before any work is done: folders given as inputs
// stand for the images in them, outputs never replace an input, two inputs
// never write one output, and an existing output is replaced only when the
// user said so.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plughost {

// The file a path names (after links), or nothing when it does not exist.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  bool exists = false;
  static FileIdentity Of(const std::string& path);
  bool operator==(const FileIdentity& o) const { return exists && o.exists && device == o.device && inode == o.inode; }
};

// Refuses outputs that would replace one of the run's inputs (images,
// selection, settings or action files), or an existing file without
// permission to overwrite. Refusals throw HostFailure(kExitUsage).
class OutputGuard {
 public:
  explicit OutputGuard(bool overwrite) : overwrite_(overwrite) {}
  // Files the run reads: none of them is ever written.
  void addInput(const std::string& path);
  // Throws when writing path would replace an input, or an existing file
  // that may not be replaced. `what` names the output in the message.
  void check(const std::string& path, const std::string& what = "the output") const;
  // The input that path is, or nullptr.
  const std::string* inputAt(const std::string& path) const;
  bool overwrite() const { return overwrite_; }

 private:
  bool overwrite_;
  std::vector<std::pair<std::string, FileIdentity>> inputs_;
};

struct BatchJob {
  std::string input;
  std::string output;
  std::string label;  // the input's name as messages show it
};

struct BatchPlan {
  std::vector<BatchJob> jobs;
  // Files of input folders that are not images, as "name: reason".
  std::vector<std::string> skipped;
  bool batch = false;  // --into: several images, one failing does not stop the others
};

// The jobs of `plughost run|play ... INPUT OUTPUT` (into empty) or of
// `... --into DIR INPUT...`. Folders among the inputs (only with --into)
// stand for the image files directly inside them, in name order; their
// other files are skipped. Checks, before any work and throwing
// HostFailure: every output name has an image format (kExitUsage), the
// output folder can be written or made (kExitOutput), no two inputs write
// one output, and no output replaces an input or, without --overwrite, an
// existing file (kExitUsage, through the guard, which gets every input).
BatchPlan PlanBatch(const std::vector<std::string>& inputs, const std::string& output, const std::string& into,
                    OutputGuard& guard);

// Makes the --into folder (and its parents) when it is missing. Throws
// HostFailure(kExitOutput).
void MakeOutputFolder(const std::string& into);

}  // namespace plughost
