/*
 * Turns the program's arguments into an Options value and writes the help and the manual page, all
 * from the same constant tables, so that a changed row reaches parser, help and manual together.
 * ParseCommandLine first collects options and positional arguments, then settles the command, and
 * only then checks who owns each option and stores its value through SetOption. Bad input leaves
 * through UsageError, which throws, so the code after such a call relies on it not returning. The
 * tables are the only state the functions share, and nothing writes to them.
 */
#include "CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "DidYouMean.h"
#include "HelpFormatting.h"
#include "HostFailure.h"

namespace plughost {

namespace {

// The commands an option belongs to.
enum : unsigned {
  // One bit for each command that has options of its own, so that an option's mask can name
  // several owners and "mask & bit" tells whether a command takes it.
  kRun = 1u << 0,
  kPlay = 1u << 1,
  kConsole = 1u << 2,
  kShow = 1u << 3,
  // Recognised by comparing the whole mask with kEvery, not by a bit test: commands such as list
  // have bit 0, and 0 & ~0u is 0, which would refuse them even the general options.
  kEvery = ~0u,  // general options
};

// One row per option, read by the parser, the help and the manual page.
struct OptionSpec {
  const char* name;   // without the leading dashes
  // This pointer also steers the parser: with nullptr the option refuses "=value", otherwise it
  // must have one, either after "=" or as the next argument.
  const char* value;  // the value's name in the help, or nullptr for a switch
  unsigned commands;
  const char* help;   // wrapped to the terminal's width by the help
};

// The order here is the order in the help and the manual page. A new row also needs a branch in
// SetOption, which passes over a name it has no branch for, so the option would be accepted and
// have no effect.
const OptionSpec kOptions[] = {
    {"into", "DIR", kRun | kPlay,
     "write DIR/<file name> for every INPUT; DIR is made when it is missing"},
    {"overwrite", nullptr, kRun | kPlay | kConsole,
     "replace output files that exist already (an input is never replaced)"},
    {"dialog", nullptr, kRun | kPlay,
     "show the filter's dialog first (needs a display); in a batch it opens for the first image, and the others "
     "get the settings confirmed there"},
    {"preset", "NAME", kRun,
     "run with the filter's preset NAME: a built-in preset, or one saved in its dialog (see plughost presets); "
     "GROUP/NAME picks one of several presets of that name"},
    {"settings", "FILE", kRun,
     "run with the settings of a preset file saved from the filter's dialog; another filter's settings are "
     "refused"},
    {"record", "FILE", kRun,
     "save the settings that ran as an action step in FILE, for play; needs --dialog, --preset, --settings, "
     "--new-layer or --new-document"},
    {"append", nullptr, kRun, "with --record, add the step to FILE instead of replacing it"},
    {"new-layer", nullptr, kRun,
     "put the filtered image on a new layer above the filtered one, which stays as it was (as the filter's "
     "output choice \"new layer\" does; the automation console makes the layer); TIFF outputs keep both layers"},
    {"opacity", "PERCENT", kRun, "with --new-layer, the new layer's opacity, 0..100 (default: the filter's own)"},
    {"new-document", nullptr, kRun,
     "put the filtered image into a new document, written beside OUTPUT as <name>-2.<ext>; OUTPUT keeps the "
     "image as it was. A <name>-<n>.<ext> beside OUTPUT that exists (without --overwrite) or is an input, or "
     "that another image of a batch writes, is refused before any work"},
    {"selection", "MASK", kRun | kPlay,
     "filter only the selected area: a greyscale image of the same size, white selected"},
    {"layer", "N|NAME", kRun | kPlay, "filter this layer of a layered TIFF (1 = bottom); default: the top layer"},
    {"mode", "grey|rgb|lab", kRun | kPlay, "convert the image to this mode before filtering"},
    {"depth", "8|16", kRun | kPlay, "convert the image to this depth before filtering"},
    {"quality", "N", kRun | kPlay | kConsole,
     "JPEG quality of the output, 1..100 (default 92); from 90 on colour keeps its full resolution (4:4:4), below "
     "it the chroma has half the resolution (4:2:0)"},
    {"compression", "none|deflate|lzw", kRun | kPlay | kConsole, "how TIFF outputs store their pixels (default deflate)"},
    {"raw", nullptr, kShow, "print the settings as they are stored: descriptor entries and values by key"},
    {"plugins", "DIR", kEvery, "also look for plug-ins in DIR (may be repeated)"},
    {"trace", nullptr, kEvery, "log every call between the plug-ins and the host"},
    {"quiet", nullptr, kEvery, "no progress and no closing messages, only warnings and errors"},
    {"timings", nullptr, kEvery,
     "when the command ends, print the time of each phase: reading, converting, each call of the plug-in, "
     "writing"},
    {"help", nullptr, kEvery, "show the help; after a command, that command's"},
    {"version", nullptr, kEvery, "show plughost's version"},
};

// One row per command. A row makes the name known to the parser and the help; running it is
// decided by the name comparisons in RunPlughost, which need a branch of their own.
struct CommandSpec {
  const char* name;
  // Must be one of the bits above when the command has its own options: it also decides whether
  // the synopsis ends in "[options]" and whether the help has an options section.
  unsigned bit;        // its bit among the option masks, 0 when it takes only general options
  // The first line also stands for the command in the general help's list and as its heading in
  // the manual page, so the plain form belongs first.
  const char* usage;   // one synopsis per line
  const char* summary;
  // Broken into lines by hand, because HelpText prints it as it stands; the manual page passes it
  // through RoffParagraphs instead.
  const char* about;   // the command's own help, before its options
};

// The order here is the one CommandNames, the general help and the manual page follow, and the
// order in which an error message names the owners of an option.
const CommandSpec kCommands[] = {
    {"list", 0, "list", "list the plug-ins found",
     "Lists the plug-ins found, with their kind, the image modes a filter accepts\n"
     "and the bundle's folder.\n"},
    {"presets", 0, "presets PLUGIN", "list a filter's presets",
     "Lists the presets of the filter PLUGIN as its dialog's preset list holds\n"
     "them: the built-in presets, then the presets saved in its dialog (the\n"
     "preset folder, by default the filter's settings folder), each group with\n"
     "its presets, their descriptions and the file each saved one lives in.\n"
     "run --preset NAME runs one of them; letter case does not matter, and\n"
     "GROUP/NAME picks one of several presets of one name.\n"
     "\n"
     "example:\n"
     "  plughost run Zephyra in.jpg out.jpg --preset \"My looks/Street ISO6400\"\n"},
    {"run", kRun, "run PLUGIN INPUT OUTPUT\nrun PLUGIN --into DIR INPUT...", "run a filter on images",
     "Runs the filter PLUGIN on INPUT and writes the result to OUTPUT, whose\n"
     "format follows its name (.png, .tif, .tiff, .jpg, .jpeg). With --into it\n"
     "runs on every INPUT and writes DIR/<file name> for each; a folder given as\n"
     "INPUT stands for the images in it, in name order. Files that are not images\n"
     "are reported and skipped, and one image that fails does not stop the others.\n"
     "\n"
     "The filter runs silently with its last-used settings, unless --preset,\n"
     "--settings or --dialog says otherwise; the closing message names the\n"
     "settings that ran. A settings file of another filter is refused before\n"
     "anything runs (exit code 3), and a run that fails leaves the filter's\n"
     "last-used settings and preferences as they were. Inputs are never\n"
     "changed: an output that is an input is refused, and an output that\n"
     "exists already is replaced only with --overwrite. The picture is turned\n"
     "upright as its EXIF orientation says, and its EXIF, XMP and IPTC blocks\n"
     "and colour profile are written into the output wherever its format can\n"
     "hold them. A damaged image is refused.\n"
     "\n"
     "examples:\n"
     "  plughost run Zephyra photo.jpg photo-clean.jpg --preset \"Night Scene\"\n"
     "  plughost run Zephyra --into cleaned/ shoot/ --settings my-look.xml\n"},
    {"play", kPlay, "play ACTION INPUT OUTPUT\nplay ACTION --into DIR INPUT...", "replay the recorded steps of ACTION",
     "Replays the steps recorded in the action file ACTION (run --record) on\n"
     "INPUT and writes OUTPUT, or, with --into, on every INPUT, writing\n"
     "DIR/<file name> for each, as run does.\n"},
    {"console", kConsole, "console INPUT [OUTPUT]", "open the automation console's window on an image",
     "Opens INPUT as the current document and shows the automation console's\n"
     "window (needs a display): the portrait filter's presets, with Run Preset\n"
     "(the filter runs on the document with the chosen preset, without its\n"
     "dialog) and Open Filter (the filter's dialog opens with that preset).\n"
     "When the window is closed the documents are written to OUTPUT as run\n"
     "writes them (a new document beside it as <name>-2.<ext>, ...), but only\n"
     "when the session changed them; without OUTPUT nothing is written. Every\n"
     "name the documents may take is checked before the window opens. Exit\n"
     "codes: 0 the changed documents were written, or the window was closed\n"
     "with OK and nothing was changed; 2 a name was refused before the window\n"
     "opened; 8 Cancel with nothing changed, or Ctrl-C, SIGTERM or SIGHUP\n"
     "(nothing is written); 7 the window could not be opened; 12 some documents\n"
     "were written and others not.\n"},
    {"about", 0, "about PLUGIN", "show a plug-in's About box",
     "Shows the About box of PLUGIN. A filter's needs a display; an automation\n"
     "plug-in's shows on the terminal without one.\n"},
    {"guide", 0, "guide PLUGIN", "open a filter's user guide",
     "Prints where the user guide of the filter PLUGIN is (a PDF file beside its\n"
     "bundle, the one its dialog's Help opens) and, with a display, opens it with\n"
     "the desktop's default viewer.\n"},
    {"info", 0, "info IMAGE...", "describe image files",
     "Describes each IMAGE: its size (upright), mode and depth, its EXIF\n"
     "orientation, its colour profile, the metadata blocks it holds (EXIF, XMP,\n"
     "IPTC) and its layers.\n"},
    {"layers", 0, "layers IMAGE...", "list the layers of image files",
     "Lists the layers of each IMAGE from the top down, with their names,\n"
     "opacities and transparency, and marks the current one. A run that put its\n"
     "result into a new document wrote that document as a file of its own beside\n"
     "the output (<name>-2.<ext>); name both to see both.\n"},
    {"show", kShow, "show ACTION\nshow PRESET [PLUGIN]", "print the settings of an action or a preset",
     "Prints the steps of the action file ACTION, or the preset file PRESET:\n"
     "each step's or preset's name and group, and its values as the filter's\n"
     "dialog names them (each group of the dialog with its values, a choice as\n"
     "its text, a number with its unit). A preset is shown for the installed\n"
     "filter whose settings it holds, or for PLUGIN. --raw prints the settings\n"
     "as they are stored instead.\n"},
    {"help", 0, "help [COMMAND]", "show the help of plughost or of a command",
     "Shows the help of plughost, or of COMMAND.\n"},
};

// Used by the general help and by the manual page. The numbers are plain text with no tie to the
// kExit constants, so a change to those has to be repeated here.
const HelpTerm kExitCodes[] = {
    {"0", "done: every image was written (the console: the documents it changed were written, or it changed "
          "nothing and its window was closed with OK)"},
    {"1", "internal error"},
    {"2", "bad command line, or an output (also a new document's <name>-<n>.<ext>) that would replace an input, an "
          "existing file (without --overwrite) or what another image of the batch writes; nothing was done"},
    {"3", "an input image is unreadable, damaged or of an unsupported kind, or a run on it would need more memory "
          "than is available; a settings file without values, or settings of another filter"},
    {"4", "the output could not be written"},
    {"5", "plug-in missing or not loadable"},
    {"6", "image mode or size refused by the plug-in"},
    {"7", "the plug-in reported an error (the console: also when its window could not be opened); nothing was "
          "written"},
    {"8", "cancelled: Ctrl-C, SIGTERM or SIGHUP (also while a dialog or the console's window is open: it closes as "
          "its Cancel does, and nothing is written), the dialog's Cancel, the console's Cancel with nothing changed, "
          "or a licence agreement not accepted"},
    {"9", "the plug-in broke the interface's rules"},
    {"10", "bad action file"},
    {"11", "no display for an interactive run, or no viewer for a user guide"},
    {"12", "some outputs were written and others failed: a batch in which some images were written and others "
           "failed (one in which none was written ends with the first failure's code), or a run or the console that "
           "wrote some of its documents and not the others (the message names both)"},
};

// Shown in the general help and in the manual page, like the exit codes.
const HelpTerm kEnvironment[] = {
    {"TARVELLO_PLUGINS_DIR", "the plug-ins folder, instead of the one plughost was installed or built with (not "
                             "recorded for the installer)"},
    {"TARVELLO_ACCEPT_LICENSE", "yes: accept a filter's licence agreement without asking (for containers and "
                                "scheduled jobs), once you have read it; it is stored as the dialog's Accept "
                                "stores it"},
    {"XDG_DATA_HOME", "where the filters keep their settings (default ~/.local/share)"},
    {"TARVELLO_MEMORY_LIMIT", "the most memory a run may take (bytes, or with K, M or G), when less than the "
                              "system has available: runs that would need more are refused before they start"},
};

// Only the manual page prints these; HelpText leaves them out.
const HelpTerm kFiles[] = {
    {"<prefix>/lib/tarvello/Plug-ins", "the plug-in bundles of an installed plughost (<prefix>/bin/plughost)"},
    {"$XDG_CONFIG_HOME/plughost Paths",
     "plughost's own plug-ins folder, the installed or the build's (default ~/.config/plughost Paths), written by "
     "plughost whenever it looks for plug-ins there, so that the installer finds the folder"},
    {"$XDG_DATA_HOME/Tarvello/<short name>/<version>/Settings",
     "a filter's preferences, last-used settings and presets (for Zephyra: ~/.local/share/Tarvello/ZP/5.0/Settings)"},
};

// Exact, case-sensitive match on the name without dashes. The result points into the constant
// table, so it stays valid for the whole run and two results can be compared as pointers, as
// ParseCommandLine does to spot --help. An unknown name gives nullptr.
const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// Exact, case-sensitive match; nullptr for an unknown name and also for "", since no command has
// an empty name.
const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// The names carry their dashes because the parser hands DidYouMean the mistyped option with its
// dashes too, so that like is compared with like.
std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const OptionSpec& o : kOptions) names.push_back(std::string("--") + o.name);
  return names;
}

