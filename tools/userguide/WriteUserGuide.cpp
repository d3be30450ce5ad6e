// Sets a user guide's text source as a PDF: run by the build for every
// product (tarvello_user_guide), writing <Product>PluginUsersGuide.pdf
// beside its bundle. With --depfile FILE it also writes the files the
// source includes as a make rule, for the build to follow; with --png
// FOLDER it draws every page as a PNG image there, for a look at the pages.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "GuideDocument.h"
#include "GuideText.h"

int main(int argc, char** argv) {
  std::string source, output, pngFolder, depfile;
  bool usable = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--png" && i + 1 < argc)
      pngFolder = argv[++i];
    else if (a == "--depfile" && i + 1 < argc)
      depfile = argv[++i];
    else if (source.empty())
      source = a;
    else if (output.empty())
      output = a;
    else
      usable = false;
  }
  if (!usable || source.empty() || output.empty()) {
    std::fprintf(stderr, "usage: %s SOURCE.txt OUTPUT.pdf [--depfile FILE] [--png FOLDER]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> files;
  std::string text;
  try {
    text = userguide::ReadGuideSource(source, &files);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  const userguide::GuideText guide = userguide::ParseGuideText(text);
  if (guide.title.empty() || guide.blocks.empty()) {
    std::fprintf(stderr, "%s: %s has no title or no text\n", argv[0], source.c_str());
    return 1;
  }
  const userguide::GuideDocument document(guide);
  std::string error = document.writePdf(output);
  if (error.empty() && !pngFolder.empty()) error = document.writePngs(pngFolder, 1.5);
  if (error.empty() && !depfile.empty()) {
    // output: every file read, with the characters make gives a meaning
    // escaped.
    auto escaped = [](const std::string& path) {
      std::string e;
      for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\') e += '\\';
        if (c == '$') e += '$';
        e += c;
      }
      return e;
    };
    std::ofstream d(depfile);
    d << escaped(output) << ":";
    for (const std::string& f : files) d << " " << escaped(f);
    d << "\n";
    if (!d) error = "cannot write " + depfile;
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  return 0;
}
