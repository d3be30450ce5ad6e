#include "Commands.h"

#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ActionFile.h"
#include "AtomicFile.h"
#include "AutomationPlugins.h"
#include "BatchPlan.h"
#include "CommandLine.h"
#include "ColorEngine.h"
#include "DidYouMean.h"
#include "ExifBlock.h"
#include "FilterParameters.h"
#include "FilterRun.h"
#include "ForeignSettings.h"
#include "HostFailure.h"
#include "HostPathsFile.h"
#include "HostSession.h"
#include "ImageFile.h"
#include "Interrupts.h"
#include "MemoryBudget.h"
#include "Orientation.h"
#include "SavedPresets.h"
#include "SettingsDocuments.h"
#include "SettingsFilesGuard.h"
#include "ShowSettings.h"
#include "Terminal.h"
#include "Timings.h"
#include "WindowCloser.h"
#include "tvsdk/HostErrors.h"

#ifndef PLUGHOST_DEFAULT_PLUGINS_DIR
#define PLUGHOST_DEFAULT_PLUGINS_DIR ""
#endif
#ifndef PLUGHOST_VERSION
#define PLUGHOST_VERSION "0"
#endif

namespace plughost {

namespace fs = std::filesystem;

const char* DefaultPluginsFolder() { return PLUGHOST_DEFAULT_PLUGINS_DIR; }

std::string InstalledPluginsFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "";
  const fs::path folder = exe.parent_path().parent_path() / "lib" / "tarvello" / "Plug-ins";
  return fs::is_directory(folder, ec) ? folder.string() : "";
}

namespace {

// The automation console's bundle name, which the console command opens.
constexpr const char* kConsolePluginName = "TarvelloPluginConsole";

void EnsureDisplay(const char* why) {
  // A display that is there can turn a connection away for a moment when it
  // is busy: opening it is tried again shortly before giving up. Without
  // DISPLAY (or WAYLAND_DISPLAY) there is nothing to wait for.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const int attempts = (x && *x) || (wayland && *wayland) ? 3 : 1;
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) g_usleep(200 * 1000);
    if (gtk_init_check(nullptr, nullptr)) return;
  }
  throw HostFailure(kExitNoDisplay, std::string(why) + " needs a display, and none could be opened (is DISPLAY set?)");
}

void FindPlugins(HostSession& s, const Options& o) {
  std::vector<std::string> folders = o.pluginFolders;
  const char* env = std::getenv("TARVELLO_PLUGINS_DIR");
  const std::string installed = InstalledPluginsFolder();
  const std::string own = installed.empty() ? DefaultPluginsFolder() : installed;
  const bool chosen = env && *env;
  folders.push_back(chosen ? env : own);
  // The installer installs into the folder the paths file names: plughost's
  // own folder, the installed or the build's. A folder chosen for one run
  // (TARVELLO_PLUGINS_DIR, --plugins) is not recorded, so that the hosts
  // the installer offers do not follow whichever run came last.
  std::error_code ec;
  if (!chosen || fs::equivalent(env, own, ec)) RecordPluginsFolder(own, UserConfigFolder());
  s.plugins().scan(folders);
}

Plugin& NeedPlugin(HostSession& s, const std::string& name) {
  if (Plugin* p = s.plugins().find(name)) return *p;
  if (const BrokenBundle* b = s.plugins().findBroken(name)) throw HostFailure(kExitPluginLoad, b->reason);
  std::vector<std::string> names;
  for (const auto& p : s.plugins().plugins()) names.push_back(p->name());
  throw HostFailure(kExitPluginLoad, "no plug-in named '" + name + "' was found" + DidYouMean(name, names) +
                                         " (see plughost list)");
}

// What running the filters on an image will take besides the image
// (MemoryBudget.h), weighed before the image is read.
RunMemory FiltersMemory(const Options& o, const std::vector<const Plugin*>& filters) {
  RunMemory m;
  m.convertTo = o.mode;
  m.convertDepth = o.depth;
  for (const Plugin* p : filters) {
    const Manifest& f = p->manifest();
    m.filter += (m.filter.empty() ? "" : ", then ") + p->name();
    m.workingBytesPerPixel = std::max(m.workingBytesPerPixel, f.memoryPerPixel);
    if (f.maxImageSide > 0 && (m.maxImageSide == 0 || f.maxImageSide < m.maxImageSide)) {
      m.maxImageSide = f.maxImageSide;
      m.maxImageSideFilter = p->name();
    }
  }
  return m;
}

