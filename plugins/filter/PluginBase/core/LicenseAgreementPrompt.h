// The licence agreement without a window: a silent run on a machine without
// a display shows the agreement on the controlling terminal and asks there,
// also when standard output and error go to files. Without a terminal the
// agreement counts as declined and the user is told why, unless the
// environment accepts it for runs that cannot ask (containers, scheduled
// jobs): TARVELLO_ACCEPT_LICENSE=yes.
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

// The variable that accepts the agreement without asking, and its value.
constexpr const char* kAcceptLicenseVariable = "TARVELLO_ACCEPT_LICENSE";
constexpr const char* kAcceptLicenseValue = "yes";

// True when the environment accepts the agreement (the variable is "yes",
// letter case ignored); the run then stores the acceptance as the dialog's
// Accept does. Says so once on standard error.
bool LicenseAcceptedByEnvironment();

// Shows the product's agreement on the controlling terminal (/dev/tty) and
// asks there; true when the user accepts. Without a terminal, explains on
// standard error how to accept it and returns false.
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