// "  --name VALUE        help", the help wrapped beside the names.
std::string OptionLines(unsigned mask, bool general) {
  std::string text;
  for (const OptionSpec& o : kOptions) {
    // With general set, only the kEvery rows pass and mask is ignored. Otherwise those rows are
    // left out, since every mask would match them, and a row needs one bit in common: for run and
    // play (1 | 2 = 3), overwrite (7) gives 7 & 3 = 3 and is listed, raw (8) gives 0 and is not.
    if (general ? o.commands != kEvery : (o.commands == kEvery || !(o.commands & mask))) continue;
    text += HelpLine(std::string("  --") + o.name + (o.value ? std::string(" ") + o.value : ""), o.help, 26);
  }
  return text;
}

// Puts `first` before the first synopsis and `next` before the others; the caller passes two texts
// of equal width so that the synopses line up.
std::string UsageLines(const CommandSpec& c, const char* first, const char* next) {
  std::string text;
  for (const std::string& usage : Split(c.usage, '\n'))
    text += std::string(text.empty() ? first : next) + "plughost " + usage + (c.bit ? " [options]" : "") + "\n";
  return text;
}

// Accepts a decimal number in lo..hi, both ends included, with nothing after it; anything else
// ends in a usage error that names the option and the range.
int ParseNumber(const std::string& option, const std::string& text, int lo, int hi) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would make a good number look too large.
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // The empty text needs its own test: strtol then leaves end at the terminating zero, which looks
  // like a fully read number. "92%" stops at the percent sign and is refused by *end, and a number
  // too large for long by errno.
  if (text.empty() || !end || *end || errno || v < lo || v > hi)
    UsageError("--" + option + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
               ", not '" + text + "'");
  // The cast loses nothing, because v lies between two ints here.
  return static_cast<int>(v);
}