// Opens the input as the current document, converted and selected as asked.
void OpenInput(HostSession& s, const Options& o, const std::string& input, const RunMemory& memory) {
  std::unique_ptr<Document> doc;
  {
    Timings::Scope t("read");
    doc = ReadImage(input, &memory);
  }
  if (o.mode || o.depth) {
    Timings::Scope t("convert");
    doc = ConvertDocument(*doc, o.mode.value_or(doc->mode()), o.depth.value_or(doc->depth()));
  }
  if (!o.selection.empty()) {
    Timings::Scope t("read selection");
    doc->setSelection(ReadSelectionMask(o.selection, doc->width(), doc->height()));
  }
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

// Checks the plug-in's result and what the automation plug-ins did when
// they heard of it; throws for errors and cancels. A filter whose result
// goes to a new layer or document writes no pixels itself: a listener must
// have made the result, or there is nothing to write.
void CheckResult(HostSession& s, const Plugin& p, const FilterRunResult& r) {
  if (r.result == kHostErrUserCancelled || (r.result == 0 && s.cancelRequested().load()))
    throw HostFailure(kExitCancelled, "cancelled");
  if (r.result != 0) throw HostFailure(kExitPluginError, "the plug-in '" + p.name() + "' reported " + ResultText(r.result));
  if (!r.followUpFailure.empty()) throw HostFailure(kExitPluginError, r.followUpFailure + "; nothing was written");
  if (!r.wroteOutput && r.followUpPlays == 0)
    throw HostFailure(kExitPluginError, "the plug-in '" + p.name() +
                                            "' wrote no pixels, and no automation plug-in made its result on a new "
                                            "layer or document; nothing was written");
}

// The descriptor that asks a filter with an output choice for the target
// the options name, beside the settings it runs with.
std::optional<Descriptor> WithOutputTarget(const Options& o, std::optional<Descriptor> settings) {
  if (o.target == OutputTarget::Unchanged) return settings;
  Descriptor d;
  d.put(kOutputTargetKey, o.target == OutputTarget::NewLayer ? kOutputOnNewLayer : kOutputOnNewDocument);
  if (settings)
    for (size_t i = 0; i < settings->size(); ++i) d.put(settings->keyAt(i), settings->valueAt(i));
  if (o.opacity) d.put(kNewLayerOpacityKey, static_cast<int32_t>(*o.opacity));
  return d;
}

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

// Writes the first document to output and the documents the run opened
// after it beside it (<name>-2.<ext>, ...). A document whose name cannot be
// taken (it exists, it is an input, this run wrote it) goes to a free name
// beside it, and the message says so: nothing the run made is dropped. A
// document that cannot be written does not keep the others from being
// written; a failure after a document was written says which ones were,
// with kExitBatchPartly (an interrupt keeps kExitCancelled), so that no exit
// code says less than was done. `closing` ends the message that names each
// file written.
void WriteOutputs(HostSession& s, const Options& o, const std::string& output, OutputGuard& guard,
                  const std::string& closing) {
  auto& docs = s.documents();
  size_t lastNumber = 1;
  std::vector<std::string> written, failed;
  std::optional<HostFailure> firstFailure;
  for (size_t i = 0; i < docs.size(); ++i) {
    std::string path = DocumentName(output, i + 1);
    try {
      std::string why;
      path = guard.placeDocument(output, i + 1, lastNumber, why);
      {
        Timings::Scope t("write");
        WriteImage(*docs[i], path, o.output);
      }
      guard.noteWritten(path);
      written.push_back(path);
      const std::string moved =
          why.empty() ? std::string() : " (not to '" + DocumentName(output, i + 1) + "': " + why + ")";
      if (!o.quiet)
        Terminal::message("wrote " + path + closing + moved);
      else if (!moved.empty())
        Terminal::warning("wrote " + path + moved);
    } catch (const HostFailure& f) {
      if (f.code() == kExitCancelled) {
        if (written.empty()) throw;
        throw HostFailure(kExitCancelled, "cancelled after writing " + NameList(written) + "; " +
                                              std::to_string(docs.size() - written.size()) + " of " +
                                              std::to_string(docs.size()) + " documents were not written");
      }
      if (docs.size() == 1) throw;
      Terminal::message("error: " + std::string(f.what()));
      failed.push_back(path);
      if (!firstFailure) firstFailure = f;
    }
  }
  if (!firstFailure) return;
  if (written.empty()) throw *firstFailure;
  throw HostFailure(kExitBatchPartly,
                    "not every document was written: wrote " + NameList(written) + ", but not " + NameList(failed));
}

// Failures that end a whole batch: the same would happen to every image.
bool EndsTheBatch(ExitCode code) {
  return code == kExitCancelled || code == kExitPluginLoad || code == kExitNoDisplay || code == kExitAction ||
         code == kExitInternal;
}

// Runs `filter` on the document of each job and writes its outputs. A
// single image's failure is thrown; in a batch each failure is reported and
// the others go on. `with` says which filter and settings ran, for the
// closing messages. Returns the exit code.
int RunJobs(HostSession& s, const Options& o, const BatchPlan& plan, OutputGuard& guard,
            const std::function<void(size_t)>& filter, const std::string& with, const RunMemory& memory) {
  if (!plan.batch) {
    const BatchJob& job = plan.jobs.front();
    OpenInput(s, o, job.input, memory);
    filter(0);
    WriteOutputs(s, o, job.output, guard, " " + with);
    return kExitOk;
  }
  for (const std::string& skipped : plan.skipped) Terminal::message("skipping " + skipped);
  MakeOutputFolder(o.into);
  const size_t total = plan.jobs.size();
  std::vector<std::string> failed;
  size_t written = 0;
  ExitCode firstFailure = kExitOk;
  for (size_t i = 0; i < total; ++i) {
    const BatchJob& job = plan.jobs[i];
    const std::string label = "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] " + job.label;
    Terminal::setJobLabel(label);
    try {
      OpenInput(s, o, job.input, memory);
      filter(i);
      WriteOutputs(s, o, job.output, guard, "");
      ++written;
    } catch (const HostFailure& f) {
      Terminal::setJobLabel("");
      if (EndsTheBatch(f.code())) {
        if (written == 0) throw;
        throw HostFailure(f.code(), std::string(f.what()) + "; " + std::to_string(written) + " of " +
                                        std::to_string(total) + " images were written into " + o.into +
                                        " before the batch stopped");
      }
      Terminal::message(label + ": error: " + f.what());
      failed.push_back(job.label);
      if (firstFailure == kExitOk) firstFailure = f.code();
    }
  }
  Terminal::setJobLabel("");
  std::string summary = std::to_string(written) + " written into " + o.into;
  if (written > 0) summary += " " + with;
  if (!failed.empty()) summary += "; " + std::to_string(failed.size()) + " failed: " + NameList(failed);
  if (!plan.skipped.empty()) summary += "; " + std::to_string(plan.skipped.size()) + " skipped";
  if (!o.quiet || !failed.empty()) Terminal::message(summary);
  if (failed.empty()) return kExitOk;
  return written == 0 ? firstFailure : kExitBatchPartly;
}

// "the filter's last-used settings (from <folder>)", or its defaults when
// it has kept none there yet.
std::string LastUsedSettings(Plugin& p) {
  const std::string folder = FilterSettingsFolder(p);
  if (folder.empty()) return "the filter's last-used settings";
  std::error_code ec;
  if (!fs::exists(fs::path(folder) / "LastUsed.xml", ec))
    return "the filter's default settings (no last-used settings in " + folder + " yet)";
  return "the filter's last-used settings (from " + folder + ")";
}

// The inputs and outputs of a run or play command, checked before any work;
// with newDocuments also the names of the new documents the jobs may make.
BatchPlan PlanJobs(const Options& o, size_t firstInput, OutputGuard& guard, bool newDocuments) {
  const std::vector<std::string>& a = o.arguments;
  const std::string& command = o.command;
  if (o.into.empty()) {
    if (a.size() != firstInput + 2)
      UsageError(command + " needs " + (command == "run" ? "PLUGIN" : "ACTION") +
                     " INPUT OUTPUT, or --into DIR and one or more INPUTs",
                 command);
    return PlanBatch({a[firstInput]}, a[firstInput + 1], "", guard, newDocuments);
  }
  if (a.size() < firstInput + 1) UsageError(command + " --into DIR needs at least one INPUT", command);
  BatchPlan plan = PlanBatch(std::vector<std::string>(a.begin() + static_cast<std::ptrdiff_t>(firstInput), a.end()), "",
                             o.into, guard, newDocuments);
  if (plan.jobs.empty())
    throw HostFailure(kExitInput, "no images to filter" +
                                      (plan.skipped.empty() ? std::string() : ": " + NameList(plan.skipped)));
  return plan;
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

// The presets as the filter's dialog lists them: the built-in ones by
// group, then the saved ones by group, each with its file.
int CmdPresets(HostSession& s, const Options& o) {
  if (o.arguments.size() != 1) UsageError("presets needs PLUGIN", "presets");
  Plugin& p = NeedPlugin(s, o.arguments[0]);
  const FilterParameters table = FilterParameters::Of(p);
  std::vector<NamedPreset> presets;
  std::string folder;
  try {
    p.load();
    presets = FilterPresets(p, table);
    folder = PresetFolder(p);
  } catch (const HostFailure& f) {
    // Its saved presets are in the folder the loaded plug-in names.
    Terminal::warning(std::string(f.what()) + "; only its built-in presets are listed");
    presets = BuiltInNamedPresets(p);
  }
  size_t width = 0;
  bool builtIn = false, saved = false;
  for (const NamedPreset& d : presets) {
    width = std::max(width, d.document.name.size());
    (d.builtIn ? builtIn : saved) = true;
  }
  if (!builtIn) std::printf("%s has no built-in presets\n", p.name().c_str());
  auto list = [&](bool builtInOnes) {
    // Groups in the order the dialog's tree shows them (by the documents'
    // group names, the presets without one first), each preset in the
    // list's order within its group.
    std::vector<std::string> groups;
    for (const NamedPreset& d : presets)
      if (d.builtIn == builtInOnes && std::find(groups.begin(), groups.end(), d.document.group) == groups.end())
        groups.push_back(d.document.group);
    if (!builtInOnes) std::sort(groups.begin(), groups.end());
    for (const std::string& group : groups) {
      bool first = true;
      for (const NamedPreset& d : presets) {
        if (d.builtIn != builtInOnes || d.document.group != group) continue;
        if (first) std::printf("%s:\n", d.group.c_str());
        first = false;
        std::printf("  %-*s  %s\n", static_cast<int>(width), d.document.name.c_str(), d.document.description.c_str());
        if (!d.builtIn) std::printf("    file: %s\n", d.document.path.c_str());
      }
    }
  };
  list(true);
  if (!folder.empty()) std::printf("\n%s presets in %s\n", saved ? "Saved" : "No saved", folder.c_str());
  list(false);
  return kExitOk;
}

int CmdRun(HostSession& s, const Options& o) {
  if (o.arguments.empty()) UsageError("run needs PLUGIN INPUT OUTPUT", "run");
  if (!o.preset.empty() && !o.settings.empty()) UsageError("--preset and --settings cannot be used together", "run");
  if (o.opacity && o.target != OutputTarget::NewLayer) UsageError("--opacity needs --new-layer", "run");
  if (!o.record.empty() && !o.dialog && o.preset.empty() && o.settings.empty() && o.target == OutputTarget::Unchanged)
    UsageError("--record needs settings to record: add --dialog to record the settings you confirm in the "
               "filter's dialog, or --preset NAME or --settings FILE to record those; a silent run with the "
               "last-used settings records nothing",
               "run");
  Plugin& p = NeedPlugin(s, o.arguments[0]);
  OutputGuard guard(o.overwrite);
  guard.addInput(o.selection);
  guard.addInput(o.settings);
  // The settings the filter starts from: a preset (built in or saved) or a
  // preset file, which must hold the filter's own settings.
  std::optional<Descriptor> settings;
  std::string settingsText;
  if (!o.preset.empty()) {
    p.load();  // it names the folder of its saved presets
    const NamedPreset preset = FindPreset(p, o.preset);
    settings = SettingsDescriptor(preset.document);
    settingsText = preset.builtIn ? "the built-in preset \"" + preset.document.name + "\""
                                  : "the preset \"" + preset.fullName() + "\" ('" + preset.document.path + "')";
  }
  if (!o.settings.empty()) {
    const SettingsDocument document = ReadSettingsDocument(o.settings);
    RefuseOtherFiltersSettings(document.text, p, s.plugins(), "the settings file '" + o.settings + "'");
    settings = SettingsDescriptor(document);
    settingsText = "the settings file '" + o.settings + "'";
  }
  settings = WithOutputTarget(o, std::move(settings));
  BatchPlan plan = PlanJobs(o, 1, guard, o.target == OutputTarget::NewDocument);
  if (!o.record.empty()) {
    fs::path r(o.record);
    fs::path dir = r.has_parent_path() ? r.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
      throw HostFailure(kExitOutput, "cannot write the action '" + o.record + "': the folder does not exist");
    if (const std::string* input = guard.inputAt(o.record))
      throw HostFailure(kExitUsage, "the action file '" + o.record + "' is the input '" + *input +
                                        "': plughost never replaces an input");
  }
  if (o.dialog) EnsureDisplay("--dialog");
  p.load();
  if (o.dialog)
    settingsText = "the settings confirmed in its dialog" +
                   (settingsText.empty() ? std::string() : " (which opened with " + settingsText + ")");
  else if (settingsText.empty())
    settingsText = LastUsedSettings(p);
  if (o.dialog && plan.batch) settingsText += " for the first image";
  if (o.target == OutputTarget::NewLayer)
    settingsText += ", the result on a new layer" + (o.opacity ? " at " + std::to_string(*o.opacity) + " %" : "");
  else if (o.target == OutputTarget::NewDocument)
    settingsText += ", the result in a new document";

  std::optional<ActionStep> recorded;
  // The action is written before any image: a disk too full for it stops
  // the run before an image is written, and a failed image leaves no action.
  std::unique_ptr<AtomicFile> action;
  auto filter = [&](size_t index) {
    // In a batch the dialog opens once; the other images get what it confirmed.
    const bool dialog = o.dialog && !recorded;
    FilterRunResult r = s.actions().runFilterEvent(p, settings ? &*settings : nullptr,
                                                   dialog ? kHostPlayShowDialog : kHostPlaySilent, false);
    CheckResult(s, p, r);
    if (o.target != OutputTarget::Unchanged && r.wroteOutput && index == 0)
      Terminal::warning("the plug-in '" + p.name() +
                        "' has no output choice: it filtered the layer itself instead of a new layer or document");
    if (recorded) return;
    ActionStep step;
    step.event = p.manifest().eventID;
    step.plugin = p.name();
    step.dialog = r.recordInfo == kHostRecordDialogRequired;
    // A silent run records nothing itself; it replays with what it was given.
    step.settings = r.recorded ? r.recorded : settings;
    if (o.dialog && r.recorded) settings = r.recorded;
    recorded = std::move(step);
    if (!o.record.empty()) {
      ActionFile a;
      std::error_code ec;
      if (o.append && fs::exists(o.record, ec)) a = ReadActionFile(o.record);
      if (!recorded->settings)
        Terminal::warning("the plug-in recorded no settings from its dialog; the step replays with its last-used "
                          "settings");
      a.steps.push_back(*recorded);
      action = std::make_unique<AtomicFile>(o.record);
      action->write(ActionFileText(a));
      action->flush();
    }
  };
  SettingsFilesGuard settingsFiles({&p});
  int code = RunJobs(s, o, plan, guard, filter, "with " + p.name() + " and " + settingsText, FiltersMemory(o, {&p}));
  if (code == kExitOk || code == kExitBatchPartly) settingsFiles.keep();
  if (action) {
    action->commit();
    if (!o.quiet) Terminal::message("recorded the step in " + o.record);
  }
  return code;
}

// What the closing message says about the steps of an action file.
std::string DescribeSteps(HostSession& s, const std::string& path, const ActionFile& a) {
  std::string text = "with '" + path + "': ";
  for (size_t i = 0; i < a.steps.size(); ++i) {
    const ActionStep& step = a.steps[i];
    Plugin* p = s.plugins().findByEvent(step.event);
    if (!p && !step.plugin.empty()) p = s.plugins().find(step.plugin);
    if (i > 0) text += ", then ";
    text += p ? p->name() : step.plugin;
    if (step.settings) {
      text += " (its recorded settings)";
    } else if (p) {
      try {
        p->load();
        text += " (" + LastUsedSettings(*p) + ")";
      } catch (const HostFailure&) {
        // Reported when the step runs.
      }
    }
  }
  if (a.steps.empty()) text += "no steps";
  return text;
}

// Whether a step of the action puts its result into a new document.
bool MakesNewDocuments(const ActionFile& a) {
  for (const ActionStep& step : a.steps)
    if (const int32_t* target = step.settings ? step.settings->get<int32_t>(kOutputTargetKey) : nullptr;
        target && *target == kOutputOnNewDocument)
      return true;
  return false;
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
    CheckResult(s, *p, r);
  }
}

int CmdPlay(HostSession& s, const Options& o) {
  if (o.arguments.empty()) UsageError("play needs ACTION INPUT OUTPUT", "play");
  const std::string& actionPath = o.arguments[0];
  OutputGuard guard(o.overwrite);
  guard.addInput(actionPath);
  guard.addInput(o.selection);
  ActionFile a = ReadActionFile(actionPath);
  BatchPlan plan = PlanJobs(o, 1, guard, MakesNewDocuments(a));
  std::vector<const Plugin*> filters;
  for (size_t i = 0; i < a.steps.size(); ++i) {
    const ActionStep& step = a.steps[i];
    Plugin* p = s.plugins().findByEvent(step.event);
    if (!p && !step.plugin.empty()) p = s.plugins().find(step.plugin);
    if (!p) continue;  // reported when the step runs
    CheckStepSettings(step, i, *p, s.plugins(), actionPath);
    p->load();  // it names its settings folder
    filters.push_back(p);
  }
  const std::string with = DescribeSteps(s, actionPath, a);
  SettingsFilesGuard settingsFiles(filters);
  const int code = RunJobs(s, o, plan, guard, [&](size_t) { PlaySteps(s, o, a); }, with, FiltersMemory(o, filters));
  if (code == kExitOk || code == kExitBatchPartly) settingsFiles.keep();
  return code;
}

// What the documents hold, one fingerprint each, to tell whether a session
// changed them.
std::vector<uint64_t> Fingerprints(HostSession& s) {
  std::vector<uint64_t> prints;
  for (const auto& doc : s.documents()) prints.push_back(ContentFingerprint(*doc));
  return prints;
}

int CmdAbout(HostSession& s, const Options& o, AutomationPlugins& automation) {
  if (o.arguments.size() != 1) UsageError("about needs PLUGIN", "about");
  Plugin& p = NeedPlugin(s, o.arguments[0]);
  if (p.manifest().kind == PluginKind::Automation) {
    // Its alert falls back to the terminal without a display.
    automation.about(p);
    return kExitOk;
  }
  EnsureDisplay("the About box");
  RunAbout(s, p);
  return kExitOk;
}

// The filter's user guide: its path, and with a display the desktop's
// default viewer on it.
int CmdGuide(HostSession& s, const Options& o) {
  if (o.arguments.size() != 1) UsageError("guide needs PLUGIN", "guide");
  Plugin& p = NeedPlugin(s, o.arguments[0]);
  if (p.manifest().userGuide.empty()) throw HostFailure(kExitPluginLoad, p.name() + " has no user guide");
  std::error_code ec;
  const fs::path guide = fs::absolute(fs::path(p.bundlePath()).parent_path() / p.manifest().userGuide, ec);
  if (ec || !fs::is_regular_file(guide, ec))
    throw HostFailure(kExitPluginLoad, p.name() + "'s user guide '" + guide.string() + "' is missing");
  std::printf("%s\n", guide.c_str());
  std::fflush(stdout);
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(wayland && *wayland)) return kExitOk;
  if (!gtk_init_check(nullptr, nullptr)) return kExitOk;
  gchar* uri = g_filename_to_uri(guide.c_str(), nullptr, nullptr);
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
  GError* error = nullptr;
  const bool opened = uri && g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  g_free(uri);
  const std::string why = error ? error->message : "no application opens it";
  g_clear_error(&error);
  if (!opened) throw HostFailure(kExitNoDisplay, "the user guide could not be opened: " + why);
  return kExitOk;
}

