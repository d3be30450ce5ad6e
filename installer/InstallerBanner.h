// The band across the top of the installer's window: the installer's mark
// and name, and the steps of the install with the current one lit.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace installer {

class InstallerBanner {
 public:
  InstallerBanner();
  ~InstallerBanner();
  InstallerBanner(const InstallerBanner&) = delete;
  InstallerBanner& operator=(const InstallerBanner&) = delete;

  GtkWidget* widget() const { return area_; }
  // The step names, left to right, and the index of the current one.
  void setSteps(std::vector<std::string> steps, int current);
  int currentStep() const { return current_; }

  static constexpr int kHeight = 76;

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  void draw(cairo_t* cr, int width, int height) const;

  GtkWidget* area_;
  std::vector<std::string> steps_;
  int current_ = 0;
};

}  // namespace installer
