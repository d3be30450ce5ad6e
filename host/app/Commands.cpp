#include "Commands.h"

#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ActionFile.h"
#include "FilterRun.h"
#include "HostFailure.h"
#include "HostSession.h"
#include "ImageFile.h"
#include "SettingsDocuments.h"
#include "Terminal.h"

#ifndef PLUGHOST_DEFAULT_PLUGINS_DIR
#define PLUGHOST_DEFAULT_PLUGINS_DIR ""
#endif
#ifndef PLUGHOST_VERSION
#define PLUGHOST_VERSION "0"
#endif

namespace plughost {

namespace fs = std::filesystem;

const char* DefaultPluginsFolder() { return PLUGHOST_DEFAULT_PLUGINS_DIR; }

namespace {

const char* kUsage =
    "usage: plughost [options] COMMAND ...\n"
    "\n"
    "commands:\n"
    "  list                          list the plug-ins found\n"
    "  presets PLUGIN                list a filter's built-in presets\n"
    "  run PLUGIN INPUT OUTPUT       run a filter on INPUT and write the result to OUTPUT\n"
    "  play ACTION INPUT OUTPUT      replay the recorded steps of ACTION on INPUT\n"
    "  play ACTION --into DIR INPUT...  replay on several images, writing DIR/<file name>\n"
    "  about PLUGIN                  show a plug-in's About box (needs a display)\n"
    "  info IMAGE                    describe an image file\n"
    "  show ACTION                   print the steps of an action file\n"
    "\n"
    "options of run and play:\n"
    "  --dialog            show the filter's dialog (needs a display); without it the\n"
    "                      filter runs silently with its last-used or recorded settings\n"
    "  --preset NAME       run with the filter's built-in preset NAME (run only)\n"
    "  --settings FILE     run with the settings of a preset file (run only)\n"
    "  --record FILE       save the run as an action step in FILE (run only)\n"
    "  --append            with --record, add the step to FILE instead of replacing it\n"
    "  --selection MASK    filter only the selected area: a greyscale image of the same size\n"
    "  --layer N|NAME      filter this layer (1 = bottom); default: the top layer\n"
    "  --mode grey|rgb|lab convert the image before filtering\n"
    "  --depth 8|16        convert the image before filtering\n"
    "  --quality N         JPEG quality of the output, 1..100 (default 92)\n"
    "\n"
    "general options:\n"
    "  --plugins DIR       also look for plug-ins in DIR (may be repeated)\n"
    "  --trace             log every call between the plug-ins and the host to stderr\n"
    "  --quiet             no progress bar and no closing message\n"
    "  --help, --version\n"
    "\n"
    "exit codes: 0 done, 2 bad command line, 3 unreadable input, 4 output not written,\n"
    "5 plug-in missing or not loadable, 6 image mode refused by the plug-in, 7 plug-in\n"
    "error, 8 cancelled, 9 plug-in broke the interface's rules, 10 bad action file,\n"
    "11 no display for an interactive run, 1 internal error.\n";

struct Options {
  std::vector<std::string> positional;
  std::vector<std::string> pluginFolders;
  bool trace = false, quiet = false, dialog = false, append = false;
  std::string record, selection, into, preset, settings;
  std::optional<std::string> layer;
  std::optional<ColorMode> mode;
  std::optional<int> depth;
  int quality = 92;
};

[[noreturn]] void Usage(const std::string& why) {
  throw HostFailure(kExitUsage, why + " (see plughost --help)");
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--version") {
      std::printf("plughost %s\n", PLUGHOST_VERSION);
      std::exit(0);
    } else if (a == "--plugins") o.pluginFolders.push_back(value());
    else if (a == "--trace") o.trace = true;
    else if (a == "--quiet") o.quiet = true;
    else if (a == "--dialog") o.dialog = true;
    else if (a == "--append") o.append = true;
    else if (a == "--record") o.record = value();
    else if (a == "--preset") o.preset = value();
    else if (a == "--settings") o.settings = value();
    else if (a == "--selection") o.selection = value();
    else if (a == "--into") o.into = value();
    else if (a == "--layer") o.layer = value();
    else if (a == "--mode") {
      std::string m = value();
      if (m == "grey" || m == "gray") o.mode = ColorMode::Grey;
      else if (m == "rgb") o.mode = ColorMode::RGB;
      else if (m == "lab") o.mode = ColorMode::Lab;
      else Usage("--mode must be grey, rgb or lab");
    } else if (a == "--depth") {
      std::string d = value();
      if (d != "8" && d != "16") Usage("--depth must be 8 or 16");
      o.depth = std::stoi(d);
    } else if (a == "--quality") {
      std::string q = value();
      char* end = nullptr;
      long v = std::strtol(q.c_str(), &end, 10);
      if (!end || *end || v < 1 || v > 100) Usage("--quality must be 1..100");
      o.quality = static_cast<int>(v);
    } else if (a.size() > 1 && a[0] == '-') {
      Usage("unknown option " + a);
    } else {
      o.positional.push_back(a);
    }
  }
  return o;
}

