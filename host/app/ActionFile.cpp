/*
 * Converts recorded filter steps between ActionFile values and GLib key-file text. ReadActionFile
 * checks and loads the file, then hands its text to ParseActionFile, which verifies the version
 * and step count before building the steps in order; the first fault throws, so a partial action
 * is not returned. ActionFileText makes the reverse trip, and WriteActionFile stores its text.
 * Both directions share the group names and version below, while the key names are spelled out in
 * each and must be kept the same.
 */
#include "ActionFile.h"

#include <glib.h>

#include "HostFailure.h"
#include "ImageFile.h"
#include "SettingsDocuments.h"

namespace plughost {

namespace {
constexpr const char* kActionGroup = "Action";
constexpr int kVersion = 1;
constexpr int kMaxSteps = 10000;

// Groups count from 1 while the steps vector counts from 0, so i = 0 gives "Step 1".
std::string StepGroup(size_t i) { return "Step " + std::to_string(i + 1); }
}  // namespace

ActionFile ReadActionFile(const std::string& path) {
  CheckRegularFile(path, kExitAction, "an action file");
  gchar* contents = nullptr;
  gsize length = 0;
  GError* err = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &err)) {
    std::string why = err ? err->message : "unknown error";
    g_clear_error(&err);
    throw HostFailure(kExitAction, "the action file '" + path + "' cannot be read: " + why);
  }
  const std::string text(contents, length);
  g_free(contents);
  return ParseActionFile(text, path);
}

ActionFile ParseActionFile(const std::string& text, const std::string& path) {
  auto fail = [&](const std::string& why) { return HostFailure(kExitAction, "the action file '" + path + "' " + why); };
  GKeyFile* kf = g_key_file_new();
  GError* err = nullptr;
  if (!g_key_file_load_from_data(kf, text.data(), text.size(), G_KEY_FILE_NONE, &err)) {
    std::string why = err ? err->message : "unknown error";
    g_clear_error(&err);
    g_key_file_free(kf);
    throw fail("cannot be read: " + why);
  }
  // Frees the key file on the return and on the throws from here on. The load failure above comes
  // before this guard exists, so it frees by hand.
  struct Free {
    GKeyFile* kf;
    ~Free() { g_key_file_free(kf); }
  } guard{kf};
  int version = g_key_file_get_integer(kf, kActionGroup, "Version", &err);
  // A missing or non-numeric Version sets err. GLib needs err to be null again for the next call,
  // which passing this test ensures.
  if (err || version != kVersion) {
    g_clear_error(&err);
    throw fail("is not a plughost action (version " + std::to_string(kVersion) + ")");
  }
  int steps = g_key_file_get_integer(kf, kActionGroup, "Steps", &err);
  // Steps=0 and Steps=10001 are both refused here, before the count drives the loop.
  if (err || steps < 1 || steps > kMaxSteps) {
    g_clear_error(&err);
    throw fail("has no steps");
  }
  ActionFile a;
  for (int i = 0; i < steps; ++i) {
    std::string g = StepGroup(static_cast<size_t>(i));
    if (!g_key_file_has_group(kf, g.c_str())) throw fail("has no [" + g + "]");
    ActionStep s;
    auto str = [&](const char* key) {
      // No error is asked for, so a missing key and an empty one both read as "".
      gchar* v = g_key_file_get_string(kf, g.c_str(), key, nullptr);
      std::string r = v ? v : "";
      g_free(v);
      return r;
    };
    s.event = str("Event");
    s.plugin = str("Plugin");
    // Either name alone is enough to identify the step's filter; only a step with neither is
    // refused.
    if (s.event.empty() && s.plugin.empty()) throw fail("names no filter in [" + g + "]");
    s.dialog = g_key_file_get_boolean(kf, g.c_str(), "Dialog", nullptr);
    std::string settings = str("Settings");
    if (!settings.empty()) {
      gsize n = 0;
      guchar* bytes = g_base64_decode(settings.c_str(), &n);
      // The decoded bytes are freed before the result is tested, so the throw for damaged data
      // does not leak them.
      auto d = Descriptor::parse(bytes, n);
      g_free(bytes);
      if (!d) throw fail("has damaged Settings in [" + g + "]");
      // A settings document that holds nothing would replay the filter with
      // whatever it used last.
      if (const RawData* document = d->get<RawData>(kSettingsDocumentKey);
          document && !SettingsDocumentHoldsValues(std::string(document->bytes.begin(), document->bytes.end())))
        throw fail("has settings without values in [" + g + "]");
      s.settings = std::move(*d);
    }
    a.steps.push_back(std::move(s));
  }
  return a;
}

std::string ActionFileText(const ActionFile& action) {
  GKeyFile* kf = g_key_file_new();
  g_key_file_set_comment(kf, nullptr, nullptr, " plughost action: recorded filter steps", nullptr);
  g_key_file_set_integer(kf, kActionGroup, "Version", kVersion);
  g_key_file_set_integer(kf, kActionGroup, "Steps", static_cast<gint>(action.steps.size()));
  for (size_t i = 0; i < action.steps.size(); ++i) {
    const ActionStep& s = action.steps[i];
    std::string g = StepGroup(i);
    g_key_file_set_string(kf, g.c_str(), "Event", s.event.c_str());
    g_key_file_set_string(kf, g.c_str(), "Plugin", s.plugin.c_str());
    g_key_file_set_boolean(kf, g.c_str(), "Dialog", s.dialog);
    // A step without a descriptor gets no Settings key, which reads back as no settings. Base64
    // keeps the binary descriptor valid as key-file text.
    if (s.settings) {
      std::vector<uint8_t> bytes = s.settings->serialize();
      gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
      g_key_file_set_string(kf, g.c_str(), "Settings", b64);
      g_free(b64);
    }
  }
  gsize n = 0;
  gchar* data = g_key_file_to_data(kf, &n, nullptr);
  std::string text(data, n);
  g_free(data);
  g_key_file_free(kf);
  return text;
}

void WriteActionFile(const std::string& path, const ActionFile& action) {
  WriteFileAtomically(path, ActionFileText(action));
}

}  // namespace plughost