// Stores one option that was already looked up; value is empty for a switch. Calls come in
// command-line order, so a repeated option keeps its last value (--quality 80 --quality 90 gives
// 90), while --plugins adds a folder each time.
void SetOption(Options& o, const OptionSpec& spec, const std::string& value) {
  // A std::string, so that the comparisons below compare the text and not the addresses of two
  // literals.
  const std::string n = spec.name;
  if (n == "into") o.into = value;
  else if (n == "overwrite") o.overwrite = true;
  else if (n == "dialog") o.dialog = true;
  else if (n == "preset") o.preset = value;
  else if (n == "settings") o.settings = value;
  else if (n == "record") o.record = value;
  else if (n == "append") o.append = true;
  else if (n == "new-layer" || n == "new-document") {
    // Both switches share one field, so the second would silently replace the first. The test
    // catches the pair in either order and lets the same switch be repeated.
    const OutputTarget target = n == "new-layer" ? OutputTarget::NewLayer : OutputTarget::NewDocument;
    if (o.target != OutputTarget::Unchanged && o.target != target)
      UsageError("--new-layer and --new-document cannot be used together", "run");
    o.target = target;
  }
  else if (n == "opacity") o.opacity = ParseNumber(n, value, 0, 100);
  else if (n == "selection") o.selection = value;
  else if (n == "layer") o.layer = value;
  else if (n == "mode") {
    if (value == "grey" || value == "gray") o.mode = ColorMode::Grey;
    else if (value == "rgb") o.mode = ColorMode::RGB;
    else if (value == "lab") o.mode = ColorMode::Lab;
    else UsageError("--mode must be grey, rgb or lab, not '" + value + "'");
  } else if (n == "depth") {
    // Has to come before the assignment, which takes everything other than "8" as 16.
    if (value != "8" && value != "16") UsageError("--depth must be 8 or 16, not '" + value + "'");
    o.depth = value == "8" ? 8 : 16;
  } else if (n == "quality") {
    o.output.jpegQuality = ParseNumber(n, value, 1, 100);
  } else if (n == "compression") {
    if (value == "none") o.output.tiffCompression = TiffCompression::None;
    else if (value == "deflate") o.output.tiffCompression = TiffCompression::Deflate;
    else if (value == "lzw") o.output.tiffCompression = TiffCompression::LZW;
    else UsageError("--compression must be none, deflate or lzw, not '" + value + "'");
  }
  else if (n == "plugins") o.pluginFolders.push_back(value);
  else if (n == "trace") o.trace = true;
  else if (n == "quiet") o.quiet = true;
  else if (n == "timings") o.timings = true;
  else if (n == "raw") o.raw = true;
  else if (n == "help") o.help = true;
  else if (n == "version") o.version = true;
}

}  // namespace