// The automation console's "Do It" with its window, on the image. Every
// name its documents may take is checked before the window opens; when it
// closes, the documents are written only when the session changed them.
// The window's Cancel with nothing changed ends as cancelled, and so does
// an interrupt, which writes nothing at all.
int CmdConsole(HostSession& s, const Options& o, AutomationPlugins& automation) {
  const std::vector<std::string>& a = o.arguments;
  if (a.empty() || a.size() > 2) UsageError("console needs INPUT [OUTPUT]", "console");
  Plugin& console = NeedPlugin(s, kConsolePluginName);
  if (console.manifest().kind != PluginKind::Automation)
    throw HostFailure(kExitPluginLoad, "'" + console.name() + "' is no automation plug-in");
  OutputGuard guard(o.overwrite);
  std::string output;
  if (a.size() == 2) output = PlanBatch({a[0]}, a[1], "", guard, true).jobs.front().output;
  EnsureDisplay("the console's window");
  OpenInput(s, o, a[0], FiltersMemory(o, {}));
  const std::vector<uint64_t> before = Fingerprints(s);
  const HostStatus status = automation.doIt(console, kHostPlayShowDialog, nullptr);
  StopIfInterrupted();
  const bool cancelled = status == kHostErrUserCancelled;
  if (status == kHostErrUnsupported)
    throw HostFailure(kExitPluginError, "the console's window could not be opened (the console said why); nothing "
                                        "was written");
  if (status != 0 && !cancelled)
    throw HostFailure(kExitPluginError, "the console reported " + StatusText(status) + "; nothing was written");
  if (Fingerprints(s) == before) {
    if (cancelled)
      throw HostFailure(kExitCancelled, "cancelled in the console's window; nothing was changed or written");
    if (!o.quiet) Terminal::message("the console changed nothing; nothing was written");
    return kExitOk;
  }
  if (output.empty()) {
    if (!o.quiet) Terminal::message("nothing was written (name an OUTPUT to keep the documents)");
    return kExitOk;
  }
  WriteOutputs(s, o, output, guard, " from the console");
  return kExitOk;
}