void EnsureDisplay(const char* why) {
  if (!gtk_init_check(nullptr, nullptr))
    throw HostFailure(kExitNoDisplay, std::string(why) + " needs a display, and none could be opened (is DISPLAY set?)");
}

void FindPlugins(HostSession& s, const Options& o) {
  std::vector<std::string> folders = o.pluginFolders;
  const char* env = std::getenv("TARVELLO_PLUGINS_DIR");
  folders.push_back(env && *env ? env : DefaultPluginsFolder());
  s.plugins().scan(folders);
}

Plugin& NeedPlugin(HostSession& s, const std::string& name) {
  if (Plugin* p = s.plugins().find(name)) return *p;
  if (const BrokenBundle* b = s.plugins().findBroken(name)) throw HostFailure(kExitPluginLoad, b->reason);
  throw HostFailure(kExitPluginLoad, "no plug-in named '" + name + "' was found (see plughost list)");
}

// Opens the input as the current document, converted and selected as asked.
void OpenInput(HostSession& s, const Options& o, const std::string& input) {
  std::unique_ptr<Document> doc = ReadImage(input);
  if (o.mode || o.depth)
    doc = ConvertDocument(*doc, o.mode.value_or(doc->mode()), o.depth.value_or(doc->depth()));
  if (!o.selection.empty()) doc->setSelection(ReadSelectionMask(o.selection, doc->width(), doc->height()));
  if (o.layer) {
    const std::string& l = *o.layer;
    char* end = nullptr;
    long n = std::strtol(l.c_str(), &end, 10);
    bool found = false;
    if (end && !*end && n >= 1 && static_cast<size_t>(n) <= doc->layerCount()) {
      doc->setCurrentLayer(static_cast<size_t>(n - 1));
      found = true;
    }
    for (size_t i = 0; !found && i < doc->layerCount(); ++i) {
      if (doc->layer(i).name() == l) {
        doc->setCurrentLayer(i);
        found = true;
      }
    }
    if (!found)
      throw HostFailure(kExitUsage, "'" + input + "' has no layer '" + l + "' (it has " +
                                        std::to_string(doc->layerCount()) + ")");
  } else {
    doc->setCurrentLayer(doc->layerCount() - 1);
  }
  s.documents().clear();
  s.openDocument(std::move(doc));
}

// Checks the plug-in's result; throws for errors and cancels.
void CheckResult(const Plugin& p, int16_t result) {
  if (result == 0) return;
  if (result == kHostErrUserCancelled) throw HostFailure(kExitCancelled, "cancelled");
  throw HostFailure(kExitPluginError, "the plug-in '" + p.name() + "' reported " + ResultText(result));
}

// Writes the first document to output and documents the run opened after it
// beside it (<name>-2.<ext>, ...).
void WriteOutputs(HostSession& s, const Options& o, const std::string& output) {
  WriteOptions wo;
  wo.jpegQuality = o.quality;
  auto& docs = s.documents();
  for (size_t i = 0; i < docs.size(); ++i) {
    std::string path = output;
    if (i > 0) {
      fs::path p(output);
      path = (p.parent_path() / (p.stem().string() + "-" + std::to_string(i + 1) + p.extension().string())).string();
    }
    WriteImage(*docs[i], path, wo);
    if (!o.quiet) Terminal::message("wrote " + path);
  }
}

int CmdList(HostSession& s) {
  const auto& plugins = s.plugins().plugins();
  if (plugins.empty()) std::printf("no plug-ins found\n");
  for (const auto& p : plugins) {
    const Manifest& m = p->manifest();
    std::printf("%-16s %-10s %-40s %s\n", m.name.c_str(), m.kind == PluginKind::Filter ? "filter" : "automation",
                m.kind == PluginKind::Filter ? p->acceptedModes().c_str() : "-", p->bundlePath().c_str());
  }
  for (const auto& b : s.plugins().broken()) Terminal::warning("unusable bundle: " + b.reason);
  return kExitOk;
}