// Points at the command's own help only when that command exists; for an unknown name the hint
// would lead to another error, so it falls back to "plughost --help".
void UsageError(const std::string& why, const std::string& command) {
  const std::string help = command.empty() || !FindCommand(command) ? "plughost --help" : "plughost " + command + " --help";
  // Callers use a pointer right after testing it for null and calling this, so it must go on
  // throwing on every path.
  throw HostFailure(kExitUsage, why + " (see " + help + ")");
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandSpec& c : kCommands) names.push_back(c.name);
  return names;
}

// An empty command gives the general help, with commands, options, exit codes and environment; a
// name gives that command's synopses, text and options.
std::string HelpText(const std::string& command) {
  if (command.empty()) {
    std::string text = "usage: plughost COMMAND [ARGUMENTS] [options]\n\n"
                       "plughost loads image-filter plug-ins and runs them on image files (PNG,\n"
                       "TIFF, JPEG), one image or a folder at a time.\n\ncommands:\n";
    for (const CommandSpec& c : kCommands) {
      std::string head = "  " + Split(c.usage, '\n').front();
      // Summaries start in column 32. "  list" has 6 characters and gets 26 spaces; a head of 32
      // or more would touch its summary, so the summary then goes on a new line, indented by 32.
      head += head.size() < 32 ? std::string(32 - head.size(), ' ') : std::string("\n") + std::string(32, ' ');
      text += head + c.summary + "\n";
    }
    // The console has no section here because each of its options is also one of run and play. An
    // option of the console alone would appear only in the console's own help.
    text += "\noptions of run and play:\n" + OptionLines(kRun | kPlay, false);
    text += "\noptions of show:\n" + OptionLines(kShow, false);
    text += "\ngeneral options:\n" + OptionLines(0, true);
    text += "\nplughost COMMAND --help shows a command's own help.\n\nexit codes:\n";
    for (const HelpTerm& t : kExitCodes) text += TermLine(t, 5);
    text += "\nenvironment:\n";
    for (const HelpTerm& t : kEnvironment) text += TermLine(t, 27);
    return text;
  }
  const CommandSpec* c = FindCommand(command);
  // After this line c is not null, since UsageError throws.
  if (!c) UsageError("unknown command '" + command + "'" + DidYouMean(command, CommandNames()));
  // "usage: " and the blanks are both 7 characters wide, which puts the second synopsis of run,
  // play or show under the first.
  std::string text = UsageLines(*c, "usage: ", "       ") + "\n" + c->about;
  // Commands with bit 0 have no options of their own, and the heading would stand over an empty
  // list.
  if (c->bit) text += "\noptions:\n" + OptionLines(c->bit, false);
  text += "\ngeneral options:\n" + OptionLines(0, true);
  return text;
}

