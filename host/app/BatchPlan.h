// Which images a run or play command filters and where each result goes,
// worked out and checked before any work is done: folders given as inputs
// stand for the images in them, outputs never replace an input, two inputs
// never write one output, and an existing output is replaced only when the
// user said so. The same holds for the new documents a run opens beside an
// output (<name>-2.<ext>, ...), and for the names they are written under.
#pragma once

#include <cstdint>
#include <set>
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

// The name of a job's document number n: the output itself for 1, and
// <stem>-<n><ext> beside it for the documents the run opened after the
// first (n >= 2).
std::string DocumentName(const std::string& output, size_t n);

// Refuses outputs that would replace one of the run's inputs (images,
// selection, settings or action files), or an existing file without
// permission to overwrite. Refusals throw HostFailure(kExitUsage). While
// the run writes, it keeps what it wrote: --overwrite replaces only files
// that were there before the run (the ones check let through), never one
// the run wrote itself or one that appeared meanwhile.
class OutputGuard {
 public:
  explicit OutputGuard(bool overwrite) : overwrite_(overwrite) {}
  // Files the run reads: none of them is ever written.
  void addInput(const std::string& path);
  // Throws when writing path would replace an input, or an existing file
  // that may not be replaced; an existing file that may be replaced is
  // noted as one the run may replace. `what` names the output in the
  // message.
  void check(const std::string& path, const std::string& what = "the output");
  // The input that path is, or nullptr.
  const std::string* inputAt(const std::string& path) const;
  bool overwrite() const { return overwrite_; }

  // An output of one of the run's jobs: the other jobs' documents never
  // take its name.
  void planOutput(const std::string& path);
  // A file the run wrote: nothing else of the run replaces it.
  void noteWritten(const std::string& path);
  // Why the job with that output cannot write path now, for a message
  // ("it exists already"), or "" when it can.
  std::string refusal(const std::string& path, const std::string& output) const;
  // Where the job's document number n goes: DocumentName(output, n) when
  // it can be written there, else the first free name of the same form
  // after the numbers the job used (lastNumber, the output counting as 1),
  // with why the usual name was not taken in `why`. Throws
  // HostFailure(kExitOutput) when no free name is found.
  std::string placeDocument(const std::string& output, size_t n, size_t& lastNumber, std::string& why) const;

 private:
  bool overwrite_;
  std::vector<std::pair<std::string, FileIdentity>> inputs_;
  // Normal paths (see BatchPlan.cpp) of files that existed before the run
  // and may be replaced, of the files written, and of the jobs' outputs.
  std::set<std::string> replaceable_;
  std::set<std::string> written_;
  std::set<std::string> planned_;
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
// When the jobs may make new documents (newDocuments), every name of the
// form DocumentName(output, n) counts as an output of the job too: none is
// an input, or without --overwrite an existing file, and none is another
// job's output (kExitUsage, also with --overwrite: the run would replace
// what it wrote itself).
BatchPlan PlanBatch(const std::vector<std::string>& inputs, const std::string& output, const std::string& into,
                    OutputGuard& guard, bool newDocuments = false);

// Makes the --into folder (and its parents) when it is missing. Throws
// HostFailure(kExitOutput).
void MakeOutputFolder(const std::string& into);

}  // namespace plughost
