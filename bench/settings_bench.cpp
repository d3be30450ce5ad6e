// Settings documents: how long reading and writing presets takes, and a
// start-up's LoadPresets over a folder of user presets.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <string>

#include "core/ApplicationSettings.h"
#include "core/FileSystem.h"
#include "core/TextUtils.h"

TARVELLO_USING_NS

namespace {

// A product-sized parameter table: values of level 2 in groups.
class BenchApplication : public CApplicationSettings {
 public:
  explicit BenchApplication(int values) {
    m_Session.GetCurrent()->Add(CValue('stvS', L"Settings", L"", L"", 0, 1 << 30, 0, 1, 0, VF_Plain, 0, -1, -1, L"", false));
    for (int i = 0; i < values; ++i)
      m_Session.GetCurrent()->Add(
          CValue('pa00' + i, L"Param", L"", L"", -100, 100, i % 50, 1, 100, VF_Plain, 2, 2, -1, L"", false));
  }
  long GetPresetIDKey() override { return 'stvS'; }
};

std::wstring PresetDocument(BenchApplication& app) {
  CValueDataList values;
  values.FillFrom(app.GetSession()->GetCurrent());
  CPreset preset(&app, L"Night Scene", L"Custom", L"Optimized for night shots", &values);
  std::wstring text;
  preset.ToXML(text, app.GetSession()->GetCurrent(), 1);
  return text;
}

void BM_PresetDocumentWrite(benchmark::State& state) {
  BenchApplication app(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(PresetDocument(app));
}
BENCHMARK(BM_PresetDocumentWrite)->Arg(20)->Arg(120);

void BM_PresetDocumentRead(benchmark::State& state) {
  BenchApplication app(static_cast<int>(state.range(0)));
  std::wstring text = PresetDocument(app);
  for (auto _ : state) {
    CPreset preset(&app);
    benchmark::DoNotOptimize(preset.FromXML(text, app.GetSession()->GetCurrent()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PresetDocumentRead)->Arg(20)->Arg(120);

// Documents shaped to make a tag search slow, about 3.9 MB each (a preset
// file just under plughost's 4 MiB limit), read against the 120 values:
// 0: a run of "<" before one ">";
// 1: every value's block opens first and closes last, so each holds the
//    whole document;
// 2: items nested inside each other, one comma shared by all, in a block
//    every value opens;
// 3: every item and block inside one CDATA section.
std::wstring HostileDocument(BenchApplication& app, int shape) {
  const size_t target = 3900000;
  std::wstring opening, closing;
  for (CValue& value : app.GetSession()->GetCurrent()->GetValues()) {
    const std::wstring key = std::to_wstring(ValueKeyToInt32(value.GetValueKey()));
    opening += L"<zps:VM_" + key + L">";
    closing = L"</zps:VM_" + key + L">" + closing;
  }
  std::wstring text = L"<rdf:RDF><zps:Name><![CDATA[x]]></zps:Name>";
  if (shape == 0) return text + std::wstring(target, L'<') + L">";
  text += opening;
  if (shape == 3) text += L"<![CDATA[";
  std::wstring items, ends;
  for (int n = 1; text.size() + items.size() + ends.size() < target; ++n) {
    const std::wstring item = L"rdf:_" + std::to_wstring(n);
    if (shape == 2) {
      items += L"<" + item + L">";
      ends += L"</" + item + L">";
    } else {
      items += L"<" + item + L">" + std::to_wstring(n) + L"," + std::to_wstring(n % 100) + L"</" + item + L">";
    }
  }
  text += items + (shape == 2 ? L"-1," + std::wstring(1000, L' ') + L"5" : L"") + ends;
  if (shape == 3) text += L"]]>";
  return text + closing + L"</rdf:RDF>";
}

void BM_HostileDocumentRead(benchmark::State& state) {
  BenchApplication app(120);
  const std::wstring text = HostileDocument(app, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CPreset preset(&app);
    benchmark::DoNotOptimize(preset.FromXML(const_cast<std::wstring&>(text), app.GetSession()->GetCurrent()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_HostileDocumentRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_LoadPresets(benchmark::State& state) {
  gchar* home = g_dir_make_tmp("tarvello-bench-XXXXXX", nullptr);
  g_setenv("XDG_DATA_HOME", home, TRUE);
  BenchApplication app(120);
  app.LoadPreferences();
  CValueDataList values;
  values.FillFrom(app.GetSession()->GetCurrent());
  for (int i = 0; i < state.range(0); ++i) app.AddPreset((L"Preset " + std::to_wstring(i)).c_str(), L"Custom", L"", &values);
  for (auto _ : state) {
    app.LoadPresets(false);
    benchmark::DoNotOptimize(app.GetPresets()->size());
  }
  DeleteDir(Utf8ToUtf16(PathToFileURL(home, true)));
  g_free(home);
}
BENCHMARK(BM_LoadPresets)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