void DescribeImage(const std::string& path) {
  std::unique_ptr<Document> d = ReadImage(path);
  const ImageMetadata& m = d->metadata();
  std::printf("%s: %d x %d, %s, %d bits, %zu layer(s)\n", path.c_str(), d->width(), d->height(),
              ColorModeName(d->mode()), d->depth(), d->layerCount());
  const std::string turned = OrientationChange(m.orientation);
  std::printf("  orientation: %d%s\n", m.orientation, turned.empty() ? " (normal)" : (", " + turned + " on reading").c_str());
  if (m.icc.empty()) {
    std::printf("  colour profile: none%s\n", d->mode() == ColorMode::RGB ? " (taken as sRGB)" : "");
  } else {
    const std::string description = ProfileDescription(m.icc);
    std::printf("  colour profile: %s (%zu bytes)%s\n", description.empty() ? "unreadable" : ("\"" + description + "\"").c_str(),
                m.icc.size(),
                d->mode() == ColorMode::RGB && !IsUsableRgbProfile(m.icc) ? ", not usable: colours taken as sRGB" : "");
  }
  std::string blocks;
  auto add = [&](const std::string& text) { blocks += (blocks.empty() ? "" : ", ") + text; };
  if (!m.exif.empty()) {
    const std::string about = DescribeExif(m.exif);
    add("EXIF" + (about.empty() ? std::string() : " (" + about + ")"));
  }
  if (!m.xmp.empty()) add("XMP");
  if (!m.iptc.empty()) add("IPTC");
  std::printf("  metadata: %s\n", blocks.empty() ? "none" : blocks.c_str());
  for (size_t i = 0; i < d->layerCount(); ++i) {
    const Layer& l = d->layer(i);
    std::printf("  layer %zu: \"%s\", opacity %d%%%s\n", i + 1, l.name().c_str(), l.opacity(),
                l.hasTransparency() ? ", transparency" : "");
  }
}

