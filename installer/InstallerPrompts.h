// The installer's modal questions and messages: alerts titled with the
// installer's name, the confirmation of Cancel, and the folder chooser of
// the hosts page. Tests replace them to answer without a person.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace installer {

class InstallerPrompts {
 public:
  enum class Kind { Information, Warning, Error };

  virtual ~InstallerPrompts() = default;
  // An alert with one button, "ok"; detail is a smaller text below the
  // message ("" for none).
  virtual void Inform(GtkWindow* parent, Kind kind, const std::string& message, const std::string& detail);
  // A question with two buttons; true when the first was chosen.
  virtual bool Ask(GtkWindow* parent, const std::string& question, const std::string& yes, const std::string& no);
  // A folder chosen by the user, "" when none was.
  virtual std::string ChooseFolder(GtkWindow* parent);
};

}  // namespace installer