// Builds the page from the tables in the usual section order. Table texts go through Roff or its
// helpers, while the literals here carry their escaped dashes already; new text needs one or the
// other.
std::string ManPageText(const std::string& version) {
  // The empty third field is the page's date, so the text depends only on the version and the
  // tables.
  std::string m = ".TH PLUGHOST 1 \"\" \"plughost " + Roff(version) + "\" \"User Commands\"\n";
  m += ".SH NAME\nplughost \\- run image\\-filter plug\\-ins on image files\n";
  m += ".SH SYNOPSIS\n";
  // roff fills lines, so without the .br after each synopsis they would run together into one
  // paragraph.
  for (const CommandSpec& c : kCommands)
    for (const std::string& usage : Split(c.usage, '\n'))
      m += ".B plughost\n" + Roff(usage) + (c.bit ? " [options]" : "") + "\n.br\n";
  m += ".SH DESCRIPTION\n";
  m += "plughost loads image\\-filter plug\\-ins and runs them on image files (PNG, TIFF, JPEG), one image or a "
       "folder at a time. Options may come before or after the command, as\n.B \\-\\-name value\nor\n"
       ".BR \\-\\-name=value ;\n.B \\-\\-\nends the options, so that later arguments that start with a dash "
       "are taken as file names.\n";
  m += ".SH COMMANDS\n";
  for (const CommandSpec& c : kCommands) {
    m += ".SS " + Roff(Split(c.usage, '\n').front()) + "\n" + RoffParagraphs(c.about);
  }
  // Applies the same row test as OptionLines, and the two must change together or help and manual
  // will list different options. The parameters are in the opposite order to OptionLines, and bool
  // and unsigned convert into each other, so swapped arguments would compile.
  auto options = [&](bool general, unsigned mask) {
    for (const OptionSpec& o : kOptions) {
      if (general ? o.commands != kEvery : (o.commands == kEvery || !(o.commands & mask))) continue;
      // .BI sets its arguments in bold and italic by turns. The quotes keep the blank after the
      // option's name inside the bold argument; otherwise name and value would be printed without
      // a gap.
      if (o.value)
        m += ".TP\n.BI \"\\-\\-" + Roff(o.name) + " \" " + Roff(o.value) + "\n";
      else
        m += ".TP\n.B \\-\\-" + Roff(o.name) + "\n";
      m += Roff(o.help) + "\n";
    }
  };
  m += ".SH OPTIONS OF RUN AND PLAY\n";
  options(false, kRun | kPlay);
  m += ".SH OPTIONS OF SHOW\n";
  options(false, kShow);
  m += ".SH GENERAL OPTIONS\n";
  options(true, 0);
  // std::size takes the counts from the arrays, so added rows need no change here.
  m += ".SH EXIT STATUS\n" + RoffTerms(kExitCodes, std::size(kExitCodes));
  m += ".SH ENVIRONMENT\n" + RoffTerms(kEnvironment, std::size(kEnvironment));
  m += ".SH FILES\n" + RoffTerms(kFiles, std::size(kFiles));
  return m;
}

