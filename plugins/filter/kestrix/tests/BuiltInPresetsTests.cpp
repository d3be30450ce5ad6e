// Kestrix's 85 built-in presets: groups, order, identifiers, names and
// descriptions, what each holds after completion, the values the tables fix,
// and what applying one does to the current values.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "KestrixTestSupport.h"
#include "core/TextUtils.h"
#include "core/tests/SettingsTestSupport.h"

namespace {

using namespace kxtest;

// One run of the preset list: a group name and the identifiers expected under it, in the order the
// application must hold them.
struct GroupCase {
  const wchar_t* group;
  std::vector<long> ids;
};

// The order of groups and of identifiers is part of what is tested. The rows hold 1, 25, 20, 12,
// 11 and 16 identifiers, 85 together, so a preset added or moved needs the same change here.
const GroupCase kGroups[] = {
    {L"Generic Presets", {'setA'}},
    {L"Color Films", {'seA0', 'seF5', 'seF0', 'seF3', 'seF4', 'seF6', 'seF8', 'seF9', 'seFC', 'seFE', 'seFL', 'seFF',
                      'seFH', 'seK0', 'seK4', 'seKD', 'seK5', 'seK9', 'seKB', 'seKC', 'seF2', 'seK1', 'seFD', 'seFI',
                      'seK6'}},
    {L"Black & White Films", {'seFK', 'seFJ', 'seI0', 'seI6', 'seI1', 'seI2', 'seI3', 'seI4', 'seI5', 'seKE',
                              'seKI', 'seKF', 'seKL', 'seKM', 'seKH', 'seKN', 'seKO', 'seKP', 'seKQ', 'seKJ'}},
    {L"Grain Effects", {'seE8', 'seE9', 'seEA', 'seEB', 'seEC', 'seED', 'seEE', 'seEF', 'seEH', 'seEI', 'seEJ', 'seEK'}},
    {L"Split Toning", {'seEL', 'seEM', 'seEN', 'seEO', 'seEP', 'seEQ', 'seEe', 'seEf', 'seER', 'seES', 'seEg'}},
    {L"Other Effects", {'seE1', 'seE2', 'seET', 'seEU', 'seEV', 'seEW', 'seEX', 'seEY', 'seEZ', 'seEa', 'seEb', 'seEc',
                        'seEd', 'seD1', 'seD2', 'seD3'}},
};

// A missing key reads as -99999, a number no expectation here uses, so an absent value cannot pass
// for a real 0. The preset itself must not be null, since it is dereferenced unchecked.
int ValueOf(CPreset* p, long key) {
  CValueData* v = p->GetByKey(key);
  return v != nullptr ? v->GetInt() : -99999;
}

// A single index runs through all groups, so each group must start right where the one before it
// ends: 'setA' is at 0, the colour films begin at 1 and the black-and-white films at 26.
TEST(BuiltInPresets, EightyFivePresetsInSixGroupsInTableOrder) {
  KestrixApp k;
  std::vector<CPreset>& presets = *k.app.GetPresets();
  ASSERT_EQ(presets.size(), 85u);
  size_t i = 0;
  for (const GroupCase& g : kGroups)
    for (long id : g.ids) {
      // Stops the test before the index below can run past the list, should the table name more
      // presets than there are.
      ASSERT_LT(i, presets.size());
      CPreset& p = presets[i++];
      // The index has already moved on, so the failure message gives a position counted from one:
      // 'seA0', at index 1, is reported as 2.
      EXPECT_EQ(p.GetId(), id) << i;
      EXPECT_EQ(std::wstring(p.GetGroupName()), g.group) << i;
      EXPECT_TRUE(p.IsPredefined()) << i;
      EXPECT_TRUE(std::wstring(p.GetFileName()).empty()) << i;
    }
  EXPECT_EQ(std::wstring(presets[0].GetName()), L"Default/Reset");
  EXPECT_EQ(std::wstring(presets[0].GetDescription()), L"Default/Reset");
}

TEST(BuiltInPresets, DescriptionsFollowTheirGroupsPatterns) {
  KestrixApp k;
  struct Case {
    long id;
    const wchar_t* name;
    const wchar_t* description;
  };
  const Case cases[] = {
      {'seA0', L"Agfa Optima Prestige 400", L"Simulation of Agfa Optima Prestige 400"},
      {'seF2', L"Cross(C41-E6): Fujicolor Pro 160C", L"Cross-processing simulation of Fujicolor Pro 160C"},
      {'seK6', L"Cross(E6-C41): Kodak Ektachrome E100VS", L"Cross-processing simulation of Kodak Ektachrome E100VS"},
      {'seI6', L"Ilford Delta 100 (Pushed 1 Stop)", L"Push-processing simulation of Ilford Delta 100"},
      {'seKM', L"Kodak T-Max 400 (Pushed 2 Stops)", L"Push-processing simulation of Kodak T-Max 400"},
      {'seKJ', L"Kodak BW 400CN", L"Simulation of Kodak BW 400CN"},
      {'seE9', L"Darken Shadows Only", L"Darken Shadows Only Grain simulation"},
      {'seEg', L"Yellow/Blue", L"Yellow/Blue Toning simulation"},
      {'seD3', L"Digital Noise: DSLR ISO 6400", L"Digital Noise: DSLR ISO 6400 Simulation"},
  };
  for (const Case& c : cases) {
    CPreset* p = k.Preset(c.id);
    // A fatal check, because the next lines dereference the preset.
    ASSERT_NE(p, nullptr) << c.id;
    EXPECT_EQ(std::wstring(p->GetName()), c.name);
    EXPECT_EQ(std::wstring(p->GetDescription()), c.description);
  }
}

// Every preset names each key once and holds every image parameter; the
// level-0 values only where its group names them.
TEST(BuiltInPresets, EveryPresetHoldsEveryImageParameterOnce) {
  KestrixApp k;
  std::set<long> imageParams;
  for (CValue& v : k.Current()->GetValues())
    if (v.GetValueLevel() == 2) imageParams.insert(v.GetValueKey());
  // Pins the number of level-2 values, so that a parameter added to or dropped from the current
  // values shows up here and not only as a difference in each preset.
  ASSERT_EQ(imageParams.size(), 68u);
  const std::map<std::wstring, std::set<long>> levelZero = {
      {L"Generic Presets", {'kxFf', 'kxCz', 'khCz', 'kxSt'}},
      {L"Color Films", {'kxFf', 'kxCz', 'khCz', 'kxSt'}},
      {L"Black & White Films", {'kxFf', 'kxCz', 'khCz', 'kxSt'}},
      {L"Grain Effects", {'kxFf'}},
      {L"Split Toning", {'kxCz', 'khCz', 'kxSt'}},
      {L"Other Effects", {'kxFf', 'kxCz', 'khCz', 'kxSt'}},
  };
  for (CPreset& p : *k.app.GetPresets()) {
    std::set<long> keys;
    for (CValueData& v : p.GetValues()) {
      // A set's insert reports false for a key it already has, which is how a repeated key is
      // caught; the comparison of sets further down would not see it.
      EXPECT_TRUE(keys.insert(v.GetValueKey()).second) << p.GetId() << " names " << v.GetValueKey() << " twice";
    }
    std::set<long> expected = imageParams;
    // A group name without an entry makes at() throw, so a new group cannot slip through
    // unchecked.
    const std::set<long>& zero = levelZero.at(p.GetGroupName());
    expected.insert(zero.begin(), zero.end());
    // Comparing whole sets catches missing and surplus keys alike. A grain effect must hold 68 + 1
    // = 69 keys, a split-toning preset 68 + 3 = 71.
    EXPECT_EQ(keys, expected) << p.GetId();
    // Not covered by the comparison above if 'stvS' were itself a level-2 value, for then it would
    // be in the expected set too.
    EXPECT_EQ(p.GetByKey('stvS'), nullptr) << p.GetId();
  }
  // The 68 image parameters plus the four level-0 values its group names.
  EXPECT_EQ(k.Preset('setA')->GetValues().size(), 72u);
}

TEST(BuiltInPresets, GroupsFixTheirValues) {
  KestrixApp k;
  for (CPreset& p : *k.app.GetPresets()) {
    const std::wstring group = p.GetGroupName();
    const long id = p.GetId();
    const bool keepsLensDefault = group == L"Grain Effects" || group == L"Split Toning";
    EXPECT_EQ(ValueOf(&p, 'kxFp'), keepsLensDefault ? 10 : 0) << id;
    if (group == L"Color Films") {
      EXPECT_EQ(ValueOf(&p, 'kxTc'), 5) << id;
      const std::wstring name = p.GetName();
      // rfind with position 0 can match only at the start, so this tests a prefix. A
      // cross-processed slide film needs its own prefix because its name starts with "Cross(":
      // 'seK6' counts as slide and expects 2, while 'seF2', a C41-E6 one, expects 0.
      const bool slide = name.rfind(L"Fujichrome", 0) == 0 || name.rfind(L"Kodak Ektachrome", 0) == 0 ||
                         name.rfind(L"Kodak Kodachrome", 0) == 0 || name.rfind(L"Cross(E6-C41): ", 0) == 0;
      EXPECT_EQ(ValueOf(&p, 'kxGd'), slide ? 2 : 0) << id;
      // The shorter prefix takes in both directions of cross-processing.
      if (name.rfind(L"Cross(", 0) == 0) {
        EXPECT_EQ(ValueOf(&p, 'stvL'), 0) << id;
      }
    }
    if (group == L"Black & White Films") {
      EXPECT_EQ(ValueOf(&p, 'kxFs'), 1) << id;
      EXPECT_EQ(ValueOf(&p, 'stvL'), 0) << id;
      EXPECT_EQ(ValueOf(&p, 'kxTc'), 5) << id;
    }
    if (group == L"Grain Effects") {
      EXPECT_EQ(ValueOf(&p, 'stvK'), 50) << id;
    }
    if (group == L"Split Toning") {
      EXPECT_EQ(ValueOf(&p, 'stvK'), 0) << id;
      EXPECT_EQ(ValueOf(&p, 'kxTi'), 100) << id;
      EXPECT_EQ(ValueOf(&p, 'khTi'), 100) << id;
      EXPECT_EQ(ValueOf(&p, 'kxSt'), 0) << id;
    }
  }
  // Values the tables give.
  struct Case {
    long id;
    long key;
    int value;
  };
  const Case cases[] = {
      {'seF9', 'kxGd', 2},  {'seF9', 'kxCz', 17}, {'seF9', 'kxTr', 10},  {'seFI', 'kxGp', -20}, {'seFI', 'kxTi', 180},
      {'seF8', 'kxLt', -100}, {'seFL', 'khCz', 17}, {'seF2', 'kxSm', -40}, {'seKH', 'stvK', 60}, {'seI5', 'kxXr', -50},
      {'seE1', 'kxXy', 100}, {'seE8', 'stvQ', -15}, {'seEE', 'st4L', 10}, {'seEL', 'khTb', -100},
      {'seEc', 'kxSt', 1},  {'seD3', 'stvO', 15},  {'seD1', 'kxGs', 1},   {'setA', 'kxFf', 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueOf(k.Preset(c.id), c.key), c.value) << c.id << " " << c.key;
  // A pushed film keeps its film's mixer and differs in grain and contrast only.
  for (auto [film, pushed] : {std::pair<long, long>{'seKN', 'seKO'}, {'seKN', 'seKP'}, {'seKF', 'seKL'}, {'seKF', 'seKM'},
                              {'seKE', 'seKI'}, {'seI0', 'seI6'}}) {
    // Walks the plain film's values and looks each up in the pushed one; a key the pushed film
    // lacks reads as -99999 and fails.
    for (CValueData& v : k.Preset(film)->GetValues()) {
      const long key = v.GetValueKey();
      // These four may differ between the two films but need not; only 'stvK' is required to, by
      // the strict comparison after the loop.
      if (key == 'stvK' || key == 'kxBs' || key == 'kxCs' || key == 'st4W') continue;
      EXPECT_EQ(ValueOf(k.Preset(pushed), key), v.GetInt()) << pushed << " " << key;
    }
    EXPECT_GT(ValueOf(k.Preset(pushed), 'stvK'), ValueOf(k.Preset(film), 'stvK')) << pushed;
  }
}

// Applying a preset copies every value it holds: a grain effect returns the
// other image parameters to their defaults and leaves the level-0 values
// it does not name.
TEST(BuiltInPresets, ApplyingAGrainEffectResetsTheRestButTheLevelZeroValues) {
  KestrixApp k;
  // The values are moved before the preset is applied, so that a value returned to its default can
  // be told from one that was never touched.
  k.Set('kxAr', 0);
  k.Set('kxCz', 3);
  k.Set('khCz', 4);
  k.Set('kxSt', 1);
  k.Set('st4W', 40);
  k.Set('kxFs', 1);
  k.Set('kxTb', -30);
  k.Select('seE8');
  EXPECT_EQ(k.Value('stvK')->GetInt(), 50);
  EXPECT_EQ(k.Value('stvQ')->GetInt(), -15);
  for (CValue& v : k.Current()->GetValues()) {
    const long key = v.GetValueKey();
    // Leaves out the values below or above level 2 and the two that 'seE8' sets itself, already
    // checked above.
    if (v.GetValueLevel() != 2 || key == 'stvK' || key == 'stvQ') continue;
    EXPECT_EQ(v.GetInt(), v.GetDefaultValue()) << key;
  }
  EXPECT_EQ(k.Value('kxAr')->GetInt(), 0);
  // Of the level-0 values a grain effect names only 'kxFf', so the 3, 4 and 1 set at the start
  // must survive.
  EXPECT_EQ(k.Value('kxCz')->GetInt(), 3);
  EXPECT_EQ(k.Value('khCz')->GetInt(), 4);
  EXPECT_EQ(k.Value('kxSt')->GetInt(), 1);
  // A split-toning preset takes the grain away.
  k.Select('seEQ');
  // The grain effect had left 50 here, so the 0 comes from the second preset. 'kxCz' moves from 3
  // to 13 because split toning, unlike grain effects, names it.
  EXPECT_EQ(k.Value('stvK')->GetInt(), 0);
  EXPECT_EQ(k.Value('kxCz')->GetInt(), 13);
}

class PresetLoading : public core_test::SettingsTest {};

// Loading puts the built-in presets first; the user's presets follow, also
// those in a built-in group; without the built-in ones only the user's.
TEST_F(PresetLoading, BuiltInPresetsComeFirstThenTheUsersOwn) {
  KestrixApp k;
  // Must come before the presets are added, so that adding and loading both work in the test's
  // scratch folder.
  k.app.GetPreferences()->SetPresetsLocation(Utf8ToWide(Scratch()));
  CValueDataList values = k.Values();
  ASSERT_NE(k.app.AddPreset(L"My Portra", L"Color Films", L"", &values), nullptr);
  ASSERT_NE(k.app.AddPreset(L"Mine", L"Favourites", L"", &values), nullptr);
  k.app.LoadPresets(true);
  std::vector<CPreset>& presets = *k.app.GetPresets();
  // 85 built-in presets and the two just added.
  ASSERT_EQ(presets.size(), 87u);
  EXPECT_EQ(presets[0].GetId(), static_cast<long>('setA'));
  EXPECT_EQ(presets[84].GetId(), static_cast<long>('seD3'));
  // Compared as a set, since the order among the user's own presets is not fixed here. "My Portra"
  // must come after index 84 although its group is a built-in one.
  std::set<std::wstring> users = {presets[85].GetName(), presets[86].GetName()};
  EXPECT_EQ(users, (std::set<std::wstring>{L"My Portra", L"Mine"}));
  k.app.LoadPresets(false);
  // Loading replaces the list rather than adding to it: 87 presets drop to the user's two.
  EXPECT_EQ(k.app.GetPresets()->size(), 2u);
}

}  // namespace
