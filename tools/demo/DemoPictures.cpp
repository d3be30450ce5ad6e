// demo-pictures: the pictures of `make demo`. It makes the noisy input of
// the noise-reduction run, and the comparison picture of each filter run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ComparisonPicture.h"
#include "HostFailure.h"
#include "ImageFile.h"
#include "NoisySample.h"

namespace {

using plughost::HostFailure;
using plughost::kExitUsage;

const char kUsage[] =
    "usage: demo-pictures noise INPUT OUTPUT [--sigma S] [--seed N]\n"
    "         writes INPUT with Gaussian noise of standard deviation S (default 10, on 0..255)\n"
    "         added to every colour sample, from the seed N (default 1)\n"
    "       demo-pictures compare INPUT OUTPUT PICTURE --filter NAME --preset NAME\n"
    "                     [--note TEXT] [--crop X,Y]\n"
    "         writes PICTURE: a filter's INPUT and OUTPUT side by side, whole and as a 1:1 crop\n"
    "         at X,Y (default: the most detailed area of the input)\n";

// Ends the command by exception; main prints the reason, then the usage text, and returns
// kExitUsage.
[[noreturn]] void Usage(const std::string& why) { throw HostFailure(kExitUsage, why); }

double ParseNumber(const std::string& option, const std::string& text) {
  char* end = nullptr;
  // strtod sets errno on overflow but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "12x" stops at the x and is refused. Empty text needs its own
  // test, as end then points at the terminator. "nan" and "inf" do pass, so callers check the
  // range.
  if (text.empty() || *end != '\0' || errno != 0) Usage(option + " takes a number, not '" + text + "'");
  return v;
}

// Operands and --name value options; every option must be one of known.
struct Arguments {
  std::vector<std::string> operands;
  std::vector<std::pair<std::string, std::string>> options;

  // Returns the first match, so the earlier of two equal options wins.
  std::optional<std::string> get(const std::string& name) const {
    for (const auto& [n, v] : options)
      if (n == name) return v;
    return std::nullopt;
  }
};

Arguments Parse(int argc, char** argv, const std::vector<std::string>& known) {
  Arguments a;
  // Starts after the program's name and the command.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Two dashes make an option; a text with a single dash counts as an operand.
    if (arg.rfind("--", 0) != 0) {
      a.operands.push_back(arg);
      continue;
    }
    bool isKnown = false;
    for (const std::string& k : known) isKnown = isKnown || k == arg;
    if (!isKnown) Usage("unknown option " + arg);
    if (i + 1 >= argc) Usage(arg + " needs a value");
    // Takes the next argument as it is, even if it starts with two dashes, and steps past it.
    a.options.emplace_back(arg, argv[++i]);
  }
  return a;
}

// Refuses to write over an input: the demo must never replace a photograph.
void CheckNotAnInput(const std::string& output, const std::vector<std::string>& inputs) {
  // The check compares the files themselves and not the spelling of their paths, so a link to an
  // input is found. With an error code, an output that does not exist yet gives false instead of
  // an exception.
  std::error_code ec;
  for (const std::string& in : inputs)
    if (std::filesystem::equivalent(output, in, ec))
      throw HostFailure(plughost::kExitOutput, "'" + output + "' is the input '" + in + "'; it is left as it is");
}

void Noise(int argc, char** argv) {
  const Arguments a = Parse(argc, argv, {"--sigma", "--seed"});
  if (a.operands.size() != 2) Usage("noise takes an input and an output");
  const double sigma = ParseNumber("--sigma", a.get("--sigma").value_or("10"));
  // Written as a negation so that NaN, which fails each comparison, is refused too.
  if (!(sigma >= 0 && sigma <= 255)) Usage("--sigma must lie in 0..255");
  const double seed = ParseNumber("--seed", a.get("--seed").value_or("1"));
  // The limit is 2^53, up to which a double holds every whole number exactly. The range is tested
  // first because converting a value outside uint64_t is undefined; then 1.5 fails, as it comes
  // back as 1.
  if (!(seed >= 0 && seed <= 9007199254740992.0) || seed != static_cast<double>(static_cast<uint64_t>(seed)))
    Usage("--seed takes a whole number from 0");
  // Both checks on the output come before the input is read, so a refused run changes no pixels
  // and does no needless work.
  CheckNotAnInput(a.operands[1], {a.operands[0]});
  plughost::CheckWritable(a.operands[1]);
  auto doc = plughost::ReadImage(a.operands[0]);
  demo::AddGaussianNoise(*doc, sigma, static_cast<uint64_t>(seed));
  plughost::WriteImage(*doc, a.operands[1]);
}

void Compare(int argc, char** argv) {
  const Arguments a = Parse(argc, argv, {"--filter", "--preset", "--note", "--crop"});
  if (a.operands.size() != 3) Usage("compare takes an input, an output and the picture to write");
  if (!a.get("--filter") || !a.get("--preset")) Usage("compare needs --filter and --preset");
  std::optional<std::pair<int32_t, int32_t>> crop;
  if (auto c = a.get("--crop")) {
    const size_t comma = c->find(',');
    if (comma == std::string::npos) Usage("--crop takes X,Y");
    const double x = ParseNumber("--crop", c->substr(0, comma)), y = ParseNumber("--crop", c->substr(comma + 1));
    // The image has not been read yet, so this tests against the largest document side;
    // LayoutComparison later moves the crop inside the real image.
    if (!(x >= 0 && y >= 0 && x <= plughost::kMaxDocumentSide && y <= plughost::kMaxDocumentSide))
      Usage("--crop takes a place inside the image");
    // Fractions are cut off: 10.9 becomes 10.
    crop = {{static_cast<int32_t>(x), static_cast<int32_t>(y)}};
  }
  const std::string& picture = a.operands[2];
  CheckNotAnInput(picture, {a.operands[0], a.operands[1]});
  plughost::CheckWritable(picture);
  // The document that was read lives until the end of this statement; the display image keeps its
  // own 8-bit pixels.
  const demo::DisplayImage before = demo::ToDisplayImage(*plughost::ReadImage(a.operands[0]));
  const demo::DisplayImage after = demo::ToDisplayImage(*plughost::ReadImage(a.operands[1]));
  // The values follow the field order of ComparisonLabels: filter, preset, input, note. The input
  // is named without its folder, so "shots/sea.png" shows as "sea.png".
  const demo::ComparisonLabels labels{*a.get("--filter"), *a.get("--preset"),
                                      std::filesystem::path(a.operands[0]).filename().string(),
                                      a.get("--note").value_or("")};
  demo::WriteComparison(before, after, labels, crop, picture);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "noise")
      Noise(argc, argv);
    else if (command == "compare")
      Compare(argc, argv);
    else if (command == "--help" || command == "-h")
      std::fputs(kUsage, stdout);
    else
      Usage(command.empty() ? "no command" : "unknown command '" + command + "'");
    return 0;
  } catch (const HostFailure& e) {
    std::fprintf(stderr, "demo-pictures: %s\n", e.what());
    // The usage text follows mistakes on the command line but not failures of the work itself,
    // where it would hide the message.
    if (e.code() == kExitUsage) std::fputs(kUsage, stderr);
    return e.code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo-pictures: %s\n", e.what());
    return plughost::kExitInternal;
  }
}