int CmdPresets(HostSession& s, const Options& o) {
  if (o.positional.size() != 2) Usage("presets needs PLUGIN");
  Plugin& p = NeedPlugin(s, o.positional[1]);
  std::vector<SettingsDocument> presets = BuiltInPresets(p);
  if (presets.empty()) std::printf("%s has no built-in presets\n", p.name().c_str());
  size_t width = 0;
  for (const SettingsDocument& d : presets) width = std::max(width, d.name.size());
  std::string group;
  for (const SettingsDocument& d : presets) {
    if (d.group != group) {
      group = d.group;
      std::printf("%s:\n", group.c_str());
    }
    std::printf("  %-*s  %s\n", static_cast<int>(width), d.name.c_str(), d.description.c_str());
  }
  return kExitOk;
}

int CmdRun(HostSession& s, const Options& o) {
  if (o.positional.size() != 4) Usage("run needs PLUGIN INPUT OUTPUT");
  if (!o.preset.empty() && !o.settings.empty()) Usage("--preset and --settings cannot be used together");
  const std::string &name = o.positional[1], &input = o.positional[2], &output = o.positional[3];
  CheckWritable(output);
  if (!o.record.empty()) {
    fs::path r(o.record);
    fs::path dir = r.has_parent_path() ? r.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
      throw HostFailure(kExitOutput, "cannot write the action '" + o.record + "': the folder does not exist");
  }
  Plugin& p = NeedPlugin(s, name);
  // The settings the filter starts from: a built-in preset or a preset file.
  std::optional<Descriptor> settings;
  if (!o.preset.empty()) settings = SettingsDescriptor(FindBuiltInPreset(p, o.preset));
  if (!o.settings.empty()) settings = SettingsDescriptor(ReadSettingsDocument(o.settings));
  if (o.dialog) EnsureDisplay("--dialog");
  OpenInput(s, o, input);
  FilterRunResult r = s.actions().runFilterEvent(p, settings ? &*settings : nullptr,
                                                 o.dialog ? kHostPlayShowDialog : kHostPlaySilent, false);
  CheckResult(p, r.result);
  WriteOutputs(s, o, output);
  if (!o.record.empty()) {
    ActionFile a;
    std::error_code ec;
    if (o.append && fs::exists(o.record, ec)) a = ReadActionFile(o.record);
    ActionStep step;
    step.event = p.manifest().eventID;
    step.plugin = p.name();
    step.dialog = r.recordInfo == kHostRecordDialogRequired;
    // A silent run records nothing itself; it replays with what it was given.
    step.settings = r.recorded ? r.recorded : settings;
    if (!step.settings)
      Terminal::warning("the plug-in recorded no settings (filters record them after a run with --dialog); "
                        "the step replays with its last-used settings");
    a.steps.push_back(std::move(step));
    WriteActionFile(o.record, a);
    if (!o.quiet) Terminal::message("recorded the step in " + o.record);
  }
  return kExitOk;
}

// Replays every step of the action on the current document.
void PlaySteps(HostSession& s, const Options& o, const ActionFile& a) {
  for (const ActionStep& step : a.steps) {
    Plugin* p = s.plugins().findByEvent(step.event);
    if (!p && !step.plugin.empty()) p = s.plugins().find(step.plugin);
    if (!p)
      throw HostFailure(kExitPluginLoad, "no plug-in for the recorded step '" +
                                             (step.plugin.empty() ? step.event : step.plugin) + "' was found");
    bool dialog = o.dialog || step.dialog;
    if (dialog) EnsureDisplay("replaying with the dialog");
    FilterRunResult r = s.actions().runFilterEvent(*p, step.settings ? &*step.settings : nullptr,
                                                   dialog ? kHostPlayShowDialog : kHostPlaySilent, false);
    CheckResult(*p, r.result);
  }
}