int CmdInfo(const Options& o) {
  if (o.arguments.empty()) UsageError("info needs IMAGE", "info");
  if (o.arguments.size() == 1) {
    DescribeImage(o.arguments[0]);
    return kExitOk;
  }
  int code = kExitOk;
  for (const std::string& path : o.arguments) {
    try {
      DescribeImage(path);
    } catch (const HostFailure& f) {
      std::fflush(stdout);
      Terminal::message(std::string("error: ") + f.what());
      if (code == kExitOk) code = f.code();
    }
  }
  return code;
}

}  // namespace

int RunPlughost(int argc, char** argv) {
  try {
    Options o = ParseCommandLine(argc, argv);
    if (o.help) {
      std::fputs(HelpText(o.command).c_str(), stdout);
      return kExitOk;
    }
    if (o.version) {
      std::printf("plughost %s\n", PLUGHOST_VERSION);
      return kExitOk;
    }
    Timings::setEnabled(o.timings);
    Terminal::setTrace(o.trace);
    Terminal::setProgressEnabled(!o.quiet);
    if (o.command.empty()) UsageError("no command given");
    const std::string& cmd = o.command;
    if (cmd == "info") return CmdInfo(o);
    if (cmd == "layers") return ListLayers(o.arguments);
    HostSession session;
    // The first Ctrl-C, SIGTERM or SIGHUP asks the running filter to stop
    // and keeps an output from being put in place; a second one ends
    // plughost at once. Either way the input file is untouched.
    InterruptScope interrupts(&session.cancelRequested());
    // The same ends the windows plug-ins show, as their close box does.
    CloseWindowsWhenInterrupted();
    FindPlugins(session, o);
    if (cmd == "show") return ShowSettings(o, session.plugins());
    // Commands that run plug-ins start the automation plug-ins first, as an
    // editor does when it starts; they are shut down when the command ends.
    AutomationPlugins automation(session);
    if (cmd == "run" || cmd == "play" || cmd == "about" || cmd == "console") automation.startAll();
    int code = kExitOk;
    if (cmd == "list") code = CmdList(session);
    else if (cmd == "presets") code = CmdPresets(session, o);
    else if (cmd == "run") code = CmdRun(session, o);
    else if (cmd == "play") code = CmdPlay(session, o);
    else if (cmd == "about") code = CmdAbout(session, o, automation);
    else if (cmd == "guide") code = CmdGuide(session, o);
    else if (cmd == "console") code = CmdConsole(session, o, automation);
    automation.shutdownAll();
    Timings::print(stderr);
    return code;
  } catch (const HostFailure& f) {
    Terminal::setJobLabel("");
    Terminal::progressEnd();
    Timings::print(stderr);
    const std::string what = f.what();
    Terminal::message(f.code() != kExitCancelled ? "error: " + what
                      : what == "cancelled"      ? std::string("cancelled; nothing was written")
                                                 : what);
    return f.code();
  } catch (const std::exception& e) {
    Terminal::progressEnd();
    Terminal::message(std::string("internal error: ") + e.what());
    return kExitInternal;
  }
}

}  // namespace plughost
