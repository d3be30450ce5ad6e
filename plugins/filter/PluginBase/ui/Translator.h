// TRANSLATOR: the user-interface text table. One member per text, named
// after it (TRANSLATOR::_OK is "OK"), each a pointer to its English wide
// text. The table is complete from the moment the bundle is loaded; the
// texts belong to it and are never freed or changed. A user that keeps or
// joins a text copies it.
//
// Which rows a build holds follows its product (core/ProductIdentity.h): the
// rows of every filter (TranslatorTexts.inc) and the product's own.
#pragma once

#include "core/FrameworkNamespace.h"
#include "core/ProductIdentity.h"

TARVELLO_NS_BEGIN

class TRANSLATOR {
 public:
#define TARVELLO_TEXT(member, text) static const wchar_t* member;
#include "ui/TranslatorTexts.inc"
#undef TARVELLO_TEXT

  // Language index: 0 at load (English); 0, 1 or 2 choose per-language
  // widths where a layout has them. The texts stay English whatever it holds.
  static int m_CurrentLang;

  // Assigns the English texts again (they are already in place at load).
  static void SwitchEng();
};

TARVELLO_NS_END