int CmdPlay(HostSession& s, const Options& o) {
  if (!o.preset.empty() || !o.settings.empty()) Usage("--preset and --settings are options of run");
  std::vector<std::pair<std::string, std::string>> jobs;
  if (!o.into.empty()) {
    if (o.positional.size() < 3) Usage("play --into DIR needs ACTION and at least one INPUT");
    std::error_code ec;
    if (!fs::is_directory(o.into, ec)) throw HostFailure(kExitOutput, "the folder '" + o.into + "' does not exist");
    for (size_t i = 2; i < o.positional.size(); ++i)
      jobs.emplace_back(o.positional[i], (fs::path(o.into) / fs::path(o.positional[i]).filename()).string());
  } else {
    if (o.positional.size() != 4) Usage("play needs ACTION INPUT OUTPUT (or --into DIR INPUT...)");
    jobs.emplace_back(o.positional[2], o.positional[3]);
  }
  ActionFile a = ReadActionFile(o.positional[1]);
  for (const auto& job : jobs) CheckWritable(job.second);
  int exitCode = kExitOk;
  for (const auto& [input, output] : jobs) {
    try {
      OpenInput(s, o, input);
      PlaySteps(s, o, a);
      WriteOutputs(s, o, output);
    } catch (const HostFailure& f) {
      if (jobs.size() == 1 || f.code() == kExitCancelled || f.code() == kExitPluginLoad) throw;
      // In a batch, one bad image does not stop the others.
      Terminal::message("error: " + input + ": " + f.what());
      exitCode = f.code();
    }
  }
  return exitCode;
}

int CmdAbout(HostSession& s, const Options& o) {
  if (o.positional.size() != 2) Usage("about needs PLUGIN");
  Plugin& p = NeedPlugin(s, o.positional[1]);
  EnsureDisplay("the About box");
  RunAbout(s, p);
  return kExitOk;
}

int CmdInfo(const Options& o) {
  if (o.positional.size() != 2) Usage("info needs IMAGE");
  std::unique_ptr<Document> d = ReadImage(o.positional[1]);
  std::printf("%s: %d x %d, %s, %d bits, %zu layer(s)\n", o.positional[1].c_str(), d->width(), d->height(),
              ColorModeName(d->mode()), d->depth(), d->layerCount());
  for (size_t i = 0; i < d->layerCount(); ++i) {
    const Layer& l = d->layer(i);
    std::printf("  %zu: \"%s\", opacity %d%%%s\n", i + 1, l.name().c_str(), l.opacity(),
                l.hasTransparency() ? ", transparency" : "");
  }
  return kExitOk;
}

int CmdShow(const Options& o) {
  if (o.positional.size() != 2) Usage("show needs ACTION");
  ActionFile a = ReadActionFile(o.positional[1]);
  for (size_t i = 0; i < a.steps.size(); ++i) {
    const ActionStep& s = a.steps[i];
    std::printf("step %zu: %s (event %s)%s\n", i + 1, s.plugin.c_str(), s.event.empty() ? "-" : s.event.c_str(),
                s.dialog ? ", with dialog" : "");
    if (s.settings) std::fputs(s.settings->describe("  ").c_str(), stdout);
    else std::printf("  no settings\n");
  }
  return kExitOk;
}

std::atomic<bool>* gCancelFlag = nullptr;

void OnInterrupt(int) {
  if (gCancelFlag) gCancelFlag->store(true);
}

}  // namespace

int RunPlughost(int argc, char** argv) {
  try {
    Options o = Parse(argc, argv);
    Terminal::setTrace(o.trace);
    Terminal::setProgressEnabled(!o.quiet);
    if (o.positional.empty()) Usage("no command given");
    const std::string& cmd = o.positional[0];
    if (cmd == "info") return CmdInfo(o);
    if (cmd == "show") return CmdShow(o);
    HostSession session;
    // The first Ctrl-C asks the running filter to stop; a second one ends
    // plughost at once. Either way the input file is untouched.
    gCancelFlag = &session.cancelRequested();
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    FindPlugins(session, o);
    int code;
    if (cmd == "list") code = CmdList(session);
    else if (cmd == "presets") code = CmdPresets(session, o);
    else if (cmd == "run") code = CmdRun(session, o);
    else if (cmd == "play") code = CmdPlay(session, o);
    else if (cmd == "about") code = CmdAbout(session, o);
    else Usage("unknown command '" + cmd + "'");
    signal(SIGINT, SIG_DFL);
    gCancelFlag = nullptr;
    return code;
  } catch (const HostFailure& f) {
    gCancelFlag = nullptr;
    Terminal::progressEnd();
    Terminal::message(f.code() == kExitCancelled ? std::string("cancelled; nothing was written") : std::string("error: ") + f.what());
    return f.code();
  } catch (const std::exception& e) {
    gCancelFlag = nullptr;
    Terminal::message(std::string("internal error: ") + e.what());
    return kExitInternal;
  }
}

}  // namespace plughost
