// plughost's command line in-process: both spellings of options, the end of
// the options, per-command help, refusals with a suggestion for typing
// mistakes, and the progress bar's fit to the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "DidYouMean.h"
#include "HostFailure.h"
#include "Terminal.h"

namespace plughost::test {
namespace {

// Feeds argument lists to the parser in-process and checks the resulting options, the help texts,
// the wording of refusals, the name suggestions and the progress bar's line. Parse puts a program
// name in front, as in a real argv, and its pointers borrow from args, which lives until parsing
// returns. Refusal goes through Parse and turns the usage exception into its message, so one table
// can cover many mistakes.
Options Parse(std::vector<std::string> args) {
  std::vector<const char*> argv = {"plughost"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The usage error the arguments give; "" when they parse.
std::string Refusal(std::vector<std::string> args) {
  try {
    Parse(args);
  } catch (const HostFailure& f) {
    // Checked here so that each refused command line in the tests must also carry the usage exit
    // code.
    EXPECT_EQ(f.code(), kExitUsage) << f.what();
    return f.what();
  }
  return "";
}

TEST(CommandLine, OptionsTakeTheirValueEitherWayAnywhere) {
  // The option ahead of "run" must not be taken for the command, and --into uses up "out". That
  // leaves TestInvert, a.jpg and b.jpg as the arguments, in their order.
  Options o = Parse({"--quality=80", "run", "TestInvert", "a.jpg", "--into", "out", "b.jpg", "--mode=lab",
                     "--depth", "16", "--overwrite", "--plugins=extra", "--layer", "Top"});
  EXPECT_EQ(o.command, "run");
  EXPECT_EQ(o.arguments, (std::vector<std::string>{"TestInvert", "a.jpg", "b.jpg"}));
  EXPECT_EQ(o.output.jpegQuality, 80);
  EXPECT_EQ(o.into, "out");
  EXPECT_EQ(o.mode, ColorMode::Lab);
  EXPECT_EQ(o.depth, 16);
  EXPECT_TRUE(o.overwrite);
  EXPECT_EQ(o.pluginFolders, std::vector<std::string>{"extra"});
  EXPECT_EQ(o.layer, "Top");
  // A value may hold '=' and start with one dash.
  EXPECT_EQ(Parse({"run", "X", "a", "b", "--settings=my=look.xml"}).settings, "my=look.xml");
  EXPECT_EQ(Parse({"run", "X", "a", "b", "--layer", "-2"}).layer, "-2");
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  Options o = Parse({"run", "TestInvert", "--quiet", "--", "--dialog.png", "-out.png"});
  // --quiet stands before the "--" and counts as an option. --dialog.png stands after it and is a
  // plain argument, and the "--" itself is dropped.
  EXPECT_TRUE(o.quiet);
  EXPECT_FALSE(o.dialog);
  EXPECT_EQ(o.arguments, (std::vector<std::string>{"TestInvert", "--dialog.png", "-out.png"}));
}

TEST(CommandLine, HelpForTheWholeProgramOrOneCommand) {
  EXPECT_TRUE(Parse({"run", "--help"}).help);
  EXPECT_EQ(Parse({"run", "--help"}).command, "run");
  // "help play" is stored as the command play, not as a command help with an argument.
  EXPECT_EQ(Parse({"help", "play"}).command, "play");
  EXPECT_TRUE(Parse({"-h"}).help);
  // Help answers even with options of other commands.
  EXPECT_TRUE(Parse({"play", "--preset", "x", "--help"}).help);

  const std::string all = HelpText("");
  // The two spaces look for the name at an indent, as in a list, and not just anywhere in the
  // text.
  for (const std::string& c : CommandNames()) EXPECT_NE(all.find("  " + c), std::string::npos) << c;
  EXPECT_NE(all.find("12 some outputs were written and others failed"), std::string::npos);
  EXPECT_NE(all.find("TARVELLO_ACCEPT_LICENSE"), std::string::npos);

  const std::string run = HelpText("run");
  // Position 0 means that the usage lines must open the help text.
  EXPECT_EQ(run.find("usage: plughost run PLUGIN INPUT OUTPUT [options]\n"
                     "       plughost run PLUGIN --into DIR INPUT... [options]\n"),
            0u)
      << run;
  for (const char* o : {"--preset NAME", "--settings FILE", "--record FILE", "--into DIR", "--overwrite", "--quiet"})
    EXPECT_NE(run.find(o), std::string::npos) << o;
  const std::string play = HelpText("play");
  // play refuses --preset, so its help must not offer it.
  EXPECT_EQ(play.find("--preset"), std::string::npos);
  EXPECT_NE(play.find("--into DIR"), std::string::npos);
  EXPECT_EQ(HelpText("list").find("options:\n  --into"), std::string::npos);
  // Help lines fit an 80-column terminal.
  for (const std::string& c : CommandNames()) {
    const std::string text = HelpText(c);
    // Walks the text line by line; the last line may lack a newline. For "ab\ncd", end is 2, then
    // at moves to 3 and end to 5, and at 6 the loop stops.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      // 79 leaves the last of the 80 columns free.
      EXPECT_LE(end - at, 79u) << c << ": " << text.substr(at, end - at);
    }
  }
}

TEST(CommandLine, RefusalsSayWhatIsWrongAndSuggestTheNearestName) {
  struct Case {
    std::vector<std::string> args;
    // A fragment to be found anywhere in the refusal, so an entry can check just the part that
    // matters.
    const char* message;
  };
  // An empty value, as in "--preset=", counts as missing, just like an option at the end of the
  // line. A word starting with two dashes is not taken as a value either, so --record does not
  // swallow --dialog, whereas --layer accepts "-2" in the test above.
  const Case cases[] = {
      {{"rn", "X", "a", "b"}, "unknown command 'rn'; did you mean 'run'?"},
      {{"run", "X", "a", "b", "--prset", "Default"}, "unknown option --prset; did you mean '--preset'?"},
      {{"run", "X", "a", "b", "--overwite"}, "; did you mean '--overwrite'?"},
      {{"run", "X", "a", "b", "-q"}, "unknown option -q"},
      {{"run", "X", "a", "b", "--quiet=yes"}, "--quiet takes no value"},
      {{"run", "X", "a", "b", "--preset"}, "--preset needs a value"},
      {{"run", "X", "a", "b", "--preset="}, "--preset needs a value"},
      {{"run", "X", "a", "b", "--record", "--dialog"}, "--record needs a value, not the option --dialog"},
      {{"play", "s.action", "a", "b", "--preset", "Default"}, "--preset is an option of run, not of play"},
      {{"info", "a.png", "--dialog"}, "--dialog is an option of run and play, not of info"},
      {{"run", "X", "a", "b", "--quality", "0"}, "--quality must be a whole number from 1 to 100, not '0'"},
      {{"run", "X", "a", "b", "--quality=9x"}, "not '9x'"},
      {{"run", "X", "a", "b", "--mode", "cmyk"}, "--mode must be grey, rgb or lab"},
      {{"run", "X", "a", "b", "--depth=32"}, "--depth must be 8 or 16"},
      {{"help", "nope"}, "unknown command 'nope'"},
      {{"run", "X", "a", "b", "--new-layer", "--new-document"}, "--new-layer and --new-document cannot be used together"},
      {{"run", "X", "a", "b", "--opacity", "101", "--new-layer"}, "--opacity must be a whole number from 0 to 100"},
      {{"play", "s.action", "a", "b", "--new-layer"}, "--new-layer is an option of run, not of play"},
  };
  for (const Case& c : cases) {
    const std::string why = Refusal(c.args);
    EXPECT_NE(why.find(c.message), std::string::npos) << c.message << "\n got: " << why;
    // Each refusal also points to a help page; the check after the loop wants the page of the
    // command that was typed.
    EXPECT_NE(why.find("(see plughost "), std::string::npos) << why;
  }
  EXPECT_NE(Refusal({"play", "s.action", "a", "b", "--preset", "x"}).find("see plughost play --help"), std::string::npos);
}

TEST(DidYouMean, SuggestsOnlyLikelyTypingMistakes) {
  const std::vector<std::string> names = {"Zephyra", "Lustrova", "Kestrix", "TestInvert"};
  struct Case {
    const char* wanted;
    const char* closest;
  };
  // Letter case is ignored, and swapped, missing or wrong letters are forgiven. The start of a
  // name is enough, so "Test" finds TestInvert, but its end is not, so "Invert" finds nothing. A
  // single letter is too little even where it starts a name.
  const Case cases[] = {{"Zepyra", "Zephyra"},     {"zephrya", "Zephyra"}, {"LUSTROVA", "Lustrova"},
                        {"Kestrics", "Kestrix"},   {"Test", "TestInvert"}, {"Invert", ""},
                        {"Watercolour", ""},       {"", ""},               {"Z", ""}};
  for (const Case& c : cases) EXPECT_EQ(ClosestName(c.wanted, names), c.closest) << c.wanted;
  // The result carries its own "; " and is empty when no name is near, so it can be appended to a
  // message without a check.
  EXPECT_EQ(DidYouMean("Night Scne", {"Default", "Night Scene"}), "; did you mean 'Night Scene'?");
  EXPECT_EQ(DidYouMean("Portrait", {"Default", "Night Scene"}), "");
}

TEST(ProgressBar, FitsTheTerminalsWidth) {
  for (int columns : {200, 80, 50, 30, 22, 12, 6}) {
    for (const std::string label : {"Zephyra", "[13/120] a-photograph-with-a-rather-long-file-name.jpg"}) {
      // Progress is counted in thousandths, so 420 must show as 42%.
      const std::string line = Terminal::barLine(label, 420, columns);
      // The line stays at least one column short of the width. At 6 columns that leaves five
      // characters, and the percentage must still be among them.
      EXPECT_LE(static_cast<int>(line.size()), columns - 1) << columns << ": " << line;
      EXPECT_NE(line.find("42%"), std::string::npos) << line;
    }
  }
  // 500 of 1000 fills half the cells. The number is padded to three places, which keeps the line's
  // length the same up to 100%.
  EXPECT_EQ(Terminal::barLine("Zephyra", 500, 80), "Zephyra [###############...............]  50%");
  // A long label gives way from its start, so the file's name stays.
  const std::string narrow = Terminal::barLine("[13/120] a-photograph-with-a-rather-long-file-name.jpg", 1000, 50);
  EXPECT_EQ(narrow.substr(0, 3), "...");
  EXPECT_NE(narrow.find("name.jpg ["), std::string::npos) << narrow;
}

}  // namespace
}  // namespace plughost::test
