/*
 * Defines the text pointers, and in SwitchEng assigns them again, by expanding one row list under
 * two TARVELLO_TEXT macros.
 */
#include "ui/Translator.h"

TARVELLO_NS_BEGIN

#define TARVELLO_TEXT(member, text) const wchar_t* TRANSLATOR::member = text;
#include "ui/TranslatorTexts.inc"
#undef TARVELLO_TEXT

int TRANSLATOR::m_CurrentLang = 0;

void TRANSLATOR::SwitchEng() {
#define TARVELLO_TEXT(member, text) member = text;
#include "ui/TranslatorTexts.inc"
#undef TARVELLO_TEXT
}

TARVELLO_NS_END
