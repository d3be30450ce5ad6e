// The licence agreement without a window: a silent run on a machine without
// a display shows the agreement on the terminal and asks there. Without a
// terminal the agreement counts as declined and the user is told why.
#pragma once

#include <cstdio>
#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// The preference that records the accepted agreement.
constexpr long kLicenseAcceptedKey = 'prLa';

// The agreement's resource in the bundle: "<short name>license.rtf" (ZP, LV,
// KX); empty when the product has no short name.
std::string LicenseAgreementResourceName();

// Shows the product's agreement on standard error and asks on standard input
// when that is a terminal; true when the user accepts.
bool AskLicenseAgreementOnTerminal();

// The testable core: with `interactive` shows text on out and reads answers
// from in until one is Accept ("a", "accept") or Decline ("d", "decline");
// the end of input declines. Without `interactive` only explains on out that
// the agreement has not been accepted yet. True when accepted.
bool AskLicenseAgreement(const std::string& productName, const std::string& text, std::FILE* in,
                         std::FILE* out, bool interactive);

// The product's agreement as plain UTF-8 text; empty when it cannot be read.
std::string LoadLicenseAgreementText();

// The text of an RTF document without its formatting, each paragraph ending
// with a line end; empty when the text is no RTF document.
std::string RtfToPlainText(const std::string& rtf);

TARVELLO_NS_END