// Works in two passes, because an option may stand before its command: while the arguments are
// read, it is not yet known whether the command takes the option.
Options ParseCommandLine(int argc, const char* const* argv) {
  Options o;
  // The options in the order given, each with its value ("" for a switch), held back until the
  // command is known.
  std::vector<std::pair<const OptionSpec*, std::string>> given;
  bool optionsEnded = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "-" and an empty argument count as positional, as does everything after "--".
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    // Must be tested before the lookup below, which would take it for an option with an empty
    // name.
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // The only short option. It sets the flag at once, so it needs no row in the table.
    if (a == "-h") {
      o.help = true;
      continue;
    }
    // One more dash goes in front for the suggestion: "-quiet" is compared as "--quiet", which is
    // in the list.
    if (a[1] != '-') UsageError("unknown option " + a + DidYouMean("-" + a, OptionNames()));
    const size_t eq = a.find('=');
    // Cuts at the first "=", so a value may contain more of them: --into=a=b gives "into" and
    // "a=b". For --quality=80 the sign is at index 9, and 9 - 2 = 7 characters make the name. The
    // two leading dashes keep eq from being below 2.
    const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const OptionSpec* spec = FindOption(name);
    if (!spec) UsageError("unknown option --" + name + DidYouMean("--" + name, OptionNames()));
    std::string value;
    if (!spec->value) {
      if (eq != std::string::npos) UsageError("--" + name + " takes no value");
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
      if (value.empty()) UsageError("--" + name + " needs a value");
    } else {
      if (i + 1 >= argc) UsageError("--" + name + " needs a value");
      // Moving i on consumes the value, so that the loop does not read it again as an argument.
      value = argv[++i];
      // Catches a forgotten value, as in "--into --quiet", which would otherwise swallow the next
      // option. A single dash passes: "--opacity -5" gets as far as ParseNumber and is refused
      // there for its range.
      if (value.size() > 2 && value.compare(0, 2, "--") == 0)
        UsageError("--" + name + " needs a value, not the option " + value + " (write --" + name +
                   "=VALUE for a value that starts with dashes)");
    }
    given.emplace_back(spec, value);
  }
  // The first positional argument is the command wherever it stands among the options; the rest
  // keep their order.
  if (!positional.empty()) {
    o.command = positional.front();
    o.arguments.assign(positional.begin() + 1, positional.end());
  }
  // Rewrites "help run" into run with the help flag set, the same state "run --help" gives; "help"
  // alone leaves the command empty, which HelpText answers with the general help.
  if (o.command == "help") {
    o.help = true;
    o.command = o.arguments.empty() ? "" : o.arguments.front();
    o.arguments.clear();
  }
  // Looked up after the rewriting, so that a mistyped name after help is reported with a
  // suggestion as well. From here on a null command means that none was given.
  const CommandSpec* command = o.command.empty() ? nullptr : FindCommand(o.command);
  if (!o.command.empty() && !command)
    UsageError("unknown command '" + o.command + "'" + DidYouMean(o.command, CommandNames()));
  // --help and --version answer whatever else was given.
  for (const auto& [spec, value] : given)
    if (spec == FindOption("help")) o.help = true;
  // Runs after the loop that looks for --help, so that a misplaced option does not block the help,
  // whichever of the two comes first.
  for (const auto& [spec, value] : given) {
    const bool general = spec->commands == kEvery;
    // Without a command there is no owner to check against, and RunPlughost reports the missing
    // command. For "list --into DIR" the masks give 3 & 0 = 0, so the option is refused.
    if (!general && !o.help && command && !(spec->commands & command->bit)) {
      std::string owners;
      for (const CommandSpec& c : kCommands)
        if (c.bit & spec->commands) owners += std::string(owners.empty() ? "" : " and ") + c.name;
      // Passing the command makes the hint name that command's help, where the options it does
      // take are listed.
      UsageError("--" + std::string(spec->name) + " is an option of " + owners + ", not of " + o.command, o.command);
    }
    SetOption(o, *spec, value);
  }
  return o;
}

}  // namespace plughost
