// Kestrix's 85 built-in presets: the generic preset and the five categories
// of film and effect simulations, each a constant table of (key, value)
// entries; an entry with the key 0 ends a preset and holds its identifier.
// Presets are built from the tables each time the presets are loaded; every
// level-2 parameter a preset does not name is added at its default.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "KestrixApplicationMeta.h"
#include "core/Application.h"
#include "core/Preset.h"
#include "core/PresetTable.h"
#include "core/Value.h"

TARVELLO_NS_BEGIN

namespace {

// The groups of the five categories, in the order they are filled and
// listed (after the generic preset's group).
const wchar_t* const kCategoryGroups[] = {L"Color Films", L"Black & White Films", L"Grain Effects", L"Split Toning",
                                          L"Other Effects"};

using PresetEntry = PresetTableEntry;

// The values every preset of a film group names besides its own.
#define KX_FILM {'kxFf', 0}, {'kxTc', 5}, {'kxFp', 0}, {'kxSt', 0}
#define KX_BW_FILM KX_FILM, {'kxFs', 1}, {'kxCz', 0}, {'khCz', 0}
#define KX_OTHER {'kxFf', 0}, {'kxFp', 0}, {'kxSt', 0}
#define KX_END(id) { 0, static_cast<int32_t>(id) }

const PresetEntry kGenericPresets[] = {
    {'kxFf', 0}, {'kxFp', 0}, {'kxCz', 0}, {'khCz', 0}, {'kxSt', 0}, KX_END('setA'),
};
const wchar_t* const kGenericNames[] = {L"Default/Reset"};

// Colour negative films set grain, tone and colour values only; slide films
// and the films cross-processed from slide film have the finer high-density
// grain (kxGd 2); slide and cross-processed films take the yellow toner.
const PresetEntry kColorFilms[] = {
    // Agfa Optima Prestige 400: warm, saturated reds, bright yellows and greens.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvL', 20}, {'st4B', -5}, {'st4E', -5}, {'st4X', -5},
    {'st4W', 15}, {'kxHr', 5}, {'kxHb', -10}, {'kxMr', 10}, {'kxMm', -10}, {'kxBr', 10}, {'kxBy', 10},
    {'kxBg', 20}, {'kxBb', 10}, KX_END('seA0'),
    // Fujicolor Reala 100: fine grain, true colours, slightly deeper shadows.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 20}, {'stvL', 5}, {'kxBs', -10}, {'st4W', 10}, {'kxMg', 5},
    {'kxBg', 5}, KX_END('seF5'),
    // Fujicolor Pro 160C: a little more contrast and colour.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 20}, {'stvL', 10}, {'kxBs', -5}, {'st4W', 10}, {'kxMs', 10},
    {'kxMr', 5}, {'kxMg', 5}, KX_END('seF0'),
    // Fujicolor Pro 400H: soft pastel colours, greens toward cyan.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvL', 20}, {'st4B', -5}, {'kxBs', -5}, {'st4W', 10},
    {'kxMs', -5}, {'kxHg', 10}, {'kxMg', -5}, {'kxBy', 5}, KX_END('seF3'),
    // Fujicolor Pro 800Z: coarser grain, natural skin tones.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 40}, {'stvL', 20}, {'kxBs', -5}, {'st4W', 10}, {'kxMs', 5},
    {'kxMr', -5}, {'kxBr', 5}, KX_END('seF4'),
    // Fujicolor Press 400: neutral everyday film.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvL', 20}, {'st4W', 5}, {'kxMs', 5}, {'kxMg', 5},
    KX_END('seF6'),
    // Fujicolor Superia 1600: strong grain, tone on the luminance only.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 50}, {'stvL', 30}, {'st4B', -5}, {'st4E', -5}, {'st4W', 15},
    {'kxLt', -100}, {'kxMs', -10}, {'kxHg', 10}, {'kxHm', -10}, {'kxMr', 10}, {'kxMc', -10}, {'kxMb', -10},
    {'kxBy', 10}, KX_END('seF8'),
    // Fujichrome Astia 100F: soft slide film with gentle skin tones.
    KX_FILM, {'kxCz', 17}, {'khCz', 0}, {'stvK', 10}, {'stvL', 5}, {'kxGd', 2}, {'kxBs', -5}, {'kxCs', 5},
    {'st4W', 10}, {'kxMs', 10}, {'kxHg', 5}, {'kxHc', 5}, {'kxMg', -10}, {'kxBy', 10}, {'kxBg', -10},
    {'kxTr', 10}, KX_END('seF9'),
    // Fujichrome Provia 100F: neutral slide film, clean blues.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 10}, {'stvL', 5}, {'kxGd', 2}, {'kxBs', -10}, {'st4W', 10},
    {'kxMs', 10}, {'kxMb', 10}, {'kxBb', -5}, KX_END('seFC'),
    // Fujichrome Provia 400F: the same look with more grain.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvL', 10}, {'kxGd', 2}, {'kxBs', -10}, {'st4W', 10},
    {'kxMs', 5}, {'kxMb', 10}, {'kxBb', -5}, KX_END('seFE'),
    // Fujichrome Velvia 50: the most saturated slide film, deep greens and blues.
    KX_FILM, {'kxCz', 17}, {'khCz', 17}, {'stvK', 5}, {'stvL', 4}, {'kxGd', 2}, {'st4B', -5}, {'kxBs', -10},
    {'st4W', 20}, {'kxBh', -5}, {'kxCh', -5}, {'kxMs', 10}, {'kxHr', 5}, {'kxHy', 5}, {'kxHc', 5}, {'kxHm', 10},
    {'kxMr', 5}, {'kxMc', 10}, {'kxMb', 10}, {'kxBg', -10}, {'kxBb', -10}, {'kxTb', -10}, {'kxTr', -10},
    {'khTr', 10}, KX_END('seFL'),
    // Fujichrome Velvia 100: a little less contrast than Velvia 50.
    KX_FILM, {'kxCz', 17}, {'khCz', 17}, {'stvK', 8}, {'stvL', 5}, {'kxGd', 2}, {'kxBs', -10}, {'st4W', 10},
    {'kxMs', 15}, {'kxHm', 10}, {'kxMr', 10}, {'kxMg', 10}, {'kxMb', 10}, {'kxBg', -10}, {'kxBb', -10},
    {'kxTb', -10}, {'kxTr', -10}, {'khTr', 10}, KX_END('seFF'),
    // Fujichrome Velvia 100F: saturated, with more neutral reds.
    KX_FILM, {'kxCz', 17}, {'khCz', 17}, {'stvK', 10}, {'stvL', 5}, {'kxGd', 2}, {'kxBs', -10}, {'st4W', 10},
    {'kxMs', 10}, {'kxMg', 5}, {'kxMb', 10}, {'kxBb', -5}, {'kxTb', -5}, {'kxTr', -5}, {'khTr', 5},
    KX_END('seFH'),
    // Kodak Portra 160VC: vivid colour negative.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 20}, {'stvL', 10}, {'st4W', 10}, {'kxMs', 10}, {'kxMr', 5},
    {'kxBr', 5}, KX_END('seK0'),
    // Kodak Portra 400NC: natural colour for skin, slightly muted.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvL', 20}, {'st4W', 10}, {'kxMs', -5}, {'kxHr', 5},
    {'kxMr', -5}, {'kxBr', 5}, {'kxBy', 5}, KX_END('seK4'),
    // Kodak Ultra Color 400UC: very saturated colour negative.
    KX_FILM, {'kxCz', 0}, {'khCz', 0}, {'stvK', 25}, {'stvL', 10}, {'st4W', 15}, {'kxMs', 20}, {'kxMr', 10},
    {'kxMb', 10}, KX_END('seKD'),
    // Kodak Ektachrome E100VS: vivid slide film, warm shadows.
    KX_FILM, {'kxCz', 17}, {'khCz', 0}, {'stvK', 10}, {'stvL', 5}, {'kxGd', 2}, {'kxBs', -5}, {'st4W', 15},
    {'kxMs', 20}, {'kxMr', 10}, {'kxMb', 10}, {'kxTb', 10}, KX_END('seK5'),
    // Kodak Ektachrome E200: a softer, grainier Ektachrome.
    KX_FILM, {'kxCz', 17}, {'khCz', 0}, {'stvK', 20}, {'stvL', 10}, {'kxGd', 2}, {'kxBs', -5}, {'st4W', 15},
    {'kxMs', 10}, {'kxMb', 5}, {'kxTb', 10}, KX_END('seK9'),
    // Kodak Kodachrome 64: deep shadows, rich reds, warm cast.
    KX_FILM, {'kxCz', 17}, {'khCz', 0}, {'stvK', 10}, {'stvL', 10}, {'kxGd', 2}, {'kxBs', -15}, {'kxCs', 5},
    {'st4W', 10}, {'kxMs', 10}, {'kxHb', -5}, {'kxMr', 15}, {'kxBr', -5}, {'kxTb', 10}, {'kxTr', 5},
    KX_END('seKB'),
    // Kodak Kodachrome 200: the same look with more grain.
    KX_FILM, {'kxCz', 17}, {'khCz', 0}, {'stvK', 20}, {'stvL', 10}, {'kxGd', 2}, {'kxBs', -15}, {'kxCs', 5},
    {'st4W', 10}, {'kxMs', 10}, {'kxHb', -5}, {'kxMr', 15}, {'kxBr', -5}, {'kxTb', 10}, {'kxTr', 5},
    KX_END('seKC'),
    // Cross-processed colour negative film in slide chemistry: flat, with
    // yellow shadows and blue highlights.
    KX_FILM, {'kxCz', 17}, {'khCz', 17}, {'stvK', 20}, {'st4B', -5}, {'kxBs', -35}, {'kxCs', -20}, {'st4X', 10},
    {'st4W', -35}, {'kxHy', 5}, {'kxHg', -60}, {'kxHb', -20}, {'kxHm', -90}, {'kxMr', 20}, {'kxMy', 40},
    {'kxMc', 10}, {'kxMb', 60}, {'kxMm', 60}, {'kxBr', -90}, {'kxBc', -50}, {'kxBb', -50}, {'kxTb', 40},
    {'kxTr', 40}, {'khTb', -80}, {'kxSm', -40}, KX_END('seF2'),
    KX_FILM, {'kxCz', 17}, {'khCz', 17}, {'stvK', 20}, {'st4W', -10}, {'kxMs', 20}, {'kxHg', -20}, {'kxMy', 20},
    {'kxBc', -20}, {'kxTb', 30}, {'kxTr', 20}, {'khTb', -40}, {'kxSm', -20}, KX_END('seK1'),
    // Cross-processed slide film in negative chemistry: hard contrast on the
    // luminance, yellow-green cast, muted blues.
    KX_FILM, {'kxCz', 17}, {'khCz', 17}, {'stvK', 10}, {'kxGd', 2}, {'kxCs', 10}, {'st4W', 40}, {'kxLt', -100},
    {'kxMs', -10}, {'kxHy', -10}, {'kxMg', -20}, {'kxMb', -10}, {'kxBy', 30}, {'kxBb', -20}, {'kxTb', -10},
    {'kxTr', -15}, {'khTb', 10}, {'khTr', 20}, KX_END('seFD'),
    KX_FILM, {'kxCz', 17}, {'khCz', 17}, {'stvK', 10}, {'kxGd', 2}, {'kxBs', -10}, {'st4X', -5}, {'st4W', 40},
    {'kxBh', 5}, {'kxGp', -20}, {'kxLt', -100}, {'kxMs', -20}, {'kxHr', 15}, {'kxHy', -20}, {'kxHg', 10},
    {'kxHb', -10}, {'kxMr', 5}, {'kxMy', 5}, {'kxMg', -20}, {'kxMc', -20}, {'kxMb', -10}, {'kxMm', -50},
    {'kxBr', 10}, {'kxBy', 50}, {'kxBg', 10}, {'kxBc', -10}, {'kxBb', -30}, {'kxBm', -20}, {'kxTb', -10},
    {'kxTr', -15}, {'kxTi', 180}, {'khTb', 10}, {'khTr', 20}, {'khTi', 150}, KX_END('seFI'),
    KX_FILM, {'kxCz', 17}, {'khCz', 17}, {'stvK', 10}, {'kxGd', 2}, {'kxCs', 10}, {'st4W', 40}, {'kxLt', -100},
    {'kxMs', -10}, {'kxMr', 10}, {'kxMb', -10}, {'kxBy', 40}, {'kxBb', -20}, {'kxTb', -15}, {'kxTr', -10},
    {'khTb', 15}, {'khTr', 15}, KX_END('seK6'),
};
const wchar_t* const kColorFilmNames[] = {
    L"Agfa Optima Prestige 400",
    L"Fujicolor Reala 100",
    L"Fujicolor Pro 160C",
    L"Fujicolor Pro 400H",
    L"Fujicolor Pro 800Z",
    L"Fujicolor Press 400",
    L"Fujicolor Superia 1600",
    L"Fujichrome Astia 100F",
    L"Fujichrome Provia 100F",
    L"Fujichrome Provia 400F",
    L"Fujichrome Velvla 50",
    L"Fujichrome Velvla 100",
    L"Fujichrome Velvla 100F",
    L"Kodak Portra 160VC",
    L"Kodak Portra 400NC",
    L"Kodak Ultra Color 400UC",
    L"Kodak Ektachrome E100VS",
    L"Kodak Ektachrome E200",
    L"Kodak Kodachrome 64",
    L"Kodak Kodachrome 200",
    L"Cross(C41-E6): Fujicolor Pro 160C",
    L"Cross(C41-E6): Kodak Portra 160VC",
    L"Cross(E6-C41): Fujichrome Provia 100F",
    L"Cross(E6-C41): Fujichrome Velvla 100F",
    L"Cross(E6-C41): Kodak Ektachrome E100VS",
};

// Black-and-white films: conversion on, no colour grain, each with its
// own mixer (balances X, responses R); a pushed variant keeps its film's
// mixer and raises the grain and the contrast.
#define KX_TRIX_MIXER                                                                                         \
  {'kxXr', -20}, {'kxXy', 20}, {'kxXc', 40}, {'kxXb', 10}, {'kxRr', -10}, {'kxRy', 30}, {'kxRg', 10},         \
      {'kxRc', 20}, {'kxRb', 10}, {'kxRm', 20}, {'st4E', -5}, {'st4X', 5}
#define KX_DELTA100_MIXER {'kxXr', -10}, {'kxXy', 10}, {'kxXc', 20}, {'kxRr', -20}, {'kxRy', 20}, {'kxRc', 30}, {'kxRb', 10}
#define KX_TMAX100_MIXER \
  {'kxXr', -10}, {'kxXy', 20}, {'kxXc', 30}, {'kxXb', -20}, {'kxRr', -20}, {'kxRy', 30}, {'kxRc', 30}, {'kxRb', -10}
#define KX_TMAX400_MIXER \
  {'kxXr', -10}, {'kxXy', 20}, {'kxXc', 30}, {'kxXb', -10}, {'kxRr', -20}, {'kxRy', 30}, {'kxRc', 20}, {'kxRb', -10}

const PresetEntry kBlackWhiteFilms[] = {
    // Fujifilm Neopan 100 Acros: very fine grain, bright greens and yellows.
    KX_BW_FILM, {'stvK', 5}, {'kxGd', 2}, {'kxBs', -5}, {'st4W', 25}, {'kxCh', -5}, {'kxXr', 10},
    {'kxXy', 20}, {'kxXc', 10}, {'kxXm', -10}, {'kxRr', -40}, {'kxRy', 30}, {'kxRc', 70}, {'kxRb', 20},
    KX_END('seFK'),
    // Fujifilm Neopan 1600: coarse grain, the Acros response.
    KX_BW_FILM, {'stvK', 45}, {'kxBs', -5}, {'st4W', 25}, {'kxCh', -5}, {'kxXy', 10}, {'kxXc', 10},
    {'kxRr', -20}, {'kxRy', 20}, {'kxRc', 40}, {'kxRb', 10}, KX_END('seFJ'),
    // Ilford Delta 100: fine grain, even panchromatic response.
    KX_BW_FILM, {'stvK', 15}, {'kxBs', -5}, {'kxCs', 5}, {'st4W', 15}, KX_DELTA100_MIXER,
    KX_END('seI0'),
    KX_BW_FILM, {'stvK', 25}, {'kxBs', -15}, {'kxCs', 10}, {'st4W', 25}, KX_DELTA100_MIXER,
    KX_END('seI6'),
    // Ilford Delta 400 and 3200: darker blues, lighter skies' clouds.
    KX_BW_FILM, {'stvK', 20}, {'kxBs', -3}, {'kxCs', 5}, {'st4W', 15}, {'kxXr', -10}, {'kxXy', 10},
    {'kxXc', 30}, {'kxXb', -10}, {'kxRr', -20}, {'kxRy', 20}, {'kxRc', 30}, {'kxRb', 10}, KX_END('seI1'),
    KX_BW_FILM, {'stvK', 50}, {'kxBs', -3}, {'kxCs', 5}, {'st4W', 15}, {'st4E', -5}, {'kxXr', -10},
    {'kxXy', 10}, {'kxXc', 30}, {'kxXb', -10}, {'kxRr', -20}, {'kxRy', 20}, {'kxRc', 30}, {'kxRb', 10},
    KX_END('seI2'),
    // Ilford FP4 Plus 125: classic medium-speed film, rich midtones.
    KX_BW_FILM, {'stvK', 20}, {'kxBs', -5}, {'kxCs', 5}, {'st4W', 15}, {'kxXr', -20}, {'kxXy', 10},
    {'kxXc', 30}, {'kxRr', -20}, {'kxRy', 30}, {'kxRc', 30}, {'kxRb', 20}, KX_END('seI3'),
    // Ilford HP5 Plus 400: punchy grain, more contrast in the shadows.
    KX_BW_FILM, {'stvK', 30}, {'kxBs', -3}, {'kxCs', 10}, {'st4W', 15}, {'kxXr', -20}, {'kxXy', 20},
    {'kxXc', 30}, {'kxXb', -10}, {'kxRr', -10}, {'kxRy', 30}, {'kxRc', 20}, {'kxRb', 10}, KX_END('seI4'),
    // Ilford XP2 Super 400: chromogenic, smooth tonal grain.
    KX_BW_FILM, {'stvK', 15}, {'st4B', -5}, {'st4E', -5}, {'kxBs', -5}, {'kxCs', 10}, {'st4X', 10},
    {'st4W', 15}, {'kxCh', -5}, {'kxXr', -50}, {'kxXy', 10}, {'kxXc', 40}, {'kxXb', -10}, {'kxXm', 10},
    {'kxRr', -30}, {'kxRy', 30}, {'kxRc', 40}, {'kxRb', 20}, {'kxRm', 10}, KX_END('seI5'),
    // Kodak T-Max 100 and its push.
    KX_BW_FILM, {'stvK', 10}, {'kxGd', 2}, {'kxBs', -10}, {'kxCs', 5}, {'st4W', 25}, KX_TMAX100_MIXER,
    KX_END('seKE'),
    KX_BW_FILM, {'stvK', 15}, {'kxGd', 2}, {'kxBs', -20}, {'kxCs', 10}, {'st4W', 30}, KX_TMAX100_MIXER,
    KX_END('seKI'),
    // Kodak T-Max 400 and its pushes.
    KX_BW_FILM, {'stvK', 30}, {'kxBs', -10}, {'kxCs', 5}, {'st4W', 20}, KX_TMAX400_MIXER,
    KX_END('seKF'),
    KX_BW_FILM, {'stvK', 35}, {'kxBs', -20}, {'kxCs', 10}, {'st4W', 30}, KX_TMAX400_MIXER,
    KX_END('seKL'),
    KX_BW_FILM, {'stvK', 40}, {'kxBs', -20}, {'kxCs', 20}, {'st4W', 35}, KX_TMAX400_MIXER,
    KX_END('seKM'),
    // Kodak T-Max P3200: very coarse grain, dark reds and blues.
    KX_BW_FILM, {'stvK', 60}, {'st4E', -5}, {'kxBs', -5}, {'kxCs', 5}, {'st4X', 5}, {'st4W', 25},
    {'kxCh', -5}, {'kxXr', -30}, {'kxXy', 20}, {'kxXc', 40}, {'kxXb', -30}, {'kxXm', -20}, {'kxRr', -20},
    {'kxRy', 30}, {'kxRc', 20}, {'kxRb', -30}, {'kxRm', -10}, KX_END('seKH'),
    // Kodak Tri-X 400TX and its pushes.
    KX_BW_FILM, {'stvK', 20}, {'kxGd', 2}, {'kxBs', -5}, {'kxCs', 3}, {'st4W', 10}, KX_TRIX_MIXER,
    KX_END('seKN'),
    KX_BW_FILM, {'stvK', 25}, {'kxGd', 2}, {'kxBs', -15}, {'kxCs', 5}, {'st4W', 20}, KX_TRIX_MIXER,
    KX_END('seKO'),
    KX_BW_FILM, {'stvK', 30}, {'kxGd', 2}, {'kxBs', -20}, {'kxCs', 10}, {'st4W', 30}, KX_TRIX_MIXER,
    KX_END('seKP'),
    // Kodak Plus-X 125PX: fine grain, bright foliage.
    KX_BW_FILM, {'stvK', 15}, {'kxGd', 2}, {'kxBs', -20}, {'kxCs', 10}, {'st4W', 20}, {'kxXr', -10},
    {'kxXy', 20}, {'kxXc', 30}, {'kxRr', -20}, {'kxRy', 20}, {'kxRg', 10}, {'kxRc', 30}, {'kxRb', 20},
    KX_END('seKQ'),
    // Kodak BW 400CN: chromogenic, soft and smooth.
    KX_BW_FILM, {'stvK', 15}, {'st4B', -5}, {'st4E', -5}, {'kxBs', -10}, {'st4W', 15}, {'kxXy', 10},
    {'kxXc', 20}, {'kxRr', -10}, {'kxRy', 20}, {'kxRc', 20}, KX_END('seKJ'),
};
const wchar_t* const kBlackWhiteNames[] = {
    L"Fujifilm Neopan 100 Acros",
    L"Fujifilm Neopan 1600",
    L"Ilford Delta 100",
    L"Ilford Delta 100 (Pushed 1 Stop)",
    L"Ilford Delta 400",
    L"Ilford Delta 3200",
    L"Ilford FP4 Plus 125",
    L"Ilford HP5 Plus 400",
    L"Ilford XP2 Super 400",
    L"Kodak T-Max 100",
    L"Kodak T-Max 100 (Pushed 1 Stop)",
    L"Kodak T-Max 400",
    L"Kodak T-Max 400 (Pushed 1 Stop)",
    L"Kodak T-Max 400 (Pushed 2 Stops)",
    L"Kodak T-Max P3200",
    L"Kodak Tri-X 400TX",
    L"Kodak Tri-X 400TX (Pushed 1 Stop)",
    L"Kodak Tri-X 400TX (Pushed 2 Stops)",
    L"Kodak Plus-X 125PX",
    L"Kodak BW 400CN",
};

// Grain effects: the sixteen values of the Grain section, everything else
// back to its default.
#define KX_GRAIN_SECTION(qv, b, c, e, yl, gr, l)                                                          \
  {'kxGs', 0}, {'stvK', 50}, {'stvL', l}, {'kxGd', 0}, {'st4B', b}, {'st4C', c}, {'st4E', e}, {'stvQ', qv}, \
      {'st4L', yl}, {'st4F', gr}, {'kxFf', 0}, {'kxRs', 1800}, {'kxBl', 0}, {'stvM', 0}, {'stvN', 0}, {'stvO', 0}
const PresetEntry kGrainEffects[] = {
    KX_GRAIN_SECTION(-15, 0, 0, 0, 0, 0, 0), KX_END('seE8'),
    KX_GRAIN_SECTION(-15, 10, -10, -10, 0, 0, 0), KX_END('seE9'),
    KX_GRAIN_SECTION(-15, -10, -10, 10, 0, 0, 0), KX_END('seEA'),
    KX_GRAIN_SECTION(15, 0, 0, 0, 0, 0, 0), KX_END('seEB'),
    KX_GRAIN_SECTION(15, 10, -10, -10, 0, 0, 0), KX_END('seEC'),
    KX_GRAIN_SECTION(15, -10, -10, 10, 0, 0, 0), KX_END('seED'),
    KX_GRAIN_SECTION(0, 0, 0, 0, 10, 10, 50), KX_END('seEE'),
    KX_GRAIN_SECTION(0, 0, 0, 0, -10, -10, 50), KX_END('seEF'),
    KX_GRAIN_SECTION(0, 0, 0, 0, 0, 15, 50), KX_END('seEH'),
    KX_GRAIN_SECTION(0, 0, 0, 0, 15, 0, 50), KX_END('seEI'),
    KX_GRAIN_SECTION(0, 0, 0, 0, 0, -15, 50), KX_END('seEJ'),
    KX_GRAIN_SECTION(0, 0, 0, 0, -15, 0, 50), KX_END('seEK'),
};
const wchar_t* const kGrainEffectNames[] = {
    L"Darken", L"Darken Shadows Only", L"Darken Highlights Only", L"Lighten", L"Lighten Shadows Only",
    L"Lighten Highlights Only", L"Warmer", L"Colder", L"Red Tint", L"Yellow Tint", L"Green Tint", L"Blue Tint",
};

// Split toning: the ten toning values, full strength on both sides.
#define KX_TONING(cz, tb, tr, hz, hb, hr)                                                                   \
  {'kxCz', cz}, {'kxTb', tb}, {'kxTr', tr}, {'kxTi', 100}, {'khCz', hz}, {'khTb', hb}, {'khTr', hr},          \
      {'khTi', 100}, {'kxSm', 0}, {'kxSt', 0}
const PresetEntry kSplitToning[] = {
    KX_TONING(1, 40, 40, 10, -100, -10), KX_END('seEL'),
    KX_TONING(1, 40, 40, 9, 0, -10), KX_END('seEM'),
    KX_TONING(10, -100, -10, 1, 40, 40), KX_END('seEN'),
    KX_TONING(9, 0, -10, 6, 40, 15), KX_END('seEO'),
    KX_TONING(9, 0, -10, 1, 40, 40), KX_END('seEP'),
    KX_TONING(13, -50, 0, 14, 0, -50), KX_END('seEQ'),
    KX_TONING(13, -50, 0, 16, 50, 0), KX_END('seEe'),
    KX_TONING(12, -50, 50, 14, 0, -50), KX_END('seEf'),
    KX_TONING(12, -50, 50, 13, -50, 0), KX_END('seER'),
    KX_TONING(16, 50, 0, 14, 0, -50), KX_END('seES'),
    KX_TONING(16, 50, 0, 13, -50, 0), KX_END('seEg'),
};
const wchar_t* const kSplitToningNames[] = {
    L"Sepia/Cyan",  L"Sepia/Silver", L"Cyan/Sepia",   L"Silver/Palladium", L"Silver/Sepia", L"Blue/Green",
    L"Blue/Yellow", L"Magenta/Green", L"Magenta/Blue", L"Yellow/Green",     L"Yellow/Blue",
};

const PresetEntry kOtherEffects[] = {
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'st4B', -5}, {'st4E', -10}, {'kxTc', 5}, {'kxBs', -5},
    {'kxCs', 25}, {'st4X', 20}, {'st4W', 15}, {'kxFs', 1}, {'kxXr', -100}, {'kxXy', 100}, {'kxXg', 100},
    {'kxXc', -100}, {'kxXb', -100}, {'kxXm', -100}, {'kxRy', 100}, {'kxRg', 100}, {'kxRc', -100}, {'kxRb', -100},
    {'kxRm', -50}, KX_END('seE1'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'st4B', -5}, {'st4E', -10}, {'kxTc', 5}, {'kxBs', -5},
    {'kxCs', 10}, {'st4X', 5}, {'st4W', 15}, {'kxMs', 10}, {'kxHy', -100}, {'kxHg', -180}, {'kxHc', 20},
    {'kxMr', -60}, {'kxMg', -90}, {'kxMc', -90}, {'kxMb', 50}, {'kxMm', -60}, {'kxBc', -80}, {'kxBb', -80},
    KX_END('seE2'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'kxMg', 10}, {'kxMc', 30}, {'kxMb', 20}, {'kxBg', -40}, {'kxBc', -40},
    {'kxBb', -30}, {'kxXc', -30}, {'kxXb', -20}, {'kxRc', -40}, {'kxRb', -30}, KX_END('seET'),
    KX_OTHER, {'kxCz', 17}, {'khCz', 0}, {'kxTc', 5}, {'st4W', 20}, {'kxLt', 100}, {'kxMs', 30}, {'kxTb', 20},
    KX_END('seEU'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'kxTc', 5}, {'kxCs', 5}, {'st4W', 20}, {'kxCh', 5}, {'kxLt', 100},
    KX_END('seEV'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'kxTc', 5}, {'st4W', 20}, {'kxLt', 100}, {'kxMs', 20}, KX_END('seEW'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'kxTc', 5}, {'st4W', 20}, {'kxLt', -100}, {'kxMs', -20}, KX_END('seEX'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvL', 20}, {'st4F', 5}, {'kxTc', 5}, {'st4X', 20},
    {'st4W', 10}, {'kxMr', -10}, {'kxMy', -40}, {'kxMg', -70}, {'kxMc', -40}, {'kxMb', -20}, {'kxMm', -10},
    KX_END('seEY'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvL', 20}, {'st4L', 5}, {'kxTc', 5}, {'st4X', 20},
    {'st4W', 10}, {'kxMr', -10}, {'kxMy', -10}, {'kxMg', -20}, {'kxMc', -40}, {'kxMb', -70}, {'kxMm', -40},
    KX_END('seEZ'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvL', 20}, {'st4L', -5}, {'st4F', -5}, {'kxTc', 5},
    {'st4X', 20}, {'st4W', 10}, {'kxMr', -60}, {'kxMy', -30}, {'kxMg', -20}, {'kxMc', -10}, {'kxMb', -20},
    {'kxMm', -30}, KX_END('seEa'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'stvK', 30}, {'stvQ', 10}, {'kxTc', 5}, {'st4X', 10}, {'st4W', -20},
    {'kxFs', 1}, KX_END('seEb'),
    {'kxFf', 0}, {'kxFp', 0}, {'stvK', 30}, {'stvQ', 10}, {'kxTc', 5}, {'st4X', 10}, {'st4W', -20}, {'kxFs', 1},
    {'kxCz', 1}, {'kxTb', 40}, {'kxTr', 40}, {'kxTi', 50}, {'khCz', 1}, {'khTb', 40}, {'khTr', 40}, {'khTi', 50},
    {'kxSt', 1}, KX_END('seEc'),
    {'kxFf', 0}, {'kxFp', 0}, {'stvK', 30}, {'kxTc', 5}, {'st4W', 30}, {'kxFs', 1}, {'kxCz', 1}, {'kxTb', 40},
    {'kxTr', 40}, {'kxTi', 50}, {'khCz', 1}, {'khTb', 40}, {'khTr', 40}, {'khTi', 50}, {'kxSt', 1},
    KX_END('seEd'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'kxGs', 1}, {'stvK', 20}, {'stvL', 30}, {'st4B', 10}, {'st4E', -10},
    {'stvM', -10}, {'stvN', 5}, {'stvO', 10}, KX_END('seD1'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'kxGs', 1}, {'stvK', 40}, {'stvL', 60}, {'st4B', 10}, {'st4E', -10},
    {'stvM', -10}, {'stvN', 5}, {'stvO', 10}, KX_END('seD2'),
    KX_OTHER, {'kxCz', 0}, {'khCz', 0}, {'kxGs', 1}, {'stvK', 60}, {'stvL', 80}, {'st4B', 10}, {'st4E', -10},
    {'stvM', -15}, {'stvO', 15}, KX_END('seD3'),
};
const wchar_t* const kOtherEffectNames[] = {
    L"Film: Infrared Black And White",
    L"Film: Infrared Color",
    L"Enhance: Sky",
    L"Enhance: Solarize",
    L"Enhance: Contrast",
    L"Enhance: Vivid",
    L"Enhance: Neutral",
    L"Old Photo: Faded Greens",
    L"Old Photo: Faded Blues",
    L"Old Photo: Faded Reds",
    L"Old Photo: Faded Black And White",
    L"Old Photo: Low Contrast Sepia",
    L"Old Photo: High Contrast Sepia",
    L"Digital Noise: DSLR ISO 1600",
    L"Digital Noise: DSLR ISO 3200",
    L"Digital Noise: DSLR ISO 6400",
};

#undef KX_FILM
#undef KX_BW_FILM
#undef KX_OTHER
#undef KX_END
#undef KX_TRIX_MIXER
#undef KX_DELTA100_MIXER
#undef KX_TMAX100_MIXER
#undef KX_TMAX400_MIXER
#undef KX_GRAIN_SECTION
#undef KX_TONING

template <size_t N>
constexpr int CountOf(const wchar_t* const (&)[N]) {
  return static_cast<int>(N);
}

static_assert(CountOf(kGenericNames) + CountOf(kColorFilmNames) + CountOf(kBlackWhiteNames) +
                  CountOf(kGrainEffectNames) + CountOf(kSplitToningNames) + CountOf(kOtherEffectNames) ==
              CZPApplicationMeta::kPredefinedPresetCount);

bool StartsWith(const std::wstring& text, const wchar_t* prefix, std::wstring* rest) {
  const std::wstring p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  *rest = text.substr(p.size());
  return true;
}

bool EndsWith(const std::wstring& text, const wchar_t* suffix, std::wstring* rest) {
  const std::wstring s(suffix);
  if (text.size() < s.size() || text.compare(text.size() - s.size(), s.size(), s) != 0) return false;
  *rest = text.substr(0, text.size() - s.size());
  return true;
}

// The description of a film preset: a simulation, a cross-processing or a
// push-processing simulation of the film.
std::wstring FilmDescription(const wchar_t* name) {
  const std::wstring text(name);
  std::wstring rest;
  if (StartsWith(text, L"Cross(C41-E6): ", &rest) || StartsWith(text, L"Cross(E6-C41): ", &rest))
    return L"Cross-processing simulation of " + rest;
  if (EndsWith(text, L" (Pushed 1 Stop)", &rest) || EndsWith(text, L" (Pushed 2 Stops)", &rest))
    return L"Push-processing simulation of " + rest;
  return L"Simulation of " + text;
}

using Describe = std::wstring (*)(const wchar_t* name);

// Builds a group's presets from its table, the n-th named names[n] and
// described by describe(names[n]).
template <size_t E, size_t N>
void FillGroup(CApplication* application, const PresetEntry (&entries)[E], const wchar_t* const (&names)[N],
               Describe describe, const wchar_t* group, long presetIdKey) {
  AddTablePresets(
      application, entries, N, group, [&](size_t n) { return PresetTableTexts{names[n], describe(names[n])}; },
      UnlistedPresetValues::kDefaults, presetIdKey);
}

}  // namespace

void CZPApplicationMeta::FillPredefinedPresets(wchar_t* groupName) {
  FillPredefinedPresetsGeneric(groupName);
  FillPredefinedPresetsCF(kCategoryGroups[0]);
  FillPredefinedPresetsBW(kCategoryGroups[1]);
  FillPredefinedPresetsGE(kCategoryGroups[2]);
  FillPredefinedPresetsST(kCategoryGroups[3]);
  FillPredefinedPresetsOF(kCategoryGroups[4]);
}

void CZPApplicationMeta::AddBuiltInPresetGroups(std::vector<std::wstring>& groups) {
  groups.insert(groups.end(), std::begin(kCategoryGroups), std::end(kCategoryGroups));
}

void CZPApplicationMeta::FillPredefinedPresetsGeneric(const wchar_t* group) {
  FillGroup(GetApplication(), kGenericPresets, kGenericNames, [](const wchar_t* name) { return std::wstring(name); },
            group, kPresetIdKey);
}

void CZPApplicationMeta::FillPredefinedPresetsCF(const wchar_t* group) {
  FillGroup(GetApplication(), kColorFilms, kColorFilmNames, FilmDescription, group, kPresetIdKey);
}

void CZPApplicationMeta::FillPredefinedPresetsBW(const wchar_t* group) {
  FillGroup(GetApplication(), kBlackWhiteFilms, kBlackWhiteNames, FilmDescription, group, kPresetIdKey);
}

void CZPApplicationMeta::FillPredefinedPresetsGE(const wchar_t* group) {
  FillGroup(GetApplication(), kGrainEffects, kGrainEffectNames,
            [](const wchar_t* name) { return std::wstring(name) + L" Grain simulation"; }, group, kPresetIdKey);
}

void CZPApplicationMeta::FillPredefinedPresetsST(const wchar_t* group) {
  FillGroup(GetApplication(), kSplitToning, kSplitToningNames,
            [](const wchar_t* name) { return std::wstring(name) + L" Toning simulation"; }, group, kPresetIdKey);
}

void CZPApplicationMeta::FillPredefinedPresetsOF(const wchar_t* group) {
  FillGroup(GetApplication(), kOtherEffects, kOtherEffectNames,
            [](const wchar_t* name) { return std::wstring(name) + L" Simulation"; }, group, kPresetIdKey);
}

TARVELLO_NS_END
